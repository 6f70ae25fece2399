#include <gtest/gtest.h>

#include <utility>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "support/engine_fixture.h"

using engine::Component;
using engine::SceneObject;

namespace {

struct LookupBase : Component {};
struct LookupDerived : LookupBase {};
struct LookupOther : Component {};

// An interface that is a second base, so the component and the interface lie at different
// addresses inside the object.
struct ILookupTagged {
    virtual ~ILookupTagged() = default;
    virtual int Tag() const = 0;
};
struct LookupTagged : Component, ILookupTagged {
    explicit LookupTagged(int tag = 0) : tag(tag) {}
    int Tag() const override { return tag; }
    int tag;
};

// Many types on one object: more than the look-up remembers at once.
template <int N>
struct LookupNumbered : Component {
    int Number() const { return N; }
};

class ComponentLookup : public testsupport::EngineTest {};

TEST_F(ComponentLookup, ByTypeFindsTheSameComponentsAsACastEachTimeItIsAsked) {
    SceneObject* o = SceneObject::Create("o");
    LookupDerived* derived = o->AddComponent<LookupDerived>();
    LookupTagged* tagged = o->AddComponent<LookupTagged>(7);
    LookupOther* other = o->AddComponent<LookupOther>();
    SceneObject* bare = SceneObject::Create("bare");
    // Asked twice: the second answer comes from what the first one learnt.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(o->GetComponent<LookupBase>(), derived);
        EXPECT_EQ(o->GetComponent<LookupDerived>(), derived);
        EXPECT_EQ(o->GetComponent<LookupOther>(), other);
        EXPECT_EQ(o->GetComponent<LookupTagged>(), tagged);
        ILookupTagged* asInterface = o->GetComponent<ILookupTagged>();
        ASSERT_NE(asInterface, nullptr);
        EXPECT_EQ(asInterface, static_cast<ILookupTagged*>(tagged));
        EXPECT_EQ(asInterface->Tag(), 7);
        EXPECT_EQ(bare->GetComponent<LookupBase>(), nullptr);
        EXPECT_EQ(bare->GetComponent<ILookupTagged>(), nullptr);
        const std::vector<LookupBase*> bases = o->GetComponents<LookupBase>();
        ASSERT_EQ(bases.size(), 1u);
        EXPECT_EQ(bases[0], derived);
    }
}

template <int... N>
void AddLookupNumbered(SceneObject* o, std::integer_sequence<int, N...>) {
    (o->AddComponent<LookupNumbered<N>>(), ...);
}

template <int N>
void ExpectOneLookupNumbered(SceneObject* o) {
    const auto* c = o->GetComponent<LookupNumbered<N>>();
    ASSERT_NE(c, nullptr) << "LookupNumbered<" << N << "> not found";
    EXPECT_EQ(c->Number(), N);
}

template <int... N>
void ExpectLookupNumbered(SceneObject* o, std::integer_sequence<int, N...>) {
    (ExpectOneLookupNumbered<N>(o), ...);
}

TEST_F(ComponentLookup, ManyTypesAndDestroyedComponentsAreToldApart) {
    using Seq = std::make_integer_sequence<int, 48>;
    SceneObject* o = SceneObject::Create("o");
    AddLookupNumbered(o, Seq{});
    for (int round = 0; round < 2; ++round) ExpectLookupNumbered(o, Seq{});
    // A type another object holds too: each object answers with its own.
    SceneObject* p = SceneObject::Create("p");
    auto* mine = p->AddComponent<LookupNumbered<3>>();
    EXPECT_EQ(p->GetComponent<LookupNumbered<3>>(), mine);
    EXPECT_NE(o->GetComponent<LookupNumbered<3>>(), mine);
    // A destroyed component is no longer found; the next of its type is.
    auto* second = p->AddComponent<LookupNumbered<3>>();
    engine::DestroyImmediate(mine);
    EXPECT_EQ(p->GetComponent<LookupNumbered<3>>(), second);
    engine::DestroyImmediate(second);
    EXPECT_EQ(p->GetComponent<LookupNumbered<3>>(), nullptr);
}

}  // namespace
