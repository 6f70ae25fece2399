// coroutine.start / wait / step / stop on the simulated clock (60 frames a second).
#include <string>

#include "engine/core/component.h"
#include "lua_fixture.h"

namespace {

// Runs Lua coroutines against a simulated clock and records the frame at which each one resumes.
// Scripts call note, which appends a label and the current frame to a Lua table, and Log joins
// that table into one string, so a single comparison covers both order and timing. A component on
// a scene object drives the waiting, and it is attached before any script starts a coroutine.
class FrameWaiting : public testsupport::LuaTest {
protected:
    void SetUp() override {
        driver_ = engine::SceneObject::Create("LuaDriver")->AddComponent<engine::Component>();
        lua_.DriveFrameWaiting(driver_);
        // log and note are globals because every DoString is a separate chunk and could not see
        // another chunk's locals.
        lua_.DoString("log = {}; function note(s) log[#log + 1] = s .. '@' .. Time.frameCount end");
    }
    std::string Log() { return Eval<std::string>("return table.concat(log, ' ')"); }

    // Kept so that a test can destroy its owner and watch the waiting end.
    engine::Component* driver_ = nullptr;
};

TEST_F(FrameWaiting, WaitsResumeOnGameTime) {
    Eng().RunFrames(1);
    lua_.DoString(R"(
        coroutine.start(function(a, b)
            note("start" .. a .. b)
            coroutine.wait(0.5)
            note("half")
            coroutine.wait(0)
            note("next")
        end, 1, 2)
    )");
    EXPECT_EQ(Log(), "start12@1");  // runs at once, up to the first wait
    // Frame 30 is 29/60 s after the wait began, just short of half a second.
    Eng().RunFrames(29);
    EXPECT_EQ(Log(), "start12@1");
    Eng().RunFrames(1);  // frame 31: 30 frames of 1/60 s after the wait
    EXPECT_EQ(Log(), "start12@1 half@31");
    // Even a wait of zero gives up the current frame and resumes on the next one.
    Eng().RunFrames(1);
    EXPECT_EQ(Log(), "start12@1 half@31 next@32");
}

TEST_F(FrameWaiting, ScaledTimeStretchesWaits) {
    // At half speed a frame adds 1/120 s of game time, so 0.25 s takes 30 frames.
    Eng().SetTimeScale(0.5f);
    lua_.DoString("coroutine.start(function() coroutine.wait(0.25) note('done') end)");
    Eng().RunFrames(29);
    EXPECT_EQ(Log(), "");
    Eng().RunFrames(1);
    EXPECT_EQ(Log(), "done@30");
}

TEST_F(FrameWaiting, StepsCountFramesAndBareYieldsWaitOne) {
    // Counting from frame 0: three steps reach frame 3, and the bare yield and the step without a
    // count add one frame each.
    lua_.DoString(R"(
        coroutine.start(function()
            coroutine.step(3)
            note("three")
            coroutine.yield()
            note("yield")
            coroutine.step()
            note("one")
        end)
    )");
    Eng().RunFrames(6);
    EXPECT_EQ(Log(), "three@3 yield@4 one@5");
}

TEST_F(FrameWaiting, StoppedCoroutinesNeverResume) {
    // The second coroutine steps before stopping itself because self is assigned only once start
    // has returned, which happens at that first suspension.
    lua_.DoString(R"(
        co = coroutine.start(function() coroutine.wait(0.1) note("late") end)
        self = coroutine.start(function() coroutine.step() coroutine.stop(self) coroutine.step() note("after stop") end)
        coroutine.stop(co)
        coroutine.stop(co)   -- twice is harmless
    )");
    Eng().RunFrames(20);
    EXPECT_EQ(Log(), "");
    // An empty log alone could hide coroutines still waiting; the count shows they were released.
    EXPECT_EQ(lua_.Waiter().Running(), 0u);
}

TEST_F(FrameWaiting, AnErrorEndsOnlyItsCoroutine) {
    lua_.DoString(R"(
        coroutine.start(function() coroutine.step() error("bad step") end)
        coroutine.start(function() coroutine.step(2) note("fine") end)
    )");
    Eng().RunFrames(3);
    // The second coroutine was due one frame after the first one failed, and still resumed on
    // time.
    EXPECT_EQ(Log(), "fine@2");
    EXPECT_EQ(log_.Count(engine::LogType::Error, "bad step"), 1);
    EXPECT_EQ(log_.Count(engine::LogType::Error, "stack traceback"), 1);
}

TEST_F(FrameWaiting, WaitingOutsideAStartedCoroutineIsAnError) {
    ExpectError("coroutine.wait(1)", "inside a coroutine made by coroutine.start");
    // resume catches the error and returns it, so the script raises it again for ExpectError to
    // see.
    ExpectError(
        "local co = coroutine.create(function() coroutine.step() end); local ok, e = coroutine.resume(co); error(e)",
        "coroutine.step must run inside");
}

TEST_F(FrameWaiting, NothingResumesOnceTheDriverIsGone) {
    lua_.DoString("coroutine.start(function() coroutine.step(2) note('resumed') end)");
    engine::Destroy(driver_->Owner());
    // Five frames go well past the two the coroutine asked for.
    Eng().RunFrames(5);
    EXPECT_EQ(Log(), "");
}

}  // namespace
