// Calls from C++ into Lua: references, delegates, notifications, dotted names, script errors.
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/concurrent_event.h"
#include "engine/core/event.h"
#include "engine/luabind/class_builder.h"
#include "lua_fixture.h"

namespace {

using engine::lua::LuaException;
using engine::lua::LuaFunction;
using testsupport::LuaTest;

// Static members, so they exist without an object and outlast each test's Lua state; the fixture
// has to empty them.
struct Hub {
    static inline engine::Event<int, const std::string&> Changed;
    static inline std::function<int(int)> stored;
    static inline std::function<std::string(std::string)> native = [](std::string s) { return s + "!"; };
};

class Beacon : public engine::Component {
public:
    engine::Event<int> Pinged;
};

// An object at namespace scope, constructed with the program's other globals, so no test has to
// register these classes itself.
const engine::lua::LuaRegistrar kCallbacks([] {
    engine::lua::Class<Hub>("Hub")
        .StaticEvent("Changed", &Hub::Changed)
        .Function("Store", [](std::function<int(int)> fn) { Hub::stored = std::move(fn); })
        .Function("Native", []() { return Hub::native; });
    engine::lua::Class<Beacon>("Beacon").Base<engine::Component>().Event("Pinged", &Beacon::Pinged);
});

class Callbacks : public LuaTest {
protected:
    // A Lua function left in Hub would still be called by a later test. It is let go before the
    // base class tears down its part.
    void TearDown() override {
        Hub::Changed.Clear();
        Hub::stored = nullptr;
        LuaTest::TearDown();
    }
};

TEST_F(Callbacks, FunctionsAreCalledWithArgumentsAndResults) {
    lua_.DoString("function Add(a, b, c) return a + b + (c or 0) end");
    LuaFunction add = lua_.GetFunction("Add");
    ASSERT_TRUE(add);
    EXPECT_EQ(add.Invoke<int>(1, 2), 3);
    // The sum is 6.5 in Lua, and asking for an int drops the fraction.
    EXPECT_EQ(add.Invoke<int>(1, 2, 3.5), 6);
    add.Call(1, 2);  // results dropped
    // Every call must leave the Lua stack as it found it. A value left behind would not fail at
    // once, but the stack would grow with each call.
    EXPECT_EQ(lua_gettop(lua_.L()), 0);
    // Lua turns the strings into numbers to add them, and the numeric result is read back as text.
    EXPECT_EQ(add.Invoke<std::string>("1", "2"), "3");
}

// Covers three sources of failure: an error with a text, an error that is a table, and a chunk
// that does not compile. All arrive as LuaException, and none leaves anything on the stack.
TEST_F(Callbacks, AScriptErrorComesBackWithItsTraceback) {
    lua_.DoString(R"(
        local function deeper() error("boom") end
        function Outer() deeper() end
        function Thrower() error({code = 1}) end
    )");
    try {
        lua_.GetFunction("Outer").Call();
        FAIL() << "no exception";
    } catch (const LuaException& e) {
        EXPECT_EQ(e.Message(), "(string):2: boom");
        EXPECT_NE(e.Traceback().find("stack traceback:"), std::string::npos);
        EXPECT_NE(e.Traceback().find("in function 'deeper'"), std::string::npos) << e.Traceback();
        EXPECT_NE(e.Traceback().find("(string):3:"), std::string::npos) << e.Traceback();
    }
    try {
        lua_.GetFunction("Thrower").Call();
        FAIL() << "no exception";
    } catch (const LuaException& e) {
        EXPECT_EQ(e.Message(), "(error object is a table value)");
    }
    try {
        lua_.DoString("return +");
        FAIL() << "no exception";
    } catch (const LuaException& e) {
        EXPECT_NE(e.Message().find("unexpected symbol"), std::string::npos);
    }
    EXPECT_EQ(lua_gettop(lua_.L()), 0);
}

TEST_F(Callbacks, DottedNamesResolveThroughTablesAndMetatables) {
    lua_.DoString(R"(
        Base = { Hello = function() return "base" end }
        Login = { SdkInterface = setmetatable({}, { __index = Base }) }
        function Login.SdkInterface.Own() return "own" end
        Broken = setmetatable({}, { __index = function() error("no peeking") end })
        Number = 5
    )");
    // Own lies in the table itself, Hello only in Base behind __index. Both are found, so the
    // lookup follows metatables as a script would.
    EXPECT_EQ(lua_.GetFunction("Login.SdkInterface.Own").Invoke<std::string>(), "own");
    EXPECT_EQ(lua_.GetFunction("Login.SdkInterface.Hello").Invoke<std::string>(), "base");
    // Four ways to miss: a gap in the middle of the path, an unknown global, a step into a number,
    // and a path that ends at a table instead of a function. Each gives an empty reference and one
    // log entry with the full name.
    for (const char* missing : {"Login.Nothing.Own", "Nope", "Number.x", "Login.SdkInterface"}) {
        log_.Clear();
        EXPECT_FALSE(lua_.GetFunction(missing)) << missing;
        EXPECT_EQ(log_.Count(engine::LogType::Error, std::string("'") + missing + "' does not exist"), 1) << missing;
    }
    // An error raised by the script's own __index is not a missing name, so it is passed on
    // instead of being logged as one.
    EXPECT_THROW(lua_.GetFunction("Broken.x"), LuaException);
    EXPECT_EQ(lua_gettop(lua_.L()), 0);
}

TEST_F(Callbacks, DelegatesHoldTheirFunctionUntilReleased) {
    lua_.DoString(R"(
        weak = setmetatable({}, { __mode = "v" })
        local f = function(x) return x * 10 end
        weak[1] = f
        Hub.Store(f)
    )");
    lua_.CollectGarbage();
    ASSERT_TRUE(Hub::stored);
    EXPECT_EQ(Hub::stored(4), 40);
    EXPECT_TRUE(Eval<bool>("return weak[1] ~= nil"));
    Hub::stored = nullptr;  // the owner is done with it
    // Giving up the reference only makes the function collectable. The weak entry goes when a
    // collection runs, so this call must come before the check.
    lua_.CollectGarbage();
    EXPECT_TRUE(Eval<bool>("return weak[1] == nil"));
    // A C++ function handed to Lua is an ordinary function there.
    EXPECT_EQ(Eval<std::string>("local f = Hub.Native(); return type(f) .. f('hey')"), "functionhey!");
}

TEST_F(Callbacks, AReferenceOutlivingItsStateIsEmpty) {
    LuaFunction kept;
    {
        engine::lua::LuaState other;
        // The body raises an error, so a call that did get through would not go unnoticed.
        other.DoString("function F() error('must not run') end");
        kept = other.GetFunction("F");
        ASSERT_TRUE(kept);
    }
    EXPECT_FALSE(kept);
    // Calling an empty reference does nothing, so an owner that outlives the state can keep it and
    // need not check first.
    EXPECT_NO_THROW(kept.Call(1));
}

TEST_F(Callbacks, ScriptsAddToAndRemoveFromNotifications) {
    lua_.DoString(R"(
        seen = {}
        function OnChanged(n, text) seen[#seen + 1] = text .. n end
        Hub.Changed:Add(OnChanged)
        Hub.Changed:Add(OnChanged)
    )");
    Hub::Changed.Raise(1, "a");
    EXPECT_EQ(Eval<std::string>("return table.concat(seen, ',')"), "a1,a1");
    EXPECT_TRUE(Eval<bool>("return Hub.Changed:Remove(OnChanged)"));
    Hub::Changed.Raise(2, "b");
    EXPECT_TRUE(Eval<bool>("return Hub.Changed:Remove(OnChanged)"));
    EXPECT_FALSE(Eval<bool>("return Hub.Changed:Remove(OnChanged)"));
    Hub::Changed.Raise(3, "c");
    EXPECT_EQ(Eval<std::string>("return table.concat(seen, ',')"), "a1,a1,b2");
    EXPECT_EQ(Hub::Changed.Count(), 0u);
    // nil is no callback: nothing is added and nothing raised.
    EXPECT_EQ(ErrorOf("Hub.Changed:Add(nil)"), "");
    EXPECT_EQ(Hub::Changed.Count(), 0u);
}

// A listener's error ends with that listener: the ones after it still run, and the caller of Raise
// gets no exception. The broken one stays subscribed and fails again at the second raise, hence
// two log entries.
TEST_F(Callbacks, AFailingListenerIsLoggedAndTheOthersStillRun) {
    testsupport::LogCapture log;
    lua_.DoString(R"(
        calls = {}
        Hub.Changed:Add(function(n) calls[#calls + 1] = "first" .. n end)
        Hub.Changed:Add(function() error('listener broke') end)
        Hub.Changed:Add(function(n) calls[#calls + 1] = "last" .. n end)
    )");
    Hub::Changed.Raise(1, "x");
    Hub::Changed.Raise(2, "y");
    EXPECT_EQ(Eval<std::string>("return table.concat(calls, ',')"), "first1,last1,first2,last2");
    // Each failure once, with the script location.
    EXPECT_EQ(log.Count(engine::LogType::Error, "(string):4: listener broke"), 2);
}

// The script keeps its handle longer than the object that owns the event. Adding then fails with
// an error, as it could never have an effect, while removing and counting just find nothing.
TEST_F(Callbacks, NotificationsOfADestroyedOwnerAreForgotten) {
    engine::SceneObject* go = engine::SceneObject::Create("B");
    Beacon* beacon = go->AddComponent<Beacon>();
    lua_.SetGlobal("beacon", beacon);
    lua_.DoString("count = 0; handle = beacon.Pinged; handle:Add(function(n) count = count + n end)");
    beacon->Pinged.Raise(5);
    EXPECT_EQ(Eval<int>("return count"), 5);
    engine::Destroy(go);
    // Destroy does not take the object away at once; the frame completes it, and the handle is
    // checked after that.
    Eng().Frame();
    lua_.RefreshDelegates();
    ExpectError("handle:Add(print)", "was destroyed");
    EXPECT_FALSE(Eval<bool>("return handle:Remove(print)"));
    EXPECT_EQ(Eval<int>("return handle:Count()"), 0);
}

}  // namespace

namespace {

struct Worker {
    // The text is held by value, not by reference as in Hub::Changed: the listener runs long after
    // Raise has returned, when a reference could point to something gone.
    static inline engine::ConcurrentEvent<int, std::string> Done;
};

const engine::lua::LuaRegistrar kWorker([] {
    engine::lua::Class<Worker>("Worker").StaticEvent("Done", &Worker::Done);
});

TEST_F(Callbacks, ANotificationRaisedOnAWorkerRunsItsLuaListenerOnTheMainThread) {
    lua_.DoString("got = {}; Worker.Done:Add(function(n, s) got[#got + 1] = s .. n .. '@' .. Time.frameCount end)");
    std::thread worker([] { Worker::Done.Raise(7, "seven"); });
    // Joined before the check, so the raise is certainly over and an empty result means that it
    // was queued, not that it came too late.
    worker.join();
    EXPECT_EQ(Eval<std::string>("return table.concat(got, ',')"), "");  // nothing ran on the worker
    Eng().Frame();
    // Delivered by the frame: the listener itself reads frameCount as 1.
    EXPECT_EQ(Eval<std::string>("return table.concat(got, ',')"), "seven7@1");
    // The fixture clears only Hub, so this static event is cleared here.
    Worker::Done.Clear();
}

// A Lua state must not be used from two threads at once, so dropping the last reference on a
// worker only notes it for release.
TEST_F(Callbacks, AReferenceDroppedOnAWorkerIsReleasedOnTheMainThread) {
    lua_.DoString("weak = setmetatable({}, { __mode = 'v' }); local f = function() end; weak[1] = f; Hub.Store(f)");
    std::thread worker([] { Hub::stored = nullptr; });
    worker.join();
    // A full collection is run on purpose: the function survives it, which shows that the
    // reference is still held and not merely waiting to be collected.
    lua_.CollectGarbage();
    EXPECT_TRUE(Eval<bool>("return weak[1] ~= nil")) << "the release waits for the main thread";
    Eng().Frame();
    lua_.CollectGarbage();
    EXPECT_TRUE(Eval<bool>("return weak[1] == nil"));
}

}  // namespace
