/*
 * Turns the command line into an AppOptions. Options are bound by reference to its fields, so
 * parsing writes straight into the caller's struct and a field whose option is absent keeps its
 * default. Checks reject bad values during the parse; the window size waits in a local string and
 * is split once the whole parse has succeeded.
 */
#include "app/app_options.h"

#include <CLI/CLI.hpp>

#include <cstdio>

bool ParseAppOptions(int argc, char** argv, AppOptions& o, int& status) {
    CLI::App app{"torvane: the game client"};
    app.add_option("--packaged", o.packaged, "Packaged (read-only) content folder");
    app.add_option("--data", o.data, "Writable data folder (default $XDG_DATA_HOME/torvane)");
    app.add_option("--app-data", o.appData, "Application data folder (built-in resources)");
    app.add_flag("--headless", o.headless, "Run without a window");
    app.add_option("--fps", o.fps, "Target frame rate, 0 = as fast as it can")->check(CLI::NonNegativeNumber);
    app.add_flag("--yes", o.yes, "Press each confirm button as it appears");
    app.add_option("--main", o.main, "Main script name");
    app.add_option("--exit-on", o.exitOn, "Exit once this scene is loaded, or 'main' once the main script ran");
    app.add_option("--max-frames", o.maxFrames, "Stop after this many frames (0 = no limit)")
        ->check(CLI::NonNegativeNumber);
    app.add_flag("--log-stdout", o.logStdout, "Echo the engine log on standard output");
    app.add_option("--screenshot", o.screenshot, "Write the last frame drawn to this PNG file (needs a window)");
    std::string window;
    app.add_option("--window", window, "Window size WIDTHxHEIGHT (default: the design size fitted to the display)")
        ->check([](const std::string& v) {
            // A check returns an empty string for a good value and the error text otherwise.
            // 450x800 gives three conversions and passes; 450x stops at two, and 0x800 fails on w
            // > 0.
            int w = 0, h = 0;
            char x = 0;
            return std::sscanf(v.c_str(), "%d%c%d", &w, &x, &h) == 3 && (x == 'x' || x == 'X') && w > 0 && h > 0
                       ? std::string()
                       : std::string("expected WIDTHxHEIGHT, e.g. 450x800");
        });
    // The default of -1 lies outside this range and means no bot; the top, 4294967295, is the
    // largest seed that RunBot's cast to 32 bits keeps whole.
    app.add_option(
           "--bot", o.bot,
           "Play the runner headless with the bot on this seed until the first death, then print "
           "'run: distance D radishes R frames F pieces P sections S' (P: runway pieces passed, S: the sections "
           "visited in order, e.g. land,water,land)")
        ->check(CLI::Range(0LL, 4294967295LL));
    app.add_flag("--runner", o.runner, "Start the runner's land section instead of the launch flow");
    app.add_option("--runner-art", o.runnerArt, "Folder of the runner's pictures (content/Runner/Art)");
    // EnterRunnerSection takes whatever is neither land nor water as sky, so a misspelt section
    // has to be refused here.
    app.add_option("--runner-section", o.runnerSection,
                   "The section the runner starts in, through its door: land, water or sky (development)")
        ->check(CLI::IsMember({"land", "water", "sky"}));
    app.add_flag("--skip-intro", o.skipIntro, "Start the update check at once, without the intro (development)");
#ifdef TORVANE_DEV_RELOAD
    app.add_flag("--dev", o.dev,
                 "Development: take each release torvane-devserver --watch publishes as it comes out; changed scripts "
                 "run again at once, changed bundles from the next scene on");
#endif
    app.add_option("--frame-times", o.frameTimes,
                   "Write the time between frame starts, in ms, one frame a line, to this file on exit");
    try {
        app.parse(argc, argv);
        if (!window.empty()) {
            // The result can be ignored: the option's check has already matched the same format.
            char x = 0;
            std::sscanf(window.c_str(), "%d%c%d", &o.windowWidth, &x, &o.windowHeight);
        }
    } catch (const CLI::ParseError& e) {
        // Asking for --help also arrives here as a ParseError; exit prints the text and gives 0
        // for it, nonzero for a real error.
        status = app.exit(e);
        return false;
    }
    return true;
}
