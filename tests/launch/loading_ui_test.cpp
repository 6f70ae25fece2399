/*
 * Drives the launch screen through its states and checks what a player would see and press:
 * panels, buttons, texts, the intro's timing and the way into the game scene. Most tests load
 * LaunchScene in a world of their own, then either call LoadingUI directly or pump frames until
 * the launch flow reaches a wanted state. The flow tests first write a packaged list and serve a
 * version record, because without a packaged list the flow reports NONE and enters the game. The
 * screen, LaunchManager and DownLoadManager work on shared state, so a test sets sizes, addresses
 * and finished items before it shows the panel that reads them.
 */
#include "launch/loading_ui.h"

#include <gtest/gtest.h>

#include "engine/asset/texture_2d.h"
#include "engine/core/scene.h"
#include "engine/native/url_opener.h"
#include "engine/paths/builtin_resources.h"
#include "engine/prefs/pref_store.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/text.h"
#include "launch/down_load_manager.h"
#include "launch/launch_manager.h"
#include "launch/launch_scene.h"
#include "launch/record_json.h"
#include "launch_fixture.h"
#include "platform/thinking_analytics_mgr.h"
#include "util/event_dispatcher.h"

using launchtest::ContentFile;
using launchtest::ListOf;
using S = LAUNCH_STYLE;

namespace {

// Main.lua has the same bytes in both versions, so the update consists of the changed ui.ab and
// the added new.txt: 300000 + 1 bytes, which the offer shows as 0.29MB (300001 / 1048576 = 0.286).
const std::vector<ContentFile> kV1 = {{"ab/ui.ab", "ui v1"}, {"Lua/Main.lua", "main"}};
const std::vector<ContentFile> kV2 = {
    {"ab/ui.ab", std::string(300000, 'u')}, {"Lua/Main.lua", "main"}, {"new.txt", "n"}};

// A null reference counts as not shown. The whole parent chain is asked, so an object that is
// active itself but lies under a hidden parent does not show either.
bool Shows(const engine::Ref<engine::SceneObject>& o) { return o && o->ActiveInHierarchy(); }
template <typename T>
bool Shows(const engine::Ref<T>& c) {
    // A component has no active state of its own here, so its owner is asked. For a Ref to a
    // SceneObject the plain overload above is chosen, since a non-template wins over an equally
    // good template.
    return c && c->Owner()->ActiveInHierarchy();
}

// A world with the launch screen and an empty game scene.
struct ScreenEnv : launchtest::LaunchEnv {
    // Both scenes are registered before the load. The builder captures this and fills ui while
    // LoadSceneNow runs, so the tests can use ui from their first line.
    ScreenEnv() {
        Eng().RegisterScene("LaunchScene", [this](engine::Scene&) { ui = BuildLaunchScreen(); });
        Eng().RegisterScene("GameScene", [](engine::Scene&) {});
        Eng().LoadSceneNow("LaunchScene");
    }
    bool InGame() { return Eng().ActiveScene() && Eng().ActiveScene()->Name() == "GameScene"; }
    // Which style panel shows (0 = none).
    int Panel() {
        // The result is the index plus one, so styles[0] gives 1. The first active panel ends the
        // search; if two were active, only the lower number would be reported.
        for (std::size_t i = 0; i < ui->styles.size(); ++i)
            if (Shows(ui->styles[i])) return static_cast<int>(i) + 1;
        return 0;
    }
    LoadingUI* ui = nullptr;
};

// The test framework constructs the fixture anew for each test, so each starts with a newly built
// screen at the beginning of its intro.
class LoadingUITest : public ::testing::Test, public ScreenEnv {};

TEST_F(LoadingUITest, SpeedAndTimeLine) {
    // The line takes its size from the text already in showText, so that has to be set before
    // UpdateSpeedTime is called.
    ui->showText->SetText("12.00MB");
    const struct {
        int speed, seconds;
        const char* line;
    } cases[] = {
        {600000, 3725, "本次下载12.00MB,下载速度0.57MB/s预计剩余时间1小时2分钟5秒"},
        {600000, 59, "本次下载12.00MB,下载速度0.57MB/s预计剩余时间59秒"},
        {0, 60, "本次下载12.00MB,下载速度0.01MB/s预计剩余时间1分钟0秒"},
        {1048576, 3600, "本次下载12.00MB,下载速度1.00MB/s预计剩余时间1小时0分钟0秒"},
        {1048576, 0, "本次下载12.00MB,下载速度1.00MB/s预计剩余时间0秒"},
    };
    // Speeds are bytes per second over 1048576: 600000 gives 0.57. Zero speed still reads 0.01.
    // Leading units that are zero are left out, but the ones below the first are kept: 3725 s is 1
    // hour 2 minutes 5 seconds, 3600 s is 1 hour 0 minutes 0 seconds, and 59 s is seconds alone.
    for (const auto& c : cases) {
        ui->UpdateSpeedTime(c.speed, c.seconds);
        EXPECT_EQ(ui->barText->GetText(), c.line);
    }
}

TEST_F(LoadingUITest, ProgressTextIsTheTruncatedPercent) {
    const struct {
        float pro;
        const char* text;
    } cases[] = {{0, "0%"}, {0.999f, "99%"}, {1, "100%"}, {0.29f, "29%"}, {0.5f, "50%"}};
    // 0.999 must not round up to a finished 100%. 0.29f is the delicate one: it is slightly below
    // 0.29, so a product taken in double is 28.9999992 and would truncate to 28, while the float
    // product rounds to 29 first. The bar itself gets the untruncated fraction.
    for (const auto& c : cases) {
        ui->UpdateProgress(c.pro);
        EXPECT_EQ(ui->proText->GetText(), c.text) << c.pro;
        EXPECT_FLOAT_EQ(ui->bar->FillAmount(), c.pro);
    }
}

TEST_F(LoadingUITest, EachStateShowsItsPanelAndButtons) {
    const struct {
        S style;
        int panel;
        bool one, two;
    } cases[] = {
        {S::WAIT, 1, false, false}, {S::UPDATE, 2, true, false},  {S::RETRY, 3, true, false},
        {S::FORCE, 4, true, false}, {S::OPTIONS, 5, false, true},
    };
    // The states follow each other without a reset between them, so each call must also hide the
    // panel and buttons of the state before. OPTIONS is the one with the pair of buttons; WAIT has
    // none to press.
    for (const auto& c : cases) {
        ui->ShowUiByStyle(c.style);
        EXPECT_EQ(ui->curStyle, c.style);
        EXPECT_TRUE(Shows(ui->uiCenter)) << LaunchStyleName(c.style);
        EXPECT_EQ(Panel(), c.panel) << LaunchStyleName(c.style);
        EXPECT_EQ(ui->oneSureBtn->Pressable(), c.one) << LaunchStyleName(c.style);
        EXPECT_EQ(ui->sureBtn->Pressable(), c.two) << LaunchStyleName(c.style);
        EXPECT_EQ(ui->cancelBtn->Pressable(), c.two) << LaunchStyleName(c.style);
        EXPECT_FALSE(Shows(ui->barTrans));
    }
    // InitUi takes away the centre and its panels but leaves the frame showing.
    ui->InitUi();
    EXPECT_EQ(Panel(), 0);
    EXPECT_TRUE(Shows(ui->frame));
    EXPECT_FALSE(Shows(ui->uiCenter));
}

TEST_F(LoadingUITest, ButtonsActOnlyInTheirStates) {
    Eng().RunFrames(2);  // Start wires the buttons
    ui->ShowUiByStyle(S::WAIT);
    // The handler is called directly because the button cannot be pressed in WAIT; the handler
    // itself has to ignore the call.
    ui->OnClickSure();
    EXPECT_EQ(ui->curStyle, S::WAIT);
    EXPECT_EQ(Panel(), 1);

    // The address has to be in curUrl before a press, as both FORCE and OPTIONS open it.
    LaunchManager::Instance()->curUrl = "https://store.example/torvane";
    for (S style : {S::RETRY, S::FORCE}) {
        ui->ShowUiByStyle(style);
        ui->OnClickCancel();
        EXPECT_EQ(ui->curStyle, style);
    }
    ui->ShowUiByStyle(S::FORCE);
    EXPECT_TRUE(ui->oneSureBtn->Press());
    EXPECT_EQ(engine::UrlOpener::Recorded(), std::vector<std::string>{"https://store.example/torvane"});
    EXPECT_EQ(Panel(), 4);  // the forced package screen stays

    ui->ShowUiByStyle(S::OPTIONS);
    EXPECT_TRUE(ui->sureBtn->Press());
    // The recorder keeps the earlier opening from FORCE, so the second one brings the count to
    // two.
    EXPECT_EQ(engine::UrlOpener::Recorded().size(), 2u);
    std::string entered;
    // The listener is added before cancel is pressed, because the text is checked right after the
    // press, with no frame run in between.
    EventDispatcher::Instance()->AddListener(
        "DownLoadText", EventDispatcherDelegate([&](const std::any& v) { entered = std::any_cast<std::string>(v); }));
    EXPECT_TRUE(ui->cancelBtn->Press());
    EXPECT_EQ(entered, "---进入游戏---");
    EXPECT_FALSE(ui->waitUpdate);
    ASSERT_TRUE(Pump([this] { return InGame(); }, 5));
    ASSERT_TRUE(ui);  // the screen is kept across the scene load
    EXPECT_TRUE(ui->Alive());
}

TEST_F(LoadingUITest, TheUpdateOfferShowsWhatAnInterruptedDownloadAlreadyHas) {
    LaunchManager::Instance()->maxLength = 12 * 1048576;
    ui->ShowUiByStyle(S::UPDATE);
    EXPECT_EQ(ui->showText->GetText(), "12.00MB");
    EXPECT_FALSE(Shows(ui->curText));

    // The finished items are read from the preference store, so the record is written first and
    // SetFinishItems then takes it up. The panel has to be shown again to pick up the amount:
    // 1572864 / 1048576 = 1.50.
    engine::PrefStore::Shared().SetString(DownLoadManager::DOWN_FINISH_KEY,
                                          WriteRecord(std::vector<ResItemTemplate>{{"a", "a", "m", 1572864, ""}}));
    DownLoadManager::Instance()->SetFinishItems();
    ui->ShowUiByStyle(S::UPDATE);
    EXPECT_TRUE(Shows(ui->curText));
    EXPECT_EQ(ui->curText->GetText(), "已经下载：1.50MB");
}

TEST_F(LoadingUITest, TheIntroFadesThenStartsTheLaunchAtFiveSecondsTwo) {
    // Steps whole frames up to game time t. The small tolerance keeps rounding in the summed frame
    // times from costing one frame more.
    const auto at = [this](double t) {
        while (Eng().GameTime() + 1e-6 < t) Eng().Frame();
    };
    EXPECT_TRUE(ThinkingAnalyticsMgr::Instance()->isInit);
    EXPECT_TRUE(Shows(ui->bg1));
    auto* layer = ui->bg1->GetComponent<engine::Image>();
    at(1.5);
    EXPECT_EQ(layer->GetColor(), engine::Color::White());
    EXPECT_FLOAT_EQ(ui->healthyText->Alpha(), 1.0f);
    // Samples are taken inside each phase, not on its borders: the text is part way through its
    // fade here and gone by 4.01, while the layer behind it is still opaque.
    at(3.5);
    EXPECT_GT(ui->healthyText->Alpha(), 0.0f);
    EXPECT_LT(ui->healthyText->Alpha(), 1.0f);
    at(4.01);
    EXPECT_FLOAT_EQ(ui->healthyText->Alpha(), 0.0f);
    EXPECT_FLOAT_EQ(layer->Alpha(), 1.0f);
    // The layer is almost clear but the launch has not begun; the flow must wait for the end of
    // the animation, not for the fade to look finished.
    at(5.1);
    EXPECT_LT(layer->Alpha(), 0.1f);
    EXPECT_TRUE(Shown().empty());
    EXPECT_FALSE(ui->isAnimDone);
    at(5.3);
    // No packaged list in this world: the flow says NONE at once and the game is entered.
    EXPECT_EQ(Shown(), std::vector<S>{S::NONE});
    EXPECT_TRUE(ui->isAnimDone);
    EXPECT_FALSE(Shows(ui->bg1));
    EXPECT_TRUE(Pump([this] { return InGame(); }, 5));
}

TEST(LoadingUI, SkippingTheIntroStartsTheLaunchAtOnce) {
    launchtest::LaunchEnv t;
    LoadingUI* ui = nullptr;
    t.Eng().RegisterScene("LaunchScene", [&](engine::Scene&) { ui = BuildLaunchScreen(true); });
    t.Eng().RegisterScene("GameScene", [](engine::Scene&) {});
    t.Eng().LoadSceneNow("LaunchScene");
    t.Eng().RunFrames(2);
    // No packaged list in this world: the flow says NONE as soon as it starts.
    EXPECT_EQ(t.Shown(), std::vector<S>{S::NONE});
    // Game time shows that the intro was really skipped and not merely run through quickly.
    EXPECT_LT(t.Eng().GameTime(), 0.1);
    EXPECT_TRUE(ui->isAnimDone);
    EXPECT_FALSE(ui->bg1->ActiveSelf());
}

TEST(LoadingUI, TheBackgroundPictureGoesIntoTheRawImage) {
    static const char kPng[] =
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x02\x08\x06\x00"
        "\x00\x00\x72\xb6\x0d\x24\x00\x00\x00\x10\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\xf0\x1f\x0a\x21\x14\x00\x45"
        "\xcc\x07\xf9\x66\xcb\xff\x39\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
    for (const bool picture : {true, false}) {
        // A new environment for each round starts the log count afresh, so the second round's
        // single message is its own.
        launchtest::LaunchEnv env;
        // The picture is registered before the screen is built, as the builder loads it. The
        // length is passed because the bytes contain zeros, at which a plain C string would end;
        // the minus one drops the literal's terminator.
        engine::BuiltinResources::Register("UI/bg_denglu", picture ? std::string(kPng, sizeof kPng - 1) : "not a png");
        LoadingUI* ui = BuildLaunchScreen();
        const auto& texture = ui->bg2->GetComponent<engine::RawImage>()->GetTexture();
        EXPECT_EQ(texture != nullptr, picture);
        if (picture) {
            EXPECT_EQ(texture->Width(), 2);
        }
        EXPECT_EQ(env.logs_.Count("is not a picture"), picture ? 0 : 1);
    }
}

// The whole start in one process: intro, check, offer, download, game.
TEST_F(LoadingUITest, AnUpdateRunsFromTheOfferIntoTheGame) {
    WritePackagedList(ListOf("1.0.0", RecordUrl(), kV1));
    VersionTemplate r;
    r.versions = {Version{"1.0.1", 1, Publish("1.0.1", kV2), ""}};
    ServeRecord(r);
    // Pumping runs the whole intro first, since the check starts only after it.
    ASSERT_TRUE(Pump([this] { return ui->curStyle == S::UPDATE; }));
    EXPECT_EQ(Shown(), (std::vector<S>{S::WAIT, S::UPDATE}));
    EXPECT_EQ(ui->showText->GetText(), "0.29MB");
    EXPECT_TRUE(ui->oneSureBtn->Press());
    EXPECT_TRUE(Shows(ui->barTrans));
    EXPECT_EQ(ui->proText->GetText(), "0%");
    ASSERT_TRUE(Pump([this] { return InGame(); }));
    EXPECT_EQ(ui->curStyle, S::NONE);
    EXPECT_EQ(ui->proText->GetText(), "100%");
    EXPECT_NE(ui->barText->GetText().find("本次下载0.29MB,下载速度"), std::string::npos) << ui->barText->GetText();
    EXPECT_EQ(ReadFile(DataRes() + "new.txt"), "n");
    EXPECT_EQ(ReadRecord<ResListTemplate>(ReadFile(DataRes() + "res_list_all.txt"))->version, "1.0.1");
    EXPECT_EQ(engine::PrefStore::Shared().GetString(DownLoadManager::DOWN_FINISH_KEY), "");  // cleared on entry
}

TEST_F(LoadingUITest, AFailedFinalListOffersARetryThatCompletesTheUpdate) {
    WritePackagedList(ListOf("1.0.0", RecordUrl(), kV1));
    VersionTemplate r;
    r.versions = {Version{"1.0.1", 1, Publish("1.0.1", kV2), ""}};
    ServeRecord(r);
    server_.SetFault("/1.0.1/res_list_all.txt", testsupport::HttpFault::Status(503));
    // The version check reads the list once before the download: let that one through.
    ASSERT_TRUE(Pump([this] { return ui->curStyle == S::WAIT; }));
    server_.ClearFault("/1.0.1/res_list_all.txt");
    ASSERT_TRUE(Pump([this] { return ui->curStyle == S::UPDATE; }));
    // The fault returns once the offer is up, so the check has passed and it is the list fetched
    // for the download that fails.
    server_.SetFault("/1.0.1/res_list_all.txt", testsupport::HttpFault::Status(503));
    ui->OnClickSure();
    ASSERT_TRUE(Pump([this] { return ui->curStyle == S::RETRY; }));
    EXPECT_EQ(Panel(), 3);
    EXPECT_FALSE(InGame());
    server_.ClearFault("/1.0.1/res_list_all.txt");
    EXPECT_TRUE(ui->oneSureBtn->Press());
    ASSERT_TRUE(Pump([this] { return InGame(); }));
    EXPECT_EQ(server_.RequestsTo("/1.0.1/new.txt").size(), 1u);  // not fetched again for the retry
}

}  // namespace

namespace {

// Without the intro (development runs) the flow starts at once; a flow that has nothing to do
// reports NONE in its first call, which the screen must still hear to enter the game.
TEST(LaunchScreenRelease, TheGameScenesBuilderLetsTheLaunchScreenGo) {
    struct Env : launchtest::LaunchEnv {
        Env() {
            Eng().RegisterScene("LaunchScene", [](engine::Scene&) { BuildLaunchScreen(true); });
            Eng().RegisterScene("GameScene", [](engine::Scene&) { ReleaseLaunchScreen(); });
            Eng().LoadSceneNow("LaunchScene");
        }
    } env;
    // No packaged list: the flow says NONE at once and the game is entered.
    ASSERT_TRUE(env.Pump([&] { return env.Eng().ActiveScene()->Name() == "GameScene"; }, 5));
    // The canvas may outlive the scene change by some frames, so its removal is awaited before the
    // screen is looked up by type.
    EXPECT_TRUE(env.Pump([] { return !engine::SceneObject::Find("CanvasShow"); }, 5));
    EXPECT_FALSE(engine::FindObjectOfType<LoadingUI>());
}

}  // namespace
