/*
 * Plays the run by feeding simulated pointer and key input, one decision per frame. Update notes
 * the section, lets go of the last tap, then tries the spin button, the glide and the jump in that
 * order. The glide key is held across frames, while a pointer press lasts until the next Update.
 * The probes work in canvas pixels and convert to world units through mfPixelsPerUnit.
 */
#include "runner/land/runner_bot.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "engine/input/key_code.h"
#include "engine/physics2d/layers.h"
#include "engine/physics2d/physics_2d.h"
#include "engine/render/camera.h"
#include "runner/land/barrier_breaking.h"
#include "runner/land/game_play_control.h"
#include "runner/land/over_ground_move.h"
#include "runner/land/rabbit_character.h"
#include "runner/land/radish_control.h"
#include "runner/land/role_distance.h"
#include "runner/land/runway.h"
#include "runner/land/ui_control.h"

void RunnerBot::Start() {
    listener_ = UIControl::This()->OnDieNumber([this](int die) {
        // Keeps the first death number only; -1 means that no end has been reported yet.
        if (died_ < 0) died_ = die;
    });
}

void RunnerBot::OnDestroy() {
    if (listener_) UIControl::This()->RemoveListener(listener_);
}

bool RunnerBot::GroundAt(float worldX) const {
    // Ten pixels below the ground's top: (-250 - 10) / 360 is about -0.72 world units. The cast
    // starts and ends at one point, so it asks whether that point lies in a collider.
    const float y = (mfGroundTop - 10) / mfPixelsPerUnit;
    return engine::Physics2D::Linecast({worldX, y}, {worldX, y}, engine::Layers::GetMask({"NGUI"})).collider != nullptr;
}

bool RunnerBot::ObstacleAhead(float reach) const {
    GamePlayControl* game = GamePlayControl::This();
    if (!game || !game->mGroundOver || !game->mRabbit) return false;
    const float x = game->mRabbit->GetTransform()->Position().x;
    for (const auto& piece : game->mGroundOver->RunwaySub) {
        if (!piece || !piece->Owner()->ActiveInHierarchy()) continue;
        auto* runway = piece->Owner()->GetComponent<Runway>();
        if (!runway) continue;
        for (const auto& b : runway->mBarriers) {
            if (!b || !b->mbCollider || !b->Owner()->ActiveInHierarchy()) continue;
            // Converted to pixels, the unit of reach. Obstacles level with the rabbit or behind it
            // give no positive dx and are passed over.
            const float dx = (b->GetTransform()->Position().x - x) * mfPixelsPerUnit;
            if (dx > 0 && dx < reach) return true;
        }
    }
    return false;
}

// The distance tracker's flags say where the rabbit is: its track follows the section.
void RunnerBot::NoteSection() {
    RoleDistance* distance = UIControl::This()->GetDistance();
    if (!distance) return;
    const char* now = !distance->mbRadish ? "sky" : !distance->mbDistance ? "water" : "land";
    // Added only on a change, so the list holds visits rather than frames, and a section entered
    // again appears again.
    if (sections_.empty() || sections_.back() != now) sections_.emplace_back(now);
}

std::string RunnerBot::Sections() const {
    std::string out;
    for (const std::string& s : sections_) out += (out.empty() ? "" : ",") + s;
    return out.empty() ? "land" : out;
}

void RunnerBot::Update() {
    NoteSection();
    // What was pressed last frame is let go first: each jump is one tap.
    if (pressed_) {
        // Done ahead of the early return below, so a tap made just before a death is still let go.
        engine::Input::ReleasePointer();
        pressed_ = false;
    }
    GamePlayControl* game = GamePlayControl::This();
    if (!game || !game->mRabbit || !game->mGroundOver || Died()) return;
    RabbitCharacter* rabbit = game->mRabbit.Get();
    // The floor keeps the look-ahead distances above zero when the ground stands still.
    const float speed = std::max(0.1f, game->mGroundOver->mfSpeed);
    const float x = rabbit->GetTransform()->Position().x;

    // The spin as soon as the button shows.
    RadishControl* radish = UIControl::This()->GetRadish();
    if (radish && radish->mUIButton && radish->mUIButton->ActiveInHierarchy() && rabbit->mbRotateSwitch) {
        if (engine::Camera* cam = engine::Camera::Main()) {
            const engine::Vector3 p = cam->WorldToScreenPoint(radish->mUIButton->GetTransform()->Position());
            engine::Input::PressPointer({p.x, p.y});
            pressed_ = true;
            ++spins_;
            // The pointer is in use for the button, so glide and jump wait for a later frame.
            return;
        }
    }

    // Glide over a gap; jump at obstacles and at the edge of a gap.
    const bool falling = !rabbit->mbGround && rabbit->mbDrop;
    const bool overGap = !GroundAt(x);
    const bool glide = falling && overGap;
    // The key is touched only when the wish changes; gliding_ remembers that it is down.
    if (glide != gliding_) {
        if (glide) {
            engine::Input::PressKey(engine::KeyCode::LeftControl);
        } else {
            engine::Input::ReleaseKey(engine::KeyCode::LeftControl);
        }
        gliding_ = glide;
    }
    if (!rabbit->mbGround || rabbit->mbPanda) return;
    // Look-ahead grows with speed: at speed 2 a gap is probed 80 pixels ahead, about 0.22 world
    // units, and obstacles count within 250 pixels.
    const bool gapAhead = !GroundAt(x + 40 * speed / mfPixelsPerUnit);
    if (ObstacleAhead(125 * speed) || gapAhead) {
        engine::Input::PressPointer({100, 400});
        pressed_ = true;
        ++jumps_;
    }
}
