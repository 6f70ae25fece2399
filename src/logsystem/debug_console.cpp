/*
 * Shows captured log entries, registered commands and the object tree in an on-screen window, and
 * runs the command lines and Lua chunks typed there. A log listener, present from Awake to
 * OnDestroy, fills a bounded queue; the log tab draws filtered copies of it. Commands are sent by
 * name as messages to their target objects, while Lua goes to a given VM or the game's own. Their
 * output goes to the engine log, so it comes back through the same listener and shows up in the
 * log tab.
 */
#include "logsystem/debug_console.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "engine/asset/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/core/type_name.h"
#include "engine/gui/gui.h"
#include "engine/gui/gui_style.h"
#include "engine/input/input.h"
#include "engine/luabind/lua_state.h"
#include "engine/render/screen.h"
#include "lua/lua_mgr.h"

namespace LogSystem {
namespace {

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 127 can be where char is signed.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// The registered name is preferred; a component type the registry does not know falls back to its
// C++ type name.
std::string ComponentName(const engine::Component& c) {
    if (const engine::ComponentType* t = engine::ComponentRegistry::FindFor(typeid(c))) return t->Name();
    return engine::DemangledTypeName(typeid(c));
}

// Runs the source as an expression when it is one, else as statements; the results as texts
// joined by tabs. Errors are raised.
constexpr const char* kLuaRunner = R"(return function(src)
  local f = loadstring("return " .. src, "=console")
  if not f then
    local err
    f, err = loadstring(src, "=console")
    if not f then error(err, 0) end
  end
  local function pack(...) return select("#", ...), {...} end
  local n, r = pack(f())
  local out = {}
  for i = 1, n do out[i] = tostring(r[i]) end
  return table.concat(out, "\t")
end)";

// LuaMgr::Instance is asked only after a LuaMgr object has been found. With none found, or one
// that has no VM yet, the current LuaState is used, which may be null; RunLua checks for that.
engine::lua::LuaState* GameLua() {
    if (!engine::FindObjectsOfType<LuaMgr>().empty()) {
        if (LuaMgr* m = LuaMgr::Instance(); m && m->lua) return m->lua.get();
    }
    return engine::lua::LuaState::Current();
}

}  // namespace

DebugConsole* DebugConsole::Existing() {
    const auto found = engine::FindObjectsOfType<DebugConsole>(true);
    return found.empty() ? nullptr : found.front();
}

// Calling this again returns the console already there, so there is no second listener collecting
// the same log. The object is kept across scene loads, and its entries with it.
DebugConsole* DebugConsole::Place() {
    if (DebugConsole* c = Existing()) return c;
    engine::SceneObject* o = engine::SceneObject::Create(kObjectName);
    engine::DontDestroyOnLoad(o);
    return o->AddComponent<DebugConsole>();
}

void DebugConsole::OfferKey(engine::Engine& engine, engine::KeyCode key) {
    // After the frame's updates: the console placed now sees its first key press next frame,
    // so it does not hide itself at once.
    engine.AddPhaseHook(engine::Phase::EndOfFrame, [key] {
        // The key is tested first, so the search for an existing console runs only on frames where
        // it went down. Once a console exists, this does nothing and Update handles the key.
        if (engine::Input::GetKeyDown(key) && !Existing()) Place();
    });
}

void DebugConsole::Awake() {
    // The listener captures this, so it must be removed before the console goes away; OnDestroy
    // does that with the id kept here.
    listener_ = engine::Log::AddListener(
        [this](const std::string& text, const std::string& stack, engine::LogType type) { OnLog(text, stack, type); });
}

void DebugConsole::OnDestroy() {
    if (listener_) engine::Log::RemoveListener(listener_);
    listener_ = 0;
}

void DebugConsole::OnLog(const std::string& text, const std::string& stack, engine::LogType type) {
    std::lock_guard lock(mutex_);
    entries_.push_back({type, text, stack});
    // One entry is added per call, so dropping one is enough to keep the queue within kMaxEntries;
    // the oldest goes first.
    if (entries_.size() > kMaxEntries) entries_.pop_front();
}

void DebugConsole::ClearEntries() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

// Returns copies made under the lock, so the caller can draw them without holding mutex_. Were it
// held while drawing, a message logged from there on the same thread would reach OnLog and lock it
// a second time.
std::vector<DebugConsole::Entry> DebugConsole::VisibleEntries() const {
    const std::string needle = Lower(search);
    std::vector<Entry> out;
    std::lock_guard lock(mutex_);
    for (const Entry& e : entries_) {
        const bool typeShown = e.type == engine::LogType::Log       ? showLog
                               : e.type == engine::LogType::Warning ? showWarning
                                                                    : showError;  // errors, asserts, exceptions
        if (!typeShown) continue;
        // The search ignores ASCII case and looks at the text only, not the stack. An empty search
        // lets everything of the shown types through.
        if (!needle.empty() && Lower(e.text).find(needle) == std::string::npos) continue;
        out.push_back(e);
    }
    return out;
}

// Registering a name again replaces that command in place, so its position in the list stays. A
// name must not contain a space, since RunCommand cuts the line at the first one, and "help" is
// answered before the registered commands are looked at. The target is held through a Ref, which
// RunCommand tests before use, because the object may be gone by then.
void DebugConsole::RegisterCommand(std::string name, std::string description, std::string method,
                                   engine::SceneObject* target) {
    Command c{std::move(name), std::move(description), std::move(method), engine::Ref<engine::SceneObject>(target)};
    auto it = std::find_if(commands_.begin(), commands_.end(), [&](const Command& o) { return o.name == c.name; });
    if (it != commands_.end()) {
        *it = std::move(c);
    } else {
        commands_.push_back(std::move(c));
    }
}

bool DebugConsole::RunCommand(std::string_view line) {
    line = Trim(line);
    if (line.empty()) return false;
    // For "  give 5 gold " the trimmed line splits into the name "give" and the argument "5 gold".
    // Without a space, substr(0, npos) takes the whole line as the name and the argument is empty.
    const std::size_t space = line.find(' ');
    const std::string_view name = line.substr(0, space);
    const std::string_view argument = space == std::string_view::npos ? std::string_view{} : Trim(line.substr(space));
    if (name == "help") {
        for (const Command& c : commands_) engine::Log::Info(c.name + "  " + c.description);
        return true;
    }
    auto it = std::find_if(commands_.begin(), commands_.end(), [&](const Command& c) { return c.name == name; });
    if (it == commands_.end()) {
        engine::Log::Warning("Unknown command \"" + std::string(name) + "\"; \"help\" lists the commands.");
        return false;
    }
    engine::SceneObject* target = it->target.Get();
    // A missing target ends the test before SendMessage is reached; the warning then tells a lost
    // object from one that did not take the message.
    if (!target || !target->SendMessage(it->method, argument)) {
        engine::Log::Warning("Command \"" + it->name + "\": " + (target ? target->Name() : std::string("its object")) +
                             (target ? " does not take " + it->method : " is gone"));
        return false;
    }
    return true;
}

bool DebugConsole::RunLua(std::string_view chunk) {
    chunk = Trim(chunk);
    if (chunk.empty()) return false;
    // The chunk is echoed before it runs, so that its own output and any error follow it in the
    // log.
    engine::Log::Info("> " + std::string(chunk));
    // A luaState set on the console takes precedence over the game's VM.
    engine::lua::LuaState* lua = luaState ? luaState : GameLua();
    if (!lua) {
        engine::Log::Warning("No Lua VM is running.");
        return false;
    }
    try {
        // DoString yields the runner function, which then gets the chunk as a plain string. "1+1"
        // compiles as "return 1+1" and gives "2"; "x = 5" does not compile that way, so it is
        // loaded as statements and gives an empty text, which is not logged. Results are counted
        // with select, so "1, nil" still gives two texts, "1" and "nil".
        const engine::lua::LuaFunction runner(lua->DoString(kLuaRunner, "=console"));
        const std::string results = runner.Invoke<std::string>(std::string(chunk));
        if (!results.empty()) engine::Log::Info(results);
        return true;
    } catch (const std::exception& e) {
        // Syntax errors and errors raised while the chunk runs both end here, so a bad line typed
        // into the console does not leave OnGUI as an exception.
        engine::Log::Error(std::string("Lua: ") + e.what());
        return false;
    }
}

// Builds one line per object, indented two spaces per ancestor: an object Cam with one parent and
// a Camera component reads "  Cam [Camera]". Without a running engine the result is empty.
std::vector<std::string> DebugConsole::TreeLines() {
    std::vector<std::string> lines;
    engine::Engine* e = engine::Engine::Current();
    if (!e) return lines;
    e->ForEachObject([&](engine::SceneObject* o) {
        int depth = 0;
        for (const engine::SceneObject* p = o->Parent(); p; p = p->Parent()) ++depth;
        std::string line(static_cast<std::size_t>(depth) * 2, ' ');
        line += o->Name();
        // This is the object's own flag; an active object under an inactive parent is not marked.
        if (!o->ActiveSelf()) line += " (inactive)";
        line += " [";
        bool first = true;
        for (const auto& c : o->Components()) {
            if (!c->Alive() || dynamic_cast<const engine::Transform*>(c.get())) continue;  // every object has one
            line += (first ? "" : ", ") + ComponentName(*c);
            first = false;
        }
        line += "]";
        lines.push_back(std::move(line));
    });
    return lines;
}

void DebugConsole::Update() {
    // Runs while the window is hidden as well, which is how the key brings it back.
    if (engine::Input::GetKeyDown(toggleKey)) visible = !visible;
}

void DebugConsole::OnGUI() {
    if (!visible) return;
    const float w = static_cast<float>(engine::Screen::Width());
    const float h = static_cast<float>(engine::Screen::Height());
    // A copy, not a reference: the window is drawn with the default style, whatever the game has
    // set, and the game's style is put back at the end.
    const engine::GuiStyle saved = engine::GuiStyle::Current();
    engine::GuiStyle::Current() = engine::GuiStyle{};
    // On a 1280 by 720 screen this is a window of 1228.8 by 648 with its corner at 25.6, 36.
    const engine::Rect area{w * 0.02f, h * 0.05f, w * 0.96f, h * 0.9f};
    engine::Gui::Window(
        7301, area,
        [&](int) {
            // The width is split into seven slots: the tabs take slots 0 to 2 and Close takes slot
            // 6.
            const float bw = area.width / 7, row = 36, pad = 4;
            const auto tabButton = [&](int i, const char* label, Tab t) {
                if (engine::Gui::Button({pad + bw * static_cast<float>(i), 24, bw - pad, row}, label)) tab = t;
            };
            tabButton(0, tab == Tab::Log ? "[Log]" : "Log", Tab::Log);
            tabButton(1, tab == Tab::Commands ? "[Commands]" : "Commands", Tab::Commands);
            tabButton(2, tab == Tab::Tree ? "[Tree]" : "Tree", Tab::Tree);
            if (engine::Gui::Button({pad + bw * 6, 24, bw - pad, row}, "Close")) visible = false;
            // Leaves room for two input rows of 36 with a gap of 4 each. In a window 648 high
            // bottom is 568; the command row then spans 572 to 608 and the Lua row 612 to 648,
            // ending exactly at the window's edge.
            const float bottom = area.height - 2 * (row + pad);
            switch (tab) {
                case Tab::Log: DrawLog(area.width, bottom); break;
                case Tab::Commands: DrawCommands(area.width, bottom); break;
                case Tab::Tree: DrawTree(area.width, bottom); break;
            }
            // The command line and the Lua line, at the bottom of every tab.
            engine::Gui::Label({pad, bottom + pad, 80, row}, "command");
            if (engine::Gui::TextField({pad + 80, bottom + pad, area.width - 90 - pad, row}, "command", commandLine_)) {
                RunCommand(commandLine_);
                // Cleared only after the command has run, because RunCommand works on views into
                // this string.
                commandLine_.clear();
            }
            engine::Gui::Label({pad, bottom + row + 2 * pad, 80, row}, "lua");
            if (engine::Gui::TextField({pad + 80, bottom + row + 2 * pad, area.width - 90 - pad, row}, "lua",
                                       luaLine_)) {
                RunLua(luaLine_);
                luaLine_.clear();
            }
        },
        "Debug console");
    engine::GuiStyle::Current() = saved;
}

void DebugConsole::DrawLog(float width, float bottom) {
    // The tab's content starts at 64: 24 for the tab buttons' offset, 36 for their height and a
    // gap of 4. The filter row sits there, and the list begins 40 further down, at 104.
    const float row = 36, pad = 4, top = 24 + row + pad, bw = width / 7;
    const auto toggle = [&](int i, const char* name, bool& flag) {
        if (engine::Gui::Button({pad + bw * static_cast<float>(i), top, bw - pad, row},
                                std::string(name) + (flag ? ":on" : ":off")))
            flag = !flag;
    };
    toggle(0, "log", showLog);
    toggle(1, "warning", showWarning);
    toggle(2, "error", showError);
    if (engine::Gui::Button({pad + bw * 3, top, bw - pad, row}, "Clear")) ClearEntries();
    // The result is not needed: the entries are filtered afresh on every draw, so a changed search
    // text takes effect by itself.
    engine::Gui::TextField({pad + bw * 4, top, bw * 3 - 2 * pad, row}, "search", search);
    const float listTop = top + row + pad;
    const engine::Rect view{pad, listTop, width - 2 * pad, bottom - listTop};
    // The content is 20 narrower than the view. scroll_ is shared by the three tabs, so the offset
    // carries over when the tab changes.
    scroll_ = engine::Gui::BeginScrollView(view, scroll_, {0, 0, view.width - 20, view.height});
    for (const Entry& e : VisibleEntries()) {
        engine::GuiStyle::Current().color = e.type == engine::LogType::Log       ? engine::Color::White()
                                            : e.type == engine::LogType::Warning ? engine::Color{1, 0.92f, 0.016f, 1}
                                                                                 : engine::Color{1, 0.3f, 0.3f, 1};
        engine::GuiLayout::Label(e.text);
    }
    // The colour is part of the shared style; left as it was, the last entry's colour would tint
    // the command and Lua rows drawn after this.
    engine::GuiStyle::Current().color = engine::Color::White();
    engine::Gui::EndScrollView();
}

void DebugConsole::DrawCommands(float width, float bottom) {
    const float row = 36, pad = 4, top = 24 + row + pad;
    const engine::Rect view{pad, top, width - 2 * pad, bottom - top};
    scroll_ = engine::Gui::BeginScrollView(view, scroll_, {0, 0, view.width - 20, view.height});
    // Copied: a command may register others.
    const std::vector<Command> commands = commands_;
    for (const Command& c : commands) {
        // Looked up anew on every draw; a command whose object is gone stays listed, with "-" in
        // place of the object's name.
        const engine::SceneObject* target = c.target.Get();
        engine::GuiLayout::Label(c.name + "  " + c.description + "  (" + c.method + " on " +
                                 (target ? target->Name() : std::string("-")) + ")");
        // Goes through the same path as a typed line, but with the bare name, so the method
        // receives an empty argument.
        if (engine::GuiLayout::Button("run " + c.name)) RunCommand(c.name);
    }
    engine::Gui::EndScrollView();
}

void DebugConsole::DrawTree(float width, float bottom) {
    const float row = 36, pad = 4, top = 24 + row + pad;
    const engine::Rect view{pad, top, width - 2 * pad, bottom - top};
    scroll_ = engine::Gui::BeginScrollView(view, scroll_, {0, 0, view.width - 20, view.height});
    // The lines are rebuilt on every draw, so the tree follows objects as they come and go, and no
    // object pointers are kept between frames.
    for (const std::string& line : TreeLines()) engine::GuiLayout::Label(line);
    engine::Gui::EndScrollView();
}

}  // namespace LogSystem
