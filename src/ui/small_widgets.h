#pragma once
// Small widgets of the script-built screens:
//   ButtonCooldown          a clicked button stays non-interactable, and the graphics below it
//                           take no pointer hits, for cooldownDuration seconds
//   ToggleExtend            a toggle's "bgTrue" / "bgFalse" children: the one for the new state
//                           shows and slides from the other's place to its own (0.5 s, out-back)
//   ClickRect               draws nothing but takes pointer hits over its rectangle
//   ReSetContentSizeFitter  on enable, runs the fitter again 0.1 s later (after the first frame)
//   WindowAnimScript        on enable, drops in from half its height and grows from 0.3 high
//   HorizontalFOVLock       keeps a camera's horizontal view angle at fixedHorizontalFOV
//   UIRefRoot               a list of objects the scripts read to find a screen's parts
//   FontBase / FontGreen / FontOrange  references to a text and its effects, no behaviour

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/vector.h"
#include "engine/ui/graphic.h"

namespace engine {
class Button;
class Camera;
class ContentSizeFitter;
class Graphic;
class SceneObject;
class Text;
class Toggle;
class Tween;
}  // namespace engine

namespace UIUtil {
class CustomGradient;
}

class ButtonCooldown : public engine::Component {
public:
    engine::Ref<engine::Button> myButton;
    float cooldownDuration = 1;
    std::vector<engine::Ref<engine::Graphic>> myGraphics;

    void Awake() override;
    void Start() override { Listen(); }
    void OnDestroy() override;
    void OnButtonClick();
    void Cooldown() { DoButtonCoolDown(); }
    void DoButtonCoolDown();

private:
    void Listen();
    engine::Ref<engine::Button> listened_;
    engine::ListenerId listener_{};
};

class ToggleExtend : public engine::Component {
public:
    engine::Ref<engine::SceneObject> bgTrue, bgFalse;
    engine::Vector3 bgTruePos{}, bgFalsePos{};
    std::shared_ptr<engine::Tween> bgTW;

    void Awake() override;
    void OnDestroy() override;
    void SetVisible(bool isTog);

private:
    engine::Ref<engine::Toggle> toggle_;
    engine::ListenerId listener_{};
};

class ClickRect : public engine::Graphic {
public:
    void Init() {}
    void DoTask(engine::VertexHelper& vh) { vh.Clear(); }

protected:
    void OnPopulateMesh(engine::VertexHelper& vh, const engine::MeshContext&) override { DoTask(vh); }
    const std::type_info* DescribeMeshInputs(engine::MeshInputs&) const override { return &typeid(ClickRect); }
};

class ReSetContentSizeFitter : public engine::Component {
public:
    engine::Ref<engine::ContentSizeFitter> sizefit;
    void OnEnable() override;
};

class WindowAnimScript : public engine::Component {
public:
    std::shared_ptr<engine::Tween> tw, tw1;
    void OnEnable() override;
    void OnDestroy() override;
};

class HorizontalFOVLock : public engine::Component {
public:
    float fixedHorizontalFOV = 60;
    engine::Ref<engine::Camera> cam;
    void Awake() override;
    void Update() override;
    // The vertical view angle that gives `horizontal` degrees across a screen of `aspect`.
    static float VerticalFov(float horizontal, float aspect);
};

class UIRefRoot : public engine::Component {
public:
    std::vector<engine::Ref<engine::SceneObject>> Objects;
};

namespace UIUtil {
class FontBase : public engine::Component {
public:
    engine::Ref<engine::Text> text;
    engine::Ref<UIUtil::CustomGradient> gradient;
    engine::Ref<engine::Component> shadow;
    engine::Ref<engine::Component> outline;
};
class FontGreen : public FontBase {};
class FontOrange : public FontBase {};
}  // namespace UIUtil
