#pragma once
// RadishControl: the radish counter on the HUD's radish label. Counts the run's radishes,
// fills the spin-energy bar (twelve units) and shows the spin button when the bar is full and
// the rabbit is on the runway.

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

class RabbitCharacter;

class RadishControl : public engine::Component {
public:
    static constexpr int kFull = 12;
    static constexpr float kUnit = 0.072f;

    int miWholeRadish = 0;
    int miRadish = 0;
    float mfEnergy = 0;
    bool mbWater = false;
    engine::Ref<engine::Text> mnlLabel;
    engine::Ref<RabbitCharacter> msRabbitScript;
    engine::Ref<engine::Component> mWaterRabbitScript;
    engine::Ref<engine::Image> mScrollBar;
    engine::Ref<engine::SceneObject> mUIButton;

    void Awake() override;

    void AddRadish();
    void AddRadishs();
    void initialiseRadish();
    void updateRabbit();
    void initialise();
    void runRunway();
    void StartUIButton();
    int GetRadish() const { return miWholeRadish; }

private:
    void Fill(float amount);
    void ShowButton(bool shown);
    void Arm(bool armed);
};
