// Scripts' view of the engine core: objects, components, transforms, vectors, colours, time,
// scenes and the run itself.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/engine.h"
#include "engine/core/quaternion.h"
#include "engine/core/register_file.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/luabind/class_builder.h"

// Describes the engine core's classes to the Lua binding layer, handing all of it over through one
// registrar object at the bottom of the file. The three Register functions pass names, member
// pointers and lambdas to the class builder; the lambdas, and the Engine::Get() calls inside some
// of them, run when a script uses them and not while the classes are being described. Component
// lookups take the type as a string: ComponentType turns it into a ClassInfo, whose findComponent,
// findComponents and addComponent callbacks do the typed work. A type name that cannot be resolved
// there ends in std::invalid_argument.
TORVANE_REGISTER_FILE();

namespace engine {
namespace {

using lua::Alive;
using lua::Class;
using lua::ClassInfo;
using lua::ClassRegistry;

// A component type by its script name ("LuaComponent", "LogSystem.LoggerManager").
const ClassInfo& ComponentType(std::string_view typeName) {
    const ClassInfo* c = ClassRegistry::Global().ByName(typeName);
    // Two cases share this error: a name the registry has no class for, and a class without a
    // findComponent callback. The pointer test must stay first, since the second test reads
    // through it.
    if (!c || !c->findComponent) throw std::invalid_argument("'" + std::string(typeName) + "' is not a component type");
    // From here on findComponent is known to be set, so callers use it with no test of their own.
    // That promise does not cover addComponent.
    return *c;
}

// The type is resolved before the object is looked at, so a wrong name throws whatever the object
// holds. The finder's result goes back to the script unchanged.
Component* GetComponentByName(const SceneObject& o, std::string_view typeName) {
    return ComponentType(typeName).findComponent(&o);
}

// Takes the same path as GetComponentByName, but through the plural finder. The vector holds plain
// pointers, so dropping it leaves the components alone.
std::vector<Component*> GetComponentsByName(const SceneObject& o, std::string_view typeName) {
    return ComponentType(typeName).findComponents(&o);
}

// Tries the finder on the nodes Walk visits and keeps the first hit in that order; null means that
// none matched. With includeInactive false, a node that is not active in the hierarchy is passed
// over.
Component* GetComponentInChildrenByName(SceneObject& o, std::string_view typeName, bool includeInactive) {
    // Resolved once, ahead of the walk: a wrong name throws before the first node, and the
    // registry is not searched again for each one.
    const ClassInfo& type = ComponentType(typeName);
    Component* found = nullptr;
    o.Walk([&](SceneObject* n) {
        // The callback returns nothing and so cannot end the walk; once found is set, later nodes
        // leave here instead. Without that test a later node would overwrite the hit, perhaps with
        // null. If A, B and C are visited and only B matches, A leaves found null, B sets it and C
        // is skipped.
        if (found || (!includeInactive && !n->ActiveInHierarchy())) return;
        found = type.findComponent(n);
    });
    return found;
}

Component* AddComponentByName(SceneObject& o, std::string_view typeName) {
    const ClassInfo& type = ComponentType(typeName);
    // A type can be findable and still have no addComponent callback. It is checked apart from
    // ComponentType, so the script's error tells "cannot be added" from "not a component type".
    if (!type.addComponent) throw std::invalid_argument("'" + std::string(typeName) + "' cannot be added by scripts");
    return type.addComponent(&o);
}

// Gives Vector3 its __tostring. std::to_string prints six decimals, so (1, 2.5, 0) reads
// "(1.000000, 2.500000, 0.000000)".
std::string Text(Vector3 v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

// Classes go from base to derived: Object, then SceneObject and Component, then Transform on top
// of Component. Keep a new class below the one it names in Base.
void RegisterObjects() {
    // Destroy and its relatives take the object as an argument, while GetInstanceID is called on
    // the object itself. The id is cast to double, the usual form of a Lua number.
    Class<Object>("Object")
        .Method("GetInstanceID", [](Object& o) { return static_cast<double>(o.InstanceId()); })
        .Function("Destroy", [](Object* o) { Destroy(o); })
        .Function("Destroy", [](Object* o, float delay) { Destroy(o, delay); })
        .Function("DestroyImmediate", [](Object* o) { DestroyImmediate(o); })
        .Function("DontDestroyOnLoad", [](SceneObject* o) { DontDestroyOnLoad(o); });

    // Names listed twice are overloads told apart by their arguments. A member pointer carries no
    // default arguments, so the short SendMessage needs its own lambda; the short
    // GetComponentInChildren passes false and so skips inactive objects. GetChild answers null for
    // a negative index, because the cast to size_t would turn -1 into a huge one. sceneName is an
    // empty string for an object in no scene. Entries with a getter alone, such as parent and
    // activeSelf, have no setter here; SetActive is a separate method.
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
        .Method("GetChild", [](const SceneObject& o, int i) { return i < 0 ? nullptr : o.Child(static_cast<std::size_t>(i)); })
        .Method("FindChild", &SceneObject::FindChild)
        .Method("SendMessage", [](SceneObject& o, std::string_view method) { return o.SendMessage(method); })
        .Method("SendMessage", &SceneObject::SendMessage)
        .Method("GetComponent", GetComponentByName)
        .Method("GetComponents", GetComponentsByName)
        .Method("GetComponentInChildren", [](SceneObject& o, std::string_view t) { return GetComponentInChildrenByName(o, t, false); })
        .Method("GetComponentInChildren", GetComponentInChildrenByName)
        .Method("AddComponent", AddComponentByName);

    // GetComponent asks the owning object. A component without an owner gets null at once, and
    // since the type name is not resolved on that path, even a wrong name does not throw.
    Class<Component>("Component")
        .Base<Object>()
        .Property("gameObject", &Component::Owner)
        .Property("transform", &Component::GetTransform)
        .Property("name", &Component::Name)
        .Property("enabled", &Component::Enabled, &Component::SetEnabled)
        .Property("isActiveAndEnabled", &Component::IsActiveAndEnabled)
        .Method("GetComponent", [](const Component& c, std::string_view t) { return c.Owner() ? GetComponentByName(*c.Owner(), t) : nullptr; })
        .Method("CancelInvoke", [](Component& c) { c.CancelInvoke(); })
        .Method("CancelInvoke", [](Component& c, std::string_view name) { c.CancelInvoke(name); })
        .Method("IsInvoking", &Component::IsInvoking);

    // Assigning parent and calling SetParent with one argument end in the same C++ call; the
    // longer SetParent also forwards its bool. GetChild guards against negative indices as
    // SceneObject's does, and the short Translate is a lambda for the same reason as the short
    // SendMessage.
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
        .Method("GetChild", [](const Transform& t, int i) { return i < 0 ? nullptr : t.GetChild(static_cast<std::size_t>(i)); })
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
}

// Lua looks for an operator's handler in the left operand, then in the right, and passes both in
// written order. Hence the two __mul entries on each vector: v * 2 arrives as (vector, number) and
// 2 * v as (number, vector). Division has only the first form, so 2 / v matches no entry.
void RegisterValues() {
    // Lua passes the operand of a unary minus twice, and the unnamed second parameter of __unm
    // takes up that extra argument.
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

    // No __mul here takes two vectors; products of vectors go through the named functions Dot,
    // Cross and Scale.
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

    // The right operand picks the __mul entry: a quaternion composes, a Vector3 is transformed.
    // The quaternion has to stand on the left. Both Euler forms meet in one C++ call, so Euler(0,
    // 90, 0) equals Euler(Vector3.New(0, 90, 0)).
    Class<Quaternion>("Quaternion")
        .Constructor<>("New")
        .Field("x", &Quaternion::x)
        .Field("y", &Quaternion::y)
        .Field("z", &Quaternion::z)
        .Field("w", &Quaternion::w)
        .Property("eulerAngles", &Quaternion::EulerAngles)
        .StaticProperty("identity", &Quaternion::Identity)
        .Function("Euler", [](Vector3 degrees) { return Quaternion::Euler(degrees); })
        .Function("Euler", [](float x, float y, float z) { return Quaternion::Euler({x, y, z}); })
        .Function("AngleAxis", &Quaternion::AngleAxis)
        .Method("Inverse", &Quaternion::Inverse)
        .Meta("__mul", [](const Quaternion& a, const Quaternion& b) { return a * b; })
        .Meta("__mul", [](const Quaternion& q, Vector3 v) { return q * v; });

    // The New forms with arguments are plain functions that build the colour with braces. Three
    // numbers set alpha to 1, so Color.New(1, 0, 0) holds {1, 0, 0, 1}.
    Class<Color>("Color")
        .Constructor<>("New")
        .Function("New", [](float r, float g, float b) { return Color{r, g, b, 1}; })
        .Function("New", [](float r, float g, float b, float a) { return Color{r, g, b, a}; })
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
}

void RegisterRun() {
    // Only timeScale and targetFrameRate are given setters; the other entries are read through a
    // getter alone.
    Class<Time>("Time")
        .StaticProperty("deltaTime", &Time::DeltaTime)
        .StaticProperty("unscaledDeltaTime", &Time::UnscaledDeltaTime)
        .StaticProperty("time", &Time::GameTime)
        .StaticProperty("realTime", &Time::RealTime)
        .StaticProperty("frameCount", &Time::FrameCount)
        .StaticProperty("fixedDeltaTime", &Time::FixedDeltaTime)
        .StaticProperty("timeScale", &Time::TimeScale, &Time::SetTimeScale)
        .StaticProperty("targetFrameRate", &Time::TargetFrameRate, &Time::SetTargetFrameRate);

    Class<Scene>("Scene")
        .Hidden()
        .Property("name", &Scene::Name)
        .Property("buildIndex", &Scene::BuildIndex)
        .Property("isLoaded", &Scene::IsLoaded)
        .Method("GetRootObjects", &Scene::GetRootObjects);

    Class<AsyncOperation>("AsyncOperation")
        .Hidden()
        .Property("isDone", &AsyncOperation::IsDone)
        .Property("progress", &AsyncOperation::Progress);

    // Scene loads hand back a shared progress; scripts poll it.
    struct SceneLoading {};
    // SceneLoading is an empty tag: the builder needs a C++ type, and SceneManager has functions
    // and a static property but no instance methods. Both load functions return whether an
    // operation came back, which says nothing of the scene being ready.
    Class<SceneLoading>("SceneManager")
        .Function("LoadScene",
                  [](std::string_view name) { return Engine::Get().LoadSceneAsync(name).get() != nullptr; })
        .Function("LoadSceneByIndex",
                  [](int index) { return Engine::Get().LoadSceneAsync(index).get() != nullptr; })
        .Function("GetActiveScene", []() { return Engine::Get().ActiveScene(); })
        .StaticProperty("sceneCountInBuild", []() { return Engine::Get().SceneCountInBuild(); });

    // Quit without an argument passes code 0.
    Class<Engine>("Engine")
        .Function("Quit", []() { Engine::Get().Quit(0); })
        .Function("Quit", [](int code) { Engine::Get().Quit(code); });
}

// A namespace-scope object, so its constructor receives this lambda during static initialisation.
// Nothing reads the object afterwards; it exists for what its construction does.
const lua::LuaRegistrar kRegistration([] {
    RegisterObjects();
    RegisterValues();
    RegisterRun();
});

}  // namespace
}  // namespace engine
