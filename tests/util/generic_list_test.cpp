/*
 * Checks that an entry of a GenericList reaches its value through two numbers: a kind that picks
 * one of the typed lists, and a position inside that list. GetItem gives back the name and the
 * value as std::any, so each cast here has to name the exact stored type.
 */
#include <gtest/gtest.h>

#include "engine/core/transform.h"
#include "support/engine_fixture.h"
#include "util/generic_list.h"

namespace {

using GenericListTest = testsupport::EngineTest;

TEST_F(GenericListTest, EntriesReadTheValueTheyPointAtInTheListOfTheirKind) {
    engine::SceneObject* obj = engine::SceneObject::Create("target");
    GenericList list;
    list.intList = {10, 20, 30};
    list.stringList = {"a", "b"};
    list.curveList = {engine::AnimationCurve::Linear(0, 0, 1, 2)};
    list.gameObjectList = {obj};
    list.gameComponent = {engine::Ref<engine::Component>(obj->GetTransform())};
    // Each entry is name, kind, position: {"speed", 0, 2} leads to intList[2], which is 30, and
    // {"label", 1, 1} to stringList[1], which is "b".
    list.itemList = {{"speed", 0, 2}, {"label", 1, 1}, {"curve", 2, 0}, {"who", 3, 0}, {"comp", 4, 0}};

    EXPECT_EQ(list.Count(), 5) << "entries, not values";
    auto item = list.GetItem(0);
    EXPECT_EQ(std::any_cast<std::string>(item[0]), "speed");
    EXPECT_EQ(std::any_cast<std::int32_t>(item[1]), 30);
    EXPECT_EQ(std::any_cast<std::string>(list.GetItem(1)[1]), "b");
    EXPECT_FLOAT_EQ(std::any_cast<engine::AnimationCurve>(list.GetItem(2)[1]).Evaluate(0.5f), 1.f);
    EXPECT_EQ(std::any_cast<engine::SceneObject*>(list.GetItem(3)[1]), obj);
    EXPECT_EQ(std::any_cast<engine::Component*>(list.GetItem(4)[1]),
              static_cast<engine::Component*>(obj->GetTransform()));
    EXPECT_EQ(list.itemList[4].typeName(), "Comp");
    EXPECT_EQ(list.itemList[0].typeName(), "int");
    // The pointer must be the member's own address; a copy of the list would fail here.
    EXPECT_EQ(std::any_cast<const std::vector<std::int32_t>*>(list.GetLists()[0]), &list.intList);
}

TEST_F(GenericListTest, AMissingEntryKindOrPositionRaises) {
    GenericList list;
    list.intList = {1};
    // Position 5 is past the single int, kind 9 has no list, and index 3 below is past the three
    // entries.
    list.itemList = {{"ok", 0, 0}, {"far", 0, 5}, {"odd", 9, 0}};
    EXPECT_NO_THROW(list.GetItem(0));
    EXPECT_THROW(list.GetItem(1), std::out_of_range);
    EXPECT_THROW(list.GetItem(2), std::out_of_range);
    EXPECT_THROW(list.GetItem(3), std::out_of_range);
    EXPECT_THROW(list.itemList[2].typeName(), std::out_of_range);
}

}  // namespace
