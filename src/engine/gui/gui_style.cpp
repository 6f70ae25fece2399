#include "engine/gui/gui_style.h"

namespace engine {

GuiStyle& GuiStyle::Current() {
    static GuiStyle style;
    return style;
}

}  // namespace engine
