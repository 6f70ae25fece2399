#pragma once
// The runner's input words. A tap is a press of the primary pointer (touch or mouse button)
// that began this frame, or the space key going down; held is the pointer down this frame.
// The glide button "Fire1" is the pointer, the space key or the left control key held. The
// engine's input knows only the primary pointer, so a second finger never counts.

#include "engine/input/input.h"
#include "engine/input/key_code.h"

struct RunnerInput {
    static bool Tap() { return engine::Input::GetPointerDown() || engine::Input::GetKeyDown(engine::KeyCode::Space); }
    static bool Held() { return engine::Input::GetPointer(); }
    static bool Fire1() {
        return engine::Input::GetPointer() || engine::Input::GetKey(engine::KeyCode::Space) ||
               engine::Input::GetKey(engine::KeyCode::LeftControl);
    }
    static engine::Vector2 Position() { return engine::Input::PointerPosition(); }
};
