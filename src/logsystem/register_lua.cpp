// The logger, the log upload and the in-game debug views, as the scripts and scene files see
// them.
#include <string>
#include <string_view>

#include "engine/core/register_file.h"
#include "engine/luabind/component_class.h"
#include "logsystem/file_log.h"
#include "logsystem/log_debug.h"
#include "logsystem/log_type.h"
#include "logsystem/logger_manager.h"

TORVANE_REGISTER_FILE();

namespace {

using namespace LogSystem;

const engine::Registrar kRegistration([] {
    engine::lua::Enum<LOG_TYPE>("LogSystem.LOG_TYPE")
        .Value("LOG_NORMAL", LOG_TYPE::LOG_NORMAL)
        .Value("LOG_ERROR", LOG_TYPE::LOG_ERROR)
        .Value("LOG_EXCEPTION", LOG_TYPE::LOG_EXCEPTION);
    engine::lua::Enum<LoggerState>("LogSystem.LoggerState")
        .Value("UpLoading", LoggerState::UpLoading)
        .Value("Normal", LoggerState::Normal);

    engine::lua::Class<LogDebug>("LogSystem.LogDebug")
        .Function("Init", &LogDebug::Init)
        .Function("SetUserID", [](std::string_view id) { LogDebug::SetUserID(id); })
        .Function("SetUploadUrl", [](std::string_view url) { LogDebug::SetUploadUrl(url); })
        .Function("Print", [](std::string_view msg) { LogDebug::Print(msg); })
        .Function("PrintError", [](std::string_view msg) { LogDebug::PrintError(msg); })
        .Function("PrintException", [](std::string_view msg) { LogDebug::PrintException(msg); });

    engine::ComponentClass<LoggerManager>("LogSystem.LoggerManager")
        .Base<engine::Component>()
        .StaticProperty("Intance", &LoggerManager::Intance)
        .StaticField("isDebug", &LoggerManager::isDebug)
        .StaticField("isWriteLog", &LoggerManager::isWriteLog)
        .Constant("USER_ID_KEY", LoggerManager::USER_ID_KEY)
        .Constant("USER_URL_KEY", LoggerManager::USER_URL_KEY)
        .Field("loggerState", &LoggerManager::loggerState)
        .Method("Init", &LoggerManager::Init)
        .Method("Log", [](LoggerManager& m, std::string_view msg, LOG_TYPE type) { m.Log(msg, type); })
        .Method("SetUserID", [](LoggerManager& m, std::string_view id) { m.SetUserID(id); })
        .Method("SetUploadUrl", [](LoggerManager& m, std::string_view url) { m.SetUploadUrl(url); })
        .Method("GetUserID", &LoggerManager::GetUserID)
        .Method("GetUploadUrl", &LoggerManager::GetUploadUrl)
        .Method("PutFileToSever", &LoggerManager::PutFileToSever)
        .Method("OnPutFileComplete", &LoggerManager::OnPutFileComplete);

    engine::lua::Class<FileLog>("LogSystem.FileLog")
        .StaticProperty("CurrentFilePath", [] { return FileLog::CurrentFilePath; })
        .StaticProperty("CurrentFileIndex", [] { return FileLog::CurrentFileIndex; })
        .Function("GetLogPath", [](std::string_view name) { return FileLog::GetLogPath(name); })
        .Function("FlushAndCloseLogWriter", &FileLog::FlushAndCloseLogWriter);
});

}  // namespace
