#pragma once
// LuaMgr: owner of the one Lua machine and the door through which the system calls scripts.
//
// Start-up (a routine run when the component starts):
//   1. scripts come through the script loader only (packaged file access)
//   2. the bundle manifest is loaded (LoadABMgr::InitSync)
//   3. the Lua state with its native modules pb, struct, lpeg, cjson, cjson.safe
//   4. every exposed class bound; frame-waiting driven by this component
//   5. the next physics step is awaited
//   6. the script loader reads its manifest (LoadLuaMgr::Init)
//   7. "DownLoadText" (empty text) dispatched; the machine started; the frame loop added; the
//      protocol-buffer script folder added to the search path; the main script StartLua run,
//      its global Main called; "GameIntoLogin" dispatched; MainReturned raised
//   8. scene loads are followed: OnLevelWasLoaded(buildIndex), then the delegate map refreshed
// A missing main script, a missing Main or a script error there ends the start-up with the
// binding layer's exception in the log, and StartFailed is raised with its first line. A
// missing event dispatcher is logged; the start-up goes on without its notifications.
//
// Calls into scripts name a function by module and function ("Login.SdkInterface" and "OnPay"
// make Login.SdkInterface.OnPay). All three do nothing while there is no state:
//   CallLuaFunc        resolves the name on every call
//   CallLuaFuncSaved   keeps a resolved function in FuncDic (a miss is not kept)
//   CallLuaNetFun      as the saved form, with the message id and its byte reader; the reader
//                      moves to the script with its bytes (the caller's is left empty), so a
//                      script may keep it and read on later. A small reader's bytes are copied
//                      into its userdata, which the collector then frees without a finalizer;
//                      a large one takes its array along
//   CallLuaNetFuns     the network form for a run of messages in one entry into the machine:
//                      a compiled loop makes each reader (an FFI cdata holding the reader and
//                      a copy of its bytes, with the reader class's metatable) and calls the
//                      function directly; to scripts the reader is a ByteReader like any other
// A script error in the called function reaches the caller as engine::lua::LuaException.
//
// Engine events reach GameMgr: ExitClick (escape went down this frame), OnKeyDown(key name)
// for each key press of the frame, OnApplicationFocus(bool), OnApplicationPause(bool),
// OnApplicationQuit().

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/luabind/byte_reader.h"
#include "engine/luabind/frame_loop.h"
#include "engine/luabind/lua_state.h"
#include "lua/net_run_message.h"
#include "util/singleton.h"

class LuaMgr : public Singleton<LuaMgr> {
public:
    // The main script file's name, without extension.
    std::string StartLua = "Game";
    std::unique_ptr<engine::lua::LuaState> lua;
    engine::Ref<engine::lua::LuaFrameLoop> loop;

    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, engine::lua::LuaFunction, NameHash, std::equal_to<>> FuncDic;

    // The main script for every LuaMgr of this process (torvane --main NAME); empty: StartLua.
    static void SetMainScriptOverride(std::string name);
    // Raised once the main script's Main has returned.
    static inline engine::Event<> MainReturned;
    // Raised when the start-up ends without Main having returned, with the reason in one line.
    static inline engine::Event<const std::string&> StartFailed;

    template <typename... A>
    void CallLuaFunc(const std::string& module, const std::string& funcName, const A&... args);
    template <typename... A>
    void CallLuaFuncSaved(const std::string& module, const std::string& funcName, const A&... args);
    // The elements of `args` as separate arguments (the iOS services' text arrays).
    void CallLuaFuncSavedArgs(const std::string& module, const std::string& funcName,
                              const std::vector<std::string>& args);
    // Readers of at most this many bytes reach the script as one userdata holding the bytes.
    static constexpr std::size_t kInlineReaderBytes = 4096;
    void CallLuaNetFun(const std::string& module, const std::string& funcName, std::int32_t id,
                       engine::lua::ByteReader& bb);
    void CallLuaNetFun(const std::string& module, const std::string& funcName, std::int32_t id,
                       engine::lua::ByteReader&& bb) {
        CallLuaNetFun(module, funcName, id, bb);
    }
    // The network form for a run of messages, in order: module.funcName(id, reader) for each,
    // the reader over a copy of its bytes positioned at `position`, with one protected
    // entry into the machine for the whole run. `handled` counts the messages taken, also when
    // a script error goes up as LuaException: the failing message is the last one counted, the
    // ones after it were not called. With `watch`, the run stops after a handler that changed
    // *watch.
    void CallLuaNetFuns(const std::string& module, const std::string& funcName, std::span<const NetRunMessage> messages,
                        std::size_t position, std::size_t& handled, const std::uint32_t* watch = nullptr);

    // Main has returned.
    bool Started() const { return started_; }
    // Drops every saved function: once scripts ran again, their names lead to new functions.
    void ForgetSavedFunctions();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnGUI() override;
    void OnApplicationFocus(bool focused) override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    engine::Routine StartUp();
    void CreateState();  // before the physics step
    void RunMain();      // after it
    void FailStartUp(const std::string& reason);
    void OnLevelWasLoaded(int buildIndex);
    // The saved function of module.funcName, resolved (and kept) when missing; null when it
    // does not resolve.
    const engine::lua::LuaFunction* Saved(const std::string& module, const std::string& funcName);
    const engine::lua::LuaFunction* Find(const std::string& module, const std::string& funcName);

    // The last saved function looked up: the network form asks for the same one message after
    // message, and two short compares are cheaper than hashing the full name. A copy, so that
    // nothing done to FuncDic can leave it dangling; a call in progress only read it before
    // calling, so a nested call may replace it.
    struct LastSaved {
        std::string module, funcName;
        engine::lua::LuaFunction fn;
    } last_;
    // The machine's side of CallLuaNetFuns: the loop over a run and what tells the message it
    // is at. One for each depth of runs started from inside a handler.
    struct NetRun {
        engine::lua::LuaFunction run, at;
    };
    std::deque<NetRun> netRuns_;  // a deque: a nested run's growing it moves no outer one
    std::size_t netRunDepth_ = 0;
    bool started_ = false;
    engine::ListenerId sceneLoaded_ = 0;
    bool sceneLoadedHooked_ = false;
};

template <typename... A>
void LuaMgr::CallLuaFunc(const std::string& module, const std::string& funcName, const A&... args) {
    if (!lua) return;
    engine::lua::LuaFunction fn = lua->GetFunction(module + "." + funcName);
    if (!fn) return;
    fn.Call(args...);
}

template <typename... A>
void LuaMgr::CallLuaFuncSaved(const std::string& module, const std::string& funcName, const A&... args) {
    if (!lua) return;
    if (const engine::lua::LuaFunction* fn = Saved(module, funcName)) fn->Call(args...);
}
