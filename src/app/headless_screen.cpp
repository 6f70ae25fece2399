/*
 * Polls the loading screen once a frame and turns what it shows into text. Frame finds the screen
 * object, then PrintState reports a change of panel, PrintProgress reports the bar, and Answer,
 * when asked for, presses a button. Each compares the screen with what was last printed or
 * answered, so an unchanged screen adds no output. On a terminal the progress line is left open,
 * and PrintState closes it before it writes a panel's line.
 */
#include "app/headless_screen.h"

#include <unistd.h>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "launch/loading_ui.h"

namespace {

constexpr int kBarWidth = 24;

bool Shows(engine::SceneObject* o) { return o && o->ActiveInHierarchy(); }

// Tests the object that owns the component; an empty reference or a component without an owner
// counts as not shown.
template <typename T>
bool Shows(const engine::Ref<T>& c) {
    return c && c->Owner() && c->Owner()->ActiveInHierarchy();
}

std::string TextOf(const engine::Ref<engine::Text>& t) { return t ? t->GetText() : std::string(); }

// The first text on a panel (its title).
std::string Title(engine::SceneObject* panel) {
    auto* text = panel ? panel->GetComponentInChildren<engine::Text>() : nullptr;
    return text ? text->GetText() : std::string();
}

// Gives the visible panel's index plus one, or 0 when none shows. PrintState casts this number
// straight to LAUNCH_STYLE, so the order of styles must match the enum. The first visible panel
// wins.
int VisiblePanel(LoadingUI& ui) {
    if (!Shows(ui.uiCenter.Get())) return 0;
    for (std::size_t i = 0; i < ui.styles.size(); ++i)
        if (Shows(ui.styles[i].Get())) return static_cast<int>(i) + 1;
    return 0;
}

}  // namespace

HeadlessScreen::HeadlessScreen(engine::Engine& engine, bool yes, std::FILE* out)
    : engine_(engine), yes_(yes), out_(out), tty_(isatty(fileno(out)) != 0) {}

void HeadlessScreen::Frame() {
    // The search walks every object, so it stops once the screen has come and gone: the game
    // scene must not pay for it each frame.
    if (!ui_) {
        if (screenSeen_) return;
        ui_ = engine::FindObjectOfType<LoadingUI>();
        screenSeen_ = static_cast<bool>(ui_);
    }
    LoadingUI* ui = ui_.Get();
    if (!ui) return;
    PrintState(*ui);
    PrintProgress(*ui);
    if (yes_) Answer(*ui);
}

void HeadlessScreen::PrintState(LoadingUI& ui) {
    const int panel = VisiblePanel(ui);
    if (panel == shownPanel_) return;
    // Panel 0 is remembered too, so a panel that hides and comes back is printed again.
    shownPanel_ = panel;
    if (panel == 0) return;
    EndProgressLine();
    const auto style = static_cast<LAUNCH_STYLE>(panel);
    std::string line = std::string("screen: ") + LaunchStyleName(style) + "  " + Title(ui.styles[panel - 1].Get());
    if (style == LAUNCH_STYLE::UPDATE) {
        line += "  size " + TextOf(ui.showText);
        if (Shows(ui.curText)) line += "  (" + TextOf(ui.curText) + ")";
    }
    if (Shows(ui.oneSureBtn)) line += "  [confirm]";
    if (Shows(ui.sureBtn)) line += "  [confirm] [cancel]";
    std::fprintf(out_, "%s\n", line.c_str());
    std::fflush(out_);
}

void HeadlessScreen::PrintProgress(LoadingUI& ui) {
    if (!Shows(ui.barTrans.Get())) {
        EndProgressLine();
        return;
    }
    const float fill = ui.bar ? ui.bar->FillAmount() : 0.f;
    // A fill of 0.5 gives 12 marks and 12 dots.
    const int filled = static_cast<int>(fill * kBarWidth);
    std::string line = "[";
    line.append(filled, '#').append(kBarWidth - filled, '.').append("] ").append(TextOf(ui.proText));
    if (!TextOf(ui.barText).empty()) line += "  " + TextOf(ui.barText);
    if (line == progress_) return;
    // Off a terminal, a line needs ten more points, the first 100 or a new speed text: after 95,
    // 100 still prints. The start value of -100 lets the first line through.
    const int percent = static_cast<int>(fill * 100.f);
    const std::string speed = TextOf(ui.barText);
    if (tty_) {
        std::fprintf(out_, "\r%s\033[K", line.c_str());
        progressOpen_ = true;
    } else if (percent >= printedPercent_ + 10 || (percent == 100 && printedPercent_ != 100) ||
               speed != printedSpeed_) {
        // Not a terminal (a log file, a pipe): a line per step, not one per frame.
        std::fprintf(out_, "%s\n", line.c_str());
        printedPercent_ = percent;
        printedSpeed_ = speed;
    } else {
        // progress_ stays as it was, so the skipped line is weighed again next frame.
        return;
    }
    progress_ = line;
    std::fflush(out_);
}

void HeadlessScreen::EndProgressLine() {
    if (!progressOpen_) return;
    std::fprintf(out_, "\n");
    std::fflush(out_);
    progressOpen_ = false;
}

void HeadlessScreen::Answer(LoadingUI& ui) {
    const int panel = VisiblePanel(ui);
    // The last answered pair is remembered, so a button is not pressed again each frame while its
    // panel stays up.
    if (panel == 0 || (ui.curStyle == answered_ && panel == answeredPanel_)) return;
    engine::Button* button = nullptr;
    const char* what = nullptr;
    switch (ui.curStyle) {
        case LAUNCH_STYLE::UPDATE:
        case LAUNCH_STYLE::RETRY:
        case LAUNCH_STYLE::FORCE:
            button = ui.oneSureBtn.Get();
            what = "confirm";
            break;
        case LAUNCH_STYLE::OPTIONS:
            button = ui.cancelBtn.Get();
            what = "cancel";
            break;
        case LAUNCH_STYLE::NONE:
        case LAUNCH_STYLE::WAIT: return;
    }
    // Nothing is recorded yet, so a button that cannot be pressed now is tried again next frame.
    if (!button || !button->Pressable()) return;
    answered_ = ui.curStyle;
    answeredPanel_ = panel;
    std::fprintf(out_, "--yes: %s\n", what);
    std::fflush(out_);
    button->Press();
    if (ui.curStyle == LAUNCH_STYLE::FORCE) {
        std::fprintf(out_, "a new package must be installed: exit %d\n", kForceExitCode);
        std::fflush(out_);
        engine_.Quit(kForceExitCode);
    }
}
