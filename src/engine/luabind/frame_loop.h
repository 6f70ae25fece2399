#pragma once
// LuaFrameLoop: the component that carries the engine's frame ticks into a Lua state. Given a
// state, it becomes the script global FrameLoop, whose notifications scripts listen to:
//
//   FrameLoop.OnUpdate:Add(function(deltaTime) ... end)        each frame, after Update
//   FrameLoop.OnLateUpdate:Add(function(deltaTime) ... end)    each frame, in LateUpdate
//   FrameLoop.OnFixedUpdate:Add(function(fixedDelta) ... end)  each physics step
//
// A script error in a listener is logged with its script location; the other listeners of that
// tick are still called.

#include <memory>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/luabind/lua_ref.h"

namespace engine::lua {

class LuaState;

class LuaFrameLoop : public Component {
public:
    void SetState(LuaState* state);
    // The state given, while it is open.
    LuaState* State() const { return life_ && life_->alive ? state_ : nullptr; }

    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;
    void OnDestroy() override;

    Event<float> OnUpdate;
    Event<float> OnLateUpdate;
    Event<float> OnFixedUpdate;

private:
    LuaState* state_ = nullptr;
    std::shared_ptr<detail::StateLife> life_;
};

}  // namespace engine::lua
