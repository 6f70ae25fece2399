#pragma once
// OverWaterMove: the water section's world, on its root "WaterOverall". Sand, mountains and the
// fish groups scroll left on three layers at speeds the sea creatures change (a slow-down, a
// stop, a race on the tortoise, and a ramp back to the cruising factor); the tiles are recycled
// one width ahead, and a fish group drawn at random stands every 3000 along the fish layer.

#include <vector>

#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/vector.h"
#include "runner/land/section_player.h"

class FishRecover;
class SharkScript;
class TortoiseScript;

class OverWaterMove : public SectionPlayer {
public:
    static constexpr float kCruise = 1.1f;      // the factor the ramp settles at
    static constexpr float kFishCruise = 0.6f;  // the fish layer's own speed at cruise
    static constexpr int kTortoiseAt = 5;       // the tortoise comes with the fifth group

    // Scene settings.
    std::vector<engine::Ref<engine::Transform>> SandSub, MounSub;
    std::vector<engine::Ref<engine::SceneObject>> FishSub;
    int iSandPosition = 2110, iMounPosition = 2110, iFishPosition = 3000, iFishLastPosition = 0;

    // Found at creation.
    engine::Ref<engine::Transform> sandPanel, mounpanel, fishPanel, mTortoise;
    engine::Ref<TortoiseScript> mTorScript;
    engine::Ref<SharkScript> mgShark;
    int iSandLastPosition = -2110, iMounLastPosition = -2110;

    bool mbSpeed = false;
    float mSpeed = 1, mfFishSpeed = 0.6f, mfTorSpeed = 1;
    int index = 0, LastNum = 0, LastDelNum = -1;
    engine::Vector2 m2TempPos, mv2Vec;
    engine::Ref<FishRecover> mFishsRecover;

    void Awake() override;
    void Update() override;
    void FixedUpdate() override;

    void SpeedReduction(float speed);
    void SpeedUp(float speed);
    void suspendSpeed();
    void recoverSpeed();
    void updateWaterNews();

    // Whether the scene gave what the fish groups need (two groups to draw from besides the
    // opening one); a refused scene places no groups.
    bool Usable() const { return usable_; }
    // The group list as the scene sets it: a short list is refused when the scene is loaded.
    const std::vector<engine::Ref<engine::SceneObject>>& GetFishSub() const { return FishSub; }
    void SetFishSub(const std::vector<engine::Ref<engine::SceneObject>>& groups);

private:
    void RecycleTiles(std::vector<engine::Ref<engine::Transform>>& tiles, engine::Transform* panel, int& threshold,
                      int lastPosition, int extra);
    void PlaceGroup();
    void Ramp();

    bool Check();
    bool usable_ = true;
    bool reported_ = false;
};
