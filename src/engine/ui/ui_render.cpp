#include "engine/ui/ui_render.h"

#include "engine/core/engine.h"
#include "engine/render/draw_list.h"

namespace engine {

void DrawUi(Engine& /*engine*/, DrawList& /*out*/, Vector2 /*designSize*/) {}

}  // namespace engine
