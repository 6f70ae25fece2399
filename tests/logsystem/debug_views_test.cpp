// The in-game debug views, drawn by the recording GUI back-end on the simulated clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/gui/gui.h"
#include "engine/gui/gui_recorder.h"
#include "engine/gui/gui_style.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/luabind/lua_state.h"
#include "engine/prefs/pref_store.h"
#include "engine/render/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "logsystem/debug_console.h"
#include "logsystem/log_command.h"
#include "logsystem/log_fixture.h"
#include "logsystem/log_manager.h"
#include "logsystem/log_mgr.h"
#include "logsystem/logger_manager.h"
#include "logsystem/out_log.h"
#include "logsystem/show_debug_in_phone.h"
#include "logsystem/show_fps.h"

namespace fs = std::filesystem;
using engine::Gui;
using engine::GuiItemKind;
using engine::Log;
using engine::LogType;
using engine::SceneObject;
using namespace LogSystem;

namespace {

class DebugViewsTest : public logtest::LogTest {
protected:
    // The recorder and the GUI style are reached through static calls and outlive a single test,
    // so both are put back before anything is drawn.
    void SetUp() override {
        LogTest::SetUp();
        Gui::Recorder().Clear();
        engine::GuiStyle::Reset();
    }
    // The recorder is cleared after the base has torn down, so nothing drawn until then is left
    // for the next test.
    void TearDown() override {
        engine::Input::Reset();
        LogTest::TearDown();
        Gui::Recorder().Clear();
    }
    engine::GuiRecorder& Rec() { return Gui::Recorder(); }
    void Frame() { Eng().Frame(); }
    static float ScreenW() { return static_cast<float>(engine::Screen::Width()); }
    fs::path OutLogFile() const { return temp_.Path() / "data" / "outLog.txt"; }
    // Reads in binary so that line ends are compared as written. A missing file gives an empty
    // string, not an error.
    std::string FileText() const {
        std::ifstream in(OutLogFile(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Texts come in the order they were drawn, which lets a test check what stands above what.
    std::vector<std::string> Labels() const {
        std::vector<std::string> out;
        for (const auto& i : Gui::Recorder().Items())
            if (i.kind == GuiItemKind::Label) out.push_back(i.text);
        return out;
    }
};

// Only the movement of this one event is filled in, since the swipe is judged by its delta; no
// position is set.
engine::PointerEventData Drag(float x, float y) {
    engine::PointerEventData d;
    d.delta = {x, y};
    d.dragging = true;
    return d;
}

TEST_F(DebugViewsTest, TheSwipeOpensTheConsoleOnlyPastItsThresholds) {
    struct Case {
        float x, y;
        bool opens;
    };
    // The swipe opens at y of -300 or less with x from -30 to 30, both limits included: (30, -300)
    // opens, while (31, -300) is too far sideways and (0, -299) too short. An upward drag of 300
    // does nothing.
    const Case cases[] = {
        {0, -299, false},  {0, -300, true},    {30, -300, true}, {-30, -500, true},
        {31, -300, false}, {-31, -300, false}, {0, 300, false},  {0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        // A case that opened the console has stored 1, and a LogMgr created after that would open
        // at once. The stored values and the old console must both go before the next case.
        engine::PrefStore::Shared().DeleteAll();
        if (DebugConsole* old = DebugConsole::Existing()) engine::Engine::Get().DestroyImmediate(old->Owner());
        // Switched on first, so that finding it off after the LogMgr is created shows that the
        // LogMgr did it.
        Log::SetEnabled(true);
        auto* mgr = SceneObject::Create("logmgr")->AddComponent<LogMgr>();
        EXPECT_FALSE(mgr->IsOpenLogger);
        EXPECT_FALSE(Log::Enabled());  // never opened: the engine log is off
        Frame();
        // Drops what was logged so far, so that the opening message can only come from the drag.
        log_.Clear();
        engine::PointerEventData d = Drag(c.x, c.y);
        mgr->OnDrag(&d);
        EXPECT_EQ(mgr->IsOpenLogger, c.opens);
        EXPECT_EQ(engine::PrefStore::Shared().GetInt("IsOpenLogUI"), c.opens ? 1 : 0);
        EXPECT_EQ(DebugConsole::Existing() != nullptr, c.opens);
        EXPECT_EQ(Log::Enabled(), c.opens);
        if (c.opens) {
            EXPECT_EQ(Log::Filter(), LogType::Log);
            EXPECT_TRUE(log_.Contains("log is opening"));
            SceneObject* console = DebugConsole::Existing()->Owner();
            EXPECT_NE(console->GetComponent<ShowFPS>(), nullptr);
            EXPECT_NE(console->GetComponent<LogCommand>(), nullptr);
        }
        engine::Engine::Get().DestroyImmediate(mgr->Owner());
    }
}

TEST_F(DebugViewsTest, ADragThroughThePointerEventsOpensItAndTheNextLaunchOpensItAtOnce) {
    engine::Canvas::SetScreenSize({720, 1280});
    SceneObject* canvas = SceneObject::Create("canvas");
    canvas->AddComponent<engine::Canvas>();
    SceneObject::Create("events")->AddComponent<engine::EventSystem>();
    SceneObject* strip = SceneObject::Create("logStrip", canvas);
    strip->AddComponent<engine::Image>();
    auto* rt = strip->GetComponent<engine::RectTransform>();
    // Anchors and pivot in the lower left corner with the full screen size make the strip cover
    // the whole screen, so the pointer positions below hit it.
    rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
    rt->sizeDelta = {720, 1280};
    auto* mgr = strip->AddComponent<LogMgr>();
    Frame();
    engine::Input::PressPointer({300, 1200});
    Frame();
    engine::Input::MovePointer({310, 1190});  // past the drag threshold: the drag begins
    Frame();
    // From (310, 1190) to (320, 800) the delta is (10, -390), inside the limits of 30 sideways and
    // 300 down. The small move before it was (10, -10), too short to open anything.
    engine::Input::MovePointer({320, 800});  // 390 down, 10 sideways in one event
    Frame();
    engine::Input::ReleasePointer();
    Frame();
    EXPECT_TRUE(mgr->IsOpenLogger);
    ASSERT_NE(DebugConsole::Existing(), nullptr);

    // The next launch: the stored choice opens the console at creation, the log stays on.
    ShutdownEngine();
    // Engine and scene are new, but the preferences are kept, and they carry the choice over. No
    // frame is run before the checks, so the console must open while the component is being added.
    engine_ = std::make_unique<engine::Engine>();
    Log::SetEnabled(true);
    auto* again = SceneObject::Create("logmgr")->AddComponent<LogMgr>();
    EXPECT_TRUE(again->IsOpenLogger);
    EXPECT_TRUE(Log::Enabled());
    EXPECT_NE(DebugConsole::Existing(), nullptr);
}

TEST_F(DebugViewsTest, LogCommandsSwitchPrintOutputAndRememberIt) {
    DebugConsole* console = DebugConsole::Place();
    console->Owner()->AddComponent<LogCommand>();
    // The commands are looked at after a frame, once the new component has had its start.
    Frame();
    ASSERT_EQ(console->Commands().size(), 2u);
    EXPECT_EQ(console->Commands()[0].name, "net");
    EXPECT_EQ(console->Commands()[0].description, "打开/关闭 网络日志");
    EXPECT_EQ(console->Commands()[0].method, "NetOpen");
    EXPECT_EQ(console->Commands()[1].name, "print");
    EXPECT_EQ(console->Commands()[1].description, "打开/关闭 print输出");
    EXPECT_EQ(console->Commands()[1].target.Get(), console->Owner());

    // The command flips the switch: the first run turns it on, the second turns it off. Blanks
    // around the name do not matter.
    EXPECT_TRUE(console->RunCommand("print"));
    EXPECT_TRUE(LoggerManager::isDebug);
    EXPECT_TRUE(log_.Contains("打开/关闭 print输出  True"));
    // The default of -1 tells a stored 0 from nothing stored at all.
    EXPECT_EQ(engine::PrefStore::Shared().GetInt(LogCommand::kIsDebugKey, -1), 1);
    EXPECT_TRUE(console->RunCommand("  print  "));
    EXPECT_FALSE(LoggerManager::isDebug);
    EXPECT_EQ(engine::PrefStore::Shared().GetInt(LogCommand::kIsDebugKey, -1), 0);
    EXPECT_TRUE(console->RunCommand("net"));  // no scripts running: nothing to switch, no fault

    // A new LogCommand takes the stored value.
    engine::PrefStore::Shared().SetInt(LogCommand::kIsDebugKey, 1);
    SceneObject::Create("more")->AddComponent<LogCommand>();
    Frame();
    EXPECT_TRUE(LoggerManager::isDebug);
}

TEST_F(DebugViewsTest, OutLogKeepsTwentyOneErrorLinesAndAppendsThemToItsFile) {
    fs::create_directories(OutLogFile().parent_path());
    // Stands for the file of an earlier run, which must be gone after the first frame and not be
    // appended to.
    std::ofstream(OutLogFile()) << "last run\n";
    SceneObject::Create("outlog")->AddComponent<OutLog>();
    Frame();  // started: last run's file is gone
    EXPECT_FALSE(fs::exists(OutLogFile()));

    Log::Write(LogType::Error, "first");
    Log::Warning("a warning is not kept");
    Log::Info("nor a plain line");
    // Lines wait in a queue until a frame writes them out, so the file is read only after one.
    Frame();
    // An error comes with its stack trace: two lines, each appended with a line end.
    ASSERT_EQ(OutLog::Lines().size(), 2u);
    EXPECT_EQ(OutLog::Lines()[0], "first");
    EXPECT_EQ(FileText(), OutLog::Lines()[0] + "\n" + OutLog::Lines()[1] + "\n");

    // Once "first" is dropped, its trace is the oldest line left, so it is kept here for the
    // comparison.
    const std::string firstTrace = OutLog::Lines()[1];
    // Ten exceptions of two lines each make 20, and with the two from before 22, one more than is
    // kept. Index 0 is then the old trace and "boom i" stands at 1 + 2i, so "boom 9" is at 19.
    for (int i = 0; i < 10; ++i) Log::Exception("boom " + std::to_string(i));
    Frame();
    // 22 lines came: the oldest, "first", is dropped.
    const auto lines = OutLog::Lines();
    ASSERT_EQ(lines.size(), OutLog::kMaxLines);
    EXPECT_EQ(lines[0], firstTrace);
    EXPECT_EQ(lines[1], "boom 0");
    EXPECT_EQ(lines[19], "boom 9");
    const std::string text = FileText();  // the file keeps them all
    // Searching backwards from position 0 can only match at the start, so this asks whether the
    // text begins with "first".
    EXPECT_EQ(text.rfind("first\n", 0), 0u);
    EXPECT_NE(text.find("boom 9\n"), std::string::npos);
    EXPECT_TRUE(OutLog::WaitingLines().empty());

    // A list of strings becomes one line, joined by a comma and a blank.
    OutLog::Log(std::vector<std::string>{"a", "b", "c"});
    EXPECT_EQ(OutLog::Lines().back(), "a, b, c");
}

TEST_F(DebugViewsTest, OutLogWindowShowsErrorsOrTheTimedLines) {
    auto* out = SceneObject::Create("outlog")->AddComponent<OutLog>();
    Frame();
    const engine::GuiItem* button = Rec().Find(GuiItemKind::Button, "错误窗口");
    ASSERT_NE(button, nullptr);
    // The button sits against the right edge: its x is the screen width less its own width, 110
    // here and 130 once an error has come.
    EXPECT_EQ(button->rect, (engine::Rect{ScreenW() - 110, 0, 110, 40}));

    Log::Error("broken");
    Frame();
    // The item is looked up again after a frame, because a frame makes a new recording and the
    // earlier pointer belongs to the old one.
    button = Rec().Find(GuiItemKind::Button, "错误窗口发现错误了");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->rect, (engine::Rect{ScreenW() - 130, 0, 130, 40}));
    EXPECT_EQ(button->color, (engine::Color{1, 0, 0, 1}));

    // A press is only noted here; the view takes it when it draws in the next frame.
    Rec().PressButton("错误窗口发现错误了");
    Frame();
    EXPECT_TRUE(out->WindowSwitch);
    const engine::GuiItem* window = Rec().Find(GuiItemKind::Window, "错误窗口");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->window, 0);
    const engine::GuiItem* line = Rec().Find(GuiItemKind::Label, "broken");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->fontSize, 17);
    EXPECT_EQ(line->color, engine::Color::White());
    EXPECT_TRUE(Rec().Shows(GuiItemKind::Label, "Error"));

    LogManager::Instance().showLog("older");
    LogManager::Instance().showLog("newer");
    // The first frame takes the press and the second draws the window with the timed lines from
    // its start, so the labels are read after both.
    Rec().PressButton("ShowLog");
    Frame();
    Frame();
    const auto labels = Labels();
    ASSERT_GE(labels.size(), 3u);
    EXPECT_EQ(labels[0], "Log");
    // The newest line stands first, directly under the heading. Only the beginning is compared,
    // since the time follows it.
    EXPECT_EQ(labels[1].rfind("newer Time: ", 0), 0u) << labels[1];
    EXPECT_EQ(labels[2].rfind("older Time: ", 0), 0u) << labels[2];

    // Both presses are taken in the same frame. The window's absence is checked one frame later,
    // when nothing of it should be drawn any more.
    Rec().PressButton("Clean");
    Rec().PressButton("Close");
    Frame();
    EXPECT_TRUE(OutLog::Lines().empty());
    EXPECT_FALSE(out->WindowSwitch);
    Frame();
    EXPECT_FALSE(Rec().Shows(GuiItemKind::Window, "错误窗口"));
    EXPECT_TRUE(Rec().Shows(GuiItemKind::Button, "错误窗口"));
}

TEST_F(DebugViewsTest, LogManagerKeepsTheNewestHundredTimedLines) {
    // The simulated clock moves 1/60 s a frame, so 90 frames give the 1.5 that the last line must
    // carry.
    Eng().RunFrames(90);  // 1.5 s of game time
    for (int i = 0; i < 105; ++i) LogManager::Instance().showLog("line " + std::to_string(i));
    const auto lines = LogManager::Instance().Lines();
    ASSERT_EQ(lines.size(), LogManager::kMaxLines);
    EXPECT_EQ(lines.front().rfind("line 5 Time: ", 0), 0u) << lines.front();
    EXPECT_EQ(lines.back().rfind("line 104 Time: 1.5", 0), 0u) << lines.back();
}

TEST_F(DebugViewsTest, ThePhoneViewerSortsTheLogAndDrawsItsToolbar) {
    fs::create_directories(OutLogFile().parent_path());
    std::ofstream(OutLogFile()) << "old\n";
    auto* viewer = SceneObject::Create("viewer")->AddComponent<ShowDebugInPhone>();
    // This view removes the old file as soon as it is added, before a frame has run, while OutLog
    // is checked only after its first frame.
    EXPECT_FALSE(fs::exists(OutLogFile()));
    Frame();
    EXPECT_TRUE(Rec().Shows(GuiItemKind::Button, "log"));

    Log::Info("plain");
    Log::Warning("careful");
    // A failed assertion goes into none of the three lists: the counts below are one plain line,
    // one warning and two errors, the exception being counted with the errors.
    Log::Assert(false, "ignored assert");
    Log::Error("bad");
    Log::Exception("worse");
    EXPECT_EQ(viewer->LogDatas().size(), 1u);
    EXPECT_EQ(viewer->WarningDatas().size(), 1u);
    ASSERT_EQ(viewer->ErrorDatas().size(), 2u);  // one entry per error, the trace inside it
    EXPECT_EQ(viewer->ErrorDatas()[0].output, "bad");
    // An error switches its own list on, which is why the toolbar below shows error as on and the
    // others as off.
    EXPECT_TRUE(viewer->showError);

    Frame();
    const engine::GuiItem* button = Rec().Find(GuiItemKind::Button, "报错");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->rect, (engine::Rect{ScreenW() - 60, 0, 60, 60}));
    Rec().PressButton("报错");
    Frame();
    EXPECT_TRUE(viewer->open);
    EXPECT_EQ(engine::GuiStyle::Current().labelFontSize, 22);
    // The frame before took the press and opened the view; this one draws the open toolbar that is
    // measured below.
    Frame();
    const float h = static_cast<float>(engine::Screen::Height()) * 0.04f;
    struct Expected {
        const char* label;
        float x, width;
    };
    const float w = ScreenW();
    // Positions and widths are shares of the screen width, and a button begins where the one
    // before it ends: 0.10 + 0.14 = 0.24, then 0.38, 0.54, 0.67 and 0.80. The last one ends at
    // 0.95.
    const Expected toolbar[] = {{"网络:关", 0, 0.10f},    {"清理", 0.10f, 0.14f},     {"堆栈关", 0.24f, 0.14f},
                                {"log:关", 0.38f, 0.16f}, {"error:开", 0.54f, 0.13f}, {"warning:关", 0.67f, 0.13f},
                                {">>Close", 0.80f, 0.15f}};
    for (const Expected& e : toolbar) {
        SCOPED_TRACE(e.label);
        const engine::GuiItem* b = Rec().Find(GuiItemKind::Button, e.label);
        ASSERT_NE(b, nullptr);
        EXPECT_NEAR(b->rect.x, e.x * w, 0.5f);
        EXPECT_NEAR(b->rect.width, e.width * w, 0.5f);
        EXPECT_NEAR(b->rect.height, h, 0.01f);
    }
    // The error list is shown (an error came) in red.
    const engine::GuiItem* bad = Rec().Find(GuiItemKind::Label, "bad");
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->color, (engine::Color{1, 0, 0, 1}));

    // The labels include the current state, so a button must be pressed by the text it shows now;
    // after the press it reads differently.
    Rec().PressButton("log:关");
    Rec().PressButton("堆栈关");
    Frame();
    Frame();
    EXPECT_TRUE(Rec().Shows(GuiItemKind::Label, "plain"));
    EXPECT_EQ(Rec().Find(GuiItemKind::Label, "plain")->color, engine::Color::White());

    Rec().PressButton("清理");
    Frame();
    EXPECT_TRUE(viewer->ErrorDatas().empty());
    Rec().PressButton(">>Close");
    Frame();
    EXPECT_FALSE(viewer->open);
    // Closing also switches the three lists off, the error list included, though no button was
    // pressed for that one.
    EXPECT_FALSE(viewer->showLog || viewer->showError || viewer->showWarning);
    Frame();
    // With the errors cleared, the closed view's button is back to "log" from the text it had
    // while errors were waiting.
    EXPECT_TRUE(Rec().Shows(GuiItemKind::Button, "log"));
}

TEST_F(DebugViewsTest, ShowFpsMeasuresOverItsIntervalAndDrawsAWholeNumber) {
    auto* fps = SceneObject::Create("fps")->AddComponent<ShowFPS>();
    // 61 frames of 1/60 s are just over one second, enough for a measurement to be finished; the
    // value may be 3 off because an interval need not end exactly on a frame.
    Eng().RunFrames(61);
    EXPECT_NEAR(fps->f_Fps, 60, 3);
    // The label is the rounded value without decimals, so the expected text is worked out from the
    // measured field and not fixed at 60.
    const engine::GuiItem* label = Rec().Find(GuiItemKind::Label, std::to_string(std::lround(fps->f_Fps)));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->rect, (engine::Rect{10, 20, 600, 600}));
    EXPECT_EQ(label->fontSize, 20);
    fps->showFPS = false;
    Frame();
    // Nothing else draws in this test and a frame starts with an empty recording, so a hidden
    // counter leaves no items at all.
    EXPECT_TRUE(Rec().Items().empty());
}

TEST_F(DebugViewsTest, TheConsoleFiltersItsLogBySearchAndType) {
    DebugConsole* console = DebugConsole::Place();
    // Placing it a second time returns the console that is already there, so callers need not ask
    // first.
    EXPECT_EQ(DebugConsole::Place(), console);
    Log::Info("Login sent");
    Log::Warning("login slow");
    Log::Error("socket closed");
    Log::Info("frame");
    struct Case {
        const char* search;
        bool log, warning, error;
        std::vector<std::string> expected;
    };
    // Search text and type switches must both let a line through, and case is ignored: "LOGIN"
    // finds "Login sent" and "login slow", and with plain lines off "login" leaves just the
    // warning. The order stays that of arrival.
    const Case cases[] = {
        {"", true, true, true, {"Login sent", "login slow", "socket closed", "frame"}},
        {"LOGIN", true, true, true, {"Login sent", "login slow"}},
        {"login", false, true, true, {"login slow"}},
        {"", false, false, true, {"socket closed"}},
        {"nothing", true, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        console->search = c.search;
        console->showLog = c.log;
        console->showWarning = c.warning;
        console->showError = c.error;
        std::vector<std::string> seen;
        for (const auto& e : console->VisibleEntries()) seen.push_back(e.text);
        EXPECT_EQ(seen, c.expected);
    }
}

// A command target: counts the messages it takes.
class Door : public engine::Component {
public:
    std::vector<std::string> opened;
    // Returning false says that the method is not known here; the console turns that into its
    // warning and a failed command.
    bool HandleMessage(std::string_view method, std::string_view argument) override {
        if (method != "Open") return false;
        opened.emplace_back(argument);
        return true;
    }
};

TEST_F(DebugViewsTest, TheConsoleRunsCommandsAndLuaFromItsLines) {
    DebugConsole* console = DebugConsole::Place();
    SceneObject* doorObject = SceneObject::Create("door");
    Door* door = doorObject->AddComponent<Door>();
    console->RegisterCommand("open", "opens the door", "Open", doorObject);
    // Registering does not check that the target knows the method; that comes out when the command
    // is run.
    console->RegisterCommand("broken", "a method nobody takes", "Fly", doorObject);

    // The name ends at the first blank and the rest is the argument, trimmed at both ends but not
    // inside: "open  north gate " passes "north gate".
    EXPECT_TRUE(console->RunCommand("open  north gate "));
    EXPECT_EQ(door->opened, std::vector<std::string>{"north gate"});
    EXPECT_FALSE(console->RunCommand("close"));
    EXPECT_EQ(log_.Count(LogType::Warning, "Unknown command \"close\""), 1);
    EXPECT_FALSE(console->RunCommand("broken"));
    EXPECT_EQ(log_.Count(LogType::Warning, "door does not take Fly"), 1);
    EXPECT_TRUE(console->RunCommand("help"));
    EXPECT_TRUE(log_.Contains("open  opens the door"));

    engine::lua::LuaState lua;
    lua.BindAll();
    console->luaState = &lua;
    struct Case {
        const char* chunk;
        bool ok;
        const char* printed;  // the line after "> chunk"; null: none
    };
    // The cases share one Lua state and their order counts: "x = 40" must run before "x + 2",
    // which gives 42. An expression prints its values separated by tabs, a statement prints
    // nothing, and both a runtime and a syntax error return false.
    const Case cases[] = {
        {"1 + 2", true, "3"},
        {"x = 40", true, nullptr},
        {"x + 2, 'two', nil", true, "42\ttwo\tnil"},
        {"error('no luck')", false, "no luck"},
        {"this is not lua", false, "console"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        log_.Clear();
        EXPECT_EQ(console->RunLua(c.chunk), c.ok);
        ASSERT_GE(log_.Messages().size(), 1u);
        // The chunk is echoed before it runs, so it stands first in the log even when it fails.
        EXPECT_EQ(log_.Messages()[0].text, std::string("> ") + c.chunk);
        if (!c.printed) {
            EXPECT_EQ(log_.Messages().size(), 1u);
            continue;
        }
        ASSERT_EQ(log_.Messages().size(), 2u);
        // Results are logged as plain lines and failures as errors. A failure is searched for a
        // fragment only, since Lua puts the place of the error before its message.
        EXPECT_EQ(log_.Messages()[1].type, c.ok ? LogType::Log : LogType::Error);
        EXPECT_NE(log_.Messages()[1].text.find(c.printed), std::string::npos) << log_.Messages()[1].text;
    }

    // The same through the GUI's two lines.
    Frame();
    ASSERT_TRUE(Rec().Shows(GuiItemKind::TextField, "command"));
    Rec().TypeText("command", "open back");
    // x is still 40 from the cases above, so this line must log 80.
    Rec().TypeText("lua", "x * 2");
    log_.Clear();
    Frame();
    EXPECT_EQ(door->opened.back(), "back");
    EXPECT_TRUE(log_.Contains("80"));
    Frame();  // a submitted line is cleared
    EXPECT_EQ(Rec().Find(GuiItemKind::TextField, "lua")->value, "");
}

TEST_F(DebugViewsTest, TheConsoleShowsTheSceneTreeAndItsKeyTogglesIt) {
    // This alone does not create a console, as the next two lines check; it makes the key able to
    // place one later.
    DebugConsole::OfferKey(Eng());
    Frame();
    EXPECT_EQ(DebugConsole::Existing(), nullptr);
    engine::Input::PressKey(engine::KeyCode::F12);  // the key places it, shown
    Frame();
    // The key must be released before it can count as pressed anew; held down, it would not toggle
    // the console a second time.
    engine::Input::ReleaseKey(engine::KeyCode::F12);
    DebugConsole* console = DebugConsole::Existing();
    ASSERT_NE(console, nullptr);
    Frame();
    EXPECT_TRUE(console->visible);
    SceneObject* root = SceneObject::Create("Stage");
    SceneObject* child = SceneObject::Create("Rabbit", root);
    child->AddComponent<ShowFPS>();
    // An inactive object is still listed, with a mark after its name, so the tree also shows what
    // is not drawn.
    SceneObject::Create("Hidden", child)->SetActive(false);
    const auto lines = DebugConsole::TreeLines();
    const auto at = std::find(lines.begin(), lines.end(), "Stage []");
    ASSERT_NE(at, lines.end());
    ASSERT_LT(at + 2, lines.end());
    // The indent is two blanks per level below the root, followed by the name and the components
    // in brackets. The children come straight after their parent, so fixed offsets from "Stage"
    // find them.
    EXPECT_EQ(*(at + 1), "  Rabbit [ShowFPS]");
    EXPECT_EQ(*(at + 2), "    Hidden (inactive) []");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "DebugConsole [DebugConsole]"), lines.end());

    Frame();
    EXPECT_TRUE(Rec().Shows(GuiItemKind::Window, "Debug console"));
    Rec().PressButton("Tree");
    Frame();
    Frame();
    EXPECT_TRUE(Rec().Shows(GuiItemKind::Label, "  Rabbit [ShowFPS]"));
    // The same key that placed the console now hides it, and the press further down shows it
    // again: the object stays and only its visible flag changes.
    engine::Input::PressKey(console->toggleKey);
    Frame();
    engine::Input::ReleaseKey(console->toggleKey);
    EXPECT_FALSE(console->visible);
    Frame();
    EXPECT_FALSE(Rec().Shows(GuiItemKind::Window, "Debug console"));
    engine::Input::PressKey(console->toggleKey);
    Frame();
    EXPECT_TRUE(console->visible);
}

}  // namespace

namespace {

// Drives the views from Lua, with checks inside the script: a failed assert there raises a Lua
// error.
TEST_F(DebugViewsTest, ScriptsReachTheDebugViews) {
    engine::lua::LuaState lua;
    lua.BindAll();
    SceneObject* target = SceneObject::Create("door");
    target->AddComponent<Door>();
    lua.SetGlobal("door", target);
    // The script relies on fresh state: one timed line must make a list of length 1, and the first
    // OutLog line must be its own. Lists count from 1 in Lua. Writing f_Fps must fail with an
    // error that names the field, so scripts can read it but not set it.
    lua.DoString(R"(
        local c = DebugConsole.Place()
        assert(DebugConsole.Place() == c)
        c:RegisterCommand("open", "opens it", "Open", door)
        assert(c:RunCommand("open now") == true)
        assert(c:RunCommand("nothing") == false)
        c.search = "door"
        LogManager.Instance:showLog("from a script")
        assert(#LogManager.Instance.list == 1 and LogManager.Instance.list[1]:find("^from a script Time: "))
        local d = LogData.Init("message", "trace")
        assert(d.output == "message" and d.stack == "trace")
        OutLog.Log({"a", "b"})
        assert(OutLog.mLines[1] == "a, b")
        local viewer = SceneObject.New("viewer"):AddComponent(ShowDebugInPhone)
        assert(viewer.TextSize == 22 and viewer.OpenLog == true)
        local fps = SceneObject.New("fps"):AddComponent("ShowFPS")
        assert(fps.fpsSize == 20)
        local ok, err = pcall(function() fps.f_Fps = 3 end)
        assert(not ok and tostring(err):find("f_Fps"), tostring(err))
        local mgr = SceneObject.New("swipe"):AddComponent(LogMgr)
        assert(mgr.IsOpenLogger == false)
    )");
    // Looks from C++ at what the script changed: the search text reached the one shared console,
    // and "open now" reached the door with "now" as its argument.
    EXPECT_EQ(DebugConsole::Existing()->search, "door");
    EXPECT_EQ(target->GetComponent<Door>()->opened, std::vector<std::string>{"now"});
}

}  // namespace
