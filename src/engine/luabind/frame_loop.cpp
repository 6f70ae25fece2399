/*
 * Passes the engine's ticks on to script listeners through three events; SetState publishes the
 * component as a script global, and OnDestroy empties the events.
 */
#include "engine/luabind/frame_loop.h"

#include "engine/core/engine.h"
#include "engine/luabind/lua_state.h"

namespace engine::lua {

void LuaFrameLoop::SetState(LuaState* state) {
    state_ = state;
    // Kept beside the raw pointer so that State() can tell when the state has closed.
    life_ = state ? state->Life() : nullptr;
    if (state_) state_->SetGlobal("FrameLoop", static_cast<LuaFrameLoop*>(this));
}

void LuaFrameLoop::Update() { OnUpdate.Raise(Engine::Get().DeltaTime()); }

void LuaFrameLoop::LateUpdate() { OnLateUpdate.Raise(Engine::Get().DeltaTime()); }

void LuaFrameLoop::FixedUpdate() { OnFixedUpdate.Raise(Engine::Get().FixedDeltaTime()); }

void LuaFrameLoop::OnDestroy() {
    OnUpdate.Clear();
    OnLateUpdate.Clear();
    OnFixedUpdate.Clear();
    if (LuaState* state = State()) state->RefreshDelegates();
}

}  // namespace engine::lua
