#pragma once
// RoleDistance: the distance tracker on the HUD's distance label. It counts and shows the
// distance, knows the section the rabbit is in, and applies the stepwise speed increases to
// the ground scroller.

#include <array>
#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/transform.h"
#include "engine/ui/text.h"

class OverGroundMove;

class RoleDistance : public engine::Component {
public:
    engine::Ref<engine::Transform> mtRunway, mtWater, mtRadish;
    engine::Ref<OverGroundMove> mOverground;
    engine::Ref<engine::Text> muLabel;
    bool mbDistance = true, mbRadish = true, mbStart = true;
    int miDistance = 0, miRecord = 0, miGrade = 0, miLength = 0, x = 0;
    std::string m = "M";
    float mfSpeed = 1;
    std::array<float, 4> mfSpeeds{0.2f, 0.4f, 0.6f, 0.8f};

    void Awake() override;
    void Update() override;

    void initialise();
    void updateDistanceNews();
    void setRunwaySpeed();
    void updateSpeed();
    void SetMbDistance(bool v) { mbDistance = v; }
    void SetMbRadish(bool v) { mbRadish = v; }
    void SetMbStart(bool v) { mbStart = v; }
    int GetLenght() const { return miLength; }

private:
    void ApplyStep();
    engine::Routine CatchUp(int pending);
};
