// Templates and scene files: reading, placing copies with the lifecycle, references into each
// copy, problems reported at their line, and writing live objects back out.
#include "engine/asset/object_tree.h"

#include "engine/asset/component_registry.h"
#include "engine/asset/prefab.h"
#include "engine/asset/scene_asset.h"
#include "engine/core/transform.h"
#include "engine/luabind/component_class.h"
#include "support/engine_fixture.h"

#include <gtest/gtest.h>

namespace {

// A file stores a mode as its number, so the values are spelled out: `"mode": 2` in the template
// below has to read back as Fly.
enum class Mode { Walk = 0, Run = 1, Fly = 2 };

// One list shared by all probes. It outlives a single test, so the fixture empties it before each
// one, and tests clear it again between steps to compare only the newest events.
std::vector<std::string>& Events() {
    static std::vector<std::string> events;
    return events;
}

// Writes what it sees at each hook, including its fields at Awake.
class Probe : public engine::Component {
public:
    // A field the file leaves out keeps the default given here. The object "Sleeping" has a Probe
    // without fields and therefore logs speed=1, while "Body" overrides it with 2.
    float speed = 1;
    int count = 0;
    std::string label;
    Mode mode = Mode::Walk;
    engine::Ref<engine::SceneObject> target;
    // A plain component pointer can be filled from a file too: the file names an object, and the
    // Probe found on that object is what gets stored.
    Probe* buddy = nullptr;
    // The file names the component type here as well, `"component": "Transform"`, next to the
    // object's path.
    engine::Ref<engine::Transform> anchor;
    std::vector<engine::Vector3> points;
    engine::Color tint;
    engine::AnimationCurve curve;
    std::vector<engine::Ref<engine::SceneObject>> crowd;

    // The speed is cut to an int so that the text reads "7" and not "7.000000". An empty reference
    // prints as "-", which keeps the expected strings exact even when nothing is set.
    void Awake() override {
        Events().push_back("Awake " + Name() + " speed=" + std::to_string(static_cast<int>(speed)) +
                           " target=" + (target ? target->Name() : "-") + " buddy=" + (buddy ? buddy->Name() : "-"));
    }
    void OnEnable() override { Events().push_back("OnEnable " + Name()); }
    void Start() override { Events().push_back("Start " + Name()); }
};

// Has no fields and logs nothing, so an object carrying only this component adds no entries to the
// event list.
class Plain : public engine::Component {};

// The strings given here are the names the files must use for types and fields. A key that matches
// none of them, such as "sped", is refused, so renaming one means changing the JSON in the tests
// too.
const engine::Registrar kRegistration([] {
    // Files only: these tests are about what templates hold.
    engine::ComponentClass<Probe>("Probe")
        .Base<engine::Component>()
        .ContentField("speed", &Probe::speed)
        .ContentField("count", &Probe::count)
        .ContentField("label", &Probe::label)
        .ContentField("mode", &Probe::mode)
        .ContentField("target", &Probe::target)
        .ContentField("buddy", &Probe::buddy)
        .ContentField("anchor", &Probe::anchor)
        .ContentField("points", &Probe::points)
        .ContentField("tint", &Probe::tint)
        .ContentField("curve", &Probe::curve)
        .ContentField("crowd", &Probe::crowd);
    engine::ComponentClass<Plain>("Plain").Base<engine::Component>();
});

// Paths are counted from the template's root, which is not named in them: "Body/Head" is the
// grandchild, and "" is the root itself, even when the reference is written on Body.
const char* kRabbit = R"({
  "name": "Rabbit", "tag": "Player", "layer": 8,
  "transform": {"position": [1, 2, 0], "rotation": [0, 0, 90], "scale": [2, 2, 1]},
  "components": [
    {"type": "Probe", "fields": {"speed": 7, "count": 3, "label": "root", "mode": 2,
       "target": {"object": "Body/Head"}, "buddy": {"object": "Body"},
       "anchor": {"object": "Body", "component": "Transform"},
       "points": [[1, 2, 3], [4, 5, 6]], "tint": [1, 0, 0],
       "curve": [[0, 0], [1, 10]], "crowd": [{"object": ""}, null, {"object": "Body/Head"}]}}
  ],
  "children": [
    {"name": "Body",
     "components": [{"type": "Probe", "fields": {"speed": 2, "target": {"object": ""}}}],
     "children": [{"name": "Head", "components": [{"type": "Plain", "enabled": false}]}]},
    {"name": "Sleeping", "active": false, "components": [{"type": "Probe"}]}
  ]
})";

class ObjectTreeTest : public testsupport::EngineTest {
protected:
    void SetUp() override { Events().clear(); }

    // Each issue becomes a test failure showing its formatted message, but ADD_FAILURE does not
    // stop the test. Callers must still assert the returned pointer before using it.
    std::shared_ptr<engine::Prefab> Read(const std::string& text) {
        std::vector<engine::ContentIssue> issues;
        auto p = engine::Prefab::Read(text, issues);
        for (const auto& i : issues) ADD_FAILURE() << engine::FormatContentIssue("prefab", text, i);
        return p;
    }
};

TEST_F(ObjectTreeTest, EachCopyGetsItsOwnObjectsFieldsAndReferences) {
    auto prefab = Read(kRabbit);
    ASSERT_TRUE(prefab);
    // The root counts as well: Rabbit, Body, Head and Sleeping.
    EXPECT_EQ(prefab->Tree().ObjectCount(), 4u);

    engine::SceneObject* a = prefab->Instantiate();
    engine::SceneObject* b = prefab->Instantiate();
    ASSERT_TRUE(a && b);
    ASSERT_NE(a, b);
    // Both copies exist before either is checked, so a reference that ended up in the other copy
    // would show for one of them.
    for (engine::SceneObject* copy : {a, b}) {
        EXPECT_EQ(copy->Name(), "Rabbit");
        EXPECT_EQ(copy->Tag(), "Player");
        EXPECT_EQ(copy->Layer(), 8);
        // No parent was passed to Instantiate, so the copy is expected in the active scene.
        EXPECT_EQ(copy->GetScene(), Eng().ActiveScene());
        EXPECT_TRUE(engine::Approximately(copy->GetTransform()->LocalPosition(), {1, 2, 0}));
        EXPECT_TRUE(engine::Approximately(copy->GetTransform()->LocalEulerAngles(), {0, 0, 90}));
        EXPECT_EQ(copy->GetTransform()->LocalScale(), (engine::Vector3{2, 2, 1}));

        auto* root = copy->GetComponent<Probe>();
        engine::SceneObject* body = copy->FindChild("Body");
        engine::SceneObject* head = copy->FindChild("Body/Head");
        ASSERT_TRUE(root && body && head);
        EXPECT_EQ(root->speed, 7);
        EXPECT_EQ(root->count, 3);
        EXPECT_EQ(root->label, "root");
        EXPECT_EQ(root->mode, Mode::Fly);
        EXPECT_EQ(root->target.Get(), head) << "references point into the same copy";
        EXPECT_EQ(root->buddy, body->GetComponent<Probe>());
        EXPECT_EQ(root->anchor.Get(), body->GetTransform());
        EXPECT_EQ(root->points, (std::vector<engine::Vector3>{{1, 2, 3}, {4, 5, 6}}));
        // The file gives three numbers for the tint; the missing alpha comes out as 1.
        EXPECT_EQ(root->tint, (engine::Color{1, 0, 0, 1}));
        // Evaluated right on the second key, [1, 10], so the result does not depend on how the
        // curve runs between its keys.
        EXPECT_FLOAT_EQ(root->curve.Evaluate(1), 10);
        ASSERT_EQ(root->crowd.size(), 3u);
        EXPECT_EQ(root->crowd[0].Get(), copy);
        // A null in the list stays as an empty entry and is not dropped, so the entries after it
        // keep their positions.
        EXPECT_FALSE(root->crowd[1]);
        EXPECT_EQ(root->crowd[2].Get(), head);
        // Body wrote an empty path, which leads to the root of its copy and not to Body itself.
        EXPECT_EQ(body->GetComponent<Probe>()->target.Get(), copy);
        EXPECT_FALSE(head->GetComponent<Plain>()->Enabled());
        EXPECT_FALSE(copy->FindChild("Sleeping")->ActiveSelf());
    }
    // Changing one copy leaves the other and the template alone.
    a->GetComponent<Probe>()->speed = 100;
    EXPECT_EQ(b->GetComponent<Probe>()->speed, 7);
    EXPECT_EQ(prefab->Instantiate()->GetComponent<Probe>()->speed, 7);
}

TEST_F(ObjectTreeTest, TheLifecycleRunsOnceEverythingIsInPlaceParentsFirst) {
    auto prefab = Read(kRabbit);
    ASSERT_TRUE(prefab);
    engine::SceneObject* copy = prefab->Instantiate();
    // Awake already sees the fields and the references, for the root and the child alike;
    // the inactive child waits.
    EXPECT_EQ(Events(), (std::vector<std::string>{"Awake Rabbit speed=7 target=Head buddy=Body", "OnEnable Rabbit",
                                                  "Awake Body speed=2 target=Rabbit buddy=-", "OnEnable Body"}));
    Events().clear();
    // Start is not part of placing the copy; it comes with the next frame, which is why the list
    // above ends at OnEnable.
    Eng().Frame();
    EXPECT_EQ(Events(), (std::vector<std::string>{"Start Rabbit", "Start Body"}));
    Events().clear();
    // Activation runs the waiting Awake and OnEnable inside this call, with no frame in between.
    copy->FindChild("Sleeping")->SetActive(true);
    EXPECT_EQ(Events(), (std::vector<std::string>{"Awake Sleeping speed=1 target=- buddy=-", "OnEnable Sleeping"}));

    // A copy below an inactive parent runs nothing until that parent is activated.
    Events().clear();
    engine::SceneObject* shelf = engine::SceneObject::Create("Shelf");
    // The shelf must be inactive before the copy is placed under it, otherwise the hooks would
    // already run during Instantiate.
    shelf->SetActive(false);
    engine::SceneObject* stored = prefab->Instantiate(shelf);
    EXPECT_EQ(stored->Parent(), shelf);
    EXPECT_TRUE(Events().empty());
    shelf->SetActive(true);
    // Awake and OnEnable for Rabbit and for Body. Sleeping is still inactive on its own account,
    // and Head carries no Probe.
    EXPECT_EQ(Events().size(), 4u);
}

TEST_F(ObjectTreeTest, ProblemsAreReportedAtTheirLineAndTheTreeIsRefused) {
    struct Case {
        std::string text;
        // Counted from 1, with every "\n" in the text starting a new line.
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"{\n  \"name\": \"A\",\n  \"components\": [\n    {\"type\": \"Nope\"}\n  ]\n}", 4,
         "unknown component type \"Nope\""},
        {"{\"name\": \"A\",\n \"components\": [{\"type\": \"Probe\",\n   \"fields\": {\"sped\": 1}}]}", 3,
         "Probe has no field \"sped\""},
        {"{\"name\": \"A\",\n \"components\": [{\"type\": \"Probe\", \"fields\": {\n  \"count\": 1.5}}]}", 3,
         "expects a whole number"},
        {"{\"name\": \"A\", \"components\": [{\"type\": \"Probe\", \"fields\": {\n\n \"target\": {\"object\": "
         "\"Gone\"}}}]}",
         3, "no object at the path 'Gone'"},
        {"{\"name\": \"A\", \"children\": [{\"name\": \"B\"}],\n \"components\": [{\"type\": \"Probe\", \"fields\": {\n"
         " \"buddy\": {\"object\": \"B\"}}}]}",
         3, "the object 'B' has no component of type Probe"},
        {"{\"name\": \"A\",\n \"colour\": 1}", 2, "unknown key \"colour\""},
        {"{\"name\": \"A\",\n \"layer\": 40}", 2, "\"layer\" expects a whole number from 0 to 31"},
        {"{\"name\": \"A\",\n \"children\": [\n  {\"name\": \"B\",,}]}", 3, "not valid JSON: line 3"},
    };
    for (const Case& c : cases) {
        std::vector<engine::ContentIssue> issues;
        auto p = engine::Prefab::Read(c.text, issues);
        // Has to be an assert, because the lines after it read issues[0]. It also stops one
        // mistake from being reported twice.
        ASSERT_EQ(issues.size(), 1u) << c.text;
        const std::string message = engine::FormatContentIssue("a.prefab", c.text, issues[0]);
        EXPECT_NE(message.find("a.prefab:" + std::to_string(c.line) + ": "), std::string::npos) << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

TEST_F(ObjectTreeTest, ARefusalNamesTheObjectPathTheTypeAndTheField) {
    struct Case {
        const char* fields;
        const char* message;
    };
    const Case cases[] = {
        {R"({"speed": "fast"})", "the object 'Menu/Row/Cell': Probe field \"speed\": expects a number"},
        {R"({"count": [1]})", "the object 'Menu/Row/Cell': Probe field \"count\": expects a whole number"},
        {R"({"sped": 1})", "the object 'Menu/Row/Cell': Probe has no field \"sped\""},
    };
    for (const Case& c : cases) {
        const std::string text = std::string(R"({"children": [{"children": [{"components": [{"fields": )") + c.fields +
                                 R"(, "type": "Probe"}], "name": "Cell"}], "name": "Row"}], "name": "Menu"})";
        std::vector<engine::ContentIssue> issues;
        EXPECT_FALSE(engine::Prefab::Read(text, issues)) << c.fields;
        ASSERT_EQ(issues.size(), 1u) << c.fields;
        EXPECT_NE(engine::FormatContentIssue("ui/menu.prefab", text, issues[0])
                      .find(std::string("ui/menu.prefab:1: ") + c.message),
                  std::string::npos)
            << engine::FormatContentIssue("ui/menu.prefab", text, issues[0]);
    }
    std::vector<engine::ContentIssue> issues;
    const std::string text = R"({"name": "Menu", "components": [{"type": "Gone"}]})";
    EXPECT_FALSE(engine::Prefab::Read(text, issues));
    ASSERT_EQ(issues.size(), 1u);
    // Compared whole, unlike the searches above, so this also pins what stands before and after
    // the message. For a root object the path is just its name.
    EXPECT_EQ(engine::FormatContentIssue("ui/menu.prefab", text, issues[0]),
              "ui/menu.prefab:1: the object 'Menu': unknown component type \"Gone\"");
}

// Object chains as deep as the limit place; one level more refuses the whole tree with one
// problem at the first object beyond it, in templates and scene files alike, and a tree far
// deeper than any content is refused the same way before it is walked.
TEST_F(ObjectTreeTest, TreesNestedBeyondTheDepthLimitAreRefusedWhole) {
    // Builds `depth` objects, each the only child of the one before, named n0 to n(depth-1).
    // chain(3) opens n0, n1 and n2, closes two child lists with "}]" and then the root with "}".
    auto chain = [](int depth) {
        std::string text = R"({"name": "n0")";
        for (int i = 1; i < depth; ++i) text += R"(, "children": [{"name": "n)" + std::to_string(i) + "\"";
        for (int i = 1; i < depth; ++i) text += "}]";
        return text + "}";
    };
    // The expected messages below spell the limit out as 200, so they have to follow if this
    // constant changes.
    const int limit = engine::ObjectTree::kMaxDepth;
    {
        std::vector<engine::ContentIssue> issues;
        auto p = engine::Prefab::Read(chain(limit), issues);
        ASSERT_TRUE(p);
        EXPECT_TRUE(issues.empty());
        engine::SceneObject* root = p->Instantiate();
        ASSERT_TRUE(root);
        const engine::Transform* t = root->GetTransform();
        // From the root it takes limit - 1 steps to reach the last object. The child count is
        // asserted first, so GetChild(0) is not asked of an object without children.
        for (int i = 1; i < limit; ++i) {
            ASSERT_EQ(t->ChildCount(), 1u) << "level " << i;
            t = t->GetChild(0);
        }
        EXPECT_EQ(t->Owner()->Name(), "n" + std::to_string(limit - 1));
    }
    struct Case {
        std::string text;
        // A template's text is one object, while a scene's holds a list of roots under "objects".
        engine::ObjectTree::Form form;
        const char* message;
    };
    // An object and its child list are two levels of JSON, so 201 objects nest 401 deep, still
    // under 512, and the object limit is what reports. 8000 objects nest 15999 deep and meet the
    // JSON limit instead. The scene has two chains that are too deep after a good root, and still
    // one problem is expected.
    const Case cases[] = {
        {chain(limit + 1), engine::ObjectTree::Form::Template, "objects are nested deeper than 200 levels"},
        {"{\"objects\": [{\"name\": \"ok\"}, " + chain(limit + 1) + ", " + chain(limit + 1) + "]}",
         engine::ObjectTree::Form::Scene, "objects are nested deeper than 200 levels"},
        {chain(8000), engine::ObjectTree::Form::Template, "nested deeper than 512 levels"},
    };
    for (const Case& c : cases) {
        std::vector<engine::ContentIssue> issues;
        EXPECT_FALSE(engine::ObjectTree::ReadText(c.text, c.form, issues));
        ASSERT_EQ(issues.size(), 1u) << "one problem, not one per level or sibling";
        EXPECT_NE(engine::FormatContentIssue("deep", c.text, issues[0]).find(c.message), std::string::npos)
            << issues[0].message;
    }
}

// Builds a tree by hand, writes it, reads it, places a copy and writes that copy again. Equal
// texts then cover everything the writer puts out, without comparing field by field.
TEST_F(ObjectTreeTest, LiveObjectsWrittenOutReadBackTheSame) {
    engine::SceneObject* root = engine::SceneObject::Create("Built");
    root->SetTag("Enemy");
    root->GetTransform()->SetLocalPosition({3, 4, 5});
    engine::SceneObject* arm = engine::SceneObject::Create("Arm", root);
    engine::SceneObject* hand = engine::SceneObject::Create("Hand", arm);
    hand->SetActive(false);
    auto* p = root->AddComponent<Probe>();
    p->speed = 9;
    p->label = "written";
    p->target = hand;
    p->buddy = arm->AddComponent<Probe>();
    p->anchor = hand->GetTransform();
    p->crowd = {root, arm};
    p->curve = engine::AnimationCurve::Linear(0, 1, 2, 3);
    arm->AddComponent<Plain>()->SetEnabled(false);

    std::vector<std::string> errors;
    const std::string text = engine::ObjectTree::WriteTemplate(*root, errors).dump(2);
    EXPECT_TRUE(errors.empty());
    auto prefab = Read(text);
    ASSERT_TRUE(prefab);
    engine::SceneObject* copy = prefab->Instantiate();
    EXPECT_EQ(engine::ObjectTree::WriteTemplate(*copy, errors).dump(2), text);
    EXPECT_TRUE(errors.empty());
    // The copy's reference must lead to its own hand, not to the one in the tree that was written.
    EXPECT_EQ(copy->GetComponent<Probe>()->target.Get(), copy->FindChild("Arm/Hand"));

    // A reference leaving the written tree cannot be written; it is reported and left empty.
    p->target = engine::SceneObject::Create("Outside");
    const auto out = engine::ObjectTree::WriteTemplate(*root, errors);
    // The same list served both earlier writes and was checked to be empty after each, so this one
    // entry comes from the last write.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Probe.target"), std::string::npos) << errors[0];
    EXPECT_TRUE(out["components"][0]["fields"]["target"].is_null());
}

TEST_F(ObjectTreeTest, AResolvedSceneFileBuildsItsRootsIntoTheLoadedScene) {
    // A scene has several roots, so its paths begin with the root's name: "Player/Body". Camera
    // also stands before Player in the file, so its reference points at an object that comes
    // later.
    const std::string text = R"({"objects": [
        {"name": "Camera", "components": [{"type": "Probe", "fields": {"target": {"object": "Player/Body"}}}]},
        {"name": "Player", "children": [{"name": "Body"}]}]})";
    std::vector<engine::ContentIssue> issues;
    auto scene = engine::SceneAsset::Read(text, issues);
    ASSERT_TRUE(scene);
    ASSERT_TRUE(issues.empty());
    // The lambdas hold the scene by shared pointer, so it stays alive for as long as the resolver
    // or a builder keeps them. A null builder means the name is not this resolver's.
    Eng().AddSceneResolver([scene](std::string_view name) -> engine::SceneBuilder {
        if (name != "FromFile") return nullptr;
        return engine::SceneAsset::BuilderFor("FromFile", [scene] { return scene; });
    });
    ASSERT_TRUE(Eng().LoadSceneAsync("FromFile"));
    // The new scene is looked at only after a frame has run, since the load was only requested
    // above.
    Eng().Frame();
    ASSERT_EQ(Eng().ActiveScene()->Name(), "FromFile");
    const auto roots = Eng().ActiveScene()->GetRootObjects();
    ASSERT_EQ(roots.size(), 2u);
    // Roots keep the order of the file: Camera first, Player second.
    EXPECT_EQ(roots[0]->GetComponent<Probe>()->target.Get(), roots[1]->FindChild("Body"));
    // Camera is woken first and already sees Body by name, so the later root was in place before
    // any Awake ran.
    EXPECT_EQ(Events().front(), "Awake Camera speed=1 target=Body buddy=-");

    // A scene whose file cannot be had is empty, with the reason logged.
    Eng().AddSceneResolver([](std::string_view name) -> engine::SceneBuilder {
        // The name is recognised and a builder is returned; it is the asset behind it that turns
        // out to be null. That separates a scene that cannot be read from a name nobody knows.
        return name == "Lost" ? engine::SceneAsset::BuilderFor("Lost", [] { return nullptr; }) : nullptr;
    });
    Eng().LoadSceneAsync("Lost");
    Eng().Frame();
    // The load still goes through: the active scene is now one without roots, not the earlier
    // "FromFile" with its two.
    EXPECT_EQ(Eng().ActiveScene()->RootCount(), 0u);
    EXPECT_EQ(log_.Count(engine::LogType::Error, "The scene 'Lost'"), 1);
}

}  // namespace
