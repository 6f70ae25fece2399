#pragma once
// LoggerManager: the logger's component, on a persistent object "LoggerManager" made on first
// use. It formats the lines of LogDebug ("[LOG_ERROR][date time]message"), copies every message
// of the engine log into the file ring while enabled, and closes the file when the application
// quits or the object goes.
//
// isDebug sends LogDebug's lines to the engine's console instead of the file (they still reach
// the file through the engine-log listener while the engine log is on); isWriteLog false turns
// the file log and the listening off altogether.

#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/log/log.h"
#include "logsystem/log_type.h"

namespace LogSystem {

class LoggerManager : public engine::Component {
public:
    static inline bool isDebug = false;
    static inline bool isWriteLog = true;
    static inline const std::string USER_ID_KEY = "user_id_key";
    static inline const std::string USER_URL_KEY = "user_url_key";

    LoggerState loggerState = LoggerState::Normal;

    // The component, made with its object on first use.
    static LoggerManager* Intance();
    static LoggerManager* Existing() { return instance.Get(); }

    void Init();
    void Log(std::string_view logMsg, LOG_TYPE logType);
    void ShowConsoleLog(const std::string& logMsg, LOG_TYPE logType);
    void SetUserID(std::string_view userID);
    void SetUploadUrl(std::string_view url);
    std::string GetUserID() const;
    std::string GetUploadUrl() const;
    // Marks an upload as due when a user id and an address are stored, and starts it.
    void PutFileToSever();
    void OnPutFileComplete();

    void OnEnable() override;
    void OnDisable() override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

    static void Reset();

private:
    void OnLogCallBack(const std::string& condition, const std::string& stackTrace, engine::LogType type);

    static inline engine::Ref<LoggerManager> instance;
    engine::ListenerId listener_ = 0;
};

}  // namespace LogSystem
