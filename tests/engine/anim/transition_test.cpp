// Transitions: each kind of condition, exit times, any-state, durations with blending, and
// triggers that start exactly one transition.
#include <gtest/gtest.h>

#include "anim_fixture.h"
#include "engine/core/transform.h"

namespace {

using animtest::AnimTest;

// Idle comes first and is the start state, and every transition leaves from it. None has an exit
// time or a duration, so a condition that holds switches within one advance. The defaults are
// chosen so that nothing holds at first: Awake is true, Depth 5 and Lives 3, while Speed and Coins
// are 0.
const char* kConditions = R"({
  "parameters": [{"name": "Go", "type": "Trigger"}, {"name": "Happy", "type": "Bool"},
                 {"name": "Awake", "type": "Bool", "default": true}, {"name": "Speed", "type": "Float"},
                 {"name": "Depth", "type": "Float", "default": 5}, {"name": "Lives", "type": "Int", "default": 3},
                 {"name": "Coins", "type": "Int"}],
  "layers": [{"name": "Base Layer", "states": [
      {"name": "Idle"}, {"name": "Go"}, {"name": "Happy"}, {"name": "Asleep"}, {"name": "Run"},
      {"name": "Dive"}, {"name": "Dead"}, {"name": "Rich"}],
    "transitions": [
      {"from": "Idle", "to": "Go", "conditions": [{"parameter": "Go", "mode": "If"}]},
      {"from": "Idle", "to": "Happy", "conditions": [{"parameter": "Happy", "mode": "If"}]},
      {"from": "Idle", "to": "Asleep", "conditions": [{"parameter": "Awake", "mode": "IfNot"}]},
      {"from": "Idle", "to": "Run", "conditions": [{"parameter": "Speed", "mode": "Greater", "threshold": 0.5}]},
      {"from": "Idle", "to": "Dive", "conditions": [{"parameter": "Depth", "mode": "Less", "threshold": 1}]},
      {"from": "Idle", "to": "Dead", "conditions": [{"parameter": "Lives", "mode": "Equals", "threshold": 0}]},
      {"from": "Idle", "to": "Rich", "conditions": [{"parameter": "Coins", "mode": "NotEqual", "threshold": 0},
                                                    {"parameter": "Coins", "mode": "Greater", "threshold": 99}]}]}]})";

TEST_F(AnimTest, EachConditionKindStartsItsTransition) {
    engine::AnimStateMachine* m = Machine(Controller(kConditions));
    // With only the default values no condition may hold, or the cases below would start from the
    // wrong state.
    m->Advance(0.1f);
    ASSERT_EQ(State(m), "Idle");
    // Each case sets one parameter so that exactly one transition out of Idle can start, then puts
    // it back. For numbers, undo picks a value at or beside the limit: Speed 0.5 is not greater
    // than 0.5, Depth 1 is not less than 1. The trigger needs no undo, because the transition has
    // used it up.
    struct Case {
        std::function<void(engine::AnimStateMachine*)> set, undo;
        const char* near;  // a value that must not fire; empty: none
        const char* expected;
    } cases[] = {
        {[](auto* a) { a->SetTrigger("Go"); }, [](auto*) {}, "", "Go"},
        {[](auto* a) { a->SetBool("Happy", true); }, [](auto* a) { a->SetBool("Happy", false); }, "", "Happy"},
        {[](auto* a) { a->SetBool("Awake", false); }, [](auto* a) { a->SetBool("Awake", true); }, "", "Asleep"},
        {[](auto* a) { a->SetFloat("Speed", 0.51f); }, [](auto* a) { a->SetFloat("Speed", 0.5f); }, "", "Run"},
        {[](auto* a) { a->SetFloat("Depth", 0.99f); }, [](auto* a) { a->SetFloat("Depth", 1); }, "", "Dive"},
        {[](auto* a) { a->SetInteger("Lives", 0); }, [](auto* a) { a->SetInteger("Lives", 1); }, "", "Dead"},
        {[](auto* a) { a->SetInteger("Coins", 100); }, [](auto* a) { a->SetInteger("Coins", 99); }, "", "Rich"},
    };
    for (const Case& c : cases) {
        c.set(m);
        m->Advance(0.1f);
        EXPECT_EQ(State(m), c.expected);
        // Undo has to come before the return to Idle. If the parameter kept its value, the advance
        // after Play would start the same transition again.
        c.undo(m);
        m->Play("Idle");
        m->Advance(0.1f);
        EXPECT_EQ(State(m), "Idle") << "after " << c.expected << ", the limit value holds nothing";
    }
    // The values just at the limits fire nothing.
    m->SetFloat("Speed", 0.5f);
    m->SetFloat("Depth", 1);
    // 99 is not 0, so the first of the two Coins conditions holds, but it is not greater than 99.
    // Staying in Idle shows that a transition needs all its conditions together.
    m->SetInteger("Coins", 99);
    m->Advance(0.1f);
    EXPECT_EQ(State(m), "Idle");
}

TEST_F(AnimTest, ATriggerStartsOneTransitionAndWaitsUntilOneUsesIt) {
    auto c = Controller(R"({
      "parameters": [{"name": "Hit", "type": "Trigger"}, {"name": "Jump", "type": "Trigger"}],
      "layers": [{"states": [{"name": "Run", "clip": {"asset": "run.anim"}}, {"name": "Hurt", "clip": {"asset": "run.anim"}},
                             {"name": "Jump"}],
        "transitions": [{"from": "Hurt", "to": "Jump", "conditions": [{"parameter": "Jump", "mode": "If"}]}],
        "anyState": [{"to": "Hurt", "conditions": [{"parameter": "Hit", "mode": "If"}]}]}]})");
    // The clip has no curves, sprites or events. It only gives Run and Hurt a length of 1 s, so
    // that their normalized time equals the seconds spent in them.
    c->SetClip("run.anim", Clip("run", R"({"length": 1, "loop": true})"));
    engine::AnimStateMachine* m = Machine(c);
    m->SetTrigger("Jump");  // nothing from Run uses it: it stays set
    m->Advance(0.1f);
    m->SetTrigger("Hit");
    m->Advance(0.1f);
    // The any-state transition took Hit; Hurt's own transition took the waiting Jump trigger
    // on the next advance, not the same one.
    EXPECT_EQ(State(m), "Hurt");
    // Jump was set two advances ago, while no transition out of Run asked for it. A trigger lasts
    // until a transition consumes it, so Hurt can still use it now.
    m->Advance(0.1f);
    EXPECT_EQ(State(m), "Jump");
    // Hit again: any-state into Hurt once; Hurt keeps playing afterwards.
    m->SetTrigger("Hit");
    m->Advance(0.1f);
    EXPECT_EQ(State(m), "Hurt");
    m->Advance(0.3f);
    m->Advance(0.3f);
    EXPECT_EQ(State(m), "Hurt");
    // Hurt was entered at time 0 and the entering advance added nothing, so 0.3 + 0.3 gives 0.6. A
    // second start of the any-state transition would have set the clock back, so this also proves
    // that Hit was used up.
    EXPECT_NEAR(m->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.6f, 1e-5f);
    // The first reset acts on a trigger that is not set and does nothing. The second takes back a
    // trigger set since the last advance, before any transition has seen it.
    m->ResetTrigger("Hit");
    m->SetTrigger("Hit");
    m->ResetTrigger("Hit");
    m->Advance(0.1f);
    // The clock runs on from 0.6 to 0.7, so Hurt was not entered again.
    EXPECT_NEAR(m->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.7f, 1e-5f);
}

TEST_F(AnimTest, ExitTimesOnLoopingAndOneShotStates) {
    // Exit times count in lengths of the state's clip. Here 0.5 of Loop is 0.5 s, 0.9 of Once is
    // 1.8 s, and 2 of After is 0.5 s, twice its 0.25 s clip.
    auto c = Controller(R"({
      "parameters": [{"name": "Done", "type": "Bool"}],
      "layers": [{"states": [{"name": "Loop", "clip": {"asset": "loop.anim"}}, {"name": "Once", "clip": {"asset": "once.anim"}},
                             {"name": "After", "clip": {"asset": "short.anim"}}, {"name": "End"}],
        "transitions": [
          {"from": "Loop", "to": "Once", "hasExitTime": true, "exitTime": 0.5},
          {"from": "Once", "to": "After", "hasExitTime": true, "exitTime": 0.9, "conditions": [{"parameter": "Done", "mode": "If"}]},
          {"from": "After", "to": "End", "hasExitTime": true, "exitTime": 2}]}]})");
    c->SetClip("loop.anim", Clip("loop", R"({"length": 1, "loop": true})"));
    c->SetClip("once.anim", Clip("once", R"({"length": 2})"));
    c->SetClip("short.anim", Clip("short", R"({"length": 0.25})"));
    engine::AnimStateMachine* m = Machine(c);
    m->Advance(0.4f);
    EXPECT_EQ(State(m), "Loop");
    m->Advance(0.2f);  // passes 0.5
    EXPECT_EQ(State(m), "Once");
    // Once starts from 0 when it is entered, so 1.9 s of its 2 s is 0.95. The exit time alone is
    // not enough when there are conditions as well.
    m->Advance(1.9f);  // 0.95 of the one-shot, but Done is false
    EXPECT_EQ(State(m), "Once");
    m->SetBool("Done", true);
    // On a one-shot the exit time stays passed, so a condition that comes true later starts the
    // transition at once. The looping state further down behaves differently.
    m->Advance(0.5f);  // past its end: the exit time has passed and the condition now holds
    EXPECT_EQ(State(m), "After");
    m->Advance(0.4f);  // an exit time of 2 on a one-shot of 0.25 s waits 0.5 s
    EXPECT_EQ(State(m), "After");
    // 0.4 s was 1.6 lengths, and 0.5 s is exactly 2. A held one-shot goes on counting beyond 1,
    // and reaching the exit time is enough.
    m->Advance(0.1f);
    EXPECT_EQ(State(m), "End");

    // A looping state with a condition waits for the exit time of the next loop.
    auto c2 = Controller(R"({
      "parameters": [{"name": "Stop", "type": "Trigger"}],
      "layers": [{"states": [{"name": "Loop", "clip": {"asset": "loop.anim"}}, {"name": "Stopped"}],
        "transitions": [{"from": "Loop", "to": "Stopped", "hasExitTime": true, "exitTime": 0.5,
                         "conditions": [{"parameter": "Stop", "mode": "If"}]}]}]})");
    c2->SetClip("loop.anim", Clip("loop", R"({"length": 1, "loop": true})"));
    engine::AnimStateMachine* m2 = Machine(c2);
    // Passes 0.5 in the first loop while Stop is not set, so that chance is gone by the time the
    // trigger arrives.
    m2->Advance(0.6f);
    m2->SetTrigger("Stop");
    // Runs from 0.6 to 1.2 with the trigger set, but neither 0.5 nor 1.5 lies in between. The
    // trigger must survive this advance unused.
    m2->Advance(0.6f);  // 1.2: not yet
    EXPECT_EQ(State(m2), "Loop");
    m2->Advance(0.4f);  // 1.6: passed 1.5
    EXPECT_EQ(State(m2), "Stopped");
}

TEST_F(AnimTest, ATransitionWithDurationBlendsValuesAndThenHandsOver) {
    // The duration is in seconds, and the offset is where B starts in its clip. B is 1 s long, so
    // 0.25 means the same as a share and as seconds.
    auto c = Controller(R"({
      "parameters": [{"name": "Go", "type": "Trigger"}],
      "layers": [{"states": [{"name": "A", "clip": {"asset": "a.anim"}}, {"name": "B", "clip": {"asset": "b.anim"}}],
        "transitions": [{"from": "A", "to": "B", "duration": 0.2, "offset": 0.25, "conditions": [{"parameter": "Go", "mode": "If"}]}]}]})");
    // A holds x at 0 and B holds it at 10, whatever their time. The position is therefore ten
    // times B's weight in the blend and does not depend on either clock.
    c->SetClip(
        "a.anim",
        Clip(
            "a",
            R"({"length": 1, "loop": true, "curves": [{"path": "", "property": "localPosition.x", "keys": [[0, 0], [1, 0]]}]})"));
    c->SetClip(
        "b.anim",
        Clip(
            "b",
            R"({"length": 1, "loop": true, "curves": [{"path": "", "property": "localPosition.x", "keys": [[0, 10], [1, 10]]}]})"));
    engine::AnimStateMachine* m = Machine(c);
    m->Advance(0.1f);
    m->SetTrigger("Go");
    // Starts the transition without moving it on: B is already the next state but still stands at
    // its offset.
    m->Advance(0.1f);
    EXPECT_TRUE(m->IsInTransition(0));
    EXPECT_EQ(m->GetNextAnimatorStateInfo(0).name, "B");
    EXPECT_NEAR(m->GetNextAnimatorStateInfo(0).normalizedTime, 0.25f, 1e-5f);  // the offset
    m->Advance(0.1f);
    // 0.1 s of the 0.2 s have passed, so B weighs one half and x is halfway between 0 and 10.
    EXPECT_NEAR(object->GetTransform()->LocalPosition().x, 5.f, 1e-4f);
    m->Advance(0.1f);
    EXPECT_FALSE(m->IsInTransition(0));
    EXPECT_EQ(State(m), "B");
    // B's clock ran during the blend and is kept when B becomes the current state: 0.25 + 0.1 +
    // 0.1 = 0.45.
    EXPECT_NEAR(m->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.45f, 1e-5f);
    EXPECT_NEAR(object->GetTransform()->LocalPosition().x, 10.f, 1e-4f);
}

TEST_F(AnimTest, PlayJumpsToAStateByNamePathOrHashAndWarnsOfUnknownOnes) {
    auto c = Controller(
        R"({"layers": [{"name": "Base", "states": [{"name": "Idle"}, {"name": "Run", "clip": {"asset": "r.anim"}}]},
                                        {"name": "Face", "states": [{"name": "Blink"}, {"name": "Smile"}]}]})");
    c->SetClip("r.anim", Clip("r", R"({"length": 2, "loop": true})"));
    engine::AnimStateMachine* m = Machine(c);
    // No layer is named here: -1 leaves it to the machine to find the one that has the state. The
    // last argument is a share of the clip, so 0.5 starts at 1 s of 2.
    m->Play("Run", -1, 0.5f);
    m->Advance(0);
    EXPECT_EQ(State(m), "Run");
    engine::AnimatorStateInfo info = m->GetCurrentAnimatorStateInfo(0);
    // The full path is the layer name, a dot and the state name. Both forms have a hash of their
    // own, and IsName accepts either one.
    EXPECT_EQ(info.fullPath, "Base.Run");
    EXPECT_EQ(info.shortNameHash, engine::AnimStateMachine::StringToHash("Run"));
    EXPECT_EQ(info.fullPathHash, engine::AnimStateMachine::StringToHash("Base.Run"));
    EXPECT_TRUE(info.IsName("Run"));
    EXPECT_TRUE(info.IsName("Base.Run"));
    EXPECT_FLOAT_EQ(info.length, 2.f);
    EXPECT_TRUE(info.loop);
    EXPECT_FLOAT_EQ(info.normalizedTime, 0.5f);
    m->Play(engine::AnimStateMachine::StringToHash("Face.Smile"));
    // The hash of a full path also settles the layer, so Play reaches layer 1 without being given
    // an index. No advance lies between, so the new state can be read right after the call.
    EXPECT_EQ(State(m, 1), "Smile");
    EXPECT_EQ(m->GetLayerIndex("Face"), 1);
    // An unknown state or parameter is logged with the object's name and otherwise ignored. The
    // check at the end makes sure that Run was not disturbed.
    m->Play("Fly");
    m->SetTrigger("Nope");
    m->SetBool("Nope", true);
    EXPECT_TRUE(log_.Contains("Play: 'rabbit' has no state 'Fly'"));
    EXPECT_TRUE(log_.Contains("SetTrigger: 'rabbit' has no parameter 'Nope'"));
    EXPECT_EQ(State(m), "Run");
}

TEST_F(AnimTest, BrokenControllersAreRefusedWithWhereAndWhy) {
    // Each text has one mistake. The pointer is the path to it in the JSON with indexes from 0, so
    // "/layers/0/states/1/name" is the name of the second state. The problem is only a part of the
    // message, which leaves its wording free to change around it.
    struct Case {
        const char* text;
        const char* pointer;
        const char* problem;
    } cases[] = {
        {R"({"layers": []})", "/layers", "needs \"layers\""},
        {R"({"layers": [{"states": [{"name": "A"}, {"name": "A"}]}]})", "/layers/0/states/1/name", "given twice"},
        {R"({"layers": [{"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "B", "hasExitTime": true}]}]})",
         "/layers/0/transitions/0/to", "no state \"B\""},
        {R"({"layers": [{"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A"}]}]})",
         "/layers/0/transitions/0", "needs conditions or an exit time"},
        {R"({"parameters": [{"name": "X", "type": "Bool"}], "layers": [{"states": [{"name": "A"}],
            "anyState": [{"to": "A", "conditions": [{"parameter": "X", "mode": "Greater"}]}]}]})",
         "/layers/0/anyState/0/conditions/0/mode", "does not fit"},
        {R"({"parameters": [{"name": "X", "type": "Colour"}], "layers": [{"states": [{"name": "A"}]}]})",
         "/parameters/0/type", "Trigger, Bool, Int or Float"},
        {R"({"layers": [{"states": [{"name": "A", "clip": "a.anim"}]}]})", "/layers/0/states/0/clip", "{\"asset\""},
        {R"({"layers": [{"defaultState": "Z", "states": [{"name": "A"}]}]})", "/layers/0/defaultState",
         "no state \"Z\""},
    };
    for (const Case& k : cases) {
        std::vector<engine::ContentIssue> issues;
        EXPECT_EQ(engine::AnimatorController::Read(k.text, issues), nullptr) << k.text;
        // Has to be an ASSERT, because the next lines read the first issue and an empty vector has
        // none.
        ASSERT_FALSE(issues.empty()) << k.text;
        // Only the first issue is compared, so the reader may report more, but the real mistake
        // has to come first.
        EXPECT_EQ(issues.front().pointer, k.pointer) << k.text;
        EXPECT_NE(issues.front().message.find(k.problem), std::string::npos) << issues.front().message;
    }
}

}  // namespace
