/*
 * Scrolls the sky's roads and its radish carrier, and keeps them filled. Update moves them each
 * frame; FixedUpdate compares their local positions with thresholds, moves the rear tile of a road
 * to the front and places the next radish group. Each threshold advances with every step, so it
 * must start from the scene's value. A refused group list stops only the placing of groups, not
 * the scrolling.
 */
#include "runner/sky/over_radish_move.h"

#include <cmath>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/log/log.h"
#include "runner/land/radish.h"
#include "runner/land/runner_space.h"
#include "runner/sky/sky_to_land.h"

namespace {
constexpr float kRadishRoadSpeed = 0.6f, kStarRoadSpeed = 3, kCloudRoadSpeed = 0.1f, kCarrierSpeed = 2;
}  // namespace

void OverRadishMove::Awake() {
    engine::Transform* t = GetTransform();
    RadishRoad = t->Find("Panel/RadishRoad");
    StartRoad = t->Find("rainbowPanel/StarRoad");
    CloudRoad = t->Find("Panel/CloudRoad");
    RadishObj = t->Find("RadishPanel/RadishMove");
    mSkyScript = GetComponent<SkyToLand>();
    usable_ = Check();
}

void OverRadishMove::SetSubEatRadish(const std::vector<engine::Ref<engine::Transform>>& groups) {
    SubEatRadish = groups;
    // A new list gets a report of its own, even if the previous one was already refused.
    reported_ = false;
    usable_ = Check();
}

// A refused list is reported once, whether the scene or the creation found it.
bool OverRadishMove::Check() {
    bool ok = SubEatRadish.size() >= 3;
    std::string why = "the radish-group list needs at least 3 entries (the opening one and two to draw from), it has " +
                      std::to_string(SubEatRadish.size());
    for (std::size_t i = 0; i < SubEatRadish.size() && ok; ++i) {
        if (!SubEatRadish[i]) {
            ok = false;
            why = "radish group " + std::to_string(i) + " is missing";
        }
    }
    if (!ok && !reported_) engine::Log::Error("OverRadishMove: scene refused: " + why);
    reported_ = reported_ || !ok;
    return ok;
}

void OverRadishMove::Start() {
    // Keeps the starting distance as a negative step before RecycleRoad begins to change the
    // threshold, which is the same field.
    mfRadishLastPosition = 0 - mfRadishPosition;
    mfStarLastPosition = 0 - mfStarPosition;
    mfCloudLastPosition = 0 - mfCloudPosition;
    if (mSkyScript) mSkyScript->updateNews();
}

void OverRadishMove::updateSkyNews() {
    if (mSkyScript) mSkyScript->updateNews();
}

void OverRadishMove::Update() {
    // While play is off the roads stand still, so a threshold already handled is not crossed
    // again.
    if (!mGamePlay) return;
    const float dt = engine::Engine::Get().DeltaTime();
    runner::MoveAlongOwnAxes(RadishRoad.Get(), {-kRadishRoadSpeed * dt, 0, 0});
    runner::MoveAlongOwnAxes(StartRoad.Get(), {-kStarRoadSpeed * dt, 0, 0});
    runner::MoveAlongOwnAxes(CloudRoad.Get(), {-kCloudRoadSpeed * dt, 0, 0});
    runner::MoveAlongOwnAxes(RadishObj.Get(), {-kCarrierSpeed * dt, 0, 0});
}

void OverRadishMove::FixedUpdate() {
    RecycleRoad(SubRadish, RadishRoad.Get(), mfRadishPosition, mfRadishLastPosition);
    RecycleRoad(SubStar, StartRoad.Get(), mfStarPosition, mfStarLastPosition);
    RecycleRoad(SubCloud, CloudRoad.Get(), mfCloudPosition, mfCloudLastPosition);
    if (usable_ && RadishObj && RadishObj->LocalPosition().x <= mfRadishObjLastPosition) PlaceGroup();
}

// With a starting threshold of 20 the step is -20. Once the road's x falls below -20, the left
// tile goes 20 beyond the right one and the threshold becomes 40, ready for the next stretch.
void OverRadishMove::RecycleRoad(std::vector<engine::Ref<engine::Transform>>& tiles, engine::Transform* road,
                                 float& threshold, float lastPosition) {
    if (!road || !(road->LocalPosition().x < -threshold)) return;
    if (tiles.size() < 2 || !tiles[0] || !tiles[1]) return;
    // Equal places count entry 0 as the right tile.
    const bool oneIsRight = tiles[0]->LocalPosition().x < tiles[1]->LocalPosition().x;
    engine::Transform* right = oneIsRight ? tiles[1].Get() : tiles[0].Get();
    engine::Transform* left = oneIsRight ? tiles[0].Get() : tiles[1].Get();
    const engine::Vector3 r = right->LocalPosition();
    left->SetLocalPosition({r.x - lastPosition, r.y, 0});
    threshold -= lastPosition;
}

void OverRadishMove::PlaceGroup() {
    const int count = static_cast<int>(SubEatRadish.size());
    // Retires the group from two placements ago; the latest one stays active because it may still
    // be in view. Its radishes are reset before it is hidden, so it can be drawn again straight
    // away.
    if (LastDelNum != -1 && LastDelNum < count) {
        engine::Transform* retired = SubEatRadish[static_cast<std::size_t>(LastDelNum)].Get();
        if (auto* group = retired->GetComponent<SkyRabbit>()) group->initialise();
        retired->Owner()->SetActive(false);
    }
    LastDelNum = LastNum;
    // Lowered before placing, because the group's position comes from the new value: from -30 with
    // a step of 15 it becomes -45, and the group goes to local x 45.
    mfRadishObjLastPosition -= mfRadishObjPosition;
    // Entry 0 is never drawn. Redrawing until the number differs from the last needs two other
    // entries, which is why Check asks for at least three.
    int n = engine::Random::Range(1, count);
    while (n == LastNum) n = engine::Random::Range(1, count);
    LastNum = n;
    engine::Transform* group = SubEatRadish[static_cast<std::size_t>(n)].Get();
    group->Owner()->SetActive(true);
    TempPos.x = std::fabs(mfRadishObjLastPosition);
    group->SetLocalPosition(TempPos);
}

void SkyRabbit::OnEnable() {
    // Enabling happens again whenever the group is reused; without this guard the same radishes
    // would be added to the list twice.
    if (collected_) return;
    collected_ = true;
    if (engine::SceneObject* radishes = Owner()->FindChild("Radish")) {
        for (Radish* r : radishes->GetComponentsInChildren<Radish>(true)) mRabbits.emplace_back(r);
    }
    mlenght = static_cast<int>(mRabbits.size());
}

void SkyRabbit::initialise() {
    // Restores the full count, then resets each radish. Before the first enable the list is empty,
    // so the count is 0 and nothing is reset.
    mlenght = static_cast<int>(mRabbits.size());
    for (auto& r : mRabbits) {
        if (r) r->startUpdateRadish();
    }
}
