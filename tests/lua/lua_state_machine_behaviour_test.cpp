// LuaStateMachineBehaviour: a script's table handles state entries and updates, made once on
// the first entry with the injections in it.
#include "lua/lua_state_machine_behaviour.h"

#include <gtest/gtest.h>

#include "engine/anim/anim_state_machine.h"
#include "engine/anim/animator_controller.h"
#include "lua_host_fixture.h"

namespace {

class StateBehaviourHost : public testsupport::LuaHostTest {
protected:
    void SetUp() override {
        // These globals are the tests' only view into the handlers: note appends a line to trace,
        // and made counts how often DoorState.lua itself runs. They live in the main script so
        // that they exist before a state's script is loaded.
        Script("Lua/FrameWork/Game.lua", R"(
            trace = {}
            made = 0
            function note(s) trace[#trace + 1] = s end
            function Main() end
        )");
        // The increment stands at file level, outside the handlers, so it counts runs of the
        // script and not entries into the state. speed, sound and ease are not set here: they have
        // to arrive in self as injections.
        Script("Lua/UI/Anim/DoorState.lua", R"(
            made = made + 1
            local S = {}
            function S.OnStateEnter(self, machine, info, layer)
                note("enter " .. info.name .. " " .. layer .. " " .. self.speed .. " " .. self.sound .. " " ..
                     self.ease:Evaluate(0.5) .. " " .. machine.gameObject.name)
            end
            function S.OnStateUpdate(self, machine, info, layer)
                note("update " .. info.name .. " " .. string.format("%.2f", info.normalizedTime))
                if info.normalizedTime > 0.25 then machine:SetTrigger("Close") end
            end
            return S
        )");
        // This table has no OnStateUpdate, so the Closed state also covers a behaviour that leaves
        // a handler out.
        Script("Lua/UI/Anim/EnterOnly.lua", R"(
            return { OnStateEnter = function(self, machine, info) note("only " .. info.name) end }
        )");
    }
    // Returns the notes joined with " | " and empties the list, so each check sees only what
    // happened since the previous call.
    std::string Trace() { return Lua("local t = table.concat(trace, ' | '); trace = {}; return t"); }

    // Builds a machine with two states that swap on the triggers Close and Open. The argument is a
    // JSON array spliced in as the behaviours of Opening, the state entered first. The clip is one
    // second long, so the seconds advanced equal the normalized time: 0.2 gives 0.20. Returns null
    // when the controller cannot be read, so callers assert on the result.
    engine::AnimStateMachine* Door(const std::string& behaviours) {
        std::vector<engine::ContentIssue> issues;
        auto clip = engine::AnimationData::Read(R"({"length": 1, "loop": true})", issues);
        auto c = engine::AnimatorController::Read(
            R"({"parameters": [{"name": "Close", "type": "Trigger"}, {"name": "Open", "type": "Trigger"}],
          "layers": [{"states": [{"name": "Opening", "clip": {"asset": "door.anim"}, "behaviours": )" +
                behaviours + R"(},
                                 {"name": "Closed", "behaviours": [{"type": "LuaStateMachineBehaviour", "script": "Anim/EnterOnly"}]}],
            "transitions": [{"from": "Opening", "to": "Closed", "conditions": [{"parameter": "Close", "mode": "If"}]},
                            {"from": "Closed", "to": "Opening", "conditions": [{"parameter": "Open", "mode": "If"}]}]}]})",
            issues);
        // The message is picked with a condition because front() on an empty vector is undefined.
        EXPECT_TRUE(issues.empty()) << (issues.empty() ? "" : issues.front().message);
        if (!c) return nullptr;
        // The description names its clip only by asset, so the clip is attached under that same
        // name before the machine gets the controller.
        c->SetClip("door.anim", clip);
        auto* m = engine::SceneObject::Create("Door")->AddComponent<engine::AnimStateMachine>();
        m->SetController(c);
        return m;
    }
};

TEST_F(StateBehaviourHost, EnterAndUpdateCallTheTableMadeOnceWithItsInjections) {
    StartHost();
    // The two curve keys lie on a straight line from 0 to 2 with slope 2 at both ends, so
    // Evaluate(0.5) gives the 1 seen in the trace.
    engine::AnimStateMachine* m = Door(R"([{"type": "LuaStateMachineBehaviour", "script": "Anim/DoorState",
        "injections": [{"name": "speed", "int": 3}, {"name": "sound", "text": "creak"}, {"name": "ease", "curve": [[0, 0, 2, 2], [1, 2, 2, 2]]}]}])");
    ASSERT_TRUE(m);
    m->Advance(0.2f);
    m->Advance(0.1f);  // past a quarter: the script asks to close
    EXPECT_EQ(Trace(), "enter Opening 0 3 creak 1 Door | update Opening 0.20 | update Opening 0.30");
    // The trigger set during the last update takes effect in this step. Opening gets no further
    // update at 0.40; the trace holds only the entry into Closed.
    m->Advance(0.1f);
    EXPECT_EQ(Trace(), "only Closed");
    m->SetTrigger("Open");
    // Coming back starts the state's time afresh: the entering step reports 0.00, not 0.10. That
    // is below 0.25, so the script does not ask to close and the test sets the trigger itself.
    m->Advance(0.1f);
    m->SetTrigger("Close");
    m->Advance(0.1f);
    EXPECT_EQ(Trace(), "enter Opening 0 3 creak 1 Door | update Opening 0.00 | only Closed");
    // Opening was entered twice, yet its script ran once: the second entry used the same table,
    // injections included.
    EXPECT_EQ(Lua("return tostring(made)"), "1");
}

TEST_F(StateBehaviourHost, AnEmptyScriptCallsNothingAndBrokenDescriptionsAreRefused) {
    StartHost();
    engine::AnimStateMachine* m = Door(R"([{"type": "LuaStateMachineBehaviour", "script": ""}])");
    ASSERT_TRUE(m);
    m->Advance(0.5f);
    // With no script on Opening nothing sets Close, so the test does. The machine then moves on as
    // usual, which shows that the empty behaviour does not hold it up.
    m->SetTrigger("Close");
    m->Advance(0.1f);
    EXPECT_EQ(Trace(), "only Closed");
    EXPECT_EQ(Lua("return tostring(made)"), "0");

    // One broken description for each check: a script that is not a string, injections that are
    // not an array, a value kind that is not known, and a curve key holding text. error is a part
    // of the message, not the whole.
    struct Case {
        const char* json;
        const char* error;
    } cases[] = {
        {R"({"type": "LuaStateMachineBehaviour", "script": 4})", "\"script\" expects a script name"},
        {R"({"type": "LuaStateMachineBehaviour", "injections": {}})", "\"injections\" expects"},
        {R"({"type": "LuaStateMachineBehaviour", "injections": [{"name": "x", "float": 1}]})",
         "injection 0: the value is"},
        {R"({"type": "LuaStateMachineBehaviour", "injections": [{"name": "x", "curve": [[0, "a"]]}]})",
         "a curve key holds numbers"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that a message from an earlier case cannot satisfy the
        // search.
        std::string error;
        EXPECT_EQ(LuaStateMachineBehaviour::FromDescription(nlohmann::json::parse(c.json), error), nullptr) << c.json;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}  // namespace
