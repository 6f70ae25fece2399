/*
 * Resolves the entries of a list of mixed kinds, where each entry names a kind and a position in
 * that kind's own vector. The two static tables, the switch in GetItem and the array from GetLists
 * all follow the same kind order, so a new kind has to be added to each at the same place.
 */
#include "util/generic_list.h"

#include <stdexcept>

#include "engine/core/type_name.h"

const std::array<std::string, 5> TypeItem::typeNameList = {"int", "string", engine::TypeName<engine::AnimationCurve>(),
                                                           engine::TypeName<engine::SceneObject>(), "Comp"};

const std::array<std::type_index, 5> TypeItem::typeList = {
    std::type_index(typeid(std::int32_t)), std::type_index(typeid(std::string)),
    std::type_index(typeid(engine::AnimationCurve)), std::type_index(typeid(engine::SceneObject)),
    std::type_index(typeid(engine::Component))};

// A negative kind turns into a huge std::size_t in the cast, so at() rejects it just like one that
// is too large.
const std::string& TypeItem::typeName() const { return typeNameList.at(static_cast<std::size_t>(typeIndex)); }
std::type_index TypeItem::type() const { return typeList.at(static_cast<std::size_t>(typeIndex)); }

namespace {
// Tests for a negative index before the cast to unsigned; with three values, 0 to 2 pass while -1
// and 3 throw.
template <typename List>
const auto& At(const List& list, std::int32_t index, const char* kind) {
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) {
        throw std::out_of_range(std::string("GenericList: no ") + kind + " value at position " + std::to_string(index));
    }
    return list[static_cast<std::size_t>(index)];
}
}  // namespace

std::array<std::any, 2> GenericList::GetItem(int index) const {
    if (index < 0 || index >= Count()) {
        throw std::out_of_range("GenericList: no entry " + std::to_string(index));
    }
    const TypeItem& item = itemList[static_cast<std::size_t>(index)];
    switch (item.typeIndex) {
        case 0: return {item.name, At(intList, item.index, "int")};
        case 1: return {item.name, At(stringList, item.index, "string")};
        case 2: return {item.name, At(curveList, item.index, "curve")};
        // Get unwraps the Ref, so the std::any holds a plain pointer and must be cast to that
        // type, not to a Ref.
        case 3: return {item.name, At(gameObjectList, item.index, "object").Get()};
        case 4: return {item.name, At(gameComponent, item.index, "component").Get()};
        default: throw std::out_of_range("GenericList: unknown kind " + std::to_string(item.typeIndex));
    }
}

// The method is const, so each std::any holds a pointer to a const vector and std::any_cast must
// name that exact type. The pointers are valid only as long as this object lives.
std::array<std::any, 5> GenericList::GetLists() const {
    return {&intList, &stringList, &curveList, &gameObjectList, &gameComponent};
}
