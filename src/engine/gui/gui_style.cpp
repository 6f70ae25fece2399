/*
 * Keeps the one shared GuiStyle, built on first use, and hands its Reset to a ProcessReset.
 */
#include "engine/gui/gui_style.h"

#include "engine/core/process_reset.h"

namespace engine {

GuiStyle& GuiStyle::Current() {
    static GuiStyle style;
    return style;
}

}  // namespace engine

namespace {
const engine::ProcessReset kGuiStyleReset{&engine::GuiStyle::Reset};
}  // namespace
