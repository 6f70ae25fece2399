#pragma once
// RectMask2D: clips everything drawn below its object (its own graphics included) to its
// rectangle; the pointer cannot hit what it clips away. Masks inside masks clip to where
// they overlap.

#include "engine/core/component.h"

namespace engine {

class RectMask2D : public Component {};

}  // namespace engine
