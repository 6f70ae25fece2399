#pragma once
// LoadingUI: the launch scene's screen. At creation it starts the crash-reporting and
// analytics services and plays the intro; at the intro's end it starts the launch flow and
// from then on shows what the flow reports: checking, an update offer, a retry, a forced or an
// optional new package, the download's progress, speed and time left; then it enters the game.
//
// The references are set by whoever builds the screen, before the object is first activated.
// The update's success and failure come from a worker thread: they only set a flag that the
// next frame acts on.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "launch/launch_style.h"

namespace engine {
class Button;
class Image;
class SceneObject;
class Sequence;
class Text;
}  // namespace engine

class LoadingUI : public engine::Component {
public:
    // Intro time line, in seconds.
    static constexpr float kIntroFadeIn = 1.4f;
    static constexpr float kTextFadeOutAt = 3.0f;
    static constexpr float kTextFadeOutEnd = 4.0f;
    static constexpr float kFadeOutAt = 4.2f;
    static constexpr float kIntroEnd = 5.2f;
    static constexpr float kIntroTail = 2.6f;
    static inline const std::string kGameScene = "GameScene";
    static inline const std::string kBackground = "UI/bg_denglu";
    static inline const std::string kBackgroundIos = "UI/bg_denglu_ios";

    engine::Ref<engine::SceneObject> uiCenter;
    std::vector<engine::Ref<engine::SceneObject>> styles;  // styles[s - 1] belongs to LAUNCH_STYLE s
    engine::Ref<engine::SceneObject> barTrans;
    engine::Ref<engine::Image> bar;
    engine::Ref<engine::Text> proText;
    engine::Ref<engine::Text> barText;
    engine::Ref<engine::Text> showText;
    engine::Ref<engine::Text> curText;
    engine::Ref<engine::Text> healthyText;
    engine::Ref<engine::SceneObject> btnTrans;
    engine::Ref<engine::Button> oneSureBtn;
    engine::Ref<engine::Button> sureBtn;
    engine::Ref<engine::Button> cancelBtn;
    engine::Ref<engine::SceneObject> bg1;
    engine::Ref<engine::SceneObject> bg2;
    engine::Ref<engine::SceneObject> frame;

    LAUNCH_STYLE curStyle = LAUNCH_STYLE::NONE;
    std::atomic<bool> isSuccess{false};
    std::atomic<bool> isFail{false};  // the update could not be completed: offer a retry
    bool isAnimDone = false;
    bool waitUpdate = true;
    // Development setting: no intro, the launch flow starts as the screen wakes up.
    bool skipIntro = false;

    void ShowUiByStyle(LAUNCH_STYLE style);
    void UpdateProgress(float pro);
    void UpdateSpeedTime(int curSpeed, int needTime);
    void UpdateSuccess() { isSuccess = true; }
    void UpdateFail() { isFail = true; }
    void OnClickSure();
    void OnClickCancel();
    void ShowProgress();
    void InitUi();
    void IntoGameSence();
    void DestroyLauncher();

    // The time part of the speed line: "预计剩余时间" + hours, minutes, seconds.
    static std::string TimeLeftText(int needTime);

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

private:
    engine::Routine Intro();
    void LoadBackground();

    std::shared_ptr<engine::Sequence> intro_;
    engine::ListenerId showId_ = 0, progressId_ = 0, speedId_ = 0, successId_ = 0, failId_ = 0;
};
