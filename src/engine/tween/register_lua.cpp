// The tween runner as a component type (it lives on the kept object "(tweens)").
#include "engine/core/register_file.h"
#include "engine/luabind/component_class.h"
#include "engine/tween/tween_runner.h"

TORVANE_REGISTER_FILE();

namespace engine {
namespace {

const Registrar kRegistration([] {
    ComponentClass<TweenRunner>("TweenRunner")
        .Base<Component>()
        .Function("ActiveCount", []() { return static_cast<int>(TweenRunner::ActiveCount()); })
        .Function("KillAll", &TweenRunner::KillAll);
});

}  // namespace
}  // namespace engine
