#include "net/net_script_host.h"

#include "engine/log/log.h"

namespace {

NetScriptHost::NetCall gNetCall;
NetScriptHost::SavedCall gSavedCall;
bool gWarnedNoHost = false;

}  // namespace

void NetScriptHost::Install(NetCall netCall, SavedCall savedCall) {
    gNetCall = std::move(netCall);
    gSavedCall = std::move(savedCall);
}

void NetScriptHost::Reset() {
    gNetCall = nullptr;
    gSavedCall = nullptr;
    gWarnedNoHost = false;
}

bool NetScriptHost::Installed() { return gNetCall != nullptr; }

void NetScriptHost::CallNet(const std::string& module, const std::string& funcName, std::int32_t id,
                            ByteReader& reader) {
    if (gNetCall) {
        gNetCall(module, funcName, id, reader);
        return;
    }
    // Once, not per message: a stream of messages would bury the log.
    if (!gWarnedNoHost) {
        gWarnedNoHost = true;
        engine::Log::Warning("NetMgr: no script host for " + module + "." + funcName + "; message " +
                             std::to_string(id) + " and later ones without a listener are dropped");
    }
}

void NetScriptHost::CallSaved(const std::string& module, const std::string& funcName, const std::string& arg) {
    // Without a host only the log hears of it; the manager has written the failure there.
    if (gSavedCall) gSavedCall(module, funcName, arg);
}
