/*
 * Runs coroutines and timers on a host component and checks at which frame they resume and what
 * ends them. The fixture makes one object with one host; a test starts a routine, steps the engine
 * by whole frames, then compares counters or recorded steps with numbers worked out by hand. A
 * routine runs up to its first wait inside the start call, so the counts include that first run.
 * Simulated time advances 1/60 s a frame, which makes the waits land on exact frames.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "support/engine_fixture.h"

using engine::NextFixedStep;
using engine::NextFrame;
using engine::Routine;
using engine::SceneObject;
using engine::Seconds;
using engine::Until;

namespace {

class Host : public engine::Component {};

class Routines : public testsupport::EngineTest {
protected:
    Routines() {
        object = SceneObject::Create("host");
        host = object->AddComponent<Host>();
    }
    SceneObject* object;
    Host* host;
    std::vector<std::string> steps;

    // A member coroutine keeps using this fixture after each wait, so the fixture must outlive it.
    // Each step is recorded right after its wait ends, which lets the size of the list tell which
    // wait is pending.
    Routine Steps() {
        steps.push_back("begin");
        co_await NextFrame{};
        steps.push_back("frame " + std::to_string(Eng().FrameCount()));
        co_await Seconds{0.5f};
        steps.push_back("half second at frame " + std::to_string(Eng().FrameCount()));
        co_await Until{[this] { return ready; }};
        steps.push_back("ready");
    }
    bool ready = false;

    // Counts once when started and once per frame after that, so n frames leave 1 + n. The counter
    // is held by pointer and must outlive the routine.
    Routine Ticker(int* count) {
        for (;;) {
            ++*count;
            co_await NextFrame{};
        }
    }
};

TEST_F(Routines, WaitsResumeInOrderOnGameTime) {
    Eng().Frame();  // frame 1
    host->StartRoutine(Steps());
    EXPECT_THAT(steps, testing::ElementsAre("begin")) << "the body runs at once up to its first wait";
    Eng().Frame();  // frame 2
    EXPECT_THAT(steps, testing::ElementsAre("begin", "frame 2"));
    // Game time on the simulated clock: 0.5 s after frame 2 is frame 32.
    Eng().RunFrames(29);
    // Frames 3 to 31 have run, 29/60 s after the wait began, just short of half a second.
    EXPECT_EQ(steps.size(), 2u);
    Eng().Frame();
    EXPECT_EQ(steps.back(), "half second at frame 32");
    Eng().RunFrames(5);
    // The last wait has no time limit: five more frames change nothing while the flag is false.
    EXPECT_EQ(steps.size(), 3u);
    ready = true;
    Eng().Frame();
    EXPECT_EQ(steps.back(), "ready");

    // The time scale slows game-time waits.
    Eng().SetTimeScale(0.5f);
    steps.clear();
    ready = false;
    host->StartRoutine(Steps());
    // One frame ends the NextFrame wait; at half speed 0.5 s of game time then takes 60 frames, so
    // after 59 the wait is still pending.
    Eng().RunFrames(1 + 59);
    EXPECT_EQ(steps.size(), 2u);
    Eng().Frame();
    EXPECT_EQ(steps.size(), 3u);
}

TEST_F(Routines, FixedStepWaitsResumeInFixedSteps) {
    int resumed = 0;
    // Kept in a named variable because a coroutine lambda reaches its captures through the closure
    // object, which must still exist at each resume.
    auto fixed = [&]() -> Routine {
        for (;;) {
            co_await NextFixedStep{};
            ++resumed;
        }
    };
    host->StartRoutine(fixed());
    Eng().RunFrames(60);  // one second: 50 fixed steps of 0.02 s
    // The tolerance of one leaves room for a step that falls on either side of the last frame's
    // edge.
    EXPECT_NEAR(resumed, 50, 1);
}

TEST_F(Routines, StopOneAllOrByName) {
    int a = 0, b = 0, c = 0;
    auto ha = host->StartRoutine(Ticker(&a), "tick");
    host->StartRoutine(Ticker(&b), "tick");
    host->StartRoutine(Ticker(&c), "other");
    Eng().RunFrames(2);
    host->StopRoutine(ha);
    Eng().RunFrames(2);
    // One run at the start plus two frames gives 3; the two frames after the stop add nothing,
    // while b, which shares the name, goes on to 5.
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 5);
    host->StopRoutines("tick");
    Eng().RunFrames(2);
    EXPECT_EQ(b, 5);
    // One run at the start plus six frames: stopping by name left the routine with the other name
    // alone.
    EXPECT_EQ(c, 7);
    host->StopAllRoutines();
    Eng().RunFrames(2);
    EXPECT_EQ(c, 7);
}

TEST_F(Routines, DeactivationAndDestroyStopThemButDisablingTheComponentDoesNot) {
    int n = 0;
    host->StartRoutine(Ticker(&n));
    host->SetEnabled(false);
    Eng().RunFrames(3);
    EXPECT_EQ(n, 4) << "a disabled component keeps its routines";

    object->SetActive(false);
    Eng().RunFrames(3);
    EXPECT_EQ(n, 4);
    object->SetActive(true);
    Eng().RunFrames(3);
    EXPECT_EQ(n, 4) << "deactivation ended the routine for good";

    // Starting on an inactive object is refused with an error.
    object->SetActive(false);
    // The refused body must not run even once, or the count of 6 at the end would be 7.
    EXPECT_FALSE(host->StartRoutine(Ticker(&n)));
    EXPECT_EQ(log_.Count(engine::LogType::Error, "inactive"), 1);
    object->SetActive(true);

    host->StartRoutine(Ticker(&n));
    engine::Destroy(object);
    Eng().RunFrames(3);
    // From 4, the start adds one and the frame that carries out the destroy adds one more.
    EXPECT_EQ(n, 6) << "it runs once more in the frame that ends with the destroy";
}

TEST_F(Routines, ARoutineMayStopOrDestroyItsOwnerFromInside) {
    int after = 0;
    auto selfStop = [&]() -> Routine {
        co_await NextFrame{};
        host->StopAllRoutines();
        ++after;  // the frame stays valid until the routine suspends again
        co_await NextFrame{};
        ++after;
    };
    host->StartRoutine(selfStop());
    Eng().RunFrames(3);
    EXPECT_EQ(after, 1);

    auto destroyer = [&]() -> Routine {
        co_await NextFrame{};
        // Both object and host are gone after this call, so the rest of the routine must not touch
        // them.
        engine::DestroyImmediate(object);
        co_await NextFrame{};
        ++after;
    };
    host->StartRoutine(destroyer());
    Eng().RunFrames(3);
    EXPECT_EQ(after, 1);
}

TEST_F(Routines, AnExceptionEndsOnlyThatRoutine) {
    int n = 0;
    auto thrower = [&]() -> Routine {
        co_await NextFrame{};
        throw std::runtime_error("routine broke");
    };
    host->StartRoutine(thrower(), "bad");
    host->StartRoutine(Ticker(&n));
    Eng().RunFrames(3);
    // One run at the start plus three frames: the ticker misses no frame although the other
    // routine threw.
    EXPECT_EQ(n, 4);
    EXPECT_EQ(log_.Count(engine::LogType::Exception, "routine broke"), 1);
}

TEST_F(Routines, RepeatingTimersRunUntilCancelledOrTheComponentIsDestroyed) {
    int fired = 0, once = 0;
    host->InvokeRepeating("beat", 0.1f, 0.25f, [&] { ++fired; });
    host->Invoke("once", 0.2f, [&] { ++once; });
    EXPECT_TRUE(host->IsInvoking("beat"));
    Eng().RunFrames(60);  // 1 s: fires at 0.1, 0.35, 0.6, 0.85
    EXPECT_EQ(fired, 4);
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(host->IsInvoking("once"));

    // Deactivation does not stop timers; cancelling does.
    object->SetActive(false);
    Eng().RunFrames(15);
    // The fifth beat is due at 1.1 s, within the 1.25 s run so far; the next would come at 1.35 s.
    EXPECT_EQ(fired, 5);
    host->CancelInvoke("beat");
    Eng().RunFrames(60);
    EXPECT_EQ(fired, 5);

    object->SetActive(true);
    host->InvokeRepeating("beat", 0, 0.1f, [&] { ++fired; });
    engine::Destroy(host);
    Eng().RunFrames(30);
    EXPECT_EQ(fired, 6) << "fired once in the frame of the destroy, then never";
}

TEST_F(Routines, RefsReadEmptyOnceTheTargetIsDestroyed) {
    engine::Ref<SceneObject> o(object);
    engine::Ref<Host> h(host);
    // Made from the derived reference, it must empty together with it.
    engine::Ref<engine::Component> base(h);
    EXPECT_TRUE(o);
    EXPECT_EQ(h.Get(), host);
    engine::Destroy(object);
    EXPECT_TRUE(o) << "destroy waits for the end of the frame";
    Eng().Frame();
    EXPECT_FALSE(o);
    EXPECT_FALSE(h);
    EXPECT_FALSE(base);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(engine::Ref<Host>(), h) << "a destroyed target compares as none";
}

}  // namespace
