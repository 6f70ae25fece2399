#pragma once
// LuaState: one Lua virtual machine (LuaJIT) with the binding layer laid into it.
//
// Start-up, in the order the host uses:
//   LuaState lua;                  VM with the standard libraries, print and frame-waiting
//   lua.OpenNativeModules();       "pb", "struct", "lpeg", "cjson", "cjson.safe"
//   lua.SetPackaged(true);         script files come through the file hooks only
//   lua.SetFileHooks({find, read});
//   lua.BindAll();                 every exposed class (class_registry.h)
//   lua.DriveFrameWaiting(comp);   coroutine.wait/step resume on that component's frames
//   lua.Start();                   script loaders in place; DoFile / require work from here
//
// Every failing script call throws LuaException (message and traceback); nothing here ends the
// process. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/luabind/convert.h"
#include "engine/luabind/event_handle.h"
#include "engine/luabind/frame_wait.h"

namespace engine {
class Component;
}

namespace engine::lua {

class LuaState {
public:
    struct FileHooks {
        // The full path of a script by name ("Game", "Login/SdkInterface"), or "" when unknown.
        std::function<std::string(const std::string& name)> find;
        // The script's plain bytes, or nothing.
        std::function<std::optional<std::vector<std::uint8_t>>(const std::string& name)> read;
    };
    using PrintSink = std::function<void(const std::string& line)>;

    LuaState();
    ~LuaState();
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    // The LuaState a lua_State (or one of its coroutines) belongs to; null for foreign states.
    static LuaState* From(lua_State* L);
    lua_State* L() const { return L_; }
    // The state started last, while it is open: the one content placed from files (a prefab's
    // script components) runs in. Null before any start and once that state is closed.
    static LuaState* Current();
    const std::shared_ptr<detail::StateLife>& Life() const { return life_; }

    void OpenNativeModules();
    void BindAll();
    bool Bound() const { return bound_; }
    // Forgets notification subscriptions whose owner was destroyed (after a scene change).
    void RefreshDelegates();

    // Packaged: scripts are found and read only through the file hooks, plus the folders given
    // to AddSearchPath; native (C) modules cannot be loaded from files.
    void SetPackaged(bool packaged) { packaged_ = packaged; }
    bool Packaged() const { return packaged_; }
    void SetFileHooks(FileHooks hooks) { hooks_ = std::move(hooks); }
    void Start();
    bool Started() const { return started_; }
    void AddSearchPath(const std::string& folder);

    // Runs a chunk; the first result, or an empty reference.
    LuaRef DoString(std::string_view code, const std::string& chunkName = "=(string)");
    // Runs a script file by name: through the hooks when packaged, else a file path.
    LuaRef DoFile(const std::string& name);
    LuaRef Require(const std::string& name);

    // A value by dotted name from the global table ("GameMgr.OnKeyDown"): a.b.c is c of the
    // table b in the global a. Metatables are honoured (script classes inherit).
    LuaRef Get(std::string_view dottedName);
    // The function by dotted name; empty (and, with logMiss, an error logged) when the name
    // does not lead to a function.
    LuaFunction GetFunction(std::string_view dottedName, bool logMiss = true);
    LuaTable GetTable(std::string_view dottedName);
    // Sets a global by dotted name, creating the tables on the way.
    template <typename T>
    void SetGlobal(std::string_view dottedName, const T& value);

    // Where print writes: this state's own sink, else the process's default sink, else the
    // engine log at information level.
    void SetPrintSink(PrintSink sink) { printSink_ = std::move(sink); }
    // The sink of every state without one of its own (the client's file logger). Main thread.
    static void SetDefaultPrintSink(PrintSink sink);
    void Print(const std::string& line) const;

    FrameWaiter& Waiter() { return *waiter_; }
    // coroutine.wait / coroutine.step resume once per frame of `driver`, on game time.
    void DriveFrameWaiting(Component* driver);

    void CollectGarbage();
    int MemoryKb() const;

    // A registry slot holding the metatable of `cls` (bound here), made on first use and kept
    // for the state's life: for values pushed many times a second (PushOwnedWithMetatable).
    int MetatableRef(const ClassInfo* cls);
    // The same for the class's metatable without a collection hook (PushMetatableWithoutGc).
    int MetatableWithoutGcRef(const ClassInfo* cls);

    // Notification subscriptions (event_handle.h), kept so that Remove finds what Add made.
    void Subscribe(const EventHandle& h, const LuaFunction& fn);
    bool Unsubscribe(const EventHandle& h, const LuaFunction& fn);

private:
    struct Subscription {
        const void* function;
        ListenerId id;
        std::shared_ptr<engine::detail::Life> owner;
        void (*remove)(void* event, ListenerId id);
    };

    void InstallLoaders();
    void PushDotted(std::string_view dottedName);  // pushes the value or nil; throws on script errors
    void CallChunk(int nresults);                  // the chunk on top, errors thrown

    lua_State* L_ = nullptr;
    std::shared_ptr<detail::StateLife> life_;
    std::unique_ptr<FrameWaiter> waiter_;
    Ref<Component> driver_;
    RoutineHandle driverRoutine_;
    FileHooks hooks_;
    PrintSink printSink_;
    std::unordered_map<const void*, std::vector<Subscription>> subscriptions_;
    std::vector<std::string> searchPaths_;
    bool packaged_ = false;
    bool started_ = false;
    bool bound_ = false;
    bool modulesOpen_ = false;
    std::vector<int> metatableRefs_;           // by ClassInfo::index; LUA_NOREF until made
    std::vector<int> metatableWithoutGcRefs_;  // the same

    friend int HookSearcher(lua_State* L);
};

namespace detail {
void SetDotted(lua_State* L, std::string_view dottedName);  // value on top, popped
}

template <typename T>
void LuaState::SetGlobal(std::string_view dottedName, const T& value) {
    lua::Push(L_, value);
    detail::SetDotted(L_, dottedName);
}

}  // namespace engine::lua
