#pragma once
// Render passes: drawing that goes on top of what the cameras drew, each frame, in the order
// of their rank (the UI canvases, overlays). An area registers its pass once, by name, usually
// from its register_*.cpp; registering a name again replaces that pass. The frame renderer
// calls them after the world sprites, on the screen's draw list.

#include <functional>
#include <string>

#include "engine/render/draw_list.h"
#include "engine/render/screen.h"

namespace engine {

using RenderPass = std::function<void(DrawList& out, const ScreenInfo& screen)>;

class RenderPasses {
public:
    static void Register(std::string name, int rank, RenderPass pass);
    static void Unregister(const std::string& name);
    // Every pass in rank order (ties: registration order). A pass that throws is logged and
    // the others still run.
    static void Run(DrawList& out, const ScreenInfo& screen);
};

}  // namespace engine
