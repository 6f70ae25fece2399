#pragma once
// The look of the immediate-mode debug GUI: its colour and the font sizes of labels and
// buttons. Every GUI back-end reads it when it draws; scripts and tools change it.

#include "engine/core/color.h"

namespace engine {

struct GuiStyle {
    Color color = Color::White();
    int labelFontSize = 0;  // 0 = the back-end's default size
    int buttonFontSize = 0;

    // The style in use (main thread).
    static GuiStyle& Current();
    static void Reset() { Current() = GuiStyle{}; }
};

}  // namespace engine
