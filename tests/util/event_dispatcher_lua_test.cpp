// Scripts listening on the event dispatcher.
#include <gtest/gtest.h>

#include "engine/luabind/lua_state.h"
#include "support/engine_fixture.h"
#include "util/event_dispatcher.h"

namespace {

// The Lua state is a member, so a script function kept as a listener still has its state whenever
// a test dispatches.
class DispatcherFromLua : public testsupport::EngineTest {
protected:
    void SetUp() override { lua_.BindAll(); }
    engine::lua::LuaState lua_;
};

TEST_F(DispatcherFromLua, ALuaListenerIsAddedOnceAndRemovedByItsFunction) {
    lua_.DoString(R"(
        heard = {}
        function OnText(t) heard[#heard + 1] = tostring(t) end
        local d = EventDispatcher.Instance
        d:AddListener("DownLoadText", OnText)
        d:AddListener("DownLoadText", OnText)   -- the same function again: still one listener
    )");
    // A C++ string reaches the script as text; a dispatch without a payload arrives as nil, which
    // tostring turns into the word "nil".
    EventDispatcher::Instance()->Dispatch("DownLoadText", std::string("10%"));
    EventDispatcher::Instance()->Dispatch("DownLoadText");
    lua_.DoString("EventDispatcher.Instance:Dispatch('DownLoadText', 42)");
    // OnText is a global, so this later chunk names the very function value that was added, and
    // the removal finds it.
    lua_.DoString("EventDispatcher.Instance:RemoveListener('DownLoadText', OnText)");
    EventDispatcher::Instance()->Dispatch("DownLoadText", std::string("late"));
    engine::lua::LuaRef heard = lua_.DoString("return table.concat(heard, ',')");
    // Pushing the returned string puts it on top of the stack, where index -1 reads it.
    heard.Push(lua_.L());
    EXPECT_STREQ(lua_tostring(lua_.L(), -1), "10%,nil,42");
    EXPECT_EQ(EventDispatcher::Instance()->ListenerCount("DownLoadText"), 0u);
}

TEST_F(DispatcherFromLua, ANilListenerIsNoListener) {
    lua_.DoString(R"(
        function OnText() end
        EventDispatcher.Instance:AddListener("DownLoadText", OnText)
        EventDispatcher.Instance:AddListener("DownLoadText", nil)
        EventDispatcher.Instance:RemoveListener("DownLoadText", nil)
        EventDispatcher.Instance:AddListener("Other")
    )");
    EXPECT_EQ(EventDispatcher::Instance()->ListenerCount("DownLoadText"), 1u);
    // A left-out listener argument counts as nil, and not even the name is created.
    EXPECT_FALSE(EventDispatcher::Instance()->HasEvent("Other"));
}

}  // namespace
