// The logger, the log upload and the in-game debug views, as the scripts and scene files see
// them.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/register_file.h"
#include "engine/luabind/component_class.h"
#include "logsystem/debug_console.h"
#include "logsystem/file_log.h"
#include "logsystem/log_command.h"
#include "logsystem/log_debug.h"
#include "logsystem/log_manager.h"
#include "logsystem/log_mgr.h"
#include "logsystem/log_type.h"
#include "logsystem/logger_manager.h"
#include "logsystem/out_log.h"
#include "logsystem/show_debug_in_phone.h"
#include "logsystem/show_fps.h"

TORVANE_REGISTER_FILE();

namespace {

using namespace LogSystem;

// One lambda lists all the bindings. The quoted names are what scripts and scene files refer to: a
// C++ member can be renamed freely while its string stays, but changing a string breaks whatever
// uses it. Odd spellings such as "Intance" and "PutFileToSever" are therefore part of the
// interface.
const engine::Registrar kRegistration([] {
    // Values are listed by hand, so a new enumerator has no script name until it is added here.
    engine::lua::Enum<LOG_TYPE>("LogSystem.LOG_TYPE")
        .Value("LOG_NORMAL", LOG_TYPE::LOG_NORMAL)
        .Value("LOG_ERROR", LOG_TYPE::LOG_ERROR)
        .Value("LOG_EXCEPTION", LOG_TYPE::LOG_EXCEPTION);
    engine::lua::Enum<LoggerState>("LogSystem.LoggerState")
        .Value("UpLoading", LoggerState::UpLoading)
        .Value("Normal", LoggerState::Normal);

    // The lambdas fix each signature to a single string, so overloads or default arguments on the
    // C++ side do not affect the binding.
    engine::lua::Class<LogDebug>("LogSystem.LogDebug")
        .Function("Init", &LogDebug::Init)
        .Function("SetUserID", [](std::string_view id) { LogDebug::SetUserID(id); })
        .Function("SetUploadUrl", [](std::string_view url) { LogDebug::SetUploadUrl(url); })
        .Function("Print", [](std::string_view msg) { LogDebug::Print(msg); })
        .Function("PrintError", [](std::string_view msg) { LogDebug::PrintError(msg); })
        .Function("PrintException", [](std::string_view msg) { LogDebug::PrintException(msg); });

    // Intance is a property, so a script reads it without a call, and the first read makes the
    // component and its object. Existing is not bound, so through this class a script cannot ask
    // for the component without making it. The lambdas take the component as their first argument,
    // as a method's self. Lifecycle calls such as OnEnable and OnDestroy are left to the engine.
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

    // The path and index are returned by value on each read, so a script sees the current ones and
    // has no setter for them here.
    engine::lua::Class<FileLog>("LogSystem.FileLog")
        .StaticProperty("CurrentFilePath", [] { return FileLog::CurrentFilePath; })
        .StaticProperty("CurrentFileIndex", [] { return FileLog::CurrentFileIndex; })
        .Function("GetLogPath", [](std::string_view name) { return FileLog::GetLogPath(name); })
        .Function("FlushAndCloseLogWriter", &FileLog::FlushAndCloseLogWriter);

    // The in-game debug views: placed in scenes (or on the console's object), tuned by their fields.
    engine::ComponentClass<LogMgr>("LogMgr")
        .Base<engine::Component>()
        .Field("IsOpenLogger", &LogMgr::IsOpenLogger)
        .Function("OpenConsole", &LogMgr::OpenConsole);
    engine::ComponentClass<LogCommand>("LogCommand")
        .Base<engine::Component>()
        .Method("NetOpen", &LogCommand::NetOpen)
        .Method("PrintOpen", &LogCommand::PrintOpen);
    // The fields are settings that Update and OnGUI read again each frame, so a script's change
    // takes effect at once. f_Fps has only a getter because Update computes it.
    engine::ComponentClass<ShowFPS>("ShowFPS")
        .Base<engine::Component>()
        .Field("showFPS", &ShowFPS::showFPS)
        .Field("f_UpdateInterval", &ShowFPS::f_UpdateInterval)
        .Field("fpsSize", &ShowFPS::fpsSize)
        .Property("f_Fps", [](const ShowFPS& s) { return s.f_Fps; });
    // mLines is bound to Lines(), which copies the list under its lock; changing the result in a
    // script leaves the real list alone. Log goes through a lambda because the function is
    // overloaded and its bare address would be ambiguous; scripts get the version that joins
    // several texts. outpath is empty until Start sets it.
    engine::ComponentClass<OutLog>("OutLog")
        .Base<engine::Component>()
        .Field("WindowSwitch", &OutLog::WindowSwitch)
        .Field("state", &OutLog::state)
        .Property("outpath", [](const OutLog& o) { return o.outpath; })
        .StaticProperty("mLines", &OutLog::Lines)
        .Function("Log", [](const std::vector<std::string>& objects) { OutLog::Log(objects); })
        .Function("Clean", &OutLog::Clean);
    // The lambda hands out the address of the one instance, so scripts work on that object and not
    // on a copy.
    engine::lua::Class<LogManager>("LogManager")
        .StaticProperty("Instance", [] { return &LogManager::Instance(); })
        .Property("list", &LogManager::Lines)
        .Method("showLog", [](LogManager& m, std::string_view s) { m.showLog(s); });
    // Init takes its strings by value and moves them into the new entry, which saves a second copy
    // of long stack traces.
    engine::lua::Class<LogData>("LogData")
        .Field("output", &LogData::output)
        .Field("stack", &LogData::stack)
        .Function("Init", [](std::string o, std::string s) { return LogData::Init(std::move(o), std::move(s)); });
    // The three lists are copies made under the component's lock. TextSize is applied when the
    // on-screen button opens the toolbar, so a script that sets open directly leaves the font size
    // unchanged; HeightRate is read on every draw.
    engine::ComponentClass<ShowDebugInPhone>("ShowDebugInPhone")
        .Base<engine::Component>()
        .Field("OpenLog", &ShowDebugInPhone::OpenLog)
        .Field("TextSize", &ShowDebugInPhone::TextSize)
        .Field("HeightRate", &ShowDebugInPhone::HeightRate)
        .Field("open", &ShowDebugInPhone::open)
        .Field("showNet", &ShowDebugInPhone::showNet)
        .Field("showStack", &ShowDebugInPhone::showStack)
        .Field("showLog", &ShowDebugInPhone::showLog)
        .Field("showError", &ShowDebugInPhone::showError)
        .Field("showWarning", &ShowDebugInPhone::showWarning)
        .Property("logDatas", &ShowDebugInPhone::LogDatas)
        .Property("errorDatas", &ShowDebugInPhone::ErrorDatas)
        .Property("warningDatas", &ShowDebugInPhone::WarningDatas);
    engine::ComponentClass<DebugConsole>("DebugConsole")
        .Base<engine::Component>()
        .Field("visible", &DebugConsole::visible)
        .Field("search", &DebugConsole::search)
        .Field("showLog", &DebugConsole::showLog)
        .Field("showWarning", &DebugConsole::showWarning)
        .Field("showError", &DebugConsole::showError)
        .Function("Place", &DebugConsole::Place)
        .Method("RegisterCommand",
                [](DebugConsole& c, std::string name, std::string description, std::string method,
                   engine::SceneObject* target) {
                    // The strings are this lambda's own copies and can be moved on; target is
                    // passed as a plain pointer, and the binding takes no ownership of it.
                    c.RegisterCommand(std::move(name), std::move(description), std::move(method), target);
                })
        .Method("RunCommand", [](DebugConsole& c, std::string_view line) { return c.RunCommand(line); })
        .Method("RunLua", [](DebugConsole& c, std::string_view chunk) { return c.RunLua(chunk); });
});

}  // namespace
