// Path components laid out in scenes and prefabs.
#include "engine/core/register_file.h"
#include "engine/luabind/component_class.h"
#include "engine/tween/path_tween.h"

TORVANE_REGISTER_FILE();

namespace engine {
namespace {
const Registrar kRegistration([] {
    ComponentClass<TweenPath>("TweenPath").Base<Component>().Field("wayPoints", &TweenPath::wayPoints);
});
}  // namespace
}  // namespace engine
