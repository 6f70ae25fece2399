#pragma once
// DebugConsole: the in-game console for testers, on its own persistent object "DebugConsole"
// (Place puts it in the scene once). Drawn by the debug GUI while shown; F12 (toggleKey) shows
// and hides it, as does the opening swipe of LogMgr once the console is open.
//
// Tabs:
//   Log       the engine log since the console was placed (newest 1000 messages), filtered by
//             type (log, warning, error) and by a search text (any case)
//   Commands  the registered commands; a command line runs "name [argument]" by calling the
//             command's method (a message by name) on its target object; "help" lists them
//   Tree      every object of the loaded scenes, indented by depth, with its active flag and
//             its components
// and a Lua line that runs a chunk in the game's VM and prints what it returns.

#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/core/vector.h"
#include "engine/input/key_code.h"
#include "engine/log/log.h"

namespace engine {
class Engine;
}
namespace engine::lua {
class LuaState;
}

namespace LogSystem {

class DebugConsole : public engine::Component {
public:
    static constexpr std::size_t kMaxEntries = 1000;
    static inline const std::string kObjectName = "DebugConsole";

    enum class Tab { Log, Commands, Tree };

    struct Entry {
        engine::LogType type;
        std::string text;
        std::string stack;
    };
    struct Command {
        std::string name, description, method;
        engine::Ref<engine::SceneObject> target;
    };

    bool visible = true;
    engine::KeyCode toggleKey = engine::KeyCode::F12;
    Tab tab = Tab::Log;
    bool showLog = true, showWarning = true, showError = true;
    std::string search;
    // The VM the Lua line runs in; null: the game's (the Lua manager's), else the state started
    // last.
    engine::lua::LuaState* luaState = nullptr;

    // The console in the scene: the one there, or a new one on a new persistent object.
    static DebugConsole* Place();
    static DebugConsole* Existing();
    // Lets `key` place the console when none is there yet (once placed, the console's own key
    // shows and hides it). For the player, which has a keyboard.
    static void OfferKey(engine::Engine& engine, engine::KeyCode key = engine::KeyCode::F12);

    // A command of that name replaces the earlier one.
    void RegisterCommand(std::string name, std::string description, std::string method, engine::SceneObject* target);
    const std::vector<Command>& Commands() const { return commands_; }
    // Runs "name [argument]"; false (and a warning) for an unknown command or a target that
    // does not take the method.
    bool RunCommand(std::string_view line);
    // Runs a chunk (an expression first, then as statements) and logs "> chunk" and its results
    // (tab-separated), or the error; false on an error.
    bool RunLua(std::string_view chunk);

    // The entries that pass the type filter and the search, oldest first.
    std::vector<Entry> VisibleEntries() const;
    void ClearEntries();
    // One line per object of the loaded scenes, depth-first: two spaces per level, the name,
    // " (inactive)" when not active itself, and " [Component, ...]" (the transform left out).
    static std::vector<std::string> TreeLines();

    void Awake() override;
    void OnDestroy() override;
    void Update() override;
    void OnGUI() override;

private:
    void OnLog(const std::string& text, const std::string& stack, engine::LogType type);
    void DrawLog(float width, float height);
    void DrawCommands(float width, float height);
    void DrawTree(float width, float height);

    mutable std::mutex mutex_;
    std::deque<Entry> entries_;
    std::vector<Command> commands_;
    engine::ListenerId listener_ = 0;
    std::string commandLine_, luaLine_;
    engine::Vector2 scroll_{};
};

}  // namespace LogSystem
