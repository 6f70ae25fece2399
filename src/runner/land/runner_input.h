#pragma once
// The runner's input words. A tap is a press of the primary pointer (touch or mouse button)
// that began this frame, or the "Jump" button (space) going down; held is the pointer down this
// frame. The glide reads the input button "Fire1" (the pointer or left control).

#include "engine/input/input.h"

struct RunnerInput {
    static bool Tap() { return engine::Input::GetPointerDown() || engine::Input::GetButtonDown("Jump"); }
    static bool Held() { return engine::Input::GetPointer(); }
    static bool Fire1() { return engine::Input::GetButton("Fire1"); }
    static engine::Vector2 Position() { return engine::Input::PointerPosition(); }
};
