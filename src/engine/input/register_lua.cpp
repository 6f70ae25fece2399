// Input for scripts: Input.GetKeyDown(KeyCode.Escape), Input.GetPointerDown(), touches,
// mouse buttons, named buttons ("Fire1"), and the reports tests and tools make by script.
#include "engine/core/register_file.h"
#include "engine/input/input.h"
#include "engine/luabind/class_builder.h"

TORVANE_REGISTER_FILE();

namespace engine {
namespace {

// KeyCode, TouchPhase and Touch are described before Input, whose functions take and return them.
const Registrar kRegistration([] {
    // KeyCode: every named key as a number.
    struct KeyCodes {};
    // KeyCodes has no members; it just gives the constants a class to belong to, and scripts see
    // plain numbers.
    auto codes = lua::Class<KeyCodes>("KeyCode");
    // Scans the codes instead of repeating the name tables, so a key newly named in KeyName
    // appears here by itself, as long as its code is not above 330.
    for (int code = 0; code <= 330; ++code) {
        const char* name = KeyName(static_cast<KeyCode>(code));
        // Code 0 is let through so that scripts get KeyCode.None. The other codes without a name
        // are skipped, or they would be added under "None" too. The string_view makes this a
        // comparison of text and not of pointers.
        if (code == 0 || std::string_view(name) != "None") codes.Constant(name, code);
    }
    // The names are written out by hand, so a new enumerator has to be added here as well.
    lua::Enum<TouchPhase>("TouchPhase")
        .Value("Began", TouchPhase::Began)
        .Value("Moved", TouchPhase::Moved)
        .Value("Stationary", TouchPhase::Stationary)
        .Value("Ended", TouchPhase::Ended)
        .Value("Canceled", TouchPhase::Canceled);
    lua::Class<Touch>("Touch")
        .Field("fingerId", &Touch::fingerId)
        .Field("position", &Touch::position)
        .Field("deltaPosition", &Touch::deltaPosition)
        .Field("phase", &Touch::phase);
    // Reports made by script join the same queue as the platform's, so a script that calls
    // PressKey and then GetKeyDown in the same frame still reads the state from before the press.
    // The lambdas for inputString and compositionString return by value, which gives the caller a
    // copy instead of a reference into the frame's state.
    lua::Class<Input>("Input")
        .Function("GetMouseButtonDown", &Input::GetMouseButtonDown)
        .Function("GetMouseButton", &Input::GetMouseButton)
        .Function("GetMouseButtonUp", &Input::GetMouseButtonUp)
        .Function("GetButtonDown", [](std::string_view name) { return Input::GetButtonDown(name); })
        .Function("GetButton", [](std::string_view name) { return Input::GetButton(name); })
        .Function("GetButtonUp", [](std::string_view name) { return Input::GetButtonUp(name); })
        .Function("GetTouch", &Input::GetTouch)
        .StaticProperty("touchCount", &Input::TouchCount)
        .StaticProperty("multiTouchEnabled", &Input::MultiTouchEnabled, &Input::SetMultiTouchEnabled)
        .StaticProperty("mousePosition", &Input::MousePosition)
        .StaticProperty("mouseScrollDelta", &Input::MouseScrollDelta)
        .Function("PressKey", &Input::PressKey)
        .Function("ReleaseKey", &Input::ReleaseKey)
        .Function("PressPointer", &Input::PressPointer)
        .Function("MovePointer", &Input::MovePointer)
        .Function("ReleasePointer", &Input::ReleasePointer)
        .Function("PressTouch", &Input::PressTouch)
        .Function("MoveTouch", &Input::MoveTouch)
        .Function("ReleaseTouch", &Input::ReleaseTouch)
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
        .StaticProperty("inputString", [] { return Input::InputString(); })
        .StaticProperty("compositionString", [] { return Input::CompositionString(); })
        .StaticProperty("keyboardCaptured", &Input::KeyboardCaptured)
        .Function("TypeText", [](std::string_view text) { Input::TypeText(text); });
});

}  // namespace
}  // namespace engine
