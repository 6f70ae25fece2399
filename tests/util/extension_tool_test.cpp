/*
 * Checks the parsing, formatting, container, transform and tree helpers of ExtensionTool,
 * GameObjectUtil and PublicFunction, from C++ first and from a Lua script at the end. Most bad
 * input doesn't throw but gives an empty value and a log line, so many tests compare both the
 * result and the text that Errors() returns. Errors() reads the whole log, hence the Clear calls
 * between steps. The enum and the component defined here are registered under names of their own,
 * by which scripts and error texts refer to them.
 */
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/process_reset.h"
#include "engine/core/registrar.h"
#include "engine/core/transform.h"
#include "engine/luabind/class_builder.h"
#include "engine/luabind/component_class.h"
#include "engine/luabind/lua_state.h"
#include "support/engine_fixture.h"
#include "util/extension_tool.h"
#include "util/game_object_util.h"
#include "util/public_function.h"
#include "util/statement_list.h"

using CustomET::ExtensionTool;
using engine::LogType;
using engine::SceneObject;
using engine::Vector3;

namespace {

// Sun has the value 0, which is what ToEnum falls back to when a name doesn't match.
enum class Weather { Sun = 0, Rain = 1, Snow = 2 };
// Registers the enum from a namespace-scope object, before any test runs. "TestWeather" is the
// name that scripts pass to ToEnum and that its error text shows, so it has to agree with the
// expectations below.
const engine::Registrar kWeather([] {
    engine::lua::Enum<Weather>("TestWeather")
        .Value("Sun", Weather::Sun)
        .Value("Rain", Weather::Rain)
        .Value("Snow", Weather::Snow);
});

const char* kErr = "<color=#00ff00ff>Error: ";

class ExtensionToolTest : public testsupport::EngineTest {
protected:
    // Process-wide state goes last, after the base fixture has taken down what may still use it.
    void TearDown() override {
        EngineTest::TearDown();
        engine::ResetProcessState();
    }
    // Messages logged through LogError, without the colour markup.
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (const auto& m : log_.Messages()) {
            // Other log types are passed over, so a test that also logs plain lines can still
            // compare its errors exactly.
            if (m.type != LogType::Error) continue;
            const std::string prefix = kErr, suffix = "</color>";
            // rfind with position 0 can match only at the start, which makes it a test for the
            // prefix. These are EXPECT checks because ASSERT needs a function that returns void.
            EXPECT_EQ(m.text.rfind(prefix, 0), 0u) << m.text;
            EXPECT_GE(m.text.size(), prefix.size() + suffix.size());
            EXPECT_EQ(m.text.substr(m.text.size() - suffix.size()), suffix);
            out.push_back(m.text.substr(prefix.size(), m.text.size() - prefix.size() - suffix.size()));
        }
        return out;
    }
};

TEST_F(ExtensionToolTest, SetPrecisionToString) {
    struct Case {
        float value, precision;
        const char* text;
    };
    // Below 1, the precision sets the number of decimals and the value is rounded: 0.25 keeps two
    // (3.14), 0.5 keeps one (3.1), and zeros are filled in (2.00). From 1 up, the value is cut
    // towards zero to a multiple of a step: 17.8 at 5 gives 15, and -17.8 gives -15. The step
    // comes from the leading digit of the precision: 57 at 25 gives 40, a multiple of 20, and 1.2
    // at 1.9 gives 1.
    const std::vector<Case> cases = {
        {3.14159f, 0.001f, "3.142"},
        {2, 0.01f, "2.00"},
        {123.4f, 10, "120"},
        {17.8f, 5, "15"},
        {57, 25, "40"},
        {-17.8f, 5, "-15"},
        {1.049f, 0.01f, "1.05"},
        {1.996f, 0.01f, "2.00"},
        {-1.996f, 0.01f, "-2.00"},
        {-0.996f, 0.01f, "-1.00"},
        {5, 0.01f, "5.00"},
        {3.14159f, 0.25f, "3.14"},
        {3.14159f, 0.5f, "3.1"},
        {1.5f, 0.00001f, "1.50000"},
        {1.23f, 0.0001f, "1.2300"},
        {0.0449f, 0.01f, "0.04"},
        {9.9999f, 0.001f, "10.000"},
        {1.2f, 1.9f, "1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtensionTool::SetPrecisionToString(c.value, c.precision), c.text) << c.value << " @ " << c.precision;
    }
    EXPECT_FLOAT_EQ(ExtensionTool::SetPrecision(3.14159f, 0.01f), 3.14f);
    // Zero has neither a step nor a count of decimals. It is refused with an exception, unlike the
    // parsers' bad input, which is logged.
    EXPECT_THROW(ExtensionTool::SetPrecisionToString(1.5f, 0), std::invalid_argument);
}

TEST_F(ExtensionToolTest, ScalarParsersLogAndGiveTheEmptyValue) {
    EXPECT_EQ(ExtensionTool::ToInt("42"), 42);
    // Spaces around the number are accepted and log nothing.
    EXPECT_EQ(ExtensionTool::ToInt(" -7 "), -7);
    EXPECT_EQ(ExtensionTool::ToInt("2147483648"), 0);  // beyond 32 bits
    EXPECT_EQ(ExtensionTool::ToInt("4.5"), 0);
    EXPECT_FLOAT_EQ(ExtensionTool::ToFloat("2.5"), 2.5f);
    EXPECT_FLOAT_EQ(ExtensionTool::ToFloat("1e3"), 1000.f);
    EXPECT_FLOAT_EQ(ExtensionTool::ToFloat("abc"), 0.f);
    EXPECT_TRUE(ExtensionTool::ToBool("TrUe"));
    EXPECT_FALSE(ExtensionTool::ToBool("False"));
    EXPECT_FALSE(ExtensionTool::ToBool("yes"));
    // "False" and "yes" both return false; only the log tells a parsed value from a failed one.
    // The texts are compared letter for letter, so they have to follow the tool's wording exactly.
    const std::vector<std::string> expected = {
        "The string \"2147483648\" connot be parsed to int.", "The string \"4.5\" connot be parsed to int.",
        "The string \"abc\" connot be parsed to float.", "The string \"yes\" connot be parsed to bool."};
    EXPECT_EQ(Errors(), expected);
}

TEST_F(ExtensionToolTest, VectorsAndColoursFromSeparatedTexts) {
    struct Case {
        const char* text;
        char split;
        Vector3 vector;
        std::vector<std::string> errors;
    };
    // Missing parts stay 0 without an error, and a fourth part is ignored. A part that can't be
    // parsed becomes 0 and logs one error, while its neighbours keep their values. A dot is
    // refused as a separator, since it also marks decimals: the result is the zero vector and one
    // error.
    const std::vector<Case> cases = {
        {"1,2,3", ',', {1, 2, 3}, {}},
        {"1,2", ',', {1, 2, 0}, {}},
        {"1.5;-2;0.25;9", ';', {1.5f, -2, 0.25f}, {}},
        {"1,x,3", ',', {1, 0, 3}, {"The string \"x\" connot be parsed to float."}},
        {"1.2.3", '.', {0, 0, 0}, {"the char \".\" cannot be split."}},
    };
    for (const Case& c : cases) {
        // Without this, the errors of earlier cases would be counted against this one.
        log_.Clear();
        const Vector3 v = ExtensionTool::ToVector3(c.text, c.split);
        // Exact comparison works because the values used, such as 1.5 and 0.25, have exact binary
        // forms.
        EXPECT_EQ(v.x, c.vector.x) << c.text;
        EXPECT_EQ(v.y, c.vector.y) << c.text;
        EXPECT_EQ(v.z, c.vector.z) << c.text;
        EXPECT_EQ(Errors(), c.errors) << c.text;
    }

    // Text holds colours on a 0 to 255 scale, the Color on 0 to 1, so 255 becomes 1 and, going
    // back, 0.5 becomes 127.5.
    EXPECT_EQ(ExtensionTool::ToColor("255,0,0,255", ','), (engine::Color{1, 0, 0, 1}));
    // A missing alpha is 0 like any other missing part, which makes the colour fully transparent,
    // not opaque.
    EXPECT_EQ(ExtensionTool::ToColor("255,0,0", ','), (engine::Color{1, 0, 0, 0}));
    EXPECT_EQ(ExtensionTool::ToColor("255.0.0", '.'), (engine::Color{0, 0, 0, 0}));
    EXPECT_EQ(ExtensionTool::ToString(Vector3{1, 2.5f, -3}, ','), "1,2.5,-3");
    // Writing refuses the dot too, and the caller can tell this from real text because the result
    // is nullopt.
    EXPECT_EQ(ExtensionTool::ToString(Vector3{1, 2, 3}, '.'), std::nullopt);
    EXPECT_EQ(ExtensionTool::ToString(engine::Color{1, 0, 0.5f, 1}, '|'), "255|0|127.5|255");
    EXPECT_EQ(ExtensionTool::ToString(engine::Color{1, 0, 0, 1}, '.'), std::nullopt);
}

TEST_F(ExtensionToolTest, ListsOfVectorsAndOfTypedElements) {
    // '|' parts the vectors and ',' their components. The middle "x" is a vector whose first part
    // fails and whose others are missing, so it becomes 0,0,0 with a single error and keeps its
    // place in the list.
    const auto list = ExtensionTool::ToArray("1,2,3|x|4,5,6", '|', ',');
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[0].z, 3);
    EXPECT_EQ((*list)[1].x, 0);
    EXPECT_EQ((*list)[2].y, 5);
    EXPECT_EQ(Errors(), std::vector<std::string>{"The string \"x\" connot be parsed to float."});
    EXPECT_EQ(ExtensionTool::ToString(*list, '|', ','), "1,2,3|0,0,0|4,5,6");
    // Empty text gives no list at all, where a list with one zero vector might be expected.
    EXPECT_FALSE(ExtensionTool::ToList("", '|', ','));

    log_.Clear();
    // A bad element becomes the type's empty value and isn't dropped, so later elements keep their
    // index.
    EXPECT_EQ(ExtensionTool::ToArray<int>("1,x,3", ','), (std::vector<int>{1, 0, 3}));
    EXPECT_EQ(ExtensionTool::ToList<bool>("true;FALSE;maybe", ';'), (std::vector<bool>{true, false, false}));
    // Two separators in a row enclose an empty string, which counts as an element and isn't an
    // error.
    EXPECT_EQ(ExtensionTool::ToArray<std::string>("a,,b", ','), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_FALSE(ExtensionTool::ToArray<float>("", ','));
    // The element parsers name the type Int32 or Boolean, where ToInt and ToBool write int and
    // bool.
    const std::vector<std::string> expected = {"The string \"x\" connot be parsed to Int32.",
                                               "The string \"maybe\" connot be parsed to Boolean."};
    EXPECT_EQ(Errors(), expected);
    EXPECT_EQ(ExtensionTool::ToString(std::vector<float>{1, 2.5f}, ';'), "1;2.5");
    // 1, 23 and 4 run together as "1234", which can't be split back into the same numbers.
    EXPECT_EQ(ExtensionTool::ToStringWithoutSplit(std::vector<int>{1, 23, 4}), "1234");
}

TEST_F(ExtensionToolTest, EnumsArraysAndDictionaries) {
    EXPECT_EQ(ExtensionTool::ToEnum<Weather>("Rain"), Weather::Rain);
    EXPECT_EQ(ExtensionTool::ToEnum<Weather>("rain"), Weather::Sun);  // exact case only
    // A type that isn't a registered enum gives its zero value and an error of a different kind.
    EXPECT_EQ(ExtensionTool::ToEnum<int>("Rain"), 0);
    const std::vector<std::string> expected = {"The string \"rain\" connot be parsed to Enum \"TestWeather\".",
                                               "The \"int\" is not a enum type."};
    EXPECT_EQ(Errors(), expected);

    // A null array counts as empty. The element type is spelled out because it can't be deduced
    // from nullptr.
    EXPECT_EQ(ExtensionTool::AddItem<int>(nullptr, 4), std::vector<int>{4});
    const std::vector<int> a{1, 2};
    EXPECT_EQ(ExtensionTool::AddItem(&a, 3), (std::vector<int>{1, 2, 3}));
    // AddItem returns a new vector and leaves its source as it was.
    EXPECT_EQ(a.size(), 2u);

    log_.Clear();
    std::map<std::string, int> dict;
    EXPECT_TRUE(ExtensionTool::TryAdd(dict, std::string("k"), 1));
    // A key that is taken keeps its first value; the refusal shows both in the result and in the
    // log.
    EXPECT_FALSE(ExtensionTool::TryAdd(dict, std::string("k"), 2));
    EXPECT_EQ(dict["k"], 1);
    EXPECT_EQ(Errors(), std::vector<std::string>{"The key \"k already exist."});
    // The existing "k" is overwritten and the absent "n" is added, neither with an error.
    ExtensionTool::AddOrReplace(dict, std::string("k"), 5);
    ExtensionTool::AddOrReplace(dict, std::string("n"), 6);
    EXPECT_EQ(dict, (std::map<std::string, int>{{"k", 5}, {"n", 6}}));
}

TEST_F(ExtensionToolTest, DebugOpenSwitchesTheEngineLog) {
    struct Case {
        int openType;
        bool enabled;
        LogType filter;
    };
    // 0 turns the log off and leaves the filter alone; 1, 2 and 3 turn it on and let through more
    // each time. A number above that, here 7, acts like 3.
    const std::vector<Case> cases = {{0, false, LogType::Warning},
                                     {1, true, LogType::Error},
                                     {2, true, LogType::Warning},
                                     {3, true, LogType::Log},
                                     {7, true, LogType::Log}};
    // Set beforehand so that the first case, which must come first, can show the filter unchanged.
    engine::Log::SetFilter(LogType::Warning);
    for (const Case& c : cases) {
        ExtensionTool::DebugOpen(c.openType);
        EXPECT_EQ(engine::Log::Enabled(), c.enabled) << c.openType;
        EXPECT_EQ(engine::Log::Filter(), c.filter) << c.openType;
    }
    ExtensionTool::DebugOpen(1);
    log_.Clear();
    engine::Log::Warning("w");
    engine::Log::Error("e");
    engine::Log::Exception("x");
    // With the filter at Error the warning is dropped, while the error and the exception both
    // pass.
    EXPECT_EQ(log_.Messages().size(), 2u);
}

TEST_F(ExtensionToolTest, PositionsAndTheLocalReset) {
    SceneObject* parent = SceneObject::Create("parent");
    // The offset keeps world and local coordinates apart, so a mix-up of the two would show.
    parent->GetTransform()->SetLocalPosition({10, 0, 0});
    SceneObject* o = SceneObject::Create("o", parent);
    o->GetTransform()->SetLocalPosition({1, 2, 3});
    ExtensionTool::SetLocalPosY(o, 7);
    EXPECT_EQ(o->GetTransform()->LocalPosition().y, 7);
    EXPECT_EQ(o->GetTransform()->LocalPosition().x, 1);
    ExtensionTool::SetPosX(o->GetTransform(), 0);  // world 0 = local -10
    EXPECT_FLOAT_EQ(o->GetTransform()->LocalPosition().x, -10);
    // Setting world x alone leaves the other axes where they were.
    EXPECT_FLOAT_EQ(o->GetTransform()->LocalPosition().z, 3);
    ExtensionTool::SetPos(o, 10, 1, 1);
    // World x 10 less the parent's 10 is local 0.
    EXPECT_FLOAT_EQ(o->GetTransform()->LocalPosition().x, 0);
    // Rotation and scale are moved off their defaults first; otherwise the reset below would prove
    // nothing.
    o->GetTransform()->SetLocalEulerAngles({0, 0, 45});
    o->GetTransform()->SetLocalScale({2, 2, 2});
    ExtensionTool::ResetLocalTransformation(o);
    EXPECT_EQ(o->GetTransform()->LocalPosition().y, 0);
    EXPECT_EQ(o->GetTransform()->LocalEulerAngles().z, 0);
    EXPECT_EQ(o->GetTransform()->LocalScale().x, 1);
    // A quarter turn on a circle of radius 2 around (1,1): x = 1 + 2·cos = 1 and y = 1 + 2·sin =
    // 3. The z of the centre, 5, isn't taken over. The tolerance absorbs the rounding of the
    // angle.
    const Vector3 p = ExtensionTool::CalculateAngleToPoint({1, 1, 5}, 2, 3.14159265f / 2);
    EXPECT_NEAR(p.x, 1, 1e-5);
    EXPECT_NEAR(p.y, 3, 1e-5);
    EXPECT_EQ(p.z, 0);
}

TEST_F(ExtensionToolTest, ChildLookups) {
    // root / a / target(deep in a)   root / b / target(deep in b)   root / target? no: direct later
    SceneObject* root = SceneObject::Create("root");
    // a is created before b, and that sibling order decides which deep "target" is found first.
    SceneObject* a = SceneObject::Create("a", root);
    SceneObject* deepA = SceneObject::Create("target", SceneObject::Create("x", a));
    SceneObject* b = SceneObject::Create("b", root);
    SceneObject* deepB = SceneObject::Create("target", b);
    (void)deepB;
    // Among deeper ones, the first child subtree wins.
    EXPECT_EQ(ExtensionTool::FindChild(root->GetTransform(), "target"), deepA->GetTransform());
    // A direct child wins over deeper ones.
    SceneObject* direct = SceneObject::Create("target", root);
    EXPECT_EQ(ExtensionTool::FindChild(root->GetTransform(), "target"), direct->GetTransform());
    // A path may start below a deeper node: x is a child of a, not of root.
    EXPECT_EQ(ExtensionTool::FindChild(root->GetTransform(), "x/target"), deepA->GetTransform());
    // An empty name and a null start both give nullptr quietly, unlike FindChildByName, which logs
    // a miss.
    EXPECT_EQ(ExtensionTool::FindChild(root->GetTransform(), ""), nullptr);
    EXPECT_EQ(ExtensionTool::FindChild(nullptr, "a"), nullptr);
    EXPECT_TRUE(Errors().empty());

    // A miss changes the tree: the placeholder is created as a child of a. Callers get an object
    // they can use, but have to check its name to notice the failure.
    SceneObject* placeholder = ExtensionTool::FindChildByName(a, "missing");
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->Name(), "nullGameObject");
    EXPECT_EQ(placeholder->Parent(), a);
    EXPECT_EQ(Errors(),
              std::vector<std::string>{
                  "Cannot find the child named \"missing\" below parent \"a\". System built a \"nullGameObject\"."});

    // GameObjectUtil's search takes the object itself and inactive descendants, depth-first.
    a->SetActive(false);
    // Strict depth-first order reaches the target inside a before root's own child "target", which
    // ExtensionTool::FindChild would prefer.
    EXPECT_EQ(GameObjectUtil::FindChild(root->GetTransform(), "target"), deepA->GetTransform());
    EXPECT_EQ(GameObjectUtil::FindName(root->GetTransform(), "root"), root->GetTransform());
    EXPECT_EQ(GameObjectUtil::FindChild(root->GetTransform(), "none"), nullptr);
    EXPECT_EQ(GameObjectUtil::GetFullPath(deepA->GetTransform()), "/root/a/x/target");
    EXPECT_EQ(PublicFunction::GetHierarchy(deepA), "/root/a/x/target");
    // Lists direct children in sibling order, with the inactive a among them.
    EXPECT_EQ(GameObjectUtil::GetChilds(root), (std::vector<SceneObject*>{a, b, direct}));

    // Starts at a, so the layer reaches a's descendants but neither root nor b's branch.
    GameObjectUtil::SetLayerRecursive(a->GetTransform(), 5);
    EXPECT_EQ(deepA->Layer(), 5);
    EXPECT_EQ(root->Layer(), 0);

    GameObjectUtil::RemoveAllChildren(root);
    // The children are gone from the count at once, without a frame in between.
    EXPECT_EQ(root->ChildCount(), 0u);
}

// An empty component: it serves as something to search for. The registration under it lets scripts
// ask for the type by name.
class Marker : public engine::Component {};
const engine::Registrar kMarker([] { engine::ComponentClass<Marker>("TestMarker").Base<engine::Component>(); });

TEST_F(ExtensionToolTest, AddChildToParentAndComponentsUpTheTree) {
    SceneObject* parent = SceneObject::Create("parent");
    parent->SetLayer(3);
    parent->GetTransform()->SetLocalPosition({5, 5, 0});
    parent->GetTransform()->SetLocalScale({2, 2, 2});
    SceneObject* child = SceneObject::Create("child");
    SceneObject::Create("grandchild", child);
    child->GetTransform()->SetLocalEulerAngles({0, 0, 30});
    child->GetTransform()->SetLocalPosition({9, 9, 9});
    // Attaching resets the child's local position to 0 and its scale to 1, keeps its rotation of
    // 30 degrees, and gives it the parent's layer and the new name. The unusual values set above
    // make each of these visible.
    EXPECT_EQ(GameObjectUtil::AddChildToParent(parent, child, std::string("renamed")), child);
    EXPECT_EQ(child->Parent(), parent);
    EXPECT_EQ(child->Name(), "renamed");
    EXPECT_EQ(child->Layer(), 3);
    // The layer goes to the child alone; the grandchild stays on 0.
    EXPECT_EQ(child->Child(0)->Layer(), 0);
    EXPECT_EQ(child->GetTransform()->LocalPosition().x, 0);
    EXPECT_EQ(child->GetTransform()->LocalScale().x, 1);
    EXPECT_NEAR(child->GetTransform()->LocalEulerAngles().z, 30, 1e-3);
    // Without a name the child keeps the one it has. Adding it again to the same parent is
    // allowed.
    GameObjectUtil::AddChildToParent(parent, child, std::nullopt);
    EXPECT_EQ(child->Name(), "renamed");

    parent->AddComponent<Marker>();
    // Climbs from the grandchild past child, which has no Marker, to parent.
    EXPECT_EQ(ExtensionTool::GetComponentInParents<Marker>(child->Child(0)), parent->GetComponent<Marker>());
    // The search starts one level above the given transform, so parent's own Marker doesn't count.
    EXPECT_EQ(ExtensionTool::FindComponentInParents<Marker>(parent->GetTransform()), nullptr);  // itself excluded
}

TEST_F(ExtensionToolTest, PublicFunctionLookupsAndTheirDebugLine) {
    SceneObject* root = SceneObject::Create("runner");
    SceneObject* mid = SceneObject::Create("mid", root);
    SceneObject* leaf = SceneObject::Create("leaf", mid);
    Marker* m = SceneObject::Create("target", mid)->AddComponent<Marker>();
    root->AddComponent<Marker>();

    EXPECT_EQ(PublicFunction::GetComponentByLocalPath<Marker>(mid, "target"), m);
    // The number counts steps up: two from leaf go through mid to runner. With a path, one step
    // leads to mid and "target" is looked up from there.
    EXPECT_EQ(PublicFunction::GetComponentByInt<Marker>(leaf, 2), root->GetComponent<Marker>());
    EXPECT_EQ(PublicFunction::GetComponentByInt<Marker>(leaf, 1, "target"), m);
    // Lookups that succeed write nothing, so the two lines counted below come from the two misses.
    EXPECT_EQ(log_.Count(LogType::Log), 0);

    EXPECT_EQ(PublicFunction::GetComponentByLocalPath<Marker>(mid, "nothing/here"), nullptr);
    // Zero steps means leaf itself, which has no Marker.
    EXPECT_EQ(PublicFunction::GetComponentByInt<Marker>(leaf, 0), nullptr);
    // ASSERT, because the next checks index these messages. The text holds the name of the calling
    // source file, so renaming this file means changing the expected lines too.
    ASSERT_EQ(log_.Count(LogType::Log), 2);
    EXPECT_EQ(log_.Messages()[0].text,
              "错误调用类名称:extension_tool_test.cpp传入参数mid (SceneObject)传入数据nothing/here");
    EXPECT_EQ(log_.Messages()[1].text, "错误调用类名称:extension_tool_test.cpp传入参数leaf (SceneObject)传入数据0");
    // Three steps from leaf lead past runner, which has no parent. That is an exception, not a
    // null result with a log line.
    EXPECT_THROW(PublicFunction::GetComponentByInt<Marker>(leaf, 3), std::out_of_range);
}

TEST_F(ExtensionToolTest, TheScriptsReachTheTools) {
    engine::lua::LuaState lua;
    lua.BindAll();
    SceneObject* o = SceneObject::Create("scripted");
    lua.SetGlobal("go", o);
    // The bindings follow the C++ rules, with nil in place of nullopt and null. What differs is
    // the kind of failure: a separator longer than one character, or a class that isn't a
    // component, raises a Lua error that pcall catches, while ToEnum on a class that isn't an enum
    // returns nil and logs. AddItem copies its table, whereas AddOrReplace and TryAdd change the
    // one they are given.
    lua.DoString(R"(
        local T = CustomET.ExtensionTool
        T.SetLocalPosX(go, 4)
        local v = T.ToVector3("1,2", ",")
        assert(v.x == 1 and v.y == 2 and v.z == 0)
        assert(T.SetPrecisionToString(3.14159, 0.001) == "3.142")
        assert(T.ToString(v, ".") == nil)
        local list = T.ToArray("1,2,3|4,5,6", "|", ",")
        assert(#list == 2 and list[2].y == 5)
        assert(T.ToArray("", "|", ",") == nil)
        assert(#T.ToArray("a;b", ";") == 2)
        assert(T.FindChildByName(go, "kid").name == "nullGameObject")
        assert(GameObjectUtil.DIR_SEP == "/")
        assert(#StatementList.Instance:StatementString() == 0)
        assert(#StatementList.Instance:StatementColor32Array(3) == 3)
        local ok, err = pcall(T.ToVector3, "1,2", ",,")
        assert(not ok and tostring(err):find("ToVector3"), tostring(err))

        -- containers
        local a = T.AddItem(nil, "x")
        local b = T.AddItem(a, "y")
        assert(#a == 1 and #b == 2 and b[2] == "y")
        assert(T.ToString({1, "b", 2.5}, ";") == "1;b;2.5")
        local d = {}
        T.AddOrReplace(d, "k", 1)
        T.AddOrReplace(d, "k", 2)
        assert(d.k == 2)
        assert(T.TryAdd(d, "k", 3) == false and d.k == 2)
        assert(T.TryAdd(d, 7, "seven") == true and d[7] == "seven")

        -- enumerations by their class
        assert(T.ToEnum(TestWeather, "Rain") == 1)
        assert(T.ToEnum("TestWeather", "Snow") == 2)
        assert(T.ToEnum("TestWeather", "snow") == 0)
        assert(T.ToEnum("GameObjectUtil", "x") == nil)

        -- components up the tree
        go:AddComponent("TestMarker")
        local leaf = SceneObject.New("leaf", SceneObject.New("kid", go))
        assert(T.GetComponentInParents(leaf, "TestMarker") == go:GetComponent("TestMarker"))
        assert(T.FindComponentInParents(go.transform, "TestMarker") == nil)
        local bad = pcall(T.GetComponentInParents, leaf, "GameObjectUtil")
        assert(not bad)
    )");
    EXPECT_EQ(o->GetTransform()->LocalPosition().x, 4);
    // Counts errors holding this fragment: the refused "k" logs one, and the accepted key 7 adds
    // none.
    EXPECT_EQ(log_.Count(LogType::Error, "The key \"k already exist."), 1);
    // "snow" in the wrong case is the one failed name; "Rain" and "Snow" matched.
    EXPECT_EQ(log_.Count(LogType::Error, "connot be parsed to Enum \"TestWeather\"."), 1);
    EXPECT_EQ(log_.Count(LogType::Error, "The \"GameObjectUtil\" is not a enum type."), 1);
}

}  // namespace
