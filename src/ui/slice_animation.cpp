/*
 * Shows sprites one by one from a routine that handles a single run and then starts its successor,
 * either the chained animation or itself when looping. current_ selects the animation, and the
 * routine looks it up again through Current() after each wait or script call, because both can
 * change it. A second, independent routine keeps the sorting order up to date.
 */
#include "ui/slice_animation.h"

#include <cmath>

#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/luabind/lua_error.h"
#include "engine/render/sprite_renderer.h"

namespace {
constexpr const char* kPlayRoutine = "SliceAnimationPlay";
}

void SliceAnimation::Start() {
    image_ = GetComponent<engine::SpriteRenderer>();
    current_ = 0;
    if (!AnimationEditor.empty()) Play(0);
    if (rendering.update) StartRoutine(SortRoutine(), "SliceAnimationSort");
}

// The first entry with the name wins; the list's size stands for "not found".
std::size_t SliceAnimation::Find(const std::string& name) const {
    for (std::size_t i = 0; i < AnimationEditor.size(); ++i) {
        if (AnimationEditor[i].AniamtoinName == name) return i;
    }
    return AnimationEditor.size();
}

void SliceAnimation::Play(std::size_t index) { StartRoutine(PlayRoutine(index), kPlayRoutine); }

engine::Routine SliceAnimation::PlayRoutine(std::size_t index) {
    // Speed and the presence of an event are read once per run, so a new speed, or an event added
    // where there was none, takes effect from the next run.
    const float speed = AnimationEditor[index].Speed;
    const bool checkEvents = AnimationEditor[index].Event.has_value();
    bool waited = false;
    for (std::size_t i = 0; Current() && i < Current()->UISpriteList.size(); ++i) {
        if (!image_) image_ = GetComponent<engine::SpriteRenderer>();
        if (image_) image_->SetSprite(Current()->UISpriteList[i]);
        if (checkEvents && Current()->Event && static_cast<int>(i) == Current()->Event->picture) {
            // The script may replace this event while it runs, so the function is copied out and
            // the once flag read beforehand.
            const engine::lua::LuaFunction func = Current()->Event->func;
            const bool once = !Current()->Event->Loop;
            bool failed = false;
            try {
                func.Call();
            } catch (const std::exception& e) {
                engine::Log::Exception(std::string("SliceAnimation ") + Owner()->Name() + " event: " + e.what());
                failed = true;
            }
            if (once && Current()) Current()->Event.reset();
            // A failing event cuts the remaining frames of this run, but the chaining and looping
            // below still apply.
            if (failed) break;
        }
        co_await engine::Seconds{speed};
        waited = true;
    }
    // A run that ended before its first wait (no sprites, or a failing event on frame 0) must
    // not start the next one in the same frame, or a looping animation would never yield.
    if (!waited) co_await engine::NextFrame{};
    AnimationAssets* a = Current();
    if (!a) co_return;
    if (!a->nextAnimatoinName.empty()) {
        a->Loop = false;
        // As PlayAnimationName, without stopping this routine from inside itself: it ends here.
        const std::size_t next = Find(a->nextAnimatoinName);
        // An unknown name leaves current_ alone, so the same animation runs again.
        if (next < AnimationEditor.size()) current_ = next;
        Play(current_);
        co_return;
    }
    if (a->Loop) Play(current_);
}

void SliceAnimation::PlayAnimationName(const std::string& animationName) {
    // The running routine is stopped first, or two would set sprites on the same renderer. With an
    // unknown name the current animation restarts from its first frame.
    StopRoutines(kPlayRoutine);
    const std::size_t i = Find(animationName);
    if (i < AnimationEditor.size()) current_ = i;
    if (Current()) Play(current_);
}

// Stops playback and selects the animation without starting it; the last sprite set stays on the
// renderer.
void SliceAnimation::PlayAnimationNamePass(const std::string& animationName) {
    StopRoutines(kPlayRoutine);
    const std::size_t i = Find(animationName);
    if (i < AnimationEditor.size()) current_ = i;
}

std::string SliceAnimation::GetPlayAnimationName() const {
    return current_ < AnimationEditor.size() ? AnimationEditor[current_].AniamtoinName : std::string();
}

void SliceAnimation::SetAnimationEven(const std::string& animationName, bool loop, int picture,
                                      engine::lua::LuaFunction func) {
    const std::size_t i = Find(animationName);
    if (i < AnimationEditor.size()) AnimationEditor[i].Event = SetEvent{loop, picture, std::move(func)};
}

// Both branches give 640 minus y cut to a whole number: 100 gives 540, 0 gives 640 and -100 gives
// 740.
int SliceAnimation::SortingOrderFor(float y) {
    if (y > 0) return static_cast<int>(640 - y);
    return 640 + static_cast<int>(std::abs(y));
}

engine::Routine SliceAnimation::SortRoutine() {
    while (true) {
        // The wait comes first, so the order is first set rendering.time seconds after Start.
        co_await engine::Seconds{rendering.time};
        if (!image_) image_ = GetComponent<engine::SpriteRenderer>();
        if (image_) image_->sortingOrder = SortingOrderFor(GetTransform()->LocalPosition().y);
    }
}
