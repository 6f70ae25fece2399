// Scripts' view of the engine's objects: scene objects and components, and finding, adding and
// messaging components by type (a class or its name).
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/asset/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/register_file.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/luabind/class_builder.h"
#include "engine/luabind/type_arg.h"

// Binds objects and components to Lua, with component types given as a TypeArg. ComponentClassOf
// checks that the argument names a component class and yields its ClassInfo; the lookups then call
// that class's finder callbacks, while adding goes from the ClassInfo's type to an entry in
// ComponentRegistry. A type that fails a check raises std::invalid_argument with its name in the
// message. The registrar at the end passes RegisterObjects on during static initialisation.
TORVANE_REGISTER_FILE();

namespace engine {
namespace {

using lua::Class;
using lua::ClassInfo;
using lua::TypeArg;

// A component class named by a script (LuaComponent, or "LuaComponent").
const ClassInfo& ComponentClassOf(const TypeArg& type) {
    // type.info is read without a test, so it has to point at a class by the time a TypeArg gets
    // here. What is tested is whether that class can be searched for on an object.
    if (!type.info->findComponent) throw std::invalid_argument("'" + type.info->name + "' is not a component type");
    return *type.info;
}

// A type that is no component throws before the object is searched.
Component* GetComponentByType(const SceneObject& o, TypeArg type) { return ComponentClassOf(type).findComponent(&o); }

std::vector<Component*> GetComponentsByType(const SceneObject& o, TypeArg type) {
    return ComponentClassOf(type).findComponents(&o);
}

// Walk's visiting order decides which match wins, and null means that no visited node had one.
// Unless includeInactive is set, nodes inactive in the hierarchy do not count.
Component* GetComponentInChildrenByType(SceneObject& o, TypeArg type, bool includeInactive) {
    const ClassInfo& c = ComponentClassOf(type);
    Component* found = nullptr;
    o.Walk([&](SceneObject* n) {
        // Returning does not stop the walk; it only keeps later nodes from replacing the hit with
        // their own result.
        if (found || (!includeInactive && !n->ActiveInHierarchy())) return;
        found = c.findComponent(n);
    });
    return found;
}

// Scripts create components through the same registry as prefabs, so whatever a script can add
// a file can hold.
Component* AddComponentByType(SceneObject& o, TypeArg type) {
    const ClassInfo& c = ComponentClassOf(type);
    const ComponentType* entry = ComponentRegistry::FindFor(c.type);
    // A missing registry entry and an entry that cannot create its type are refused alike. The
    // null test comes first because CanCreate is called through the pointer.
    if (!entry || !entry->CanCreate()) throw std::invalid_argument("'" + c.name + "' cannot be added to an object");
    return entry->AddTo(o);
}

// Object comes first because both classes after it name it as their base.
void RegisterObjects() {
    Class<Object>("Object")
        .Method("GetInstanceID", [](Object& o) { return static_cast<double>(o.InstanceId()); })
        .Function("Destroy", [](Object* o) { Destroy(o); })
        .Function("Destroy", [](Object* o, float delay) { Destroy(o, delay); })
        .Function("DestroyImmediate", [](Object* o) { DestroyImmediate(o); })
        .Function("DontDestroyOnLoad", [](SceneObject* o) { DontDestroyOnLoad(o); });

    // The short GetComponentInChildren fixes includeInactive to false, so a script must pass true
    // to reach inactive objects. Child(i) takes a size_t, so negative indices are answered with
    // null before the cast.
    Class<SceneObject>("SceneObject")
        .Base<Object>()
        .Function("New", []() { return SceneObject::Create(); })
        .Function("New", [](const std::string& name) { return SceneObject::Create(name); })
        .Function("New", [](const std::string& name, SceneObject* parent) { return SceneObject::Create(name, parent); })
        .Function("Find", [](std::string_view path) { return SceneObject::Find(path); })
        .Function("FindWithTag", [](std::string_view tag) { return SceneObject::FindWithTag(tag); })
        .Property("name", &SceneObject::Name, [](SceneObject& o, std::string name) { o.SetName(std::move(name)); })
        .Property("tag", &SceneObject::Tag, [](SceneObject& o, std::string tag) { o.SetTag(std::move(tag)); })
        .Property("layer", &SceneObject::Layer, &SceneObject::SetLayer)
        .Property("activeSelf", &SceneObject::ActiveSelf)
        .Property("activeInHierarchy", &SceneObject::ActiveInHierarchy)
        .Property("transform", &SceneObject::GetTransform)
        .Property("parent", &SceneObject::Parent)
        .Property("childCount", [](const SceneObject& o) { return static_cast<int>(o.ChildCount()); })
        .Property("sceneName", [](const SceneObject& o) { return o.GetScene() ? o.GetScene()->Name() : std::string(); })
        .Method("SetActive", &SceneObject::SetActive)
        .Method("CompareTag", &SceneObject::CompareTag)
        .Method("GetChild",
                [](const SceneObject& o, int i) { return i < 0 ? nullptr : o.Child(static_cast<std::size_t>(i)); })
        .Method("FindChild", &SceneObject::FindChild)
        .Method("SendMessage", [](SceneObject& o, std::string_view method) { return o.SendMessage(method); })
        .Method("SendMessage", &SceneObject::SendMessage)
        .Method("GetComponent", GetComponentByType)
        .Method("GetComponents", GetComponentsByType)
        .Method("GetComponentInChildren",
                [](SceneObject& o, TypeArg t) { return GetComponentInChildrenByType(o, t, false); })
        .Method("GetComponentInChildren", GetComponentInChildrenByType)
        .Method("AddComponent", AddComponentByType);

    // With no owner, GetComponent returns null without checking the type. Searching children and
    // adding components are offered on SceneObject only, which a script reaches through
    // gameObject.
    Class<Component>("Component")
        .Base<Object>()
        .Property("gameObject", &Component::Owner)
        .Property("transform", &Component::GetTransform)
        .Property("name", &Component::Name)
        .Property("enabled", &Component::Enabled, &Component::SetEnabled)
        .Property("isActiveAndEnabled", &Component::IsActiveAndEnabled)
        .Method("GetComponent",
                [](const Component& c, TypeArg t) { return c.Owner() ? GetComponentByType(*c.Owner(), t) : nullptr; })
        .Method("CancelInvoke", [](Component& c) { c.CancelInvoke(); })
        .Method("CancelInvoke", [](Component& c, std::string_view name) { c.CancelInvoke(name); })
        .Method("IsInvoking", &Component::IsInvoking);
}

// Constructed for its effect alone during static initialisation; no code here reads it.
const Registrar kRegistration(RegisterObjects);

}  // namespace
}  // namespace engine
