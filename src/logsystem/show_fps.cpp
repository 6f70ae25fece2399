/*
 * Counts frames in Update, turns the count into a rate once the interval has passed, and draws the
 * latest rate in OnGUI.
 */
#include "logsystem/show_fps.h"

#include <cmath>
#include <string>

#include "engine/core/engine.h"
#include "engine/gui/gui.h"
#include "engine/gui/gui_style.h"

namespace LogSystem {
namespace {

float Now() { return static_cast<float>(engine::Engine::Get().RealTime()); }

}  // namespace

void ShowFPS::Start() {
    if (!showFPS) return;
    f_LastInterval = Now();
    i_Frames = 0;
    engine::DontDestroyOnLoad(Owner());
}

void ShowFPS::Update() {
    if (!showFPS) return;
    ++i_Frames;
    const float now = Now();
    if (now > f_LastInterval + f_UpdateInterval) {
        // Divides by the time really elapsed: 31 frames in 0.51 s give about 60.8, drawn as 61.
        f_Fps = static_cast<float>(i_Frames) / (now - f_LastInterval);
        i_Frames = 0;
        f_LastInterval = now;
    }
}

void ShowFPS::OnGUI() {
    if (!showFPS) return;
    engine::GuiStyle::Current().labelFontSize = fpsSize;
    engine::Gui::Label({10, 20, 600, 600}, std::to_string(std::lround(f_Fps)));
}

}  // namespace LogSystem
