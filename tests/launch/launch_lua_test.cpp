// The launch flow's script interface: notifications, enumerations, fields.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/luabind/lua_state.h"
#include "launch/launch_manager.h"
#include "support/engine_fixture.h"

namespace {

// Only the first of the two raises reaches the script, so styles ends as {2}, the number of
// UPDATE; the 5 in the expected text is OPTIONS.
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
    // OnShow is a global, so Remove gets the same function value that Add was given.
    lua.DoString("LaunchManager.ShowUi:Remove(OnShow)");
    LaunchManager::ShowUi.Raise(LAUNCH_STYLE::NONE);
    engine::lua::LuaRef r = lua.DoString(
        "return table.concat(styles, ',') .. ' ' .. LAUNCH_STYLE.OPTIONS .. ' ' .. LaunchManager.UPDATE_VERSION_CODE "
        ".. "
        "' ' .. tostring(LaunchManager.CompareVersion('1.2.0', '1.1.9'))");
    r.Push(lua.L());
    EXPECT_STREQ(lua_tostring(lua.L(), -1), "2 5 UPDATE_VERSION_CODE true");
    EXPECT_EQ(LaunchManager::Instance()->noticeContent, "maintenance");
    // The notification is static and outlives this Lua state, so no script function may stay
    // subscribed.
    EXPECT_EQ(LaunchManager::ShowUi.Count(), 0u);
}

// Scripts raise the notifications as C++ does (the screen's RETRY from a script, say); any
// other write to one is an error that names it, not a silent shadow.
TEST(LaunchFromLua, ScriptsRaiseTheNotificationsAndCannotReplaceThem) {
    engine::Engine engine;
    engine::lua::LuaState lua;
    lua.BindAll();
    std::vector<LAUNCH_STYLE> shown;
    std::vector<std::pair<int, int>> speeds;
    int fails = 0;
    LaunchManager::ShowUi.Add([&](LAUNCH_STYLE s) { shown.push_back(s); });
    LaunchManager::UpdateSpeedTime.Add([&](int a, int b) { speeds.emplace_back(a, b); });
    LaunchManager::UpdateFail.Add([&] { ++fails; });
    lua.DoString(R"(
        got = {}
        LaunchManager.UpdatePorgress:Add(function(p) got[#got + 1] = p end)
        LaunchManager.ShowUi:Raise(LAUNCH_STYLE.RETRY)
        LaunchManager.UpdateSpeedTime:Raise(600000, 20)
        LaunchManager.UpdateFail:Raise()
        LaunchManager.UpdateFail:Raise(nil)
        LaunchManager.UpdatePorgress:Raise(0.5)
    )");
    EXPECT_EQ(shown, std::vector<LAUNCH_STYLE>{LAUNCH_STYLE::RETRY});
    EXPECT_EQ(speeds, (std::vector<std::pair<int, int>>{{600000, 20}}));
    // Raise() and Raise(nil) both arrive: an explicit nil passes where no argument is expected,
    // while the 1 in the table below is refused.
    EXPECT_EQ(fails, 2);
    engine::lua::LuaRef got = lua.DoString("return got[1]");
    got.Push(lua.L());
    EXPECT_EQ(lua_tonumber(lua.L(), -1), 0.5);
    // Takes the number off again, so the stack is level for the scripts that follow.
    lua_pop(lua.L(), 1);

    // A refused assignment has to name the notification, a refused call the method Raise.
    const struct {
        const char* code;
        const char* error;
    } misuse[] = {
        {"LaunchManager.ShowUi = function() end", "LaunchManager.ShowUi"},
        {"LaunchManager.UpdateSuccess = nil", "LaunchManager.UpdateSuccess"},
        {"LaunchManager.ShowUi:Raise('RETRY')", "Raise"},
        {"LaunchManager.UpdateSpeedTime:Raise(1)", "Raise"},
        {"LaunchManager.UpdateFail:Raise(1)", "Raise"},
    };
    for (const auto& m : misuse) {
        // Starts empty for each row, so a script that raises no error fails the search below.
        std::string error;
        try {
            lua.DoString(m.code);
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_NE(error.find(m.error), std::string::npos) << m.code << ": " << error;
    }
    // The notifications are still the real ones.
    lua.DoString("LaunchManager.ShowUi:Raise(LAUNCH_STYLE.NONE)");
    EXPECT_EQ(shown.back(), LAUNCH_STYLE::NONE);
    // The refused Raise calls must not have reached a listener: both counts are what they were
    // before the table.
    EXPECT_EQ(fails, 2);
    EXPECT_EQ(speeds.size(), 1u);
    // The listeners capture this test's locals by reference, and one is a function of this Lua
    // state; left in the static notifications, they would be called after their targets are gone.
    LaunchManager::ShowUi.Clear();
    LaunchManager::UpdateSpeedTime.Clear();
    LaunchManager::UpdateFail.Clear();
    LaunchManager::UpdatePorgress.Clear();
}

}  // namespace
