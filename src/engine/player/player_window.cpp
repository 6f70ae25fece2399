#include "engine/player/player_window.h"

#include <SDL.h>
#include <SDL_image.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <algorithm>
#include <cstdlib>

#include "engine/audio/audio_output.h"
#include "engine/core/engine.h"
#include "engine/gui/gui.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/player/imgui_gui.h"
#include "engine/player/sdl_draw.h"
#include "engine/player/sdl_mixer_audio.h"
#include "engine/render/frame_renderer.h"
#include "engine/render/render_texture.h"
#include "engine/render/screen.h"

// libdbus, which SDL uses on the desktop, keeps a buffer for the process that only
// dbus_shutdown frees; not ours to free, and not a leak that grows.
// (gcc says it is sanitizing by a macro, clang by a feature test.)
#if defined(__has_feature)
#if __has_feature(address_sanitizer) && !defined(__SANITIZE_ADDRESS__)
#define __SANITIZE_ADDRESS__ 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

namespace engine {
namespace {

KeyCode ToKey(SDL_Keycode k) {
    // Letters, digits and the plain ASCII keys share their codes.
    if ((k >= SDLK_a && k <= SDLK_z) || (k >= SDLK_0 && k <= SDLK_9)) return static_cast<KeyCode>(k);
    switch (k) {
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        case SDLK_TAB: return KeyCode::Tab;
        case SDLK_RETURN: return KeyCode::Return;
        case SDLK_ESCAPE: return KeyCode::Escape;
        case SDLK_SPACE: return KeyCode::Space;
        case SDLK_DELETE: return KeyCode::Delete;
        case SDLK_UP: return KeyCode::UpArrow;
        case SDLK_DOWN: return KeyCode::DownArrow;
        case SDLK_RIGHT: return KeyCode::RightArrow;
        case SDLK_LEFT: return KeyCode::LeftArrow;
        case SDLK_RSHIFT: return KeyCode::RightShift;
        case SDLK_LSHIFT: return KeyCode::LeftShift;
        case SDLK_RCTRL: return KeyCode::RightControl;
        case SDLK_LCTRL: return KeyCode::LeftControl;
        case SDLK_RALT: return KeyCode::RightAlt;
        case SDLK_LALT: return KeyCode::LeftAlt;
        default: break;
    }
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
    return KeyCode::None;
}

// A pixel of the logical (design) frame, top-left origin, as a screen point (bottom-left).
Vector2 ScreenPoint(int x, int y) { return {static_cast<float>(x), static_cast<float>(Screen::Height() - y)}; }

// Mouse buttons as the input counts them (1 right, 2 middle); -1 for the others.
int MouseButton(Uint8 button) {
    if (button == SDL_BUTTON_RIGHT) return 1;
    if (button == SDL_BUTTON_MIDDLE) return 2;
    return -1;
}

// SDL numbers fingers per touch device with 64-bit ids; the input wants small whole numbers
// that stay the same while the finger is down.
int FingerId(const SDL_TouchFingerEvent& f) { return static_cast<int>(f.fingerId & 0x7fffffff); }

// A finger's place as a screen point. The renderer's logical size makes SDL give finger
// places as fractions of the design area (top-left origin); on the bars they lie outside 0..1.
Vector2 TouchPoint(const SDL_TouchFingerEvent& f) {
    const auto w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
    return {f.x * w, h - f.y * h};
}

}  // namespace

struct PlayerWindow::State {
    Engine* engine = nullptr;
    PlayerOptions options;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<SdlDraw> draw;
    std::unique_ptr<FrameRenderer> frames;
    std::unique_ptr<SdlMixerAudio> audio;
    ImGuiGui gui;
    bool imgui = false;
    ListenerId guiBegin = 0, guiEnd = 0, endOfFrame = 0;
    bool paused = false;
    bool textInput = false;  // SDL's text input started
    Rect textArea{};         // where the input method's window was put last
    bool screenshotWritten = false;
    std::string requested;  // a screenshot for the next frame

    void BeginGui();
    void FollowDesignSize();
    void EndFrame();
    void PumpEvents();
    void FollowTextInput();
    void PlaceTextInput(const Rect& area);
    bool Capture(const std::string& path);
};

PlayerWindow::PlayerWindow() : s_(std::make_unique<State>()) {}

PlayerWindow::~PlayerWindow() { Close(); }

bool PlayerWindow::DisplayAvailable() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && *driver) return std::string(driver) != "dummy" && std::string(driver) != "offscreen";
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

bool PlayerWindow::IsOpen() const { return s_->window != nullptr; }

std::uint32_t PlayerWindow::SdlWindowId() const { return s_->window ? SDL_GetWindowID(s_->window) : 0; }

bool PlayerWindow::ScreenshotWritten() const { return s_->screenshotWritten; }

void PlayerWindow::RequestScreenshot(std::string path) { s_->requested = std::move(path); }

bool PlayerWindow::Open(Engine& engine, const PlayerOptions& options, std::string& error) {
    if (IsOpen()) {
        error = "the window is already open";
        return false;
    }
    State& s = *s_;
    s.options = options;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("no display: ") + SDL_GetError();
        return false;
    }
    const int dw = Screen::Width(), dh = Screen::Height();
    int w = options.width, h = options.height;
    if (w <= 0 || h <= 0) {
        // The design shape, as large as fits in nine tenths of the display, never enlarged.
        SDL_Rect usable{0, 0, dw, dh};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, dw, dh};
        const float scale =
            std::min({1.f, usable.w * 0.9f / static_cast<float>(dw), usable.h * 0.9f / static_cast<float>(dh)});
        w = std::max(1, static_cast<int>(static_cast<float>(dw) * scale));
        h = std::max(1, static_cast<int>(static_cast<float>(dh) * scale));
    }
    s.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!s.window) {
        error = std::string("the window could not be opened: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    const Uint32 vsync = options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE | vsync);
    if (!s.renderer) s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    if (!s.renderer) {
        error = std::string("no renderer for the window: ") + SDL_GetError();
        SDL_DestroyWindow(s.window);
        s.window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    // The design area letterboxed into the window; SDL also turns mouse positions into design
    // pixels.
    SDL_RenderSetLogicalSize(s.renderer, dw, dh);
    int ow = w, oh = h;
    SDL_GetRendererOutputSize(s.renderer, &ow, &oh);
    Screen::SetWindowSize(ow, oh);
    Screen::SetWindowShown(true);
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(s.renderer, &info);
    Log::Info(std::string("window ") + std::to_string(w) + "x" + std::to_string(h) + ", renderer " +
              (info.name ? info.name : "?") + ((info.flags & SDL_RENDERER_PRESENTVSYNC) ? ", vsync" : ""));

    // Text input runs while a field has the keyboard (SDL starts it with the video on desktops).
    SDL_StopTextInput();
    s.textInput = false;

    s.engine = &engine;
    s.draw = std::make_unique<SdlDraw>(s.renderer);
    s.frames = std::make_unique<FrameRenderer>(engine);
    s.frames->SetRunsImageEffects(true);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // no imgui.ini next to the game
    ImGui_ImplSDL2_InitForSDLRenderer(s.window);
    ImGui_ImplSDLRenderer_Init(s.renderer);
    s.imgui = true;
    Gui::SetBackend(&s.gui);

    if (options.sound) {
        s.audio = std::make_unique<SdlMixerAudio>();
        if (s.audio->Opened()) Audio::SetOutput(s.audio.get());
    }

    // Events read at the end of one frame are the next frame's input.
    s.guiBegin = engine.AddPhaseHook(Phase::GuiBegin, [&s] { s.BeginGui(); });
    s.guiEnd = engine.AddPhaseHook(Phase::GuiEnd, [&s] { s.EndFrame(); });
    s.endOfFrame = engine.AddPhaseHook(Phase::EndOfFrame, [&s] { s.PumpEvents(); });
    return true;
}

void PlayerWindow::Close() {
    State& s = *s_;
    if (!s.window) return;
    if (s.engine) {
        s.engine->RemovePhaseHook(Phase::GuiBegin, s.guiBegin);
        s.engine->RemovePhaseHook(Phase::GuiEnd, s.guiEnd);
        s.engine->RemovePhaseHook(Phase::EndOfFrame, s.endOfFrame);
    }
    Gui::SetBackend(nullptr);
    Input::ReleaseKeyboard(&s.gui);
    if (s.textInput) {
        SDL_StopTextInput();
        s.textInput = false;
    }
    if (s.imgui) {
        ImGui_ImplSDLRenderer_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
        s.imgui = false;
    }
    if (s.audio) {
        Audio::SetOutput(nullptr);
        s.audio.reset();
    }
    s.frames.reset();
    s.draw.reset();
    SDL_DestroyRenderer(s.renderer);
    SDL_DestroyWindow(s.window);
    s.renderer = nullptr;
    s.window = nullptr;
    s.engine = nullptr;
    Screen::SetWindowShown(false);
    // SDL's video stays initialised until the process ends: shutting it down unloads the
    // display libraries it opened, and what they keep for the process (never freed) would then
    // look lost.
}

// ImGui's SDL-renderer back-end draws over the whole window (it resets the viewport the
// letterboxing set), still at the design scale: its vertices and clip rectangles are moved by
// the bar's width, and its display made as large as the window, so they land on the design
// area.
void PlaceGuiInDesignArea(ImDrawData* data) {
    const ScreenInfo& screen = Screen::Info();
    const Rect vp = screen.Viewport();
    if (!data || vp.height <= 0) return;
    const float scale = vp.height / static_cast<float>(screen.designHeight);
    const ImVec2 off{vp.x / scale, vp.y / scale};
    for (int i = 0; i < data->CmdListsCount; ++i) {
        ImDrawList* list = data->CmdLists[i];
        for (ImDrawVert& v : list->VtxBuffer) {
            v.pos.x += off.x;
            v.pos.y += off.y;
        }
        for (ImDrawCmd& c : list->CmdBuffer) {
            c.ClipRect.x += off.x;
            c.ClipRect.y += off.y;
            c.ClipRect.z += off.x;
            c.ClipRect.w += off.y;
        }
    }
    data->DisplaySize = {static_cast<float>(screen.windowWidth) / scale,
                         static_cast<float>(screen.windowHeight) / scale};
}

void PlayerWindow::State::BeginGui() {
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // ImGui lays out in design pixels like the rest of the GUI; its SDL back-end measured the
    // window and the mouse in window pixels.
    ImGuiIO& io = ImGui::GetIO();
    const ScreenInfo& screen = Screen::Info();
    io.DisplaySize = {static_cast<float>(screen.designWidth), static_cast<float>(screen.designHeight)};
    io.DisplayFramebufferScale = {1, 1};
    int mx = 0, my = 0;
    SDL_GetMouseState(&mx, &my);
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window, &ww, &wh);
    ScreenInfo windowPoints = screen;
    windowPoints.windowWidth = ww;
    windowPoints.windowHeight = wh;
    const Vector2 p = windowPoints.WindowToScreenPoint({static_cast<float>(mx), static_cast<float>(my)});
    io.MousePos = {p.x, static_cast<float>(screen.designHeight) - p.y};
    ImGui::NewFrame();
    gui.BeginFrame();
}

// The game may change its design size while the window is open (a landscape scene after a
// portrait menu): the view is laid out again, letterboxed into the window as it is now, and
// the pointer, which SDL reports in pixels of the design area, goes through the same layout.
void PlayerWindow::State::FollowDesignSize() {
    int lw = 0, lh = 0;
    SDL_RenderGetLogicalSize(renderer, &lw, &lh);
    const int dw = Screen::Width(), dh = Screen::Height();
    if (lw == dw && lh == dh) return;
    SDL_RenderSetLogicalSize(renderer, dw, dh);
    Log::Info("window shows the design size " + std::to_string(dw) + "x" + std::to_string(dh));
}

void PlayerWindow::State::EndFrame() {
    FollowDesignSize();
    ImGui::Render();
    PlaceGuiInDesignArea(ImGui::GetDrawData());
    draw->DropGone();
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);  // the whole window: the bars stay black
    // A camera's picture for its image effects is read back as soon as it is drawn and worked
    // on the CPU; its result is uploaded when the screen's list draws it.
    draw->DrawTargets(frames->Targets(), [this](RenderTexture& rt) {
        if (!frames->IsEffectSource(rt)) return;
        draw->ReadTarget(rt);
        frames->RunImageEffects(rt);
    });
    draw->Submit(frames->ScreenList());
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());

    if (!requested.empty()) {
        Capture(requested);
        requested.clear();
    }
    const bool last = engine->QuitRequested() || (options.lastFrame > 0 && engine->FrameCount() >= options.lastFrame);
    if (last && !options.screenshot.empty() && !screenshotWritten) screenshotWritten = Capture(options.screenshot);
    SDL_RenderPresent(renderer);
}

bool PlayerWindow::State::Capture(const std::string& path) {
    // Read with the logical size lifted, so the bars are in the picture too.
    int lw = 0, lh = 0;
    SDL_RenderGetLogicalSize(renderer, &lw, &lh);
    SDL_RenderSetLogicalSize(renderer, 0, 0);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    bool ok = shot && SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, shot->pixels, shot->pitch) == 0;
    if (ok) ok = IMG_SavePNG(shot, path.c_str()) == 0;
    if (!ok) {
        Log::Error("Screenshot '" + path + "' could not be written: " + SDL_GetError());
    } else {
        Log::Info("screenshot written: " + path);
    }
    if (shot) SDL_FreeSurface(shot);
    SDL_RenderSetLogicalSize(renderer, lw, lh);
    return ok;
}

// The debug GUI's text field keeps the keyboard away from the game like a UI text field does;
// SDL's text input (and the input method's window) runs while either wants text.
// The input method's window beside `area` (design screen points, bottom-left origin).
void PlayerWindow::State::PlaceTextInput(const Rect& area) {
    if (area.width <= 0 || area.height <= 0 || area == textArea) return;
    textArea = area;
    const ScreenInfo& screen = Screen::Info();
    const Rect vp = screen.Viewport();
    // Design points to output pixels, then to the window's points SDL counts in (HiDPI).
    const float scale = vp.height / static_cast<float>(screen.designHeight);
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window, &ww, &wh);
    const float px = static_cast<float>(ww) / static_cast<float>(std::max(1, screen.windowWidth));
    const float py = static_cast<float>(wh) / static_cast<float>(std::max(1, screen.windowHeight));
    SDL_Rect r{static_cast<int>((vp.x + area.x * scale) * px),
               static_cast<int>((vp.y + (static_cast<float>(screen.designHeight) - area.YMax()) * scale) * py),
               static_cast<int>(area.width * scale * px), static_cast<int>(area.height * scale * py)};
    SDL_SetTextInputRect(&r);
}

void PlayerWindow::State::FollowTextInput() {
    const bool guiTyping = imgui && ImGui::GetIO().WantTextInput;
    if (guiTyping) Input::CaptureKeyboard(&gui);
    else Input::ReleaseKeyboard(&gui);
    const bool want = guiTyping || Input::KeyboardCaptured();
    if (want && !guiTyping) PlaceTextInput(Input::TextInputArea());
    if (want == textInput) return;
    textInput = want;
    if (want) SDL_StartTextInput();
    else SDL_StopTextInput();
}

void PlayerWindow::State::PumpEvents() {
    // Before SDL turns the pending mouse and finger events into design pixels.
    FollowDesignSize();
    FollowTextInput();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (imgui) ImGui_ImplSDL2_ProcessEvent(&e);
        const bool guiHasMouse = imgui && ImGui::GetIO().WantCaptureMouse;
        const bool guiTyping = imgui && ImGui::GetIO().WantTextInput;
        switch (e.type) {
            case SDL_QUIT: engine->Quit(0); break;
            case SDL_KEYDOWN:
                if (!e.key.repeat) {
                    if (KeyCode k = ToKey(e.key.keysym.sym); k != KeyCode::None) Input::PressKey(k);
                }
                break;
            case SDL_KEYUP:
                if (KeyCode k = ToKey(e.key.keysym.sym); k != KeyCode::None) Input::ReleaseKey(k);
                break;
            // What the GUI's field types is its own.
            case SDL_TEXTINPUT:
                if (!guiTyping) Input::TypeText(e.text.text);
                break;
            case SDL_TEXTEDITING:
                if (!guiTyping) Input::SetComposition(e.edit.text);
                break;
            // Touches arrive as finger events of their own; the mouse events SDL makes up from
            // them are left out, so a finger is not a second pointer.
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which == SDL_TOUCH_MOUSEID || guiHasMouse) break;
                if (e.button.button == SDL_BUTTON_LEFT) {
                    Input::PressPointer(ScreenPoint(e.button.x, e.button.y));
                } else if (int b = MouseButton(e.button.button); b >= 0) {
                    Input::PressMouseButton(b, ScreenPoint(e.button.x, e.button.y));
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID) break;
                if (e.button.button == SDL_BUTTON_LEFT) {
                    Input::ReleasePointer();
                } else if (int b = MouseButton(e.button.button); b >= 0) {
                    Input::ReleaseMouseButton(b);
                }
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID) Input::MovePointer(ScreenPoint(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEWHEEL:
                if (e.wheel.which == SDL_TOUCH_MOUSEID || guiHasMouse) break;
                {
                    const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
                    Input::Scroll({static_cast<float>(e.wheel.x) * flip, static_cast<float>(e.wheel.y) * flip});
                }
                break;
            case SDL_FINGERDOWN: Input::PressTouch(FingerId(e.tfinger), TouchPoint(e.tfinger)); break;
            case SDL_FINGERMOTION: Input::MoveTouch(FingerId(e.tfinger), TouchPoint(e.tfinger)); break;
            case SDL_FINGERUP: Input::ReleaseTouch(FingerId(e.tfinger)); break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_GAINED: engine->SetFocus(true); break;
                    case SDL_WINDOWEVENT_FOCUS_LOST: engine->SetFocus(false); break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        if (!paused) {
                            paused = true;
                            engine->SetPaused(true);
                        }
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                        if (paused) {
                            paused = false;
                            engine->SetPaused(false);
                        }
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED: {
                        int ow = 0, oh = 0;
                        SDL_GetRendererOutputSize(renderer, &ow, &oh);
                        Screen::SetWindowSize(ow, oh);
                        break;
                    }
                    default: break;
                }
                break;
            default: break;
        }
    }
}

}  // namespace engine
