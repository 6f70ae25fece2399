// Exposed classes as scripts see them: objects with identity, members, overloads, bases,
// enums, namespaces, and objects that were destroyed.
#include <string>
#include <utility>
#include <vector>

#include "engine/core/transform.h"
#include "engine/luabind/class_builder.h"
#include "engine/luabind/class_registry.h"
#include "engine/luabind/component_class.h"
#include "lua_fixture.h"

namespace {

using testsupport::LuaTest;

// Registers a few small classes, an enum and a namespaced type with the Lua binding, then drives
// them from scripts and checks both what the script reads and what the C++ side holds afterwards.
// Objects are created in C++ and handed over with SetGlobal, or created in Lua and looked up again
// from C++, so identity and state are tested in both directions. Refused operations are checked by
// a fragment of their error text, which makes the wording of those messages part of the contract.
// Each test has its own fixture and Lua state, but the static counter in Gauge is shared by the
// whole process.
enum class Mood { Calm = 0, Angry = 5 };

// The defaults matter: tests expect a fresh Gauge to read level 3, mfSpeed 1.5 and limit 9 from
// Lua.
class Gauge : public engine::Component {
public:
    int level = 3;
    float mfSpeed = 1.5f;
    // Const on purpose of the binding: registered with the same Field call as mfSpeed, it can be
    // read from scripts but assigning to it raises an error.
    const int limit = 9;
    // One value for the process, so a script's write outlives the test that made it. Tests that
    // read it without setting it first should depend on no particular number.
    static inline int created = 0;
    std::string Kind(int) const { return "number"; }
    std::string Kind(const std::string&) const { return "text"; }
    std::string Kind(int, int) const { return "two"; }
    int Level() const { return level; }
    void SetLevel(int v) { level = v; }
    void Fail() { throw std::runtime_error("gauge jammed"); }
};

class BigGauge : public Gauge {
public:
    // Exists only on the derived class, so a successful call shows that a script holds the object
    // as a BigGauge.
    int Extra() const { return 100; }
};

struct Deep {};

const engine::Registrar kClasses([] {
    using engine::lua::Class;
    // Kind has three forms, so each cast picks the one whose address is taken; without it the
    // expression is ambiguous. Doubled is given a getter alone, which makes it read-only, while
    // Level gets both halves.
    engine::ComponentClass<Gauge>("Gauge")
        .Base<engine::Component>()
        .Method("Kind", static_cast<std::string (Gauge::*)(int) const>(&Gauge::Kind))
        .Method("Kind", static_cast<std::string (Gauge::*)(const std::string&) const>(&Gauge::Kind))
        .Method("Kind", static_cast<std::string (Gauge::*)(int, int) const>(&Gauge::Kind))
        .Method("Fail", &Gauge::Fail)
        .Property("Level", &Gauge::Level, &Gauge::SetLevel)
        .Property("Doubled", [](const Gauge& g) { return g.level * 2; })
        .Field("mfSpeed", &Gauge::mfSpeed)
        .Field("limit", &Gauge::limit)
        .StaticField("created", &Gauge::created);
    // Declaring Gauge as the base is what lets a BigGauge answer to Level and created, and be
    // found when a script asks for a Gauge.
    engine::ComponentClass<BigGauge>("BigGauge").Base<Gauge>().Method("Extra", &BigGauge::Extra);
    engine::lua::Enum<Mood>("Mood").Value("Calm", Mood::Calm).Value("Angry", Mood::Angry);
    // The dots in the name become nested tables, so scripts reach this class as Outer.Inner.Deep.
    Class<Deep>("Outer.Inner.Deep").Function("Answer", []() { return 42; }).Constant("Name", std::string("deep"));
});

// A linker may leave out an object file of a static library when nothing refers to it, and its
// static registrars go with it. Checking the registry and the Lua global separately tells a lost
// registration from a class that was registered but not published to the state.
TEST_F(LuaTest, EveryAreaRegistrationSurvivesStaticLinking) {
    // These come from register_lua.cpp files inside the static engine library.
    for (const char* name :
         {"SceneObject", "Transform", "Vector3", "Time", "Log", "PrefStore", "Paths", "ByteReader", "LuaFrameLoop"}) {
        EXPECT_NE(engine::lua::ClassRegistry::Global().ByName(name), nullptr) << name;
        EXPECT_EQ(Eval<std::string>(std::string("return type(") + name + ")"), "table") << name;
    }
}

TEST_F(LuaTest, TheSameObjectIsTheSameValue) {
    engine::SceneObject* go = engine::SceneObject::Create("Hero");
    // rawequal skips any __eq metamethod, so it passes only if both lookups yield the very same
    // Lua value; a script can therefore use objects as table keys.
    EXPECT_TRUE(Eval<bool>(R"(
        local a = SceneObject.Find("Hero")
        local b = SceneObject.Find("Hero")
        return rawequal(a, b) and a.transform.gameObject == a and a.transform == a.transform
    )"));
    EXPECT_EQ(Eval<engine::SceneObject*>("return SceneObject.Find('Hero')"), go);
}

TEST_F(LuaTest, ADestroyedObjectReadsAsEmptyAndItsOperationsFail) {
    lua_.DoString(R"(
        kept = SceneObject.New("Doomed")
        keptTransform = kept.transform
        other = SceneObject.New("Other")
    )");
    engine::SceneObject* doomed = engine::SceneObject::Find("Doomed");
    engine::Destroy(doomed);
    // One frame runs between the Destroy call and the checks, so they describe the state after the
    // frame, not within it.
    Eng().Frame();
    // The script still holds its own values, so they are not nil to Lua; IsNull is how it
    // recognises them as empty, and it accepts a real nil as well.
    EXPECT_TRUE(Eval<bool>("return IsNull(kept) and IsNull(keptTransform) and IsNull(nil) and not IsNull(other)"));
    EXPECT_EQ(Eval<std::string>("return tostring(kept)"), "null");
    ExpectError("return kept.name", "the SceneObject was destroyed");
    ExpectError("kept:SetActive(false)", "the SceneObject was destroyed");
    // Re-parenting onto it is an error, not a silent move to the root.
    for (const char* code :
         {"other.transform:SetParent(keptTransform)", "other.transform:SetParent(keptTransform, false)",
          "other.transform.parent = keptTransform"})
        ExpectError(code, "the Transform was destroyed");
    // A literal nil is the accepted way to move to the root, which is why a destroyed parent has
    // to be told apart from it.
    EXPECT_TRUE(Eval<bool>("other.transform:SetParent(nil); return other.transform.parent == nil"));
    EXPECT_EQ(Eval<engine::SceneObject*>("return SceneObject.Find('Doomed')"), nullptr);
}

TEST_F(LuaTest, ComponentsByTypeNameComeBackAsTheirOwnClass) {
    // The lookup asks for Gauge but Extra belongs to BigGauge, so the value must carry the
    // object's own class. The final 2 counts the Transform and the added BigGauge.
    EXPECT_EQ(Eval<std::string>(R"(
        local go = SceneObject.New("G")
        local added = go:AddComponent("BigGauge")
        local found = go:GetComponent("Gauge")          -- by a base class name
        return tostring(rawequal(added, found)) .. " " .. found:Extra() .. " " .. found.Level .. " " ..
               tostring(go:GetComponent("Transform") == go.transform) .. " " .. #go:GetComponents("Component")
    )"),
              "true 100 3 true 2");
    // The class itself serves as well as its name.
    EXPECT_EQ(Eval<std::string>(R"(
        local go = SceneObject.New("H")
        local added = go:AddComponent(BigGauge)
        return tostring(rawequal(added, go:GetComponent(Gauge))) .. " " .. #go:GetComponents(Gauge) .. " " ..
               tostring(go:GetComponent(BigGauge).transform == go.transform)
    )"),
              "true 1 true");
    // Three different refusals: a name that is not registered, a registered class that is not a
    // component, and a component that scripts may not add.
    ExpectError("SceneObject.New('x'):GetComponent('NoSuchThing')", "no class named 'NoSuchThing'");
    ExpectError("SceneObject.New('x'):GetComponent(Vector3)", "'Vector3' is not a component type");
    ExpectError("SceneObject.New('x'):AddComponent('Transform')", "'Transform' cannot be added to an object");
}

TEST_F(LuaTest, MembersOverloadsAndBaseClasses) {
    engine::SceneObject* go = engine::SceneObject::Create("M");
    Gauge* g = go->AddComponent<Gauge>();
    lua_.SetGlobal("g", g);
    EXPECT_EQ(Eval<std::string>("return g:Kind(1) .. g:Kind('a') .. g:Kind(1, 2)"), "numbertexttwo");
    // The receiver counts as an argument in the message, hence userdata before boolean.
    ExpectError("g:Kind(true)", "no form of 'Gauge.Kind' takes (userdata, boolean)");

    lua_.DoString("g.Level = 7; g.mfSpeed = g.mfSpeed * 2; Gauge.created = 4");
    EXPECT_EQ(g->level, 7);
    EXPECT_FLOAT_EQ(g->mfSpeed, 3.f);
    EXPECT_EQ(Gauge::created, 4);
    // Level was set to 7 above, so Doubled gives 14, and the sum is 14 + 9 + 4 = 27.
    EXPECT_EQ(Eval<int>("return g.Doubled + g.limit + Gauge.created"), 14 + 9 + 4);
    ExpectError("g.Doubled = 1", "cannot set 'Doubled': Gauge has no such writable member");
    ExpectError("g.limit = 1", "no such writable member");
    // Unlike a class table, an instance refuses names it does not know, so a misspelt member is
    // reported.
    ExpectError("g.nothing = 1", "no such writable member");
    // Inherited from Component and Object.
    EXPECT_EQ(Eval<std::string>("g.enabled = false; return g.gameObject.name .. tostring(g.enabled)"), "Mfalse");
    EXPECT_FALSE(g->Enabled());
    // Lua numbers are doubles, so the id is compared in that type.
    EXPECT_EQ(Eval<double>("return g:GetInstanceID()"), static_cast<double>(g->InstanceId()));
    // The wrong receiver is named.
    ExpectError("g.Fail(SceneObject.New('y'))", "bad argument #1 to 'Gauge.Fail' (Gauge expected, got SceneObject)");
}

TEST_F(LuaTest, ReadOnlyPropertiesAndMissingFlagsAreErrorsNotShadows) {
    // Two frames bring the count to 2, so the refused assignment of 3 would be noticed if it took
    // effect.
    Eng().Frame();
    Eng().Frame();
    // Zero is true in Lua, and a missing flag could pass for false, so neither is converted. The
    // flag is argument 2 because the receiver is argument 1.
    for (const auto& [code, fragment] : std::vector<std::pair<std::string, std::string>>{
             {"Time.frameCount = 3", "cannot set 'frameCount': Time.frameCount is read-only"},
             {"SceneObject.New('a'):SetActive(nil)",
              "bad argument #2 to 'SceneObject.SetActive' (boolean expected, got nil)"},
             {"SceneObject.New('a'):SetActive()", "boolean expected, got no value"},
             {"SceneObject.New('a'):SetActive(0)", "boolean expected, got number"}})
        ExpectError(code, fragment);
    // Nothing was left behind: the property still reads the engine's count.
    EXPECT_EQ(Eval<int>("return Time.frameCount"), Eng().FrameCount());
    // Lua consults __index only for absent keys, so a raw entry here would hide the property from
    // then on; rawget looks past the metatable to show there is none.
    EXPECT_EQ(Eval<std::string>("return type(rawget(Time, 'frameCount'))"), "nil");
    // A name that is no property is still the script's own to set.
    EXPECT_EQ(Eval<int>("Time.myCounter = 5; return Time.myCounter"), 5);
}

TEST_F(LuaTest, EnumsNamespacesAndConstants) {
    // Enum values arrive as plain numbers, so arithmetic works: 5 + 0.
    EXPECT_EQ(Eval<int>("return Mood.Angry + Mood.Calm"), 5);
    EXPECT_EQ(Eval<int>("return Outer.Inner.Deep.Answer()"), 42);
    EXPECT_EQ(Eval<std::string>("return Outer.Inner.Deep.Name"), "deep");
    EXPECT_EQ(Eval<std::string>("return type(BigGauge.created)"), "number");  // statics are inherited
}

TEST_F(LuaTest, CppExceptionsBecomeLuaErrorsNamingTheOperation) {
    lua_.SetGlobal("g", engine::SceneObject::Create("F")->AddComponent<Gauge>());
    // The message is built from the script position, then the bound name, then the exception's
    // what() text.
    EXPECT_EQ(Eval<std::string>("local ok, e = pcall(function() g:Fail() end); return e"),
              "(string):1: Gauge.Fail: gauge jammed");
    // The state is fine afterwards.
    EXPECT_EQ(Eval<int>("return g.Level"), 3);
}

}  // namespace
