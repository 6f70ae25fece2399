// The engine log for scripts: Log.Info / Log.Warning / Log.Error / Log.Exception.
#include <string_view>

#include "engine/core/register_file.h"
#include "engine/log/log.h"
#include "engine/luabind/class_builder.h"

TORVANE_REGISTER_FILE();

namespace engine {
namespace {

const Registrar kRegistration([] {
    // Assert, Write, the filter and the secret list are not bound here, so a script cannot reach
    // them through this table. Assigning false to enabled from a script silences the log for C++
    // callers too, since the switch is shared.
    lua::Class<Log>("Log")
        .Function("Info", [](std::string_view text) { Log::Info(text); })
        .Function("Warning", [](std::string_view text) { Log::Warning(text); })
        .Function("Error", [](std::string_view text) { Log::Error(text); })
        .Function("Exception", [](std::string_view text) { Log::Exception(text); })
        .StaticProperty("enabled", &Log::Enabled, &Log::SetEnabled);
});

}  // namespace
}  // namespace engine
