/*
 * Drives the launch screen from the intro to the game scene. Awake resets the widgets and starts
 * the Intro routine, which calls LaunchManager::StartLaunch when the animation ends, or a frame
 * later when the intro is skipped. From then on the listeners added in OnEnable turn reports into
 * widget changes, and curStyle remembers the last state so that a click knows what it confirms.
 * Success and failure go through two atomic flags that Update consumes. The NONE state ends the
 * flow by loading the game scene.
 */
#include "launch/loading_ui.h"

#include "engine/asset/texture_2d.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/native/url_opener.h"
#include "engine/paths/builtin_resources.h"
#include "engine/tween/graphic_tweens.h"
#include "engine/tween/sequence.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/text.h"
#include "launch/launch_manager.h"
#include "launch/launch_tool.h"
#include "platform/bugly_initer.h"
#include "platform/thinking_analytics_mgr.h"
#include "util/event_dispatcher.h"

namespace {

// A scene object is switched directly, a component through the object that owns it. Empty
// references are skipped, which spares the callers a check for each piece.
void SetActive(const engine::Ref<engine::SceneObject>& o, bool on) {
    if (o) o->SetActive(on);
}

template <typename T>
void SetActive(const engine::Ref<T>& c, bool on) {
    if (c && c->Owner()) c->Owner()->SetActive(on);
}

void SetText(const engine::Ref<engine::Text>& t, const std::string& text) {
    if (t) t->SetText(text);
}

}  // namespace

void LoadingUI::Awake() {
    InitUi();
    if (BuglyIniter* bugly = BuglyIniter::Instance()) bugly->Init();
    if (ThinkingAnalyticsMgr* analytics = ThinkingAnalyticsMgr::Instance()) analytics->Init();
    StartRoutine(Intro(), "Intro");
}

void LoadingUI::Start() {
    if (oneSureBtn) oneSureBtn->OnClick().Add([this] { OnClickSure(); });
    if (sureBtn) sureBtn->OnClick().Add([this] { OnClickSure(); });
    if (cancelBtn) cancelBtn->OnClick().Add([this] { OnClickCancel(); });
}

void LoadingUI::OnEnable() {
    // The events are static and outlive this component, so the ids are kept for OnDisable; a
    // listener left behind would call into a destroyed screen.
    showId_ = LaunchManager::ShowUi.Add([this](LAUNCH_STYLE s) { ShowUiByStyle(s); });
    progressId_ = LaunchManager::UpdatePorgress.Add([this](float p) { UpdateProgress(p); });
    speedId_ = LaunchManager::UpdateSpeedTime.Add([this](int speed, int left) { UpdateSpeedTime(speed, left); });
    successId_ = LaunchManager::UpdateSuccess.Add([this] { UpdateSuccess(); });
    failId_ = LaunchManager::UpdateFail.Add([this] { UpdateFail(); });
}

void LoadingUI::OnDisable() {
    LaunchManager::ShowUi.Remove(showId_);
    LaunchManager::UpdatePorgress.Remove(progressId_);
    LaunchManager::UpdateSpeedTime.Remove(speedId_);
    LaunchManager::UpdateSuccess.Remove(successId_);
    LaunchManager::UpdateFail.Remove(failId_);
}

void LoadingUI::Update() {
    // The exchange reads and clears in one step, so a report is handled once and one that arrives
    // just afterwards waits for the next frame instead of being wiped.
    if (isSuccess.exchange(false)) {
        // The last files and the list often arrive between two progress reports: the bar ends full.
        UpdateProgress(1);
        ShowUiByStyle(LAUNCH_STYLE::NONE);
    }
    if (isFail.exchange(false)) ShowUiByStyle(LAUNCH_STYLE::RETRY);
}

void LoadingUI::OnDestroy() {
    // The sequence's last callback captures this, so it must not run after the component is gone.
    if (intro_) intro_->Kill();
}

void LoadingUI::InitUi() {
    SetActive(frame, true);
    SetActive(uiCenter, false);
    SetActive(barTrans, false);
    SetActive(oneSureBtn, false);
    SetActive(btnTrans, false);
    for (const auto& s : styles) SetActive(s, false);
}

void LoadingUI::ShowUiByStyle(LAUNCH_STYLE style) {
    curStyle = style;
    // WAIT (1) maps to styles[0] and OPTIONS (5) to styles[4]. NONE would wrap to a huge index,
    // but its branch never calls this; the size check covers a list with too few panels.
    const auto panel = [this](LAUNCH_STYLE s) {
        const auto index = static_cast<std::size_t>(s) - 1;
        SetActive(uiCenter, true);
        if (index < styles.size()) SetActive(styles[index], true);
    };
    switch (style) {
        case LAUNCH_STYLE::NONE:
            SetActive(btnTrans, false);
            SetActive(oneSureBtn, false);
            LaunchManager::Instance()->ClearLaunch();
            IntoGameSence();
            break;
        case LAUNCH_STYLE::WAIT:
            InitUi();
            panel(style);
            break;
        case LAUNCH_STYLE::UPDATE: {
            InitUi();
            SetActive(oneSureBtn, true);
            LaunchManager* launch = LaunchManager::Instance();
            // UpdateSpeedTime reads this text back as the download's total, so it must stay a bare
            // size.
            SetText(showText, LaunchTool::LengthToStrMB(launch->GetMaxLength()));
            const std::int64_t finished = launch->GetFinishLength();
            SetActive(curText, finished > 0);
            if (finished > 0) SetText(curText, "已经下载：" + LaunchTool::LengthToStrMB(finished));
            panel(style);
            break;
        }
        case LAUNCH_STYLE::RETRY:
        case LAUNCH_STYLE::FORCE:
            InitUi();
            SetActive(oneSureBtn, true);
            panel(style);
            break;
        case LAUNCH_STYLE::OPTIONS:
            InitUi();
            SetActive(btnTrans, true);
            panel(style);
            break;
    }
}

void LoadingUI::OnClickSure() {
    switch (curStyle) {
        case LAUNCH_STYLE::UPDATE:
        case LAUNCH_STYLE::RETRY:
            LaunchManager::Instance()->StartUpdate();
            // Hides the confirm button along with the panel, so it cannot be clicked again while
            // the bar is showing. A later RETRY report brings it back.
            InitUi();
            ShowProgress();
            break;
        case LAUNCH_STYLE::FORCE:
        case LAUNCH_STYLE::OPTIONS: engine::UrlOpener::OpenURL(LaunchManager::Instance()->GetCurUrl()); break;
        case LAUNCH_STYLE::NONE:
        case LAUNCH_STYLE::WAIT: break;
    }
}

void LoadingUI::OnClickCancel() {
    // Declining takes the same way into the game as a finished update; in the other states the
    // click does nothing.
    if (curStyle == LAUNCH_STYLE::OPTIONS || curStyle == LAUNCH_STYLE::UPDATE) ShowUiByStyle(LAUNCH_STYLE::NONE);
}

void LoadingUI::ShowProgress() {
    SetActive(barTrans, true);
    UpdateProgress(0);
    // iOS shows no speed line; this build only runs where it does.
}

void LoadingUI::UpdateProgress(float pro) {
    if (bar) bar->SetFillAmount(pro);
    // The cast cuts off the fraction, so 0.999 shows 99% and only a full 1 shows 100%.
    SetText(proText, std::to_string(static_cast<int>(pro * 100.0f)) + "%");
}

std::string LoadingUI::TimeLeftText(int needTime) {
    std::string text = "预计剩余时间";
    // 3725 seconds gives 1小时2分钟5秒 and 45 gives just 45秒. The minutes are tested against the whole
    // time, not the remainder, so 7200 keeps its zero parts: 2小时0分钟0秒.
    if (needTime >= 3600) text += std::to_string(needTime / 3600) + "小时";
    if (needTime >= 60) text += std::to_string((needTime % 3600) / 60) + "分钟";
    text += std::to_string(needTime % 60) + "秒";
    return text;
}

void LoadingUI::UpdateSpeedTime(int curSpeed, int needTime) {
    const std::string total = showText ? showText->GetText() : std::string();
    SetText(barText,
            "本次下载" + total + ",下载速度" + LaunchTool::LengthToStrMB(curSpeed) + "/s" + TimeLeftText(needTime));
}

void LoadingUI::IntoGameSence() {
    engine::Log::Info("---进入游戏---");
    // Allows DestroyLauncher to remove the canvas; until this is cleared it does nothing.
    waitUpdate = false;
    if (EventDispatcher* events = EventDispatcher::Instance())
        events->Dispatch("DownLoadText", std::string("---进入游戏---"));
    engine::Engine::Get().LoadSceneAsync(kGameScene);
}

void LoadingUI::DestroyLauncher() {
    engine::SceneObject* canvas = engine::SceneObject::Find("CanvasShow");
    // Needs both the finished intro and the start of the game scene, so a call that comes too
    // early leaves the canvas alone and has to be repeated.
    if (canvas && isAnimDone && !waitUpdate) engine::Destroy(canvas, 0.2f);
}

void LoadingUI::LoadBackground() {
    if (!bg2) return;
    auto* raw = bg2->GetComponent<engine::RawImage>();
    // The iOS picture exists for that platform's screens only; every other one takes the plain one.
    auto bytes = engine::BuiltinResources::LoadBytes(kBackground);
    // A missing component, file or decodable picture leaves the image as it was; it is enabled
    // only once it has a texture.
    if (!raw || !bytes) return;
    std::string error;
    std::shared_ptr<engine::Texture2D> texture = engine::Texture2D::Decode(*bytes, error);
    if (!texture) {
        engine::Log::Error("the background " + kBackground + " is not a picture: " + error);
        return;
    }
    raw->SetTexture(std::move(texture));
    raw->SetEnabled(true);
}

engine::Routine LoadingUI::Intro() {
    engine::SceneObject* self = Owner();
    // Climbs to the topmost ancestor and keeps that, so the whole hierarchy around the screen
    // survives the change to the game scene.
    engine::SceneObject* keep = self->Parent() ? self->Parent() : self;
    while (keep->Parent()) keep = keep->Parent();
    engine::DontDestroyOnLoad(keep);

    if (skipIntro) {
        LoadBackground();
        isAnimDone = true;
        // From the next frame: the flow may report at once, and the screen listens to its
        // reports only once it is enabled, which comes after its creation.
        co_await engine::NextFrame{};
        LaunchManager::Instance()->StartLaunch();
        co_return;
    }
    SetActive(bg1, true);
    engine::Image* layer = bg1 ? bg1->GetComponent<engine::Image>() : nullptr;
    // Time line in seconds: picture and text fade in over 0 to 1.4, an interval holds until 4.2,
    // and the picture fades out until 5.2. The text's fade-out is inserted at the absolute time
    // 3.0 and ends at 4.0, so it does not lengthen the sequence. The callback follows at 5.2.
    intro_ = engine::Sequence::Create();
    intro_->Append(engine::DOColor(layer, engine::Color::White(), kIntroFadeIn));
    intro_->Join(engine::DOFade(healthyText.Get(), 1.f, kIntroFadeIn));
    intro_->AppendInterval(kFadeOutAt - kIntroFadeIn);
    intro_->Append(engine::DOFade(layer, 0.f, kIntroEnd - kFadeOutAt));
    intro_->Insert(kTextFadeOutAt, engine::DOFade(healthyText.Get(), 0.f, kTextFadeOutEnd - kTextFadeOutAt));
    intro_->AppendCallback([this] {
        LaunchManager::Instance()->StartLaunch();
        SetActive(bg1, false);
        isAnimDone = true;
    });
    intro_->SetLink(self);
    intro_->Play();

    LoadBackground();
    co_await engine::Seconds{kIntroTail};
}
