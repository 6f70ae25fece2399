// Scripts' value types: vectors, quaternions and colours, with their arithmetic.
#include <cstdint>
#include <string>

#include "engine/core/color.h"
#include "engine/core/quaternion.h"
#include "engine/core/register_file.h"
#include "engine/core/vector.h"
#include "engine/luabind/class_builder.h"

// Binds the small value types to Lua: fields, derived properties, named constants and operators.
// Each operator is a metamethod lambda that forwards to the C++ operator, and entries sharing a
// name are told apart by the types or number of their arguments. Colours are built through
// functions named New, which lets them fill in alpha or clamp their input first.
TORVANE_REGISTER_FILE();

namespace engine {
namespace {

using lua::Class;

// Six decimals per component, as std::to_string prints them: (0, 1, 0.5) becomes "(0.000000,
// 1.000000, 0.500000)".
std::string Text(Vector3 v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

void RegisterValues() {
    // The two __mul entries cover v * 2 and 2 * v, as Lua hands over operands in written order.
    // __unm has a second parameter because Lua passes the operand of a unary minus twice.
    Class<Vector2>("Vector2")
        .Constructor<>("New")
        .Constructor<float, float>("New")
        .Field("x", &Vector2::x)
        .Field("y", &Vector2::y)
        .Property("magnitude", &Vector2::Magnitude)
        .Property("sqrMagnitude", &Vector2::SqrMagnitude)
        .Property("normalized", &Vector2::Normalized)
        .StaticProperty("zero", &Vector2::Zero)
        .StaticProperty("one", &Vector2::One)
        .Function("Dot", &Vector2::Dot)
        .Function("Distance", &Vector2::Distance)
        .Function("Lerp", &Vector2::Lerp)
        .Meta("__add", [](Vector2 a, Vector2 b) { return a + b; })
        .Meta("__sub", [](Vector2 a, Vector2 b) { return a - b; })
        .Meta("__mul", [](Vector2 a, float s) { return a * s; })
        .Meta("__mul", [](float s, Vector2 a) { return a * s; })
        .Meta("__div", [](Vector2 a, float s) { return a / s; })
        .Meta("__unm", [](Vector2 a, const Vector2&) { return -a; })
        .Meta("__eq", [](Vector2 a, Vector2 b) { return a == b; })
        .Meta("__tostring", [](Vector2 v) { return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ")"; });

    // Multiplying two vectors with * matches no entry; Dot, Cross and Scale are called by name.
    Class<Vector3>("Vector3")
        .Constructor<>("New")
        .Constructor<float, float>("New")
        .Constructor<float, float, float>("New")
        .Field("x", &Vector3::x)
        .Field("y", &Vector3::y)
        .Field("z", &Vector3::z)
        .Property("magnitude", &Vector3::Magnitude)
        .Property("sqrMagnitude", &Vector3::SqrMagnitude)
        .Property("normalized", &Vector3::Normalized)
        .StaticProperty("zero", &Vector3::Zero)
        .StaticProperty("one", &Vector3::One)
        .StaticProperty("up", &Vector3::Up)
        .StaticProperty("right", &Vector3::Right)
        .StaticProperty("forward", &Vector3::Forward)
        .Function("Dot", &Vector3::Dot)
        .Function("Cross", &Vector3::Cross)
        .Function("Distance", &Vector3::Distance)
        .Function("Lerp", &Vector3::Lerp)
        .Function("Scale", &Vector3::Scale)
        .Meta("__add", [](Vector3 a, Vector3 b) { return a + b; })
        .Meta("__sub", [](Vector3 a, Vector3 b) { return a - b; })
        .Meta("__mul", [](Vector3 a, float s) { return a * s; })
        .Meta("__mul", [](float s, Vector3 a) { return a * s; })
        .Meta("__div", [](Vector3 a, float s) { return a / s; })
        .Meta("__unm", [](Vector3 a, const Vector3&) { return -a; })
        .Meta("__eq", [](Vector3 a, Vector3 b) { return a == b; })
        .Meta("__tostring", [](Vector3 v) { return Text(v); });

    // q * r and q * v share __mul and differ in the right operand's type; there is no entry with
    // the vector on the left.
    Class<Quaternion>("Quaternion")
        .Constructor<>("New")
        .Field("x", &Quaternion::x)
        .Field("y", &Quaternion::y)
        .Field("z", &Quaternion::z)
        .Field("w", &Quaternion::w)
        .Property("eulerAngles", &Quaternion::EulerAngles)
        .StaticProperty("identity", &Quaternion::Identity)
        .Function("Euler", [](Vector3 degrees) { return Quaternion::Euler(degrees); })
        .Function("Euler",
                  [](float x, float y, float z) {
                      // The braces build a Vector3, so this form and the one above give equal
                      // results for equal angles.
                      return Quaternion::Euler({x, y, z});
                  })
        .Function("AngleAxis", &Quaternion::AngleAxis)
        .Method("Inverse", &Quaternion::Inverse)
        .Meta("__mul", [](const Quaternion& a, const Quaternion& b) { return a * b; })
        .Meta("__mul", [](const Quaternion& q, Vector3 v) { return q * v; });

    Class<Color>("Color")
        .Constructor<>("New")
        .Function("New",
                  [](float r, float g, float b) {
                      // Alpha defaults to 1 here; a script that wants another value uses the
                      // four-number form.
                      return Color{r, g, b, 1};
                  })
        .Function("New",
                  [](float r, float g, float b, float a) {
                      return Color{r, g, b, a};
                  })
        .Field("r", &Color::r)
        .Field("g", &Color::g)
        .Field("b", &Color::b)
        .Field("a", &Color::a)
        .StaticProperty("white", &Color::White)
        .StaticProperty("black", &Color::Black)
        .StaticProperty("clear", &Color::Clear)
        .StaticProperty("gray", &Color::Gray)
        .Function("Lerp", &Color::Lerp)
        .Meta("__eq", [](Color a, Color b) { return a == b; })
        .Meta("__tostring", [](Color c) {
            return "RGBA(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
                   std::to_string(c.a) + ")";
        });

    // Unlike Color, this type takes whole numbers and has no three-number New, so alpha must be
    // given.
    Class<Color32>("Color32")
        .Constructor<>("New")
        .Function("New",
                  [](int r, int g, int b, int a) {
                      // Clamps to 0..255 before narrowing: -5 gives 0, 128 stays 128 and 300 gives
                      // 255. The cast alone would wrap modulo 256 and turn 300 into 44. The clamp
                      // belongs to New; the field entries below do not pass through it.
                      auto byte = [](int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
                      return Color32{byte(r), byte(g), byte(b), byte(a)};
                  })
        .Field("r", &Color32::r)
        .Field("g", &Color32::g)
        .Field("b", &Color32::b)
        .Field("a", &Color32::a)
        .Meta("__eq", [](Color32 a, Color32 b) { return a == b; });
}

// Hands RegisterValues over during static initialisation, so a new value type only needs to be
// added to that function.
const Registrar kRegistration(RegisterValues);

}  // namespace
}  // namespace engine
