/*
 * Formats log lines and sends them either to the engine log or to FileLog, and starts the upload
 * of a log file. Intance creates the component on demand, and Init opens the ring before trying
 * the upload. While the component is enabled, a listener also copies engine log messages into the
 * file. The user ID and upload URL live in the preferences, so values from an earlier launch still
 * count.
 */
#include "logsystem/logger_manager.h"

#include "engine/core/engine.h"
#include "engine/core/process_reset.h"
#include "engine/core/scene_object.h"
#include "engine/prefs/pref_store.h"
#include "logsystem/file_log.h"
#include "logsystem/put_log_to_svr.h"

namespace LogSystem {
namespace {

// Nothing refers to this object by name; it is here because constructing it hands Reset to the
// engine's process reset.
const engine::ProcessReset kLoggerReset{&LoggerManager::Reset};

}  // namespace

LoggerManager* LoggerManager::Intance() {
    if (instance) return instance.Get();
    engine::Engine* eng = engine::Engine::Current();
    // Without this check a line logged during shutdown would create a new scene object while the
    // engine is being torn down.
    if (!eng || eng->ShuttingDown()) return nullptr;
    engine::SceneObject* holder = engine::SceneObject::Create("LoggerManager");
    engine::DontDestroyOnLoad(holder);
    instance = holder->AddComponent<LoggerManager>();
    return instance.Get();
}

void LoggerManager::Init() {
    if (!isWriteLog) return;
    FileLog::Init();
    PutFileToSever();
}

// An error "disk full" becomes "[LOG_ERROR][date time]disk full". The file is written directly
// only when isDebug is off; a line given to the engine log can still reach the file through
// OnLogCallBack.
void LoggerManager::Log(std::string_view logMsg, LOG_TYPE logType) {
    // One buffer per thread, reused line after line.
    thread_local std::string line;
    line.clear();
    line += '[';
    line += LogTypeName(logType);
    line += "][";
    line += DateTimeText();
    line += ']';
    line += logMsg;
    if (isDebug) {
        ShowConsoleLog(line, logType);
    } else if (isWriteLog) {
        FileLog::WriteFile(line);
    }
}

void LoggerManager::ShowConsoleLog(const std::string& logMsg, LOG_TYPE logType) {
    if (logType == LOG_TYPE::LOG_NORMAL) {
        engine::Log::Info(logMsg);
    } else {
        engine::Log::Error(logMsg);
    }
}

void LoggerManager::SetUserID(std::string_view userID) { engine::PrefStore::Shared().SetString(USER_ID_KEY, userID); }

void LoggerManager::SetUploadUrl(std::string_view url) { engine::PrefStore::Shared().SetString(USER_URL_KEY, url); }

std::string LoggerManager::GetUserID() const { return engine::PrefStore::Shared().GetString(USER_ID_KEY, ""); }

std::string LoggerManager::GetUploadUrl() const { return engine::PrefStore::Shared().GetString(USER_URL_KEY, ""); }

void LoggerManager::PutFileToSever() {
    const std::string userId = GetUserID();
    const std::string url = GetUploadUrl();
    if (userId.empty() || url.empty()) return;
    if (loggerState == LoggerState::UpLoading) return;  // one upload at a time: they share the zip file
    loggerState = LoggerState::UpLoading;
    // The upload may finish after this component is gone; the Ref then yields null and the
    // callback does nothing.
    engine::Ref<LoggerManager> self(this);
    StartRoutine(PutLogToSvr::PutFileLog(FileLog::GetLogPath(FileLog::BaseName + "0"), userId, url,
                                         [self] {
                                             if (LoggerManager* m = self.Get()) m->OnPutFileComplete();
                                         }),
                 "PutFileLog");
}

void LoggerManager::OnPutFileComplete() { loggerState = LoggerState::Normal; }

void LoggerManager::OnEnable() {
    // A nonzero listener_ means already registered, so enabling twice does not write each message
    // twice.
    if (!isWriteLog || listener_) return;
    // The lambda captures this directly, so the listener must be removed before the component is
    // destroyed; OnDestroy calls OnDisable for that.
    listener_ = engine::Log::AddListener([this](const std::string& condition, const std::string& stackTrace,
                                                engine::LogType type) { OnLogCallBack(condition, stackTrace, type); });
}

void LoggerManager::OnDisable() {
    if (listener_) engine::Log::RemoveListener(listener_);
    listener_ = 0;
}

void LoggerManager::OnLogCallBack(const std::string& condition, const std::string&, engine::LogType) {
    // The message is written as it came, without the type and date prefix that Log adds.
    FileLog::WriteFile(condition);
}

// Closing also clears the current path, so lines logged later in the quit are dropped instead of
// reopening the file.
void LoggerManager::OnApplicationQuit() { FileLog::FlushAndCloseLogWriter(); }

void LoggerManager::OnDestroy() {
    OnDisable();
    FileLog::FlushAndCloseLogWriter();
}

void LoggerManager::Reset() {
    isDebug = false;
    isWriteLog = true;
    instance.Reset();
}

}  // namespace LogSystem
