#pragma once
// The launch screen read out on a terminal, for runs without a window: each state the
// screen enters, and the download's progress as one line (bar, percent, and the screen's own
// size, speed and time-left text). With `yes` it also answers the screen as a player who
// accepts: confirm for an update offer and a retry, cancel for an optional package, and on a
// forced package it opens the page and ends the run with kForceExitCode.

#include <cstdio>
#include <string>

#include "engine/core/ref.h"
#include "launch/launch_style.h"

namespace engine {
class Engine;
}
class LoadingUI;

class HeadlessScreen {
public:
    static constexpr int kForceExitCode = 3;

    HeadlessScreen(engine::Engine& engine, bool yes, std::FILE* out);
    // Reads the screen once; called at the end of every frame.
    void Frame();

private:
    void PrintState(LoadingUI& ui);
    void PrintProgress(LoadingUI& ui);
    void Answer(LoadingUI& ui);
    void EndProgressLine();

    engine::Engine& engine_;
    bool yes_;
    std::FILE* out_;
    bool tty_;
    engine::Ref<LoadingUI> ui_;
    bool screenSeen_ = false;  // once the loading screen is gone, nothing is left to read out
    int shownPanel_ = -1;      // the panel last printed (0 = none)
    LAUNCH_STYLE answered_ = LAUNCH_STYLE::NONE;
    int answeredPanel_ = 0;
    std::string progress_;  // the progress line last printed
    int printedPercent_ = -100;
    std::string printedSpeed_;
    bool progressOpen_ = false;  // a \r-line waits for its newline
};
