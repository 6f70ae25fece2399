// The launch flow's script interface: notifications, enumerations, fields.
#include <gtest/gtest.h>

#include "engine/luabind/lua_state.h"
#include "launch/launch_manager.h"
#include "support/engine_fixture.h"

namespace {

TEST(LaunchFromLua, ScriptsListenToTheLaunchNotifications) {
    engine::Engine engine;
    engine::lua::LuaState lua;
    lua.BindAll();
    lua.DoString(R"(
        styles = {}
        function OnShow(style) styles[#styles + 1] = style end
        LaunchManager.ShowUi:Add(OnShow)
        LaunchManager.Instance.noticeContent = "maintenance"
    )");
    LaunchManager::ShowUi.Raise(LAUNCH_STYLE::UPDATE);
    lua.DoString("LaunchManager.ShowUi:Remove(OnShow)");
    LaunchManager::ShowUi.Raise(LAUNCH_STYLE::NONE);
    engine::lua::LuaRef r = lua.DoString(
        "return table.concat(styles, ',') .. ' ' .. LAUNCH_STYLE.OPTIONS .. ' ' .. LaunchManager.UPDATE_VERSION_CODE .. "
        "' ' .. tostring(LaunchManager.CompareVersion('1.2.0', '1.1.9'))");
    r.Push(lua.L());
    EXPECT_STREQ(lua_tostring(lua.L(), -1), "2 5 UPDATE_VERSION_CODE true");
    EXPECT_EQ(LaunchManager::Instance()->noticeContent, "maintenance");
    EXPECT_EQ(LaunchManager::ShowUi.Count(), 0u);
}

}  // namespace
