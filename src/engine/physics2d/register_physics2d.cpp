// 2D physics for templates and scripts: bodies and colliders with their settings, contacts,
// casts and point tests, layers and masks.
#include <string>
#include <vector>

#include "engine/core/register_file.h"
#include "engine/core/transform.h"
#include "engine/luabind/component_class.h"
#include "engine/physics2d/collider_2d.h"
#include "engine/physics2d/collision_2d.h"
#include "engine/physics2d/layers.h"
#include "engine/physics2d/physics_2d.h"
#include "engine/physics2d/rigid_body_2d.h"

// Describes the 2D physics classes to Lua through one lambda handed to a file-scope Registrar
// object. Enums come first, then the components, the read-only result types and last the tables of
// static functions. Nearly everything forwards to a C++ getter, setter or method, so the rules on
// values live in those classes and not in the bindings. A C++ default argument is not part of a
// function's type, which is why calls with optional arguments are spelled out as one lambda per
// argument count. GetMask alone works on the Lua stack directly.
TORVANE_REGISTER_FILE();

namespace engine {
namespace {

// LayerMask.GetMask("Ground", "Rabbit", ...): the names as separate arguments.
int GetMask(lua_State* L) {
    std::vector<std::string> names;
    // Lua counts arguments from 1. A call without arguments skips the loop and looks up an empty
    // list.
    for (int i = 1; i <= lua_gettop(L); ++i) {
        // The type is compared exactly because lua_isstring also accepts numbers: GetMask(3) is an
        // error naming argument 1, not a search for a layer called "3".
        if (lua_type(L, i) != LUA_TSTRING)
            return luaL_error(L, "LayerMask.GetMask: argument %d is not a layer name", i);
        // Copied, since the characters belong to Lua and the pointer holds only while the value
        // stays on the stack.
        names.emplace_back(lua_tostring(L, i));
    }
    lua_pushinteger(L, Layers::GetMask(names));
    // The number of results: Lua takes the one integer pushed above.
    return 1;
}

// Built during static initialisation, whose order across source files C++ leaves open. The lambda
// captures nothing, so it depends on no local state whenever it runs.
const Registrar kRegistration([] {
    using lua::Class;
    // The names repeat the enumerators one for one; a new body type needs its own line here before
    // scripts can name it.
    lua::Enum<RigidbodyType2D>("RigidbodyType2D")
        .Value("Dynamic", RigidbodyType2D::Dynamic)
        .Value("Kinematic", RigidbodyType2D::Kinematic)
        .Value("Static", RigidbodyType2D::Static);
    // Used by the longer overloads of AddForce, AddForceAtPosition and AddTorque. The shorter ones
    // leave the mode to the C++ default, which is Force.
    lua::Enum<ForceMode2D>("ForceMode2D").Value("Force", ForceMode2D::Force).Value("Impulse", ForceMode2D::Impulse);

    // Settings are fields of templates and scripts alike; both go through the setters, which
    // reach the live body when there is one.
    ComponentClass<RigidBody2D>("RigidBody2D")
        .Base<Component>()
        .Field("bodyType", &RigidBody2D::BodyType, &RigidBody2D::SetBodyType)
        .Field("mass", &RigidBody2D::Mass, &RigidBody2D::SetMass)
        .Field("gravityScale", &RigidBody2D::GravityScale, &RigidBody2D::SetGravityScale)
        .Field("drag", &RigidBody2D::Drag, &RigidBody2D::SetDrag)
        .Field("angularDrag", &RigidBody2D::AngularDrag, &RigidBody2D::SetAngularDrag)
        .Field("freezeRotation", &RigidBody2D::FreezeRotation, &RigidBody2D::SetFreezeRotation)
        .Property("isKinematic", &RigidBody2D::IsKinematic, &RigidBody2D::SetIsKinematic)
        .Property("velocity", &RigidBody2D::Velocity, &RigidBody2D::SetVelocity)
        .Property("angularVelocity", &RigidBody2D::AngularVelocity, &RigidBody2D::SetAngularVelocity)
        .Property("position", &RigidBody2D::Position, &RigidBody2D::SetPosition)
        .Property("rotation", &RigidBody2D::Rotation, &RigidBody2D::SetRotation)
        .Method("AddForce", [](RigidBody2D& b, Vector2 f) { b.AddForce(f); })
        .Method("AddForce", [](RigidBody2D& b, Vector2 f, ForceMode2D m) { b.AddForce(f, m); })
        .Method("AddForceAtPosition", [](RigidBody2D& b, Vector2 f, Vector2 p) { b.AddForceAtPosition(f, p); })
        .Method("AddForceAtPosition",
                [](RigidBody2D& b, Vector2 f, Vector2 p, ForceMode2D m) { b.AddForceAtPosition(f, p, m); })
        .Method("AddTorque", [](RigidBody2D& b, float t) { b.AddTorque(t); })
        .Method("AddTorque", [](RigidBody2D& b, float t, ForceMode2D m) { b.AddTorque(t, m); })
        .Method("MovePosition", &RigidBody2D::MovePosition)
        .Method("IsSleeping", &RigidBody2D::IsSleeping)
        .Method("WakeUp", &RigidBody2D::WakeUp);

    // Holds the settings the shapes share; the four shapes below name it as their Base and add
    // just their own geometry. attachedRigidbody is given a getter and no setter, so it can be
    // read but not assigned.
    ComponentClass<Collider2D>("Collider2D")
        .Base<Component>()
        .Field("isTrigger", &Collider2D::IsTrigger, &Collider2D::SetIsTrigger)
        .Field("offset", &Collider2D::Offset, &Collider2D::SetOffset)
        .Field("friction", &Collider2D::Friction, &Collider2D::SetFriction)
        .Field("bounciness", &Collider2D::Bounciness, &Collider2D::SetBounciness)
        .Property("attachedRigidbody", &Collider2D::AttachedRigidbody)
        .Method("OverlapPoint", &Collider2D::OverlapPoint);
    ComponentClass<BoxCollider2D>("BoxCollider2D")
        .Base<Collider2D>()
        .Field("size", &BoxCollider2D::Size, &BoxCollider2D::SetSize);
    ComponentClass<CircleCollider2D>("CircleCollider2D")
        .Base<Collider2D>()
        .Field("radius", &CircleCollider2D::Radius, &CircleCollider2D::SetRadius);
    // An assignment to points hands over the whole outline in one SetPoints call, in the same way
    // as size and radius above.
    ComponentClass<PolygonCollider2D>("PolygonCollider2D")
        .Base<Collider2D>()
        .Field("points", &PolygonCollider2D::Points, &PolygonCollider2D::SetPoints);
    // Has a points field like the polygon's but its own accessors, as it derives from Collider2D
    // and not from PolygonCollider2D.
    ComponentClass<EdgeCollider2D>("EdgeCollider2D")
        .Base<Collider2D>()
        .Field("points", &EdgeCollider2D::Points, &EdgeCollider2D::SetPoints);

    // Getters only, so scripts read a contact report and cannot alter it. The list of contacts is
    // not bound, just its length: with three entries contactCount gives 3. The cast turns the
    // unsigned size into a plain int.
    Class<Collision2D>("Collision2D")
        .Hidden()
        .Property("gameObject", [](const Collision2D& c) { return c.gameObject; })
        .Property("transform", [](const Collision2D& c) { return c.transform; })
        .Property("collider", [](const Collision2D& c) { return c.collider; })
        .Property("otherCollider", [](const Collision2D& c) { return c.otherCollider; })
        .Property("rigidbody", [](const Collision2D& c) { return c.rigidbody; })
        .Property("relativeVelocity", [](const Collision2D& c) { return c.relativeVelocity; })
        .Property("contactCount", [](const Collision2D& c) { return static_cast<int>(c.contacts.size()); })
        .Property("tag", [](const Collision2D& c) { return c.Tag(); })
        .Property("layer", &Collision2D::Layer);

    // The first five values are data members read by lambdas; the last three are worked out by
    // methods and bound by pointer.
    Class<RaycastHit2D>("RaycastHit2D")
        .Hidden()
        .Property("collider", [](const RaycastHit2D& h) { return h.collider; })
        .Property("point", [](const RaycastHit2D& h) { return h.point; })
        .Property("normal", [](const RaycastHit2D& h) { return h.normal; })
        .Property("distance", [](const RaycastHit2D& h) { return h.distance; })
        .Property("fraction", [](const RaycastHit2D& h) { return h.fraction; })
        .Property("rigidbody", &RaycastHit2D::Rigidbody)
        .Property("transform", &RaycastHit2D::GetTransform)
        .Property("gameObject", &RaycastHit2D::GameObject);

    // Optional arguments are filled from the left: Raycast(o, d, 5) sets the distance and leaves
    // the mask at its C++ default, and a mask can be given only together with a distance.
    // AllLayers is -1 because as a two's complement int it has every bit set, so a test against
    // any layer's bit succeeds.
    Class<Physics2D>("Physics2D")
        .Function("Linecast", [](Vector2 a, Vector2 b) { return Physics2D::Linecast(a, b); })
        .Function("Linecast", [](Vector2 a, Vector2 b, int mask) { return Physics2D::Linecast(a, b, mask); })
        .Function("Raycast", [](Vector2 o, Vector2 d) { return Physics2D::Raycast(o, d); })
        .Function("Raycast", [](Vector2 o, Vector2 d, float dist) { return Physics2D::Raycast(o, d, dist); })
        .Function("Raycast",
                  [](Vector2 o, Vector2 d, float dist, int mask) { return Physics2D::Raycast(o, d, dist, mask); })
        .Function("OverlapPoint", [](Vector2 p) { return Physics2D::OverlapPoint(p); })
        .Function("OverlapPoint", [](Vector2 p, int mask) { return Physics2D::OverlapPoint(p, mask); })
        .Function("IgnoreLayerCollision", [](int a, int b) { Physics2D::IgnoreLayerCollision(a, b); })
        .Function("IgnoreLayerCollision",
                  [](int a, int b, bool ignore) { Physics2D::IgnoreLayerCollision(a, b, ignore); })
        .Function("GetIgnoreLayerCollision", &Physics2D::GetIgnoreLayerCollision)
        .StaticProperty("gravity", &Physics2D::Gravity, &Physics2D::SetGravity)
        .StaticProperty("queriesHitTriggers", &Physics2D::QueriesHitTriggers, &Physics2D::SetQueriesHitTriggers)
        .Constant("DefaultRaycastLayers", static_cast<double>(Layers::kDefaultRaycastLayers))
        .Constant("AllLayers", -1.0);

    // Scripts know the Layers class as LayerMask. GetMask is bound raw because it takes any number
    // of names, while the other two have a fixed parameter list.
    Class<Layers>("LayerMask")
        .Function("NameToLayer", &Layers::NameToLayer)
        .Function("LayerToName", [](int layer) { return Layers::LayerToName(layer); })
        .RawFunction("GetMask", GetMask);
});

}  // namespace
}  // namespace engine
