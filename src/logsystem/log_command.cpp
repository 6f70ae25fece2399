/*
 * Registers two console commands and carries them out when their method names come back through
 * HandleMessage. Start looks for a console on its own object first, then for the existing one;
 * with neither, no command is registered, but the saved isDebug choice is still restored.
 */
#include "logsystem/log_command.h"

#include <string>

#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "engine/prefs/pref_store.h"
#include "logsystem/debug_console.h"
#include "logsystem/logger_manager.h"
#include "lua/lua_mgr.h"

namespace LogSystem {

void LogCommand::CallNetSwitchLog() {
    // When no LuaMgr object is found, the call ends before Instance is reached.
    if (engine::FindObjectsOfType<LuaMgr>().empty()) return;
    if (LuaMgr* m = LuaMgr::Instance()) m->CallLuaFunc("Net", "SwitchLog");
}

void LogCommand::Start() {
    DebugConsole* console = Owner()->GetComponent<DebugConsole>();
    if (!console) console = DebugConsole::Existing();
    if (console) {
        console->RegisterCommand("net", "打开/关闭 网络日志", "NetOpen", Owner());
        console->RegisterCommand("print", "打开/关闭 print输出", "PrintOpen", Owner());
    }
    engine::PrefStore& prefs = engine::PrefStore::Shared();
    // Without a stored value isDebug stays as it is; PrintOpen stores 1 for on and 0 for off.
    if (prefs.HasKey(kIsDebugKey)) LoggerManager::isDebug = prefs.GetInt(kIsDebugKey) == 1;
}

// The names compared here must match the method names that Start registers.
bool LogCommand::HandleMessage(std::string_view method, std::string_view) {
    if (method == "NetOpen") {
        NetOpen();
        return true;
    }
    if (method == "PrintOpen") {
        PrintOpen();
        return true;
    }
    return false;
}

void LogCommand::NetOpen() { CallNetSwitchLog(); }

void LogCommand::PrintOpen() {
    LoggerManager::isDebug = !LoggerManager::isDebug;
    engine::PrefStore::Shared().SetInt(kIsDebugKey, LoggerManager::isDebug ? 1 : 0);
    engine::Log::Info(std::string("打开/关闭 print输出  ") + (LoggerManager::isDebug ? "True" : "False"));
}

}  // namespace LogSystem
