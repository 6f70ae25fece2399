#pragma once
// PlayerWindow: the desktop player's window. Opened on an engine, it
//   - shows the design-resolution frame scaled into a resizable window with bars on the sides
//     left over (SDL's logical size), vsync on where the driver has it; when the game changes
//     its design size the view is laid out again in the window as it is (the window keeps its
//     size), and a resize by the user keeps the letterbox;
//   - builds each frame's draw lists (a FrameRenderer) and submits them in the GUI-end phase,
//     with the debug GUI drawn over them by Dear ImGui, then presents;
//   - plays sound through SDL_mixer while it is open;
//   - turns window events at the end of each frame into the engine's input reports (keys, the
//     mouse as the primary pointer in design screen points, through the same letterbox), focus
//     and pause hooks (focus lost/gained, minimised/restored) and a quit when the window is
//     closed;
//   - writes a screenshot of the window (bars included) as a PNG when asked, of the frame
//     drawn when the engine is about to stop.
// Closing it (or destroying it) puts the silent audio and the recording GUI back.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/event.h"

namespace engine {

class Engine;

struct PlayerOptions {
    std::string title = "Torvane";
    int width = 0;  // window size; 0 = the design resolution fitted into the display
    int height = 0;
    bool vsync = true;
    bool sound = true;
    std::string screenshot;  // PNG written of the last frame drawn; empty = none
    int lastFrame = 0;       // the frame that is the last one (when the run is bounded), 0 = none
};

class PlayerWindow {
public:
    PlayerWindow();
    ~PlayerWindow();
    PlayerWindow(const PlayerWindow&) = delete;
    PlayerWindow& operator=(const PlayerWindow&) = delete;

    // Whether a window can be opened here (a display to talk to).
    static bool DisplayAvailable();

    // Opens the window on `engine`; false with the reason in `error`.
    bool Open(Engine& engine, const PlayerOptions& options, std::string& error);
    void Close();
    bool IsOpen() const;
    // SDL's id of the window (0 when closed), for events addressed to it.
    std::uint32_t SdlWindowId() const;

    // Whether the screenshot of the options has been written (false also when it failed,
    // which is logged).
    bool ScreenshotWritten() const;
    // Writes the next frame drawn to a PNG at `path`.
    void RequestScreenshot(std::string path);

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace engine
