// The folder roots for scripts: Paths.WritableDataFolder(), ...
#include "engine/core/register_file.h"
#include "engine/luabind/class_builder.h"
#include "engine/paths/paths.h"

TORVANE_REGISTER_FILE();

namespace engine {
namespace {

// The three getters alone are bound, so scripts can read these roots but cannot move them through
// this class, nor ask for the built-in folder.
const Registrar kRegistration([] {
    lua::Class<Paths>("Paths")
        .Function("WritableDataFolder", &Paths::WritableDataFolder)
        .Function("PackagedFolder", &Paths::PackagedFolder)
        .Function("AppDataFolder", &Paths::AppDataFolder);
});

}  // namespace
}  // namespace engine
