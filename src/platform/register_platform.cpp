// The platform components that templates and scene files may hold.
#include "engine/asset/component_registry.h"
#include "engine/core/register_file.h"
#include "platform/platform_info.h"
#include "platform/torvane_behaviour.h"

TORVANE_REGISTER_FILE();

namespace {
const bool kRegistered = [] {
    engine::ComponentRegistry::Register<TorvaneBehaviour>("TorvaneBehaviour");
    engine::ComponentRegistry::Register<PlatformInfo>("PlatformInfo");
    return true;
}();
}  // namespace
