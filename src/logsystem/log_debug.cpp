/*
 * Forwards each call to the LoggerManager component, which is fetched anew every time; the call
 * does nothing when Intance returns null, as it does without an engine or during shutdown.
 */
#include "logsystem/log_debug.h"

#include <string>

#include "engine/luabind/lua_state.h"
#include "logsystem/logger_manager.h"

namespace LogSystem {

// The user ID and upload URL need to be stored by now for an upload to start, because
// LoggerManager::Init checks both.
void LogDebug::Init() {
    if (LoggerManager* m = LoggerManager::Intance()) m->Init();
    engine::lua::LuaState::SetDefaultPrintSink([](const std::string& line) { Print(line); });
}

void LogDebug::SetUserID(std::string_view userID) {
    if (LoggerManager* m = LoggerManager::Intance()) m->SetUserID(userID);
}

void LogDebug::SetUploadUrl(std::string_view url) {
    if (LoggerManager* m = LoggerManager::Intance()) m->SetUploadUrl(url);
}

void LogDebug::Print(std::string_view msg) {
    if (LoggerManager* m = LoggerManager::Intance()) m->Log(msg, LOG_TYPE::LOG_NORMAL);
}

void LogDebug::PrintError(std::string_view msg) {
    if (LoggerManager* m = LoggerManager::Intance()) m->Log(msg, LOG_TYPE::LOG_ERROR);
}

void LogDebug::PrintException(std::string_view msg) {
    if (LoggerManager* m = LoggerManager::Intance()) m->Log(msg, LOG_TYPE::LOG_EXCEPTION);
}

}  // namespace LogSystem
