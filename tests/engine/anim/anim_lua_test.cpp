// Scripts drive the state machine: parameters, Play, speed and the state info.
#include <gtest/gtest.h>

#include "anim_fixture.h"
#include "engine/luabind/lua_state.h"

namespace {

using animtest::AnimTest;

// Drives one state machine from Lua through a chain of states, Run to Jump to Fly to Gold, with a
// different kind of parameter opening each transition. Lua code sets the parameters, C++ calls
// Advance, and the new state is then read back. The steps build on each other, as each transition
// starts from the state reached before. The end covers Play, a speed of zero and the error for a
// missing argument.
TEST_F(AnimTest, ScriptsSetParametersPlayStatesAndReadTheStateInfo) {
    auto c = Controller(R"({
      "parameters": [{"name": "Jump", "type": "Trigger"}, {"name": "Ground", "type": "Bool", "default": true},
                     {"name": "Speed", "type": "Float"}, {"name": "Dress", "type": "Int"}],
      "layers": [{"states": [{"name": "Run", "clip": {"asset": "run.anim"}, "tag": "Ground"}, {"name": "Jump"}, {"name": "Fly"},
                             {"name": "Gold"}],
        "transitions": [{"from": "Run", "to": "Jump", "conditions": [{"parameter": "Jump", "mode": "If"}]},
                        {"from": "Jump", "to": "Fly", "conditions": [{"parameter": "Ground", "mode": "IfNot"},
                                                                       {"parameter": "Speed", "mode": "Greater", "threshold": 1}]},
                        {"from": "Fly", "to": "Gold", "conditions": [{"parameter": "Dress", "mode": "Equals", "threshold": 2}]}]}]})");
    // The controller text only names run.anim, so the clip is supplied by hand. Its length of 2 s
    // is the base for the normalized times below.
    c->SetClip("run.anim", Clip("run", R"({"length": 2, "loop": true})"));
    engine::AnimStateMachine* m = Machine(c);
    engine::lua::LuaState lua;
    lua.BindAll();
    lua.SetGlobal("anim", m);
    // Returns the chunk's result as text. Numbers count as strings for lua_isstring, while a chunk
    // that returns nothing gives "". The pop leaves the Lua stack as it was before the push.
    auto run = [&](const std::string& code) {
        engine::lua::LuaRef r = lua.DoString(code);
        r.Push(lua.L());
        std::string out = lua_isstring(lua.L(), -1) ? lua_tostring(lua.L(), -1) : "";
        lua_pop(lua.L(), 1);
        return out;
    };
    // 0.5 s of a 2 s clip gives the normalized time 0.25.
    m->Advance(0.5f);
    EXPECT_EQ(run(R"(
        local i = anim:GetCurrentAnimatorStateInfo(0)
        return table.concat({tostring(i:IsName("Run")), tostring(i:IsName("Base Layer.Run")), tostring(i:IsTag("Ground")),
                             string.format("%.2f", i.normalizedTime), i.length, tostring(i.loop),
                             tostring(i.shortNameHash == AnimStateMachine.StringToHash("Run")),
                             tostring(i.nameHash == i.shortNameHash), i.fullPath}, " ")
    )"),
              "true true true 0.25 2 true true true Base Layer.Run");
    // The machine stops in Jump because Ground is true by default and the way on to Fly needs it
    // false.
    run(R"(anim:SetTrigger("Jump"))");
    m->Advance(0.1f);
    EXPECT_EQ(State(m), "Jump");
    // Both conditions must hold: Ground is now false, and Speed at 2 is greater than the threshold
    // 1.
    run(R"(anim:SetBool("Ground", false); anim:SetFloat("Speed", 2))");
    m->Advance(0.1f);
    EXPECT_EQ(State(m), "Fly");
    // Names the parameter by its hash instead of its text. The value 2 meets the Equals threshold
    // of the last transition.
    run(R"(anim:SetInteger(AnimStateMachine.StringToHash("Dress"), 2))");
    m->Advance(0.1f);
    EXPECT_EQ(State(m), "Gold");
    // Play jumps from Gold straight back to Run, for which there is no transition, and starts it
    // halfway. The parameters keep the values set earlier.
    EXPECT_EQ(run(R"(
        anim:Play("Run", 0, 0.5)
        anim.speed = 0
        return tostring(anim:GetBool("Ground")) .. " " .. anim:GetFloat("Speed") .. " " .. anim:GetInteger("Dress") .. " " .. anim.speed
    )"),
              "false 2 2 0");
    // At speed 0 a whole second moves nothing, so the time stays at the 0.5 given to Play.
    m->Advance(1);
    EXPECT_FLOAT_EQ(m->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);
    try {
        // The call lacks its value and must throw. ADD_FAILURE is reached only if it does not, and
        // the message has to name the method so that a script writer can find the call.
        run("anim:SetBool('Ground')");
        ADD_FAILURE() << "no error";
    } catch (const engine::lua::LuaException& e) {
        EXPECT_NE(std::string(e.what()).find("SetBool"), std::string::npos) << e.what();
    }
}

}  // namespace
