// The gesture recogniser's runner (it lives on the kept object "(gestures)").
#include "engine/core/register_file.h"
#include "engine/gestures/gestures.h"
#include "engine/luabind/component_class.h"

TORVANE_REGISTER_FILE();

namespace engine {
namespace {

const Registrar kRegistration([] { ComponentClass<GestureRunner>("GestureRunner").Base<Component>(); });

}  // namespace
}  // namespace engine
