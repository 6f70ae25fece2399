#pragma once
// The client's command line.

#include <string>

struct AppOptions {
    std::string packaged;  // packaged (read-only) content folder; empty = default
    std::string data;      // writable data folder; empty = default
    std::string appData;   // application data folder (built-in resources below it)
    bool headless = false;
    int fps = 60;        // target frame rate; 0 = as fast as it can
    bool yes = false;    // press each confirm button as it appears
    std::string main;    // main script name override
    std::string exitOn;  // scene name, or "main"
    int maxFrames = 0;   // 0 = no limit
    bool logStdout = false;
    std::string screenshot;  // PNG of the last frame drawn; empty = none
    int windowWidth = 0;     // 0 = fitted to the display
    int windowHeight = 0;
    bool skipIntro = false;              // start the launch flow at once instead of after the intro
    bool dev = false;                    // take the dev server's releases live (builds with TORVANE_DEV_RELOAD)
    std::string frameTimes;              // file for the interval of every frame, written on exit; empty = none
    long long bot = -1;                  // >= 0: play the runner headless with the bot on this seed
    bool runner = false;                 // start the runner's land section instead of the launch flow
    std::string runnerArt;               // folder of the runner's pictures (content/Runner/Art)
    std::string runnerSection = "land";  // the section the runner starts in: land, water or sky
};

// Parses argv; on --help or an error prints what CLI11 prints and returns false with the
// process exit status in `status`.
bool ParseAppOptions(int argc, char** argv, AppOptions& options, int& status);
