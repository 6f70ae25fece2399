// The crash-reporting start and the analytics facade called from scripts.
#include <gtest/gtest.h>

#include <string>

#include "engine/crash/crash_reporter.h"
#include "engine/luabind/lua_state.h"
#include "platform/bugly_initer.h"
#include "platform/thinking_analytics_mgr.h"
#include "support/engine_fixture.h"

namespace {

// Calls made in Lua are checked on the C++ side, through the crash reporter's user id and the
// singleton's isInit flag.
TEST(PlatformFromLua, ScriptsSetTheUserIdAndUseTheAnalyticsFacade) {
    engine::Engine engine;
    engine::lua::LuaState lua;
    lua.BindAll();
    // The mixed values are deliberate: UserSetByArray gets a number and a string in one table, and
    // Track gets a table as its last argument.
    lua.DoString(R"(
        BuglyIniter.Instance:SetUserID("player-7")
        local ta = ThinkingAnalyticsMgr.Instance
        ta:Init()
        ta:Track("login", "id", { a = 1 })
        ta:UserSetByArray({ "level", "coins" }, { 3, "many" })
        ta:EnableAutoTrack(ThinkingAnalyticsMgr.ALL)
    )");
    EXPECT_EQ(engine::CrashReporter::UserId(), "player-7");
    EXPECT_TRUE(ThinkingAnalyticsMgr::Instance()->isInit);
}

// Whatever a script hands the analytics facade, it is accepted and nothing is raised.
TEST(PlatformFromLua, NoAnalyticsCallRaisesWhateverItsArguments) {
    engine::Engine engine;
    // The singleton outlives an engine and the test above uses it too, so it is reset before
    // scripts reach it here.
    ThinkingAnalyticsMgr::ResetForNewEngine();
    engine::lua::LuaState lua;
    lua.BindAll();
    // The calls cover missing, surplus, nil and wrongly typed arguments. Two use '.' instead of
    // ':', so the first argument lands where the receiver belongs.
    for (const char* call :
         {"ta:Track()", "ta:Track(1, 2, 3, 4, 5)", "ta:Track('e', nil, function() end)", "ta:Login(nil)",
          "ta:Login({})", "ta:UserSetTime('t', 'soon')", "ta:UserAdd('coins', 'x')", "ta:UserSetByArray('keys', 7)",
          "ta:TrackList('e', 'id', 'not a list')", "ta:EnableAutoTrack('all')", "ta:EnableAutoTrack()",
          "ta:SetSuperProperties()", "ta.Track('no receiver')", "ta:Logout(1, 2)", "ta:TrackUp(true)",
          "ta:Init(1, 'x')", "ThinkingAnalyticsMgr.Instance.InitSuperProperties(5)"}) {
        EXPECT_NO_THROW(lua.DoString(std::string("local ta = ThinkingAnalyticsMgr.Instance; ") + call)) << call;
    }
    // The one Init call in the list passes surplus arguments, and isInit must hold all the same.
    EXPECT_TRUE(ThinkingAnalyticsMgr::Instance()->isInit);
}

}  // namespace
