#pragma once
// GenericList: named values of five kinds, filled in the editor and read at run time.
// GenericListObject: a data asset holding one list.

#include <any>
#include <array>
#include <cstdint>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/anim/animation_curve.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

struct TypeItem {
    std::string name;
    std::int32_t typeIndex = 0;  // 0 integer, 1 text, 2 curve, 3 scene object, 4 component
    std::int32_t index = 0;      // position in the list of that kind

    static const std::array<std::string, 5> typeNameList;
    static const std::array<std::type_index, 5> typeList;

    // The entry's label and type; an unknown kind raises std::out_of_range.
    const std::string& typeName() const;
    std::type_index type() const;
};

class GenericList {
public:
    std::vector<TypeItem> itemList;
    std::vector<std::int32_t> intList;
    std::vector<std::string> stringList;
    std::vector<engine::AnimationCurve> curveList;
    std::vector<engine::Ref<engine::SceneObject>> gameObjectList;
    std::vector<engine::Ref<engine::Component>> gameComponent;

    int Count() const { return static_cast<int>(itemList.size()); }

    // { the entry's name, its value }: an int, a std::string, an AnimationCurve, a SceneObject*
    // or a Component*. An entry whose kind or position does not exist raises std::out_of_range.
    std::array<std::any, 2> GetItem(int index) const;

    const std::vector<std::string>& GetStringList() const { return stringList; }
    const std::vector<engine::AnimationCurve>& GetCurveList() const { return curveList; }
    const std::vector<engine::Ref<engine::SceneObject>>& GetGameObjectList() const { return gameObjectList; }
    const std::vector<engine::Ref<engine::Component>>& GetGameComponent() const { return gameComponent; }
    // The five lists in kind order, as pointers to them (derived, never stored).
    std::array<std::any, 5> GetLists() const;
};

struct GenericListObject {
    GenericList list;
};
