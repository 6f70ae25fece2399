/*
 * Scrolls the water layers in Update and does the recycling in FixedUpdate. The panels move
 * steadily left while tiles and fish groups are placed ahead in panel coordinates, so each
 * threshold grows by one width after use. Awake finds the panels and derives the negative widths,
 * and Check decides whether fish groups may be placed at all. The sea creatures change the shared
 * speed values through the public speed methods, and recoverSpeed turns on the ramp that brings
 * them back to cruise.
 */
#include "runner/water/over_water_move.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/log/log.h"
#include "runner/land/runner_space.h"
#include "runner/water/fish_recover.h"
#include "runner/water/sea_creatures.h"
#include "runner/water/shark_script.h"

void OverWaterMove::Awake() {
    engine::Transform* t = GetTransform();
    sandPanel = t->Find("SandPanel/SandMove");
    mounpanel = t->Find("MountainPanel/MountainMove");
    fishPanel = t->Find("AnimalPanel/MoveAnimal/FishMove");
    mTortoise = t->Find("AnimalPanel/TortoiseMove");
    if (mTortoise) {
        if (engine::Transform* tortoise = mTortoise->Find("tors/tortoise"))
            mTorScript = tortoise->GetComponent<TortoiseScript>();
        mTortoise->Owner()->SetActive(false);
    }
    if (fishPanel && fishPanel->Parent()) {
        if (engine::Transform* shark = fishPanel->Parent()->Find("Shark")) mgShark = shark->GetComponent<SharkScript>();
    }
    // The negated widths are kept apart because the positive ones become growing thresholds.
    // Subtracting -2110 later adds one width.
    iSandLastPosition = 0 - iSandPosition;
    iMounLastPosition = 0 - iMounPosition;
    usable_ = Check();
}

void OverWaterMove::SetFishSub(const std::vector<engine::Ref<engine::SceneObject>>& groups) {
    FishSub = groups;
    // A new list gets its own report if it is refused; the check in Awake then stays quiet about
    // the same list.
    reported_ = false;
    usable_ = Check();
}

// A refused list is reported once, whether the scene or the creation found it.
bool OverWaterMove::Check() {
    // PlaceGroup draws from entry 1 upward and repeats until the number differs from the last one.
    // With only two entries the sole candidate would be 1, and the second draw would never end.
    bool ok = FishSub.size() >= 3;
    std::string why = "the group list needs at least 3 entries (the opening one and two to draw from), it has " +
                      std::to_string(FishSub.size());
    for (std::size_t i = 0; i < FishSub.size() && ok; ++i) {
        if (!FishSub[i]) {
            ok = false;
            why = "fish group " + std::to_string(i) + " is missing";
        }
    }
    if (!ok && !reported_) engine::Log::Error("OverWaterMove: scene refused: " + why);
    reported_ = reported_ || !ok;
    return ok;
}

void OverWaterMove::Update() {
    if (!mGamePlay) return;
    const float dt = engine::Engine::Get().DeltaTime();
    runner::MoveAlongOwnAxes(sandPanel.Get(), {-1.f * mSpeed * dt, 0, 0});
    runner::MoveAlongOwnAxes(mounpanel.Get(), {-0.5f * mSpeed * dt, 0, 0});
    runner::MoveAlongOwnAxes(fishPanel.Get(), {-mfFishSpeed * dt, 0, 0});
    if (mTortoise && mTortoise->Owner()->ActiveSelf())
        runner::MoveAlongOwnAxes(mTortoise.Get(), {-mfTorSpeed * dt, 0, 0});
}

// Tiles and groups follow the physics step whether or not the layers move.
void OverWaterMove::FixedUpdate() {
    RecycleTiles(SandSub, sandPanel.Get(), iSandPosition, iSandLastPosition, 0);
    // The mountains wait 500 further than their width: the first swap comes below -2610, while the
    // sand's comes below -2110.
    RecycleTiles(MounSub, mounpanel.Get(), iMounPosition, iMounLastPosition, 500);
    if (usable_ && fishPanel && fishPanel->LocalPosition().x <= static_cast<float>(iFishLastPosition)) PlaceGroup();
    if (mbSpeed) Ramp();
}

void OverWaterMove::RecycleTiles(std::vector<engine::Ref<engine::Transform>>& tiles, engine::Transform* panel,
                                 int& threshold, int lastPosition, int extra) {
    if (!panel || !(panel->LocalPosition().x < static_cast<float>(-threshold - extra))) return;
    if (tiles.size() < 2 || !tiles[0] || !tiles[1]) return;
    // Equal places count entry 0 as the right tile.
    const bool oneIsRight = tiles[0]->LocalPosition().x < tiles[1]->LocalPosition().x;
    engine::Transform* right = oneIsRight ? tiles[1].Get() : tiles[0].Get();
    engine::Transform* left = oneIsRight ? tiles[0].Get() : tiles[1].Get();
    const engine::Vector3 r = right->LocalPosition();
    // For sand, once the panel is below -2110 the left tile goes to the right tile's x + 2110 and
    // the threshold becomes 4220. If a tile is missing, the threshold stays unchanged.
    left->SetLocalPosition({r.x - static_cast<float>(lastPosition), r.y, 0});
    threshold -= lastPosition;
}

void OverWaterMove::PlaceGroup() {
    const int count = static_cast<int>(FishSub.size());
    // The group retired is the one before the newest, so the newest stays in view. At the first
    // placement LastDelNum is -1 and nothing is retired. The reset comes before the draw because
    // the draw may pick this same group again.
    if (LastDelNum != -1 && LastDelNum < count) {
        engine::SceneObject* retired = FishSub[static_cast<std::size_t>(LastDelNum)].Get();
        mFishsRecover = retired ? retired->GetComponent<FishRecover>() : nullptr;
        if (mFishsRecover) mFishsRecover->initialise();
        runner::Show(retired, false);
    }
    LastDelNum = LastNum;
    iFishLastPosition -= iFishPosition;
    int n = engine::Random::Range(1, count);
    while (n == LastNum) n = engine::Random::Range(1, count);
    LastNum = n;
    engine::SceneObject* group = FishSub[static_cast<std::size_t>(n)].Get();
    group->SetActive(true);
    // With the default settings the first call at x 0 moves the mark to -3000 and puts the group
    // at 3000; the next call, at -3000, uses 6000.
    m2TempPos = {static_cast<float>(std::abs(iFishLastPosition)), 0};
    group->GetTransform()->SetLocalPosition({m2TempPos.x, m2TempPos.y, 0});
    index += 1;
    if (index == kTortoiseAt && mTortoise) mTortoise->Owner()->SetActive(true);
}

void OverWaterMove::Ramp() {
    if (mSpeed < kCruise) {
        // Each physics step changes the factor by 0.1 and stops exactly at cruise: from 6 down to
        // 1.1 takes about 49 steps.
        mSpeed = std::min(mSpeed + 0.1f, kCruise);
        if (mfFishSpeed >= kFishCruise) mfFishSpeed = kFishCruise;
        else mfFishSpeed += 0.1f;
    } else if (mSpeed > kCruise) {
        mSpeed = std::max(mSpeed - 0.1f, kCruise);
        if (mfFishSpeed > kFishCruise) mfFishSpeed = std::max(mfFishSpeed - 0.1f, kFishCruise);
    }
}

void OverWaterMove::SpeedReduction(float speed) {
    // The fish speed needs the old mSpeed, so it is computed first. Slowing from 1.1 to 0.5 gives
    // 0.6 - 1.1 + 0.5 = 0, keeping the gap between the two speeds.
    mfFishSpeed = kFishCruise - mSpeed + speed;
    mSpeed = speed;
}

void OverWaterMove::SpeedUp(float speed) {
    // The ramp must be off during the ride, or it would pull the speed back down at once. The
    // tortoise's own layer stands still until recoverSpeed.
    mbSpeed = false;
    mfTorSpeed = 0;
    mfFishSpeed = kFishCruise - mSpeed + speed;
    mSpeed = speed;
}

void OverWaterMove::suspendSpeed() {
    mbSpeed = false;
    mSpeed = 0;
    // A negative speed makes the fish layer move the other way while sand and mountains stand
    // still.
    mfFishSpeed = -kFishCruise;
}

void OverWaterMove::recoverSpeed() {
    mbSpeed = true;
    mfTorSpeed = 2;
}

void OverWaterMove::updateWaterNews() {
    if (mTorScript) mTorScript->updateTortoiseNews();
    if (mgShark) mgShark->updateSharkNews();
}
