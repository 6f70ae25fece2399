// Scripts steer bodies, switch colliders and cast lines against layer masks.
#include <gtest/gtest.h>

#include "engine/core/transform.h"
#include "engine/luabind/lua_state.h"
#include "physics_fixture.h"

namespace {

using physicstest::PhysicsTest;

class PhysicsLua : public PhysicsTest {
protected:
    // The base constructor has already built the engine when the bindings are made, and lua_ is
    // destroyed before the base destructor resets that engine.
    PhysicsLua() { lua_.BindAll(); }
    // Returns the chunk's result as text. Numbers pass lua_isstring too, while nil, booleans and
    // tables give an empty string, so scripts wrap those in tostring. The text is copied before
    // the pop because Lua owns the buffer.
    std::string Run(const std::string& code) {
        engine::lua::LuaRef r = lua_.DoString(code);
        r.Push(lua_.L());
        std::string out = lua_isstring(lua_.L(), -1) ? lua_tostring(lua_.L(), -1) : "";
        lua_pop(lua_.L(), 1);
        return out;
    }
    engine::lua::LuaState lua_;
};

TEST_F(PhysicsLua, ScriptsSteerBodiesAndCastLines) {
    std::vector<engine::ContentIssue> issues;
    ASSERT_TRUE(engine::Layers::Load(R"({"layers": {"8": "Ground", "9": "Rabbit"}})", issues));
    StaticBox("ground", {0, -0.5f}, {20, 1}, 8)->Owner()->SetTag("Ground");
    engine::RigidBody2D* body = DynamicBox("rabbit", {0, 3});
    lua_.SetGlobal("body", body);
    Run(R"(
        body.drag = 2
        body.gravityScale = 0
        body.mass = 2
        body:AddForce(Vector2.New(0, 4), ForceMode2D.Impulse)
        body.freezeRotation = true
    )");
    // An impulse of 4 on mass 2 changes the velocity by 2 at once, before any frame. The script
    // must set the mass before it applies the force.
    EXPECT_NEAR(body->Velocity().y, 2.f, 1e-5f);
    EXPECT_FLOAT_EQ(body->Drag(), 2.f);
    EXPECT_TRUE(body->FreezeRotation());
    Eng().Frame();
    // With gravity scaled to 0 only drag acts: one step divides the speed by 1 + 0.02 * 2, so 2
    // becomes about 1.923.
    EXPECT_NEAR(body->Velocity().y, 2.f / 1.04f, 1e-4f);
    // "Ground" is layer 8, so the mask is 1 << 8 = 256, and the unknown name adds no bit. The
    // ground's top is at y = 0, 2 below the start of the line. The rabbit object was never put on
    // layer 9, so the second cast misses, yet its result can still be indexed and has a nil
    // collider.
    EXPECT_EQ(Run(R"(
        body.isKinematic = true
        local kinematic = tostring(body.bodyType == RigidbodyType2D.Kinematic)
        local mask = LayerMask.GetMask("Ground", "Nowhere")
        local hit = Physics2D.Linecast(Vector2.New(0, 2), Vector2.New(0, -2), mask)
        local miss = Physics2D.Linecast(Vector2.New(0, 2), Vector2.New(0, -2), LayerMask.GetMask("Rabbit"))
        local point = Physics2D.OverlapPoint(Vector2.New(0, -0.5))
        local box = body.gameObject:GetComponent("BoxCollider2D")
        box.isTrigger = true
        return table.concat({kinematic, mask, hit.gameObject.name, string.format("%.2f", hit.distance), tostring(miss.collider),
                             point.gameObject.tag, LayerMask.LayerToName(LayerMask.NameToLayer("Rabbit")), tostring(box.isTrigger)}, " ")
    )"),
              "true 256 ground 2.00 nil Ground Rabbit true");
    // Misuse is a Lua error naming the member; nil for an optional argument means absent.
    EXPECT_THROW(Run("body:AddForce('up')"), engine::lua::LuaException);
    // EXPECT_THROW checks only the type, so the call is repeated here to read the message.
    try {
        Run("body:AddForce('up')");
    } catch (const engine::lua::LuaException& e) {
        EXPECT_NE(std::string(e.what()).find("AddForce"), std::string::npos) << e.what();
    }
    // Lua itself would convert 3 to a string, so the binding has to check the argument's type to
    // refuse it.
    EXPECT_THROW(Run("LayerMask.GetMask('Ground', 3)"), engine::lua::LuaException);
}

}  // namespace
