#pragma once
// OverRadishMove: the sky scroller on the sky section root: three roads (radishes, stars,
// clouds) scroll left at fixed speeds with their tiles recycled one width ahead, and a radish
// group drawn at random stands every 3000 on the group carrier.
// SkyRabbit: on each radish group; shows its radishes again when the group is recycled.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/core/vector.h"
#include "runner/land/section_player.h"

class Radish;
class SkyToLand;

class OverRadishMove : public SectionPlayer {
public:
    // Scene settings.
    std::vector<engine::Ref<engine::Transform>> SubRadish, SubStar, SubCloud, SubEatRadish;

    // Found at creation.
    engine::Ref<engine::Transform> RadishRoad, StartRoad, CloudRoad, RadishObj;
    float mfRadishPosition = 4300, mfRadishLastPosition = -4300;
    float mfStarPosition = 2350, mfStarLastPosition = -2350;
    float mfCloudPosition = 5000, mfCloudLastPosition = -5000;
    float mfRadishObjPosition = 3000, mfRadishObjLastPosition = 0;
    int LastNum = 0, LastDelNum = -1;
    engine::Vector3 TempPos;
    engine::Vector2 mv2Vec;
    engine::Ref<SkyToLand> mSkyScript;

    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;

    void updateSkyNews();
    // Whether the scene gave what the groups need (two to draw from besides the opening one).
    bool Usable() const { return usable_; }
    // The group list as the scene sets it: a short list is refused when the scene is loaded.
    const std::vector<engine::Ref<engine::Transform>>& GetSubEatRadish() const { return SubEatRadish; }
    void SetSubEatRadish(const std::vector<engine::Ref<engine::Transform>>& groups);

private:
    void RecycleRoad(std::vector<engine::Ref<engine::Transform>>& tiles, engine::Transform* road, float& threshold,
                     float lastPosition);
    void PlaceGroup();
    bool Check();
    bool usable_ = true;
    bool reported_ = false;
};

class SkyRabbit : public engine::Component {
public:
    std::vector<engine::Ref<Radish>> mRabbits;
    int mlenght = 0;

    void OnEnable() override;
    void initialise();

private:
    bool collected_ = false;
};
