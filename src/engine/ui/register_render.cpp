// The UI's place in a frame: every canvas drawn over the world sprites, at the design
// resolution.
#include "engine/core/engine.h"
#include "engine/core/register_file.h"
#include "engine/render/render_passes.h"
#include "engine/ui/ui_render.h"

TORVANE_REGISTER_FILE();

namespace engine {
namespace {

const bool kUiPassRegistered = [] {
    RenderPasses::Register("ui", 0, [](DrawList& out, const ScreenInfo& screen) {
        if (Engine* engine = Engine::Current()) {
            DrawUi(*engine, out, {static_cast<float>(screen.designWidth), static_cast<float>(screen.designHeight)});
        }
    });
    return true;
}();

}  // namespace
}  // namespace engine
