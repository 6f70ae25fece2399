// LuaComponent: a Lua object's functions follow its scene object's life.
#include "lua/lua_component.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/anim/anim_state_machine.h"
#include "engine/anim/animator_controller.h"
#include "engine/luabind/lua_state.h"
#include "support/engine_fixture.h"

namespace {

using engine::SceneObject;

// The script handlers append to a Lua list and the tests compare it as one string, so a missing
// call, an extra call and a wrong order all show up. Each test has its own Lua state and thus
// starts with an empty list.
class LuaComponentTest : public testsupport::EngineTest {
protected:
    LuaComponentTest() {
        // Binding comes before any script that uses LuaComponent or Object. Of the classes below,
        // Door records its calls, Window starts with no handlers, and Broken has a `new` that
        // returns a number in place of an object.
        lua_.BindAll();
        // A small class system, as game scripts have: methods live in the class, found through
        // the object's metatable.
        lua_.DoString(R"(
            trace = {}
            function note(s) trace[#trace + 1] = s end
            Door = {}
            Door.__index = Door
            function Door.new(cls) return setmetatable({ hits = 0 }, cls) end
            for _, name in ipairs({ "Awake", "OnEnable", "OnDisable", "Start", "OnDestroy", "OnSpawn", "OnDespawn" }) do
                Door[name] = function(self) note(name .. (self.gameObject and (":" .. self.gameObject.name) or "")) end
            end
            function Door.OnAnimationEvent(self, e)
                note("Anim " .. e.functionName .. " " .. e.stringParameter .. " " .. e.intParameter .. " " ..
                     e.floatParameter .. " " .. e.animatorStateInfo.name .. " " .. tostring(e.objectReferenceParameter))
            end
            function Door.Knock(self, a, b) note("Knock " .. a .. b) end
            Window = { new = function(cls) return setmetatable({}, cls) end }
            Window.__index = Window
            Broken = { new = function() return 5 end }
        )");
    }
    // Returns the calls noted since the last time and empties the list, so each expectation covers
    // only the steps just before it. With nothing noted the result is an empty string.
    std::string Trace() {
        engine::lua::LuaRef r = lua_.DoString("local t = table.concat(trace, ' '); trace = {}; return t");
        r.Push(lua_.L());
        // Copied before the pop, because the pointer from lua_tostring is only good while the
        // value is on the stack.
        std::string out = lua_tostring(lua_.L(), -1);
        lua_pop(lua_.L(), 1);
        return out;
    }
    void Run(const std::string& code) { lua_.DoString(code); }

    engine::lua::LuaState lua_;
};

TEST_F(LuaComponentTest, AddMakesTheObjectAndCallsAwakeThenOnEnable) {
    SceneObject* go = SceneObject::Create("Door1");
    lua_.SetGlobal("go", go);
    // The name after "Awake:" can only appear if gameObject is set on the table before Awake runs.
    Run("door = LuaComponent.Add(go, Door); note(tostring(door.transform == go.transform))");
    EXPECT_EQ(Trace(), "Awake:Door1 OnEnable:Door1 true");
    EXPECT_EQ(go->GetComponents<LuaComponent>().size(), 1u);
    // Awake and OnEnable run inside Add, while Start waits for the next frame.
    Eng().Frame();
    EXPECT_EQ(Trace(), "Start:Door1");
    // Switching off and on repeats neither Awake nor Start.
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_EQ(Trace(), "OnDisable:Door1 OnEnable:Door1");
}

TEST_F(LuaComponentTest, AddWithoutAUsableNewAddsNothing) {
    SceneObject* go = SceneObject::Create("Plain");
    lua_.SetGlobal("go", go);
    // The first class has no `new` at all; the second has one, but it returns 5, which is not a
    // table. Both calls give nil and leave no component behind.
    Run("a = LuaComponent.Add(go, {}); b = LuaComponent.Add(go, Broken)");
    engine::lua::LuaRef r = lua_.DoString("return a == nil and b == nil");
    r.Push(lua_.L());
    EXPECT_TRUE(lua_toboolean(lua_.L(), -1));
    lua_pop(lua_.L(), 1);
    EXPECT_TRUE(go->GetComponents<LuaComponent>().empty());
}

TEST_F(LuaComponentTest, OnAnInactiveObjectOnlyAwakeRunsUntilItIsActivated) {
    SceneObject* go = SceneObject::Create("Sleeper");
    go->SetActive(false);
    lua_.SetGlobal("go", go);
    // Awake does not wait for activation, but OnEnable does. No frame is run in this test, so
    // Start is not expected in either trace.
    Run("LuaComponent.Add(go, Door)");
    EXPECT_EQ(Trace(), "Awake:Sleeper");
    go->SetActive(true);
    EXPECT_EQ(Trace(), "OnEnable:Sleeper");
}

TEST_F(LuaComponentTest, GetFindsTheObjectByItsClass) {
    SceneObject* go = SceneObject::Create("Both");
    lua_.SetGlobal("go", go);
    // rawequal compares identity, so Get must return the very table that Add returned and not a
    // copy. Window is added first to show that the class decides and not the position. It has no
    // handlers yet, so only Door leaves entries in the trace.
    Run(R"(
        local w = LuaComponent.Add(go, Window)
        local d = LuaComponent.Add(go, Door)
        note(tostring(rawequal(LuaComponent.Get(go, Door), d)) .. tostring(rawequal(LuaComponent.Get(go, Window), w)) ..
             tostring(LuaComponent.Get(go, Broken)))
    )");
    EXPECT_EQ(Trace(), "Awake:Both OnEnable:Both truetruenil");
}

TEST_F(LuaComponentTest, TheCallFormsPassTheirArgumentsAndThePassFormCallsNothing) {
    SceneObject* go = SceneObject::Create("C");
    lua_.SetGlobal("go", go);
    Run("LuaComponent.Add(go, Door); trace = {}");
    auto* comp = go->GetComponent<LuaComponent>();
    // The table is passed explicitly as `self`, since the call forms hand over just the arguments
    // they are given. "x" and 1 are joined by Knock into "Knock x1".
    comp->CallCompLuaFunc("Knock", comp->table, std::string("x"), 1);
    // Takes the same arguments but must not reach the script: "never" would show in the trace if
    // it did.
    comp->CallCompLuaFuncPass("Knock", comp->table, std::string("never"), 2);
    comp->CallLuaFunction("OnSpawn", comp->table);
    // A name the table does not have is skipped without an error or a trace entry.
    comp->CallLuaFunction("Missing", comp->table);
    Run(R"(
        local c = go:GetComponent("LuaComponent")
        c:CallCompLuaFunc("Knock", c.table, "y", 2)
        c:CallCompLuaFuncPass("Knock", c.table, "never", 3)
    )");
    EXPECT_EQ(Trace(), "Knock x1 OnSpawn:C Knock y2");
}

TEST_F(LuaComponentTest, MessagesByNameReachTheirFunctions) {
    SceneObject* go = SceneObject::Create("M");
    lua_.SetGlobal("go", go);
    Run("LuaComponent.Add(go, Door); trace = {}");
    // The result tells whether something on the object took the message, which is why the unknown
    // name below gives false.
    EXPECT_TRUE(go->SendMessage("OnSpawn"));
    EXPECT_TRUE(go->SendMessage("OnDespawn"));
    // The animation event is not a text message: it comes from the state machine only.
    EXPECT_FALSE(go->SendMessage("OnAnimationEvent", "open"));
    EXPECT_FALSE(go->SendMessage("Unknown"));
    EXPECT_EQ(Trace(), "OnSpawn:M OnDespawn:M");
}

TEST_F(LuaComponentTest, AnimationEventsReachTheTableAsTheEventItself) {
    std::vector<engine::ContentIssue> issues;
    auto clip = engine::AnimationData::Read(
        R"({"length": 1, "events": [{"time": 0.5, "function": "OnAnimationEvent", "argument": "open", "int": 7, "float": 1.5},
                                     {"time": 0.6, "function": "OnSpawn"}]})",
        issues);
    // The state names its clip by asset only; SetClip below supplies the clip under that same
    // name, and its events come from there.
    auto controller = engine::AnimatorController::Read(
        R"({"layers": [{"states": [{"name": "Swing", "clip": {"asset": "swing.anim"}}]}]})", issues);
    // Reading reports problems through the list rather than by throwing, so it must be empty
    // before the results are used.
    ASSERT_TRUE(clip && controller && issues.empty());
    controller->SetClip("swing.anim", clip);
    SceneObject* go = SceneObject::Create("Gate");
    lua_.SetGlobal("go", go);
    Run("LuaComponent.Add(go, Door); trace = {}");
    auto* machine = go->AddComponent<engine::AnimStateMachine>();
    machine->SetController(controller);
    // One step over the whole clip of length 1 passes both events, at 0.5 and 0.6, and they fire
    // in that order. The first brings its text, 7, 1.5 and the state name Swing; it has no object
    // reference, so that field reads as nil.
    machine->Advance(1);
    // Other events reach the table's entry points by their names as well.
    EXPECT_EQ(Trace(), "Anim OnAnimationEvent open 7 1.5 Swing nil OnSpawn:Gate");
}

TEST_F(LuaComponentTest, AMessageReachesEveryScriptComponentInOrder) {
    SceneObject* go = SceneObject::Create("Two");
    lua_.SetGlobal("go", go);
    // The second one also goes away when it hears OnDespawn: the third still hears it.
    Run(R"(
        first = LuaComponent.Add(go, Door)
        Second = setmetatable({}, { __index = Door }); Second.__index = Second
        function Second.OnSpawn(self) note("second") end
        function Second.OnDespawn(self) note("second gone"); Object.DestroyImmediate(go:GetComponents(LuaComponent)[2]) end
        LuaComponent.Add(go, Second)
        LuaComponent.Add(go, Window)
        function Window.OnAnimationEvent(self, e) note("Window " .. e.stringParameter) end
        trace = {}
    )");
    // On OnSpawn the first component notes its name and the second its own text, while Window has
    // no such function and adds nothing. On OnDespawn the second destroys itself in the middle of
    // the call, so its OnDisable and OnDestroy, inherited from Door, are noted before SendMessage
    // returns.
    for (const char* message : {"OnSpawn", "OnDespawn"}) EXPECT_TRUE(go->SendMessage(message, "hop"));
    EXPECT_EQ(Trace(), "OnSpawn:Two second OnDespawn:Two second gone OnDisable:Two OnDestroy:Two");
    // Door and Window remain.
    EXPECT_EQ(go->GetComponents<LuaComponent>().size(), 2u);
    // Animation events come from the state machine, to the components that are left, in order.
    std::vector<engine::ContentIssue> issues;
    auto clip = engine::AnimationData::Read(
        R"({"length": 1, "events": [{"time": 0.5, "function": "OnAnimationEvent", "argument": "hop"}]})", issues);
    auto controller = engine::AnimatorController::Read(
        R"({"layers": [{"states": [{"name": "Hop", "clip": {"asset": "hop.anim"}}]}]})", issues);
    ASSERT_TRUE(clip && controller && issues.empty());
    controller->SetClip("hop.anim", clip);
    auto* machine = go->AddComponent<engine::AnimStateMachine>();
    machine->SetController(controller);
    machine->Advance(1);
    // The event gives no int or float, so both arrive as 0. Window got its handler only after it
    // was added, which works because functions are looked up when they are called.
    EXPECT_EQ(Trace(), "Anim OnAnimationEvent hop 0 0 Hop nil Window hop");
}

TEST_F(LuaComponentTest, DestroyCallsOnDestroyAndLetsTheTableGo) {
    SceneObject* go = SceneObject::Create("Gone");
    lua_.SetGlobal("go", go);
    // The weak table does not keep its value alive, so once the scene object is gone nothing in
    // the script holds the Door object and its entry can be used to tell whether the component let
    // it go.
    Run("weak = setmetatable({}, { __mode = 'v' }); weak[1] = LuaComponent.Add(go, Door)");
    Eng().Frame();
    // Drops Awake, OnEnable and Start, so the next trace holds the destruction alone.
    Trace();
    engine::Destroy(go);
    // Destroy only marks the object; the frame carries it out, unlike DestroyImmediate.
    Eng().Frame();
    EXPECT_EQ(Trace(), "OnDisable:Gone OnDestroy:Gone");
    // A weak entry is cleared only by a collection, so one is forced before looking.
    lua_.CollectGarbage();
    engine::lua::LuaRef r = lua_.DoString("return weak[1] == nil");
    r.Push(lua_.L());
    EXPECT_TRUE(lua_toboolean(lua_.L(), -1));
    lua_pop(lua_.L(), 1);
}

TEST_F(LuaComponentTest, AComponentAddedWithoutATableForwardsNothing) {
    SceneObject* go = SceneObject::Create("Bare");
    // Added from C++ and not through LuaComponent.Add, so no script object is attached. A frame, a
    // message and the destruction must then all pass without a call into Lua.
    LuaComponent* c = go->AddComponent<LuaComponent>();
    Eng().Frame();
    go->SendMessage("OnSpawn");
    engine::DestroyImmediate(c);
    EXPECT_EQ(Trace(), "");
}

TEST_F(LuaComponentTest, AScriptErrorInAHandlerIsLoggedByTheEngine) {
    SceneObject* go = SceneObject::Create("E");
    lua_.SetGlobal("go", go);
    // The handler is replaced before Add, so the first deactivation already runs the failing one.
    Run("Door.OnDisable = function() error('stuck door') end; LuaComponent.Add(go, Door)");
    go->SetActive(false);
    // The error ends in the engine log as one exception and does not leave SetActive, so the test
    // can go on and activate the object again.
    EXPECT_EQ(log_.Count(engine::LogType::Exception, "stuck door"), 1);
    go->SetActive(true);
    EXPECT_NE(Trace().find("OnEnable:E"), std::string::npos);
}

}  // namespace
