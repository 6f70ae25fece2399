#include "net/net_script_host.h"

#include "engine/core/engine.h"
#include "engine/core/process_reset.h"
#include "engine/core/ref.h"
#include "engine/log/log.h"
#include "lua/lua_mgr.h"

namespace {

NetScriptHost::NetCall gNetCall;
NetScriptHost::SavedCall gSavedCall;
bool gWarnedNoHost = false;
engine::Ref<LuaMgr> gHost;
int gLookedAtFrame = -1;

// The Lua host if one runs, without making one: a manager that sends and receives has no
// business starting the scripts. Looked for at most once a frame while there is none.
LuaMgr* RunningLuaHost() {
    if (gHost) return gHost.Get();
    engine::Engine* engine = engine::Engine::Current();
    if (!engine || engine->FrameCount() == gLookedAtFrame) return nullptr;
    gLookedAtFrame = engine->FrameCount();
    gHost = engine::FindObjectOfType<LuaMgr>();
    return gHost.Get();
}

}  // namespace

void NetScriptHost::Install(NetCall netCall, SavedCall savedCall) {
    gNetCall = std::move(netCall);
    gSavedCall = std::move(savedCall);
}

void NetScriptHost::Reset() {
    gNetCall = nullptr;
    gSavedCall = nullptr;
    gWarnedNoHost = false;
    // A new engine counts frames from the start again: the frame last looked at means nothing.
    gHost.Reset();
    gLookedAtFrame = -1;
}

void NetScriptHost::CallNet(const std::string& module, const std::string& funcName, std::int32_t id,
                            engine::lua::ByteReader& reader) {
    if (gNetCall) {
        gNetCall(module, funcName, id, reader);
        return;
    }
    if (LuaMgr* lua = RunningLuaHost()) {
        lua->CallLuaNetFun(module, funcName, id, reader);
        return;
    }
    // Once, not per message: a stream of messages would bury the log.
    if (!gWarnedNoHost) {
        gWarnedNoHost = true;
        engine::Log::Warning("NetMgr: no script host for " + module + "." + funcName + "; message " +
                             std::to_string(id) + " and later ones without a listener are dropped");
    }
}

void NetScriptHost::CallNetRun(const std::string& module, const std::string& funcName,
                               std::span<const NetRunMessage> messages, std::size_t position, std::size_t& handled,
                               const std::uint32_t* watch) {
    handled = 0;
    if (!gNetCall) {
        if (LuaMgr* lua = RunningLuaHost()) {
            lua->CallLuaNetFuns(module, funcName, messages, position, handled, watch);
            return;
        }
    }
    const std::uint32_t before = watch ? *watch : 0;
    for (const NetRunMessage& message : messages) {
        ++handled;
        engine::lua::ByteReader reader = engine::lua::ByteReader::Over({message.data, message.size}, position);
        CallNet(module, funcName, message.id, reader);
        if (watch && *watch != before) return;
    }
}

void NetScriptHost::CallSaved(const std::string& module, const std::string& funcName, const std::string& arg) {
    // Without a host only the log hears of it; the manager has written the failure there.
    if (gSavedCall) {
        gSavedCall(module, funcName, arg);
    } else if (LuaMgr* lua = RunningLuaHost()) {
        lua->CallLuaFuncSaved(module, funcName, arg);
    }
}

namespace {
const engine::ProcessReset kNetScriptHostReset{&NetScriptHost::Reset};
}  // namespace
