#pragma once
// The UI's part of a frame: the renderer calls DrawUi once per frame, after the world sprites,
// with the frame's draw list and the design resolution. Every active canvas is drawn, in its
// sorting order (lower first; equal orders in hierarchy order), and within a canvas every
// visible graphic in hierarchy order (a parent before its children, siblings by index), so a
// later graphic covers an earlier one. Rect masks become the clip rectangles of the triangles
// below them. Positions are design-resolution pixels, origin top-left, y down.

#include "engine/core/vector.h"

namespace engine {

class Engine;
class DrawList;

void DrawUi(Engine& engine, DrawList& out, Vector2 designSize);

}  // namespace engine
