// Clips: sprite frames, component fields, events once per loop (also over long frames) with
// their arguments, override sets, speeds, the enable switch and state behaviours.
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include "anim_fixture.h"
#include "engine/anim/state_machine_behaviour.h"
#include "engine/asset/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/render/sprite_renderer.h"

namespace {

using animtest::AnimTest;
using ::testing::ElementsAre;

// A component with plain fields that clips can drive through the component registry.
class Glow : public engine::Component {
public:
    // Both numbers start at 0, so the 0.25 and the 3 that the curve test reads after a quarter
    // second can only have come from the clip.
    float mfLevel = 0;
    int miStep = 0;
    bool mbOn = false;
};

// Runs during static initialisation, before gtest starts a test, so the fields are known when a
// clip names them. The registered string, not the class name, is the prefix in curve properties:
// "AnimTestGlow.mfLevel" reaches Glow::mfLevel. The bool exists only to give the lambda a variable
// to initialise.
const bool kGlowRegistered = [] {
    engine::ComponentRegistry::Register<Glow>("AnimTestGlow")
        .Field("mfLevel", &Glow::mfLevel)
        .Field("miStep", &Glow::miStep)
        .Field("mbOn", &Glow::mbOn);
    return true;
}();

// Four frames of 0.1 s each. The last key is at 0.3, and its frame holds until the loop wraps at
// 0.4, so a time t shows frame floor((t mod 0.4) / 0.1).
const char* kRun = R"({"length": 0.4, "loop": true, "sprites": [{"path": "", "keys": [
    {"time": 0, "sprite": {"asset": "run_0"}}, {"time": 0.1, "sprite": {"asset": "run_1"}},
    {"time": 0.2, "sprite": {"asset": "run_2"}}, {"time": 0.3, "sprite": {"asset": "run_3"}}]}]})";

// Builds a controller with one state, "Run", and no transitions, so only Play or the clock changes
// what is shown. The clip is just a reference here: a test must call SetClip with the same path it
// passed as clipPath, or the state has nothing to play.
std::shared_ptr<engine::AnimatorController> OneState(AnimTest*, const char* clipPath = "run.anim") {
    std::vector<engine::ContentIssue> issues;
    auto c = engine::AnimatorController::Read(
        std::string(R"({"layers": [{"states": [{"name": "Run", "clip": {"asset": ")") + clipPath + R"("}}]}]})",
        issues);
    return c;
}

TEST_F(AnimTest, SpriteClipsShowTheirFramesAtTheirTimesAndSpeedsScaleThem) {
    auto c = OneState(this);
    c->SetClip("run.anim", Clip("run", kRun));
    engine::AnimStateMachine* m = Machine(c);
    // An advance of zero moves no time but still applies the clip, so the key at time 0 is visible
    // before the first real step.
    m->Advance(0);
    EXPECT_EQ(show->shown, "run_0");
    // The steps add up: 0.05, 0.11, 0.21 and 0.31 walk through the four frames, 0.41 wraps to 0.01
    // and shows run_0, and 1.31 skips over two loop ends to 0.11 and shows run_1.
    struct Step {
        float dt;
        const char* frame;
    } steps[] = {{0.05f, "run_0"}, {0.06f, "run_1"}, {0.1f, "run_2"},
                 {0.1f, "run_3"},  {0.1f, "run_0"},  {0.9f, "run_1"}};
    for (const Step& s : steps) {
        m->Advance(s.dt);
        EXPECT_EQ(show->shown, s.frame) << "after " << s.dt;
    }
    // A sprite is only handed over when it changes.
    const int changes = show->changes;
    // At 1.32 s the loop time is 0.12, still inside run_1, so the change counter must stand still.
    m->Advance(0.01f);
    EXPECT_EQ(show->changes, changes);
    // The machine's speed and the state's speed multiply.
    m->SetSpeed(2);
    // The speed turns the 0.05 s step into 0.1 s of clip time. 1.42 s is 0.22 s into the fourth
    // loop, which is run_2.
    m->Advance(0.05f);  // 1.32 + 0.1
    EXPECT_EQ(show->shown, "run_2");
    // Driven by the engine's frames while enabled.
    Eng().RunFrames(3);  // 3 / 60 s at speed 2
    // Three frames at speed 2 add 0.1 s, so the clip stands at 1.52 s, 0.32 s into its loop.
    EXPECT_EQ(show->shown, "run_3");
    // Disabled, the frames leave it where it is; enabled again, it starts over.
    m->SetEnabled(false);
    // Thirty frames would add a full second at speed 2 and bring the clip to 2.52 s, which is
    // run_1. Seeing run_3 afterwards therefore proves that the clock stood still.
    Eng().RunFrames(30);
    EXPECT_EQ(show->shown, "run_3");
    m->SetEnabled(true);
    Eng().RunFrames(1);
    EXPECT_EQ(show->shown, "run_0");
    // Enabling resets the time but keeps the speed: one frame of 1/60 s counts double, and
    // dividing by the 0.4 s length gives about 0.083.
    EXPECT_NEAR(m->GetCurrentAnimatorStateInfo(0).normalizedTime, 2.f / 60 / 0.4f, 1e-4f);
}

TEST_F(AnimTest, LoopsKeepTheirFramesAfterHoursAndPlayLeavesAStateThatOnlyShowsFrames) {
    std::vector<engine::ContentIssue> issues;
    // Neither state has transitions, curves or events, so advancing them has nothing to do but
    // pick frames.
    auto c = engine::AnimatorController::Read(R"({"layers": [{"states": [
        {"name": "Run", "clip": {"asset": "run.anim"}}, {"name": "Idle", "clip": {"asset": "idle.anim"}}]}]})",
                                              issues);
    ASSERT_TRUE(c) << issues.size();
    c->SetClip("run.anim", Clip("run", kRun));
    c->SetClip("idle.anim", Clip("idle", R"({"length": 1, "loop": true, "sprites": [{"path": "", "keys": [
        {"time": 0, "sprite": {"asset": "idle_0"}}, {"time": 0.5, "sprite": {"asset": "idle_1"}}]}]})"));
    engine::AnimStateMachine* m = Machine(c);
    m->Advance(0.15f);
    EXPECT_EQ(show->shown, "run_1");
    // Three hours into the loop: 10800.25 s is 0.25 s into a loop of 0.4 s.
    m->Play("Run", 0, 27000.625f);
    // The start passed to Play counts in loops, not seconds: 27000.625 loops of 0.4 s are 10800.25
    // s, and the fraction 0.625 lies 0.25 s into the loop, in run_2. The number is a multiple of
    // 1/8, so a float holds it exactly at this size.
    m->Advance(0);
    EXPECT_EQ(show->shown, "run_2");
    m->Advance(0.1f);
    EXPECT_EQ(show->shown, "run_3");
    // Goes from 0.35 to 0.41 s within the loop, over its end, so the wrap is also checked at a
    // large time.
    m->Advance(0.06f);
    EXPECT_EQ(show->shown, "run_0");
    // Out of a state that does nothing but show frames, by name and by hash.
    m->Play("Idle");
    m->Advance(0.6f);
    EXPECT_EQ(show->shown, "idle_1");
    EXPECT_EQ(State(m), "Idle");
    m->Play(engine::AnimStateMachine::StringToHash("Run"));
    m->Advance(0.25f);
    EXPECT_EQ(show->shown, "run_2");
    // The time counts from the Play call: nothing of the 0.6 s spent in Idle is carried over.
    EXPECT_NEAR(m->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f / 0.4f, 1e-5f);
    // Frames shown without anything else to do still count in the state's time.
    for (int i = 0; i < 4; ++i) m->Advance(0.05f);
    // 0.25 s and four steps of 0.05 s make 0.45 s, which wraps to 0.05 and shows run_0. The
    // normalized time does not wrap: it reads 1.125, whole loops before the point and the place in
    // the loop behind it.
    EXPECT_EQ(show->shown, "run_0");
    EXPECT_NEAR(m->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.45f / 0.4f, 1e-5f);
    m->Advance(0.1f);
    EXPECT_EQ(show->shown, "run_1");
    EXPECT_NEAR(m->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.55f / 0.4f, 1e-5f);
    m->Play("Idle", 0, 0.25f);
    // Idle is 1 s long, so the start of 0.25 is also 0.25 s. Adding 0.3 passes the key at 0.5.
    m->Advance(0.3f);
    EXPECT_EQ(show->shown, "idle_1");
    EXPECT_NEAR(m->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.55f, 1e-5f);
}

TEST_F(AnimTest, SpriteRenderersShowTheFramesOfTheirClips) {
    auto c = OneState(this);
    c->SetClip("run.anim", Clip("run", kRun));
    // Set up by hand instead of through Machine, because here the frames must go to a real
    // SpriteRenderer on the same object.
    engine::SceneObject* go = engine::SceneObject::Create("runner");
    auto* renderer = go->AddComponent<engine::SpriteRenderer>();
    auto* m = go->AddComponent<engine::AnimStateMachine>();
    m->SetController(c);
    m->Advance(0.15f);
    ASSERT_TRUE(renderer->GetSprite());
    EXPECT_EQ(renderer->GetSprite()->Name(), "run_1");
    m->Advance(0.1f);
    EXPECT_EQ(renderer->GetSprite()->Name(), "run_2");
    // A renderer that goes away leaves the machine playing.
    engine::DestroyImmediate(renderer);
    // The renderer pointer dangles from here on, so only the machine may be asked. The step from
    // 0.25 to 0.35 s changes the frame, which makes the machine try to hand over a sprite with no
    // renderer left.
    m->Advance(0.1f);
    EXPECT_EQ(State(m), "Run");
}

TEST_F(AnimTest, ClipsDriveTransformsAndRegisteredComponentFields) {
    auto c = OneState(this);
    // Each curve is a straight line, and the last two numbers of its keys equal its slope, so the
    // expected values are plain proportions of the time. The clip does not loop. The path
    // "Nowhere" matches no child, and that curve must not keep the others from being applied.
    c->SetClip("run.anim", Clip("glow", R"({"length": 1, "curves": [
        {"path": "", "property": "AnimTestGlow.mfLevel", "keys": [[0, 0, 1, 1], [1, 1, 1, 1]]},
        {"path": "", "property": "AnimTestGlow.miStep", "keys": [[0, 0, 10, 10], [1, 10, 10, 10]]},
        {"path": "", "property": "AnimTestGlow.mbOn", "keys": [[0, 0, 1, 1], [1, 1, 1, 1]]},
        {"path": "Ears", "property": "localScale.y", "keys": [[0, 1, 2, 2], [1, 3, 2, 2]]},
        {"path": "Ears", "property": "localEulerAngles.z", "keys": [[0, 0, 90, 90], [1, 90, 90, 90]]},
        {"path": "Nowhere", "property": "localScale.y", "keys": [[0, 1]]}]})"));
    object = engine::SceneObject::Create("rabbit");
    engine::SceneObject* ears = engine::SceneObject::Create("Ears", object);
    Glow* glow = object->AddComponent<Glow>();
    auto* m = object->AddComponent<engine::AnimStateMachine>();
    m->SetController(c);
    m->Advance(0.25f);
    EXPECT_NEAR(glow->mfLevel, 0.25f, 1e-5f);
    EXPECT_EQ(glow->miStep, 3);  // 2.5 rounds up
    // The same ramp from 0 to 1 gives false at 0.25 and true at 0.75, so the switch happens
    // somewhere between them.
    EXPECT_FALSE(glow->mbOn);
    // A quarter of the way from 1 to 3 is 1.5, and a quarter of 90 degrees is 22.5.
    EXPECT_NEAR(ears->GetTransform()->LocalScale().y, 1.5f, 1e-5f);
    EXPECT_NEAR(ears->GetTransform()->LocalEulerAngles().z, 22.5f, 1e-4f);
    m->Advance(0.5f);
    EXPECT_TRUE(glow->mbOn);
    m->Advance(1.f);  // a one-shot holds its last values
    EXPECT_NEAR(glow->mfLevel, 1.f, 1e-5f);
    EXPECT_EQ(glow->miStep, 10);
}

TEST_F(AnimTest, EventsFireOncePerLoopAtTheirTimeEvenOverLongFrames) {
    auto c = OneState(this);
    c->SetClip("run.anim", Clip("run", R"({"length": 1, "loop": true, "events": [
        {"time": 0, "function": "OnStart"}, {"time": 0.5, "function": "OnStep", "argument": "left", "int": 2, "float": 0.5}]})"));
    engine::AnimStateMachine* m = Machine(c);
    for (int i = 0; i < 6; ++i) m->Advance(0.1f);  // 0 .. 0.6
    // The trace holds one line per event: function, event time, state, then the arguments that
    // were given. OnStart has none, so its line ends after the state. The event at time 0 belongs
    // to the first advance.
    EXPECT_THAT(trace, ElementsAre("OnStart@0.00 Run", "OnStep@0.50 Run s=left i=2 f=0.50"));
    trace.clear();
    m->Advance(0.4f);  // exactly to 1.0: the next loop's start
    EXPECT_THAT(trace, ElementsAre("OnStart@0.00 Run"));
    trace.clear();
    m->Advance(2.55f);  // 1.0 -> 3.55 passes over 1.5, 2.0, 2.5, 3.0, 3.5
    EXPECT_THAT(
        trace, ElementsAre("OnStep@0.50 Run s=left i=2 f=0.50", "OnStart@0.00 Run", "OnStep@0.50 Run s=left i=2 f=0.50",
                           "OnStart@0.00 Run", "OnStep@0.50 Run s=left i=2 f=0.50"));
    trace.clear();
    // From 3.55 to 3.56 there is no event time, so an event already passed in this loop must not
    // come again.
    m->Advance(0.01f);
    EXPECT_TRUE(trace.empty());

    // A one-shot fires each event once, however long it is held.
    auto once = OneState(this, "once.anim");
    // The event sits exactly on the clip's end. The first advance stops at 0.9, the second passes
    // 1 and fires it, and the third only holds the last moment.
    once->SetClip("once.anim", Clip("once", R"({"length": 1, "events": [{"time": 1, "function": "OnLand"}]})"));
    engine::AnimStateMachine* m2 = Machine(once);
    m2->Advance(0.9f);
    m2->Advance(5.f);
    m2->Advance(5.f);
    EXPECT_THAT(trace, ElementsAre("OnLand@1.00 Run"));
}

TEST_F(AnimTest, EventsReachEveryComponentAndTextOnlyReceiversGetTheArgument) {
    struct Texts : engine::Component {
        // Has no initial value, so it must be set before the machine advances, as is done right
        // after AddComponent.
        std::vector<std::string>* trace;
        bool HandleMessage(std::string_view method, std::string_view arg) override {
            if (method != "OnStep") return false;
            trace->push_back("text " + std::string(arg));
            return true;
        }
    };
    struct Broken : engine::Component {
        bool HandleAnimationEvent(std::string_view, const engine::AnimationEvent&) override {
            // The machine has to catch this, log it and go on to the next component.
            throw std::runtime_error("bad handler");
        }
    };
    auto c = OneState(this);
    auto clip = Clip("run", R"({"length": 1, "events": [{"time": 0.5, "function": "OnStep", "argument": "left",
                                                          "object": {"asset": "dust"}}, {"time": 0.6, "function": "OnNobody"}]})");
    c->SetClip("run.anim", clip);
    engine::AnimStateMachine* m = Machine(c);
    // Broken is added before Texts on purpose: if its exception ended the delivery, the "text
    // left" line would be missing from the trace.
    object->AddComponent<Broken>();
    object->AddComponent<Texts>()->trace = &trace;
    m->Advance(0.7f);
    EXPECT_THAT(trace, ElementsAre("OnStep@0.50 Run s=left o=dust", "text left", "OnNobody@0.60 Run"));
    EXPECT_TRUE(log_.Contains("bad handler"));
    // Without a trace the show no longer takes events. Texts turns down every method but OnStep,
    // and a handler that throws does not count as a receiver, so OnNobody is left with none and
    // the warning appears.
    show->trace = nullptr;
    m->Play("Run");
    m->Advance(0.7f);
    EXPECT_TRUE(log_.Contains("AnimationEvent 'OnNobody' on 'rabbit' has no receiver"));
}

TEST_F(AnimTest, OverrideSetsReplaceClipsByNameAndFollowChanges) {
    auto c = OneState(this);
    c->SetClip("run.anim", Clip("run", kRun));
    std::vector<engine::ContentIssue> issues;
    // "original" is matched against the clip's own name, the "run" given to Clip, not against the
    // path "run.anim" or the state name "Run".
    auto set = engine::AnimatorOverrideController::Read(
        R"({"controller": {"asset": "rabbit.controller"}, "overrides": [{"original": "run", "clip": {"asset": "gold.anim"}}]})",
        issues);
    ASSERT_TRUE(set) << issues.front().message;
    // The order matters below: the controller's reference comes first, then the clip of the
    // override.
    ASSERT_EQ(set->AssetRefs().size(), 2u);
    set->AssetRefs()[0].asset = c;  // as a bundle fills them in
    set->AssetRefs()[1].asset = Clip("gold", R"({"length": 1, "loop": true, "sprites": [{"path": "", "keys": [
        {"time": 0, "sprite": {"asset": "gold_0"}}, {"time": 0.5, "sprite": {"asset": "gold_1"}}]}]})");

    object = engine::SceneObject::Create("rabbit");
    show = object->AddComponent<animtest::FrameShow>();
    auto* m = object->AddComponent<engine::AnimStateMachine>();
    m->SetOverrideController(set);
    // 0.6 s is past the 0.5 key of the gold clip. The length of 1 read next, instead of 0.4, shows
    // that timing follows the replacement too, not just the pictures.
    m->Advance(0.6f);
    EXPECT_EQ(show->shown, "gold_1");
    EXPECT_FLOAT_EQ(m->GetCurrentAnimatorStateInfo(0).length, 1.f);
    // Restoring the original at run time takes effect at the next advance.
    set->Set("run", nullptr);
    m->Advance(0.05f);
    EXPECT_EQ(show->shown, "run_2");  // 0.65 in a 0.4 loop
    // The controller itself is untouched.
    engine::AnimStateMachine* plain = Machine(c);
    plain->Advance(0);
    EXPECT_EQ(show->shown, "run_0");

    issues.clear();
    // The entry has no "original", so the set is refused. The pointer names the entry by its
    // index, counted from 0.
    EXPECT_FALSE(engine::AnimatorOverrideController::Read(R"({"overrides": [{"clip": {"asset": "x.anim"}}]})", issues));
    ASSERT_FALSE(issues.empty());
    EXPECT_EQ(issues.front().pointer, "/overrides/0");
}

// Writes every callback to a shared trace, so the test can compare the order across states and
// layers. Only the enter line carries the layer number.
class Tracing : public engine::StateMachineBehaviour {
public:
    // Static because the instances are made by the registered factory, out of the test's reach. It
    // must point to a live vector before the first advance, since the callbacks use it unchecked.
    static std::vector<std::string>* trace;
    std::string label;
    void OnStateEnter(engine::AnimStateMachine&, const engine::AnimatorStateInfo& i, int layer) override {
        trace->push_back(label + " enter " + i.name + " " + std::to_string(layer));
    }
    void OnStateUpdate(engine::AnimStateMachine&, const engine::AnimatorStateInfo& i, int) override {
        trace->push_back(label + " update " + i.name);
    }
    void OnStateExit(engine::AnimStateMachine&, const engine::AnimatorStateInfo& i, int) override {
        trace->push_back(label + " exit " + i.name);
    }
};
std::vector<std::string>* Tracing::trace = nullptr;

TEST_F(AnimTest, StateBehavioursHearEnterUpdateAndExitOfTheirState) {
    engine::StateBehaviourTypes::Register(
        "Tracing", [](const nlohmann::json& f, std::string& error) -> std::unique_ptr<engine::StateMachineBehaviour> {
            // A factory refuses by filling in the error and returning null. The text then ends up
            // in the log line that the test looks for.
            if (!f.contains("label")) {
                error = "a label is needed";
                return nullptr;
            }
            auto b = std::make_unique<Tracing>();
            b->label = f["label"].get<std::string>();
            return b;
        });
    Tracing::trace = &trace;
    // State A lists one good behaviour, one without its label and one of an unknown type. The last
    // two are logged and left out, while the first keeps working. The first layer has no name and
    // is reported as "Base Layer".
    auto c = Controller(R"({"parameters": [{"name": "Go", "type": "Trigger"}],
      "layers": [{"states": [{"name": "A", "behaviours": [{"type": "Tracing", "label": "a"}, {"type": "Tracing"}, {"type": "Missing"}]},
                             {"name": "B", "behaviours": [{"type": "Tracing", "label": "b"}]}],
        "transitions": [{"from": "A", "to": "B", "duration": 0.1, "conditions": [{"parameter": "Go", "mode": "If"}]}]},
                 {"name": "Top", "states": [{"name": "C", "behaviours": [{"type": "Tracing", "label": "c"}]}]}]})");
    engine::AnimStateMachine* m = Machine(c);
    EXPECT_TRUE(log_.Contains("the state 'Base Layer.A' cannot make its Tracing: a label is needed"));
    EXPECT_TRUE(log_.Contains("has a behaviour of unknown type 'Missing'"));
    m->Advance(0.05f);
    m->SetTrigger("Go");
    m->Advance(0.05f);
    m->Advance(0.1f);
    // One row per advance. The transition starts in the second, where B enters before A and B are
    // both updated. It ends in the third, 0.1 s later, where A gets its exit and no further
    // update. Layer 1 follows layer 0 each time.
    EXPECT_THAT(trace, ElementsAre("a enter A 0", "a update A", "c enter C 1", "c update C",  //
                                   "b enter B 0", "a update A", "b update B", "c update C",   //
                                   "a exit A", "b update B", "c update C"));
}

}  // namespace
