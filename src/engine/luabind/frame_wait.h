#pragma once
// Frame-waiting for scripts, on game time:
//
//   local co = coroutine.start(function(a, b)   -- runs at once up to its first wait
//       coroutine.wait(1.5)                       -- at least until the next frame
//       coroutine.step()                          -- one frame (or step(n): n frames)
//   end, 1, 2)
//   coroutine.stop(co)                            -- it never resumes
//
// Tick resumes what is due; the Lua state's driver component calls it once a frame. A script
// error inside a coroutine is logged with its traceback and ends that coroutine only.

#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/luabind/lua_api.h"

namespace engine::lua {

class FrameWaiter {
public:
    struct Clock {
        double gameTime = 0;
        int frame = 0;
    };

    explicit FrameWaiter(lua_State* L);
    ~FrameWaiter();
    FrameWaiter(const FrameWaiter&) = delete;
    FrameWaiter& operator=(const FrameWaiter&) = delete;

    // Adds start, wait, step and stop to the coroutine table.
    void Install();
    // The clock waits are measured on (default: the current engine's game time and frame).
    void SetClock(std::function<Clock()> clock) { clock_ = std::move(clock); }

    void Tick();
    // Coroutines started and not yet finished or stopped.
    std::size_t Running() const { return started_.size(); }
    // Forgets every coroutine (the state is closing).
    void Clear();

private:
    enum class Kind { Seconds, Frames };
    struct Wait {
        lua_State* co;
        Kind kind;
        double until;  // Seconds: game time to reach
        int frame;     // Seconds: frame of the wait; Frames: frame to reach
    };

    static int Start(lua_State* L);
    static int WaitSeconds(lua_State* L);
    static int Step(lua_State* L);
    static int Stop(lua_State* L);
    static FrameWaiter* Self(lua_State* L);

    Clock Now() const;
    void Resume(lua_State* co, int nargs);
    void Finish(lua_State* co);
    void Record(lua_State* co, Kind kind, double until, int frame);

    lua_State* L_;
    std::function<Clock()> clock_;
    std::unordered_map<lua_State*, int> started_;  // coroutine -> registry slot holding it
    std::vector<Wait> waits_;
    lua_State* running_ = nullptr;
    bool recorded_ = false;  // the running coroutine chose its wait
    bool stopRunning_ = false;
};

}  // namespace engine::lua
