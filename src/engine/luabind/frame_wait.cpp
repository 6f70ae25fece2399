/*
 * Runs Lua coroutines that pause for game seconds or frames. Start makes a thread, anchors it in
 * the registry and runs it through Resume; a waiting coroutine leaves an entry in waits_, and Tick
 * resumes those whose time has come. Finish drops both the anchor and the wait once a coroutine
 * returns, fails or is stopped. Membership in started_ marks a coroutine as owned here, so
 * WaitSeconds and Step refuse to run in others.
 */
#include "engine/luabind/frame_wait.h"

#include <algorithm>
#include <string>

#include "engine/core/engine.h"
#include "engine/log/log.h"

namespace engine::lua {

FrameWaiter::FrameWaiter(lua_State* L) : L_(L) {}

FrameWaiter::~FrameWaiter() = default;

void FrameWaiter::Install() {
    lua_getglobal(L_, "coroutine");
    const luaL_Reg fns[] = {{"start", Start}, {"wait", WaitSeconds}, {"step", Step}, {"stop", Stop}};
    for (const auto& f : fns) {
        // The closures carry this pointer as upvalue 1, which Self reads back, so the waiter must
        // outlive every call a script makes to them.
        lua_pushlightuserdata(L_, this);
        lua_pushcclosure(L_, f.func, 1);
        lua_setfield(L_, -2, f.name);
    }
    lua_pop(L_, 1);
}

FrameWaiter::Clock FrameWaiter::Now() const {
    if (clock_) return clock_();
    if (Engine* e = Engine::Current()) return {e->GameTime(), e->FrameCount()};
    return {};
}

FrameWaiter* FrameWaiter::Self(lua_State* L) {
    return static_cast<FrameWaiter*>(lua_touserdata(L, lua_upvalueindex(1)));
}

int FrameWaiter::Start(lua_State* L) {
    FrameWaiter* self = Self(L);
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const int nargs = lua_gettop(L) - 1;
    lua_State* co = lua_newthread(L);
    // luaL_ref pops the copy it anchors, so the thread itself stays on the stack; without the
    // anchor the collector could free a coroutine that is only waiting.
    lua_pushvalue(L, -1);
    self->started_[co] = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_insert(L, 1);  // the thread below the function and arguments, returned at the end
    lua_xmove(L, co, nargs + 1);
    self->Resume(co, nargs);
    lua_settop(L, 1);
    return 1;
}

int FrameWaiter::WaitSeconds(lua_State* L) {
    FrameWaiter* self = Self(L);
    const double seconds = luaL_optnumber(L, 1, 0);
    if (!self->started_.count(L))
        return luaL_error(L, "coroutine.wait must run inside a coroutine made by coroutine.start");
    const Clock now = self->Now();
    self->Record(L, Kind::Seconds, now.gameTime + seconds, now.frame);
    return lua_yield(L, 0);
}

int FrameWaiter::Step(lua_State* L) {
    FrameWaiter* self = Self(L);
    const int frames = std::max(1, static_cast<int>(luaL_optinteger(L, 1, 1)));
    if (!self->started_.count(L))
        return luaL_error(L, "coroutine.step must run inside a coroutine made by coroutine.start");
    self->Record(L, Kind::Frames, 0, self->Now().frame + frames);
    return lua_yield(L, 0);
}

int FrameWaiter::Stop(lua_State* L) {
    FrameWaiter* self = Self(L);
    lua_State* co = lua_tothread(L, 1);
    if (!co || !self->started_.count(co)) return 0;  // finished already, or not ours: nothing to stop
    if (co == self->running_) {
        self->stopRunning_ = true;  // it ends at its next wait
        return 0;
    }
    self->Finish(co);
    return 0;
}

void FrameWaiter::Record(lua_State* co, Kind kind, double until, int frame) {
    // A coroutine has at most one wait: a new one replaces the old, or Tick could resume it twice.
    waits_.erase(std::remove_if(waits_.begin(), waits_.end(), [co](const Wait& w) { return w.co == co; }),
                 waits_.end());
    waits_.push_back({co, kind, until, frame});
    if (co == running_) recorded_ = true;
}

void FrameWaiter::Finish(lua_State* co) {
    waits_.erase(std::remove_if(waits_.begin(), waits_.end(), [co](const Wait& w) { return w.co == co; }),
                 waits_.end());
    auto it = started_.find(co);
    if (it == started_.end()) return;
    luaL_unref(L_, LUA_REGISTRYINDEX, it->second);
    started_.erase(it);
}

void FrameWaiter::Resume(lua_State* co, int nargs) {
    // A running coroutine may call start, which nests Resume; saving the three fields keeps the
    // inner run from overwriting what the outer one has recorded.
    lua_State* outer = running_;
    const bool outerRecorded = recorded_, outerStop = stopRunning_;
    running_ = co;
    recorded_ = false;
    stopRunning_ = false;
    const int status = lua_resume(co, nargs);
    const bool stop = stopRunning_;
    const bool recorded = recorded_;
    running_ = outer;
    recorded_ = outerRecorded;
    stopRunning_ = outerStop;

    if (status == LUA_YIELD && !stop) {
        lua_settop(co, 0);
        // A bare coroutine.yield waits one frame, like step().
        if (!recorded) Record(co, Kind::Frames, 0, Now().frame + 1);
        return;
    }
    if (status != 0 && status != LUA_YIELD) {
        const char* msg = lua_tostring(co, -1);
        // The traceback is read from co, whose stack is still intact after the error, but built on
        // L_, hence the single pop there.
        luaL_traceback(L_, co, msg ? msg : "(error object is not a string)", 0);
        Log::Error(std::string("Lua coroutine failed: ") + lua_tostring(L_, -1));
        lua_pop(L_, 1);
    }
    Finish(co);
}

void FrameWaiter::Tick() {
    if (waits_.empty()) return;
    const Clock now = Now();
    // Resumed coroutines record new waits; only the waits present now are looked at.
    std::vector<lua_State*> due;
    for (const Wait& w : waits_) {
        // wait(0.5) at game time 10 in frame 100 is due from time 10.5, and even wait(0) holds
        // until frame 101; the small tolerance absorbs rounding in the time sum.
        const bool ready =
            w.kind == Kind::Seconds ? now.frame > w.frame && now.gameTime + 1e-9 >= w.until : now.frame >= w.frame;
        if (ready) due.push_back(w.co);
    }
    for (lua_State* co : due) {
        auto it = std::find_if(waits_.begin(), waits_.end(), [co](const Wait& w) { return w.co == co; });
        if (it == waits_.end()) continue;  // stopped by an earlier one this tick
        waits_.erase(it);
        Resume(co, 0);
    }
}

void FrameWaiter::Clear() {
    // Drops the registry anchors without resuming the coroutines, so L_ must still be open here.
    waits_.clear();
    for (auto& [co, ref] : started_) luaL_unref(L_, LUA_REGISTRYINDEX, ref);
    started_.clear();
}

}  // namespace engine::lua
