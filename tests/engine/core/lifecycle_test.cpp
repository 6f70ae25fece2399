/*
 * Pins down when scene objects and their components get their hooks: on creation, activation,
 * enabling, destruction, scene changes and shutdown. Recorder components write their label and the
 * hook's name into one shared trace, and the tests run frames by hand and compare that trace with
 * the expected order. They clear it between steps, so each expectation covers only what happened
 * since the last clear. The last test turns to the hierarchy itself: paths, world placement and
 * re-parenting.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "recorder.h"
#include "support/engine_fixture.h"

using engine::SceneObject;
using testing::ElementsAre;
using testing::IsEmpty;
using testsupport::Recorder;

namespace {

// Holds the trace that the recorders of one test share. Since they all append to the same list, it
// shows the order between components as well as within one.
class Lifecycle : public testsupport::EngineTest {
protected:
    std::vector<std::string> trace;
    // Only the hooks that are not per-frame, for readable expectations.
    std::vector<std::string> Events() const {
        std::vector<std::string> out;
        for (const auto& t : trace) {
            // Matches on part of the text, so Update, FixedUpdate and LateUpdate all drop out. A
            // label that contained the word would lose all its entries too.
            if (t.find("Update") == std::string::npos) out.push_back(t);
        }
        return out;
    }
};

TEST_F(Lifecycle, AddingToAnActiveObjectAwakesAndEnablesAtOnceAndStartsBeforeTheFirstUpdate) {
    SceneObject* o = SceneObject::Create("o");
    o->AddComponent<Recorder>(&trace, "a");
    EXPECT_THAT(trace, ElementsAre("a.Awake", "a.OnEnable"));
    trace.clear();
    Eng().Frame();
    // Start comes before FixedUpdate when a fixed step falls in the first frame, else before Update.
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.front(), "a.Start");
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "a.Start"), 1);
    // Only the last two entries are compared, because the number of fixed steps in the first frame
    // is left open.
    EXPECT_THAT(std::vector<std::string>(trace.end() - 2, trace.end()), ElementsAre("a.Update", "a.LateUpdate"));
    trace.clear();
    Eng().Frame();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "a.Start"), 0);
}

TEST_F(Lifecycle, ActivationCascadesToChildrenParentFirstAndWaitsOnInactiveObjects) {
    SceneObject* parent = SceneObject::Create("parent");
    // Switched off before any component is added, so nothing may wake until the parent is switched
    // on.
    parent->SetActive(false);
    SceneObject* child = SceneObject::Create("child", parent);
    parent->AddComponent<Recorder>(&trace, "p");
    child->AddComponent<Recorder>(&trace, "c");
    EXPECT_THAT(trace, IsEmpty());
    // The child's own flag is still on; it is inactive only through its parent. That is why
    // switching the parent on is enough to wake it below.
    EXPECT_TRUE(child->ActiveSelf());
    EXPECT_FALSE(child->ActiveInHierarchy());

    parent->SetActive(true);
    // The parent finishes both Awake and OnEnable before the child gets its Awake; it is not all
    // Awakes first and then all OnEnables.
    EXPECT_THAT(trace, ElementsAre("p.Awake", "p.OnEnable", "c.Awake", "c.OnEnable"));
    trace.clear();

    parent->SetActive(false);
    EXPECT_THAT(trace, ElementsAre("p.OnDisable", "c.OnDisable"));
    trace.clear();
    Eng().RunFrames(3);
    EXPECT_THAT(trace, IsEmpty()) << "inactive objects get no per-frame calls";

    // A child switched off by itself stays off when the parent comes back.
    child->SetActive(false);
    parent->SetActive(true);
    // Awake is missing because it ran the first time, and nothing comes from c because its own
    // flag is now off.
    EXPECT_THAT(trace, ElementsAre("p.OnEnable"));
}

TEST_F(Lifecycle, DisablingAComponentStopsItsFrameCallsButAwakeAndStartRunOnce) {
    SceneObject* o = SceneObject::Create("o");
    auto* r = o->AddComponent<Recorder>(&trace, "a");
    // Disabled before any frame has run, so Start is still owed. It must not run in the two frames
    // below, but in the first frame after the component is enabled again.
    r->SetEnabled(false);
    Eng().RunFrames(2);
    EXPECT_THAT(trace, ElementsAre("a.Awake", "a.OnEnable", "a.OnDisable"));
    trace.clear();
    r->SetEnabled(true);
    Eng().Frame();
    EXPECT_THAT(Events(), ElementsAre("a.OnEnable", "a.Start"));
    trace.clear();
    r->SetEnabled(false);
    r->SetEnabled(true);
    // Both hooks are called inside SetEnabled, without waiting for a frame, and Start does not
    // come back.
    EXPECT_THAT(trace, ElementsAre("a.OnDisable", "a.OnEnable"));

    // A component added disabled is awake but not enabled.
    trace.clear();
    SceneObject* other = SceneObject::Create("other");
    other->SetActive(false);
    auto* late = other->AddComponent<Recorder>(&trace, "b");
    // Set while the object is inactive, so the component has not been woken yet. Activating the
    // object then wakes it but skips OnEnable.
    late->SetEnabled(false);
    other->SetActive(true);
    EXPECT_THAT(trace, ElementsAre("b.Awake"));
}

TEST_F(Lifecycle, ObjectsSwitchedOffAndOnManyTimesAreUpdatedOnceAFrameInTheOrderTheyCameBack) {
    std::vector<SceneObject*> objects;
    std::vector<Recorder*> recorders;
    for (const char* label : {"a", "b", "c"}) {
        objects.push_back(SceneObject::Create(label));
        recorders.push_back(objects.back()->AddComponent<Recorder>(&trace, label));
    }
    // Returns the plain Update calls since the last look and clears the trace. The dot in the
    // compared ending matters: it keeps a.Update but rejects a.FixedUpdate and a.LateUpdate.
    auto updates = [&] {
        std::vector<std::string> out;
        for (const auto& t : trace) {
            if (t.size() > 7 && t.compare(t.size() - 7, 7, ".Update") == 0) out.push_back(t);
        }
        trace.clear();
        return out;
    };
    Eng().Frame();
    EXPECT_THAT(updates(), ElementsAre("a.Update", "b.Update", "c.Update"));
    // Between frames (a list's pooled cells): each switch leaves an empty place behind.
    for (int i = 0; i < 300; ++i) {
        // Coming back puts a component at the end of the order. Each round moves b to the end and
        // then a behind it, so after the last round a, b, c has become c, b, a.
        objects[1]->SetActive(false);
        objects[1]->SetActive(true);
        recorders[0]->SetEnabled(false);
        recorders[0]->SetEnabled(true);
    }
    Eng().Frame();
    EXPECT_THAT(updates(), ElementsAre("c.Update", "b.Update", "a.Update"));
    // While the list is being walked: switched off and on from inside an Update, c waits for
    // the next frame, and nothing is called twice.
    recorders[2]->onUpdate = [&] {
        recorders[2]->onUpdate = nullptr;
        for (int i = 0; i < 300; ++i) {
            // By now c is called first and a last, so a is switched before its turn has come.
            // Having rejoined during the walk, it is left out of this frame, which shows only c
            // and b, and is last again in the next.
            objects[0]->SetActive(false);
            objects[0]->SetActive(true);
        }
    };
    Eng().Frame();
    EXPECT_THAT(updates(), ElementsAre("c.Update", "b.Update"));
    Eng().Frame();
    EXPECT_THAT(updates(), ElementsAre("c.Update", "b.Update", "a.Update"));
}

TEST_F(Lifecycle, DestroyDuringUpdateIsDeferredToTheEndOfTheFrameAndTakesTheChildren) {
    SceneObject* parent = SceneObject::Create("parent");
    SceneObject* child = SceneObject::Create("child", parent);
    auto* p = parent->AddComponent<Recorder>(&trace, "p");
    child->AddComponent<Recorder>(&trace, "c");
    engine::Ref<SceneObject> parentRef(parent), childRef(child);
    engine::Ref<Recorder> recRef(p);
    Eng().Frame();
    trace.clear();

    // The object is destroyed from inside its own component's Update, so an immediate delete would
    // pull the component away under the running call.
    p->onUpdate = [&] { engine::Destroy(parent); };
    Eng().Frame();
    // Still alive for the rest of the frame: LateUpdate runs, then the destroy.
    EXPECT_THAT(trace, testing::Contains("p.LateUpdate"));
    // Two passes over the tree, parent first in each: everything is disabled before anything is
    // destroyed.
    EXPECT_THAT(Events(), ElementsAre("p.OnDisable", "c.OnDisable", "p.OnDestroy", "c.OnDestroy"));
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(recRef);
    // The child must not be left behind as a new root when its parent goes.
    EXPECT_TRUE(Eng().ActiveScene()->GetRootObjects().empty());
}

TEST_F(Lifecycle, DestroyingAComponentLeavesItsObjectAndADelayedDestroyWaits) {
    SceneObject* o = SceneObject::Create("o");
    auto* a = o->AddComponent<Recorder>(&trace, "a");
    auto* b = o->AddComponent<Recorder>(&trace, "b");
    engine::Destroy(a);
    // The delay counts from here. With the single frame below and the 25 after it, 26 frames at
    // 1/60 s make about 0.43 s, short of 0.5; ten more make 0.6 s, which is past it.
    engine::Destroy(b, 0.5f);
    Eng().Frame();
    // Both components have the same type, so the look-up returning b shows that a has left the
    // object while b is still waiting for its time.
    EXPECT_EQ(o->GetComponent<Recorder>(), b);
    EXPECT_THAT(trace, testing::Contains("a.OnDestroy"));
    engine::Ref<Recorder> bRef(b);
    Eng().RunFrames(25);  // 0.42 s
    EXPECT_TRUE(bRef);
    Eng().RunFrames(10);
    EXPECT_FALSE(bRef);
    EXPECT_TRUE(engine::Ref<SceneObject>(o));
    // A Transform cannot be destroyed on its own.
    engine::Destroy(o->GetTransform());
    Eng().Frame();
    EXPECT_NE(o->GetTransform(), nullptr);
    EXPECT_EQ(log_.Count(engine::LogType::Error, "Transform"), 1);
}

TEST_F(Lifecycle, ASceneChangeDestroysTheOldSceneButKeepsKeptObjects) {
    std::vector<int> loadedIndices;
    // The build index follows the order of registration: Launch is 0 and GameScene is 1, which is
    // what the list must hold at the end.
    Eng().SceneLoaded().Add([&](engine::Scene& s, engine::LoadSceneMode) { loadedIndices.push_back(s.BuildIndex()); });
    Eng().SceneLoading().Add([&](const std::string& name) { trace.push_back(name + ".loading"); });
    Eng().RegisterScene("Launch", [&](engine::Scene&) {
        SceneObject::Create("stays")->AddComponent<Recorder>(&trace, "stays");
        SceneObject::Create("goes")->AddComponent<Recorder>(&trace, "goes");
    });
    Eng().RegisterScene("GameScene",
                        [&](engine::Scene&) { SceneObject::Create("new")->AddComponent<Recorder>(&trace, "new"); });

    ASSERT_TRUE(Eng().LoadSceneNow("Launch"));
    // Must happen before the next load, as it is what takes this object out of the old scene's
    // destruction.
    engine::DontDestroyOnLoad(SceneObject::Find("stays"));
    Eng().Frame();
    trace.clear();

    // Only asks for the change. The old scene stays until the frame below, where the whole
    // exchange takes place and the operation becomes done.
    auto op = Eng().LoadSceneAsync("GameScene");
    ASSERT_TRUE(op);
    EXPECT_FALSE(op->IsDone());
    Eng().Frame();
    EXPECT_TRUE(op->IsDone());
    // The new scene is announced once the old one is gone, before its builder runs.
    EXPECT_THAT(Events(),
                ElementsAre("goes.OnDisable", "goes.OnDestroy", "GameScene.loading", "new.Awake", "new.OnEnable"));
    EXPECT_THAT(loadedIndices, ElementsAre(0, 1));
    EXPECT_EQ(Eng().ActiveScene()->Name(), "GameScene");
    EXPECT_NE(SceneObject::Find("stays"), nullptr);
    EXPECT_EQ(SceneObject::Find("goes"), nullptr);

    // An unknown name gives no operation at all, so callers have to check the result for null.
    EXPECT_EQ(Eng().LoadSceneAsync("Nowhere"), nullptr);
    EXPECT_EQ(log_.Count(engine::LogType::Error, "Nowhere"), 1);

    trace.clear();
    // Shut down here and not in the fixture's teardown, so that the trace can still be checked.
    // The order between the two objects is left open, hence the superset match.
    ShutdownEngine();
    EXPECT_THAT(trace, testing::IsSupersetOf({"stays.OnApplicationQuit", "stays.OnDestroy", "new.OnDestroy"}));
}

TEST_F(Lifecycle, AnExceptionInAHookIsLoggedAndTheFrameGoesOn) {
    SceneObject* o = SceneObject::Create("o");
    auto* bad = o->AddComponent<Recorder>(&trace, "bad");
    o->AddComponent<Recorder>(&trace, "good");
    // Thrown from the first of two components on the same object, so the second shows that the
    // rest of the update list is still walked.
    bad->onUpdate = [] { throw std::runtime_error("boom"); };
    Eng().Frame();
    EXPECT_THAT(trace, testing::Contains("good.Update"));
    EXPECT_THAT(trace, testing::Contains("good.LateUpdate"));
    EXPECT_EQ(log_.Count(engine::LogType::Exception, "boom"), 1);
}

// Keeps a plain count, so a test can tell zero calls from one without searching the trace.
class Counter : public engine::Component {
public:
    int updates = 0;
    void Update() override { ++updates; }
};

TEST_F(Lifecycle, ComponentsAddedDuringUpdateStartNextFrame) {
    SceneObject* o = SceneObject::Create("o");
    auto* r = o->AddComponent<Recorder>(&trace, "a");
    Counter* added = nullptr;
    r->onUpdate = [&] {
        // The guard adds the component once; without it every later frame would add another and
        // the pointer would move on to the newest.
        if (!added) added = o->AddComponent<Counter>();
    };
    Eng().Frame();
    ASSERT_NE(added, nullptr);
    // The component was added while the updates were running, so its first Update has to wait for
    // the next frame.
    EXPECT_EQ(added->updates, 0);
    Eng().Frame();
    EXPECT_EQ(added->updates, 1);
}

TEST_F(Lifecycle, HierarchyLookupsAndWorldPlacement) {
    SceneObject* root = SceneObject::Create("root");
    SceneObject* a = SceneObject::Create("a", root);
    SceneObject* b = SceneObject::Create("b", a);
    root->GetTransform()->SetLocalPosition({10, 0, 0});
    root->GetTransform()->SetLocalScale({2, 2, 2});
    a->GetTransform()->SetLocalPosition({1, 1, 0});
    EXPECT_EQ(root->FindChild("a/b"), b);
    EXPECT_EQ(root->GetTransform()->Find("a/b"), b->GetTransform());
    // A path starts at a root object, while a bare name, as on the next line, is found at any
    // depth.
    EXPECT_EQ(SceneObject::Find("root/a/b"), b);
    EXPECT_EQ(SceneObject::Find("b"), b);
    // b sits at its parent's origin, so it shares the world position of a: 10 + 2 * 1 = 12 across
    // and 0 + 2 * 1 = 2 up, the root's scale being applied to the offset of a.
    EXPECT_TRUE(engine::Approximately(b->GetTransform()->Position(), {12, 2, 0}));

    // Re-parent keeping the world placement, then without.
    b->GetTransform()->SetParent(nullptr, true);
    EXPECT_TRUE(engine::Approximately(b->GetTransform()->Position(), {12, 2, 0}));
    // With no parent left to supply it, the scale of 2 has to move into b's own local scale for
    // the world placement to stay the same.
    EXPECT_TRUE(engine::Approximately(b->GetTransform()->LocalScale(), {2, 2, 2}));
    // Without keeping the world placement the local numbers are carried over as they are, so (12,
    // 2, 0) now counts from a and b moves in the world.
    b->GetTransform()->SetParent(a->GetTransform(), false);
    EXPECT_TRUE(engine::Approximately(b->GetTransform()->LocalPosition(), {12, 2, 0}));

    // A rotated parent turns its children.
    root->GetTransform()->SetLocalScale({1, 1, 1});
    root->GetTransform()->SetLocalEulerAngles({0, 0, 90});
    // A quarter turn about z takes the offset (1, 1) to (-1, 1); added to the root's (10, 0) that
    // gives (9, 1).
    EXPECT_TRUE(engine::Approximately(a->GetTransform()->Position(), {9, 1, 0}));
    EXPECT_TRUE(engine::Approximately(root->GetTransform()->EulerAngles(), {0, 0, 90}));

    // Moving below an inactive parent deactivates; a cycle is refused.
    SceneObject* off = SceneObject::Create("off");
    off->SetActive(false);
    b->AddComponent<Recorder>(&trace, "b");
    // Awake and OnEnable in the trace come from adding the recorder while b was active. The move
    // itself adds only OnDisable.
    b->GetTransform()->SetParent(off->GetTransform());
    EXPECT_THAT(trace, ElementsAre("b.Awake", "b.OnEnable", "b.OnDisable"));
    // a is a child of root, so this would close a loop. The refusal leaves root without a parent,
    // as it was, and logs an error.
    root->GetTransform()->SetParent(a->GetTransform());
    EXPECT_EQ(root->Parent(), nullptr);
    EXPECT_EQ(log_.Count(engine::LogType::Error, "descendant"), 1);

    SceneObject* c = SceneObject::Create("c", root);
    // A new child is added last, so the order was a, c. Moving c to the front pushes a to index 1.
    c->GetTransform()->SetAsFirstSibling();
    EXPECT_EQ(root->Child(0), c);
    EXPECT_EQ(a->GetTransform()->GetSiblingIndex(), 1);
}

}  // namespace
