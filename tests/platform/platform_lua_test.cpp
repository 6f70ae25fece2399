// The crash-reporting start and the analytics facade called from scripts.
#include <gtest/gtest.h>

#include "engine/crash/crash_reporter.h"
#include "engine/luabind/lua_state.h"
#include "platform/bugly_initer.h"
#include "platform/thinking_analytics_mgr.h"
#include "support/engine_fixture.h"

namespace {

TEST(PlatformFromLua, ScriptsSetTheUserIdAndUseTheAnalyticsFacade) {
    engine::Engine engine;
    engine::lua::LuaState lua;
    lua.BindAll();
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

}  // namespace
