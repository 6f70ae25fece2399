// Scripts' view of transforms: placement, hierarchy, sibling order and point conversions.
#include "engine/core/register_file.h"
#include "engine/core/transform.h"
#include "engine/luabind/class_builder.h"

// Describes the Transform class to Lua in one lambda, handed to a registrar during static
// initialisation. Most entries are member pointers; lambdas appear where a call needs a shorter
// argument list, an index check or a conversion. Its base, Component, is registered in another
// file, and C++ sets no order between the static initialisers of different files.
TORVANE_REGISTER_FILE();

namespace engine {
namespace {

using lua::Alive;
using lua::Class;

const Registrar kRegistration([] {
    // Writing parent does the same as SetParent with one argument; the two-argument form forwards
    // the bool as well. A member pointer carries no default arguments, so the short Translate is a
    // lambda. GetChild(-1) gives null, where a bare cast to size_t would ask for an enormous
    // index.
    Class<Transform>("Transform")
        .Base<Component>()
        .Property("localPosition", &Transform::LocalPosition, &Transform::SetLocalPosition)
        .Property("position", &Transform::Position, &Transform::SetPosition)
        .Property("localEulerAngles", &Transform::LocalEulerAngles, &Transform::SetLocalEulerAngles)
        .Property("eulerAngles", &Transform::EulerAngles, &Transform::SetEulerAngles)
        .Property("localRotation", &Transform::LocalRotation, &Transform::SetLocalRotation)
        .Property("rotation", &Transform::Rotation, &Transform::SetRotation)
        .Property("localScale", &Transform::LocalScale, &Transform::SetLocalScale)
        .Property("lossyScale", &Transform::LossyScale)
        .Property("parent", &Transform::Parent, [](Transform& t, Alive<Transform> p) { t.SetParent(p.ptr); })
        .Property("childCount", [](const Transform& t) { return static_cast<int>(t.ChildCount()); })
        .Property("root", &Transform::Root)
        .Method("SetParent", [](Transform& t, Alive<Transform> p) { t.SetParent(p.ptr); })
        .Method("SetParent", [](Transform& t, Alive<Transform> p, bool stays) { t.SetParent(p.ptr, stays); })
        .Method("GetChild",
                [](const Transform& t, int i) { return i < 0 ? nullptr : t.GetChild(static_cast<std::size_t>(i)); })
        .Method("Find", &Transform::Find)
        .Method("IsChildOf", &Transform::IsChildOf)
        .Method("Translate", [](Transform& t, Vector3 d) { t.Translate(d); })
        .Method("Translate", &Transform::Translate)
        .Method("Rotate", &Transform::Rotate)
        .Method("TransformPoint", &Transform::TransformPoint)
        .Method("InverseTransformPoint", &Transform::InverseTransformPoint)
        .Method("TransformDirection", &Transform::TransformDirection)
        .Method("GetSiblingIndex", &Transform::GetSiblingIndex)
        .Method("SetSiblingIndex", &Transform::SetSiblingIndex)
        .Method("SetAsFirstSibling", &Transform::SetAsFirstSibling)
        .Method("SetAsLastSibling", &Transform::SetAsLastSibling);
});

}  // namespace
}  // namespace engine
