// Input for scripts: Input.GetKeyDown(KeyCode.Escape), Input.GetPointerDown(), Input.touchCount,
// Input.multiTouchEnabled = false, ...
#include "engine/core/register_file.h"
#include "engine/input/input.h"
#include "engine/luabind/class_builder.h"

TORVANE_REGISTER_FILE();

namespace engine {
namespace {

const Registrar kRegistration([] {
    // KeyCode: every named key as a number.
    struct KeyCodes {};
    auto codes = lua::Class<KeyCodes>("KeyCode");
    for (int code = 0; code <= 330; ++code) {
        const char* name = KeyName(static_cast<KeyCode>(code));
        if (code == 0 || std::string_view(name) != "None") codes.Constant(name, code);
    }
    lua::Class<Input>("Input")
        .Function("GetKeyDown", &Input::GetKeyDown)
        .Function("GetKey", &Input::GetKey)
        .Function("GetKeyUp", &Input::GetKeyUp)
        .Function("GetPointerDown", &Input::GetPointerDown)
        .Function("GetPointer", &Input::GetPointer)
        .Function("GetPointerUp", &Input::GetPointerUp)
        .Function("KeyName", [](KeyCode key) { return std::string(KeyName(key)); })
        .StaticProperty("anyKeyDown", &Input::AnyKeyDown)
        .StaticProperty("anyKey", &Input::AnyKey)
        .StaticProperty("pointerPosition", &Input::PointerPosition)
        .StaticProperty("touchCount", &Input::TouchCount)
        .StaticProperty("multiTouchEnabled", &Input::MultiTouchEnabled, &Input::SetMultiTouchEnabled);
});

}  // namespace
}  // namespace engine
