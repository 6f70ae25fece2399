// The extension tools as the scripts call them: CustomET.ExtensionTool, GameObjectUtil and
// StatementList. A separator is one character; anything else is a script error naming the
// operation.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/register_file.h"
#include "engine/core/transform.h"
#include "engine/luabind/class_builder.h"
#include "engine/luabind/lua_api.h"
#include "engine/luabind/type_arg.h"
#include "util/extension_tool.h"
#include "util/game_object_util.h"
#include "util/statement_list.h"

// Binds three helper classes for scripts, mostly through small lambdas that fix the argument types
// and forward to the C++ functions. Calls that take a separator pass it through Sep first, and
// calls that take a component type go through ComponentType, so a bad argument raises an error
// before any work is done. The table helpers work on the Lua stack directly because their keys and
// values may be of any type. ToEnum and the parent search rely on the class information carried by
// a TypeArg.
TORVANE_REGISTER_FILE();

namespace {

using CustomET::ExtensionTool;
using engine::SceneObject;
using engine::Transform;
using engine::Vector3;

// Turns the separator text of a script into the char the C++ functions take. Length is counted in
// bytes, so an empty string, a longer one and a single character that needs several UTF-8 bytes
// are all refused. For example, Sep("||", "ToArray") throws a message that starts with "ToArray:"
// and quotes "||".
char Sep(std::string_view split, const char* op) {
    if (split.size() != 1) {
        throw std::invalid_argument(std::string(op) + ": the separator must be one character, not \"" +
                                    std::string(split) + "\"");
    }
    return split.front();
}

// Registers one setter under the same name twice, for a Transform and for a SceneObject. The
// second form only fetches the object's transform, so both end in the same fn.
template <typename Fn>
void Positions(engine::lua::ClassBuilder<ExtensionTool>& c, const char* name, Fn fn) {
    c.Function(name, [fn](Transform* t, float v) { fn(t, v); });
    c.Function(name, [fn](SceneObject* o, float v) { fn(o->GetTransform(), v); });
}

// The containers of scripts are tables: AddItem copies an array and appends, AddOrReplace and
// TryAdd set a key of a table in place (raw, any key type).
int AddItem(lua_State* L) {
    // A missing or nil list counts as an empty one, so a script can start a list with its first
    // AddItem. Any other value that is not a table raises a Lua argument error.
    const bool none = lua_isnoneornil(L, 1);
    if (!none) luaL_checktype(L, 1, LUA_TTABLE);
    // The length is Lua's own array length, so keys outside 1..n, such as string keys, are not
    // carried over to the copy.
    const int n = none ? 0 : static_cast<int>(lua_objlen(L, 1));
    // Sized for the copy plus the new item. The result is a new table and the script's own table
    // stays as it was, so the caller has to keep the returned value.
    lua_createtable(L, n + 1, 0);
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, 1, i);
        // With the element on top, the new table sits at -2. The call pops the element, which
        // leaves the new table on top for the next round.
        lua_rawseti(L, -2, i);
    }
    // The item goes right after the copied ones: for {a, b} and c, n is 2 and c is stored at index
    // 3.
    lua_pushvalue(L, 2);
    lua_rawseti(L, -2, n + 1);
    return 1;
}

int AddOrReplace(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checkany(L, 2);
    // luaL_checkany accepts an explicit nil, so this separate test is needed. Lua cannot store
    // under a nil key, and the message here names the operation.
    if (lua_isnil(L, 2)) return luaL_error(L, "AddOrReplace: the key is nil");
    // Makes the stack exactly table, key, value, because lua_rawset takes the top two entries. A
    // missing value becomes nil, and storing nil removes the key from the table.
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 0;
}

int TryAdd(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checkany(L, 2);
    if (lua_isnil(L, 2)) return luaL_error(L, "TryAdd: the key is nil");
    // As in AddOrReplace, extra arguments are dropped and a missing value becomes nil, so key and
    // value stay at 2 and 3 for the store at the end.
    lua_settop(L, 3);
    // The lookup replaces the key on top of the stack with the value found, so it is given a copy
    // and the original key remains for lua_rawset.
    lua_pushvalue(L, 2);
    lua_rawget(L, 1);
    // Only nil means absent: a key that holds false counts as present and is not overwritten.
    if (!lua_isnil(L, -1)) {
        // The key can be of any type, so Lua's tostring makes the text for the message. It works
        // on a copy of the key, and "?" stands in if the result is not text.
        lua_getglobal(L, "tostring");
        lua_pushvalue(L, 2);
        lua_call(L, 1, 1);
        const char* key = lua_tostring(L, -1);
        ExtensionTool::LogError("The key \"" + std::string(key ? key : "?") + " already exist.");
        lua_pushboolean(L, 0);
        return 1;
    }
    // Removes the nil left by the lookup, so that key and value are the top two entries again.
    lua_pop(L, 1);
    lua_rawset(L, 1);
    lua_pushboolean(L, 1);
    return 1;
}

// An enumeration exposed to scripts: a class of values only.
bool IsEnum(const engine::lua::ClassInfo& c) {
    // One method, function or getter is enough to rule a class out, and so is having no numbers at
    // all.
    return !c.numbers.empty() && c.methods.empty() && c.functions.empty() && c.getters.empty() && !c.isObject;
}

// The member of `type` named `str`, as its number; 0 with the message for an unknown name, and
// nil with the message when `type` is no enumeration.
std::optional<double> ToEnum(const engine::lua::TypeArg& type, std::string_view str) {
    if (!IsEnum(*type.info)) {
        ExtensionTool::LogError("The \"" + type.info->name + "\" is not a enum type.");
        return std::nullopt;
    }
    // The comparison is exact and case-sensitive. With members Red = 0 and Blue = 1, "Blue" gives
    // 1, while "blue" falls through to the message and gives 0, the same number as Red. A caller
    // cannot tell those two apart by the result alone.
    for (const auto& [name, value] : type.info->numbers)
        if (name == str) return value;
    ExtensionTool::LogError("The string \"" + std::string(str) + "\" connot be parsed to Enum \"" + type.info->name +
                            "\".");
    return 0.0;
}

// A class counts as a component type when it has a findComponent function, which InParents then
// calls for each parent. Checking it here keeps an empty function from being called.
const engine::lua::ClassInfo& ComponentType(const engine::lua::TypeArg& type, const char* op) {
    if (!type.info->findComponent)
        throw std::invalid_argument(std::string(op) + ": '" + type.info->name + "' is not a component type");
    return *type.info;
}

// The first component of `type` on a parent of `t` (t itself excluded); nil at the root.
engine::Component* InParents(Transform* t, const engine::lua::TypeArg& type, const char* op) {
    // The type is checked before the walk, so a wrong type is an error even when t is null or has
    // no parent.
    const engine::lua::ClassInfo& c = ComponentType(type, op);
    // Starts at the parent and moves upwards, so the nearest match wins. A null t skips the loop
    // and gives the same null as a search that finds nothing.
    for (Transform* p = t ? t->Parent() : nullptr; p; p = p->Parent()) {
        if (engine::Component* found = c.findComponent(p->Owner())) return found;
    }
    return nullptr;
}

// Both forms of a handler setter: (object, callback) and (object, childName, callback).
template <typename Cb>
void PointerSetter(engine::lua::ClassBuilder<ExtensionTool>& c, const char* name, void (*own)(SceneObject*, Cb),
                   SceneObject* (*child)(SceneObject*, std::string_view, Cb)) {
    // This form returns nothing to the script, whereas the form with a child name passes on the
    // object that the C++ function returns.
    c.Function(name, [own](SceneObject* o, Cb cb) { own(o, std::move(cb)); });
    c.Function(name, [child](SceneObject* o, std::string_view childName, Cb cb) {
        return child(o, childName, std::move(cb));
    });
}

const engine::Registrar kRegistration([] {
    auto tool = engine::lua::Class<ExtensionTool>("CustomET.ExtensionTool");
    // The lambdas settle on the Transform version of each setter, and Positions derives the
    // SceneObject version from it.
    Positions(tool, "SetLocalPosX", [](Transform* t, float v) { ExtensionTool::SetLocalPosX(t, v); });
    Positions(tool, "SetLocalPosY", [](Transform* t, float v) { ExtensionTool::SetLocalPosY(t, v); });
    Positions(tool, "SetLocalPosZ", [](Transform* t, float v) { ExtensionTool::SetLocalPosZ(t, v); });
    Positions(tool, "SetPosX", [](Transform* t, float v) { ExtensionTool::SetPosX(t, v); });
    Positions(tool, "SetPosY", [](Transform* t, float v) { ExtensionTool::SetPosY(t, v); });
    Positions(tool, "SetPosZ", [](Transform* t, float v) { ExtensionTool::SetPosZ(t, v); });
    // Functions that share a name are overloads told apart by their arguments, so each lambda
    // spells out its parameter types. A new overload needs a parameter list that differs from
    // those already bound under that name.
    tool.Function("SetLocalPos",
                  [](Transform* t, float x, float y, float z) { ExtensionTool::SetLocalPos(t, x, y, z); })
        .Function("SetLocalPos",
                  [](SceneObject* o, float x, float y, float z) { ExtensionTool::SetLocalPos(o, x, y, z); })
        .Function("SetPos", [](Transform* t, float x, float y, float z) { ExtensionTool::SetPos(t, x, y, z); })
        .Function("SetPos", [](SceneObject* o, float x, float y, float z) { ExtensionTool::SetPos(o, x, y, z); })
        .Function("ResetLocalTransformation", [](Transform* t) { ExtensionTool::ResetLocalTransformation(t); })
        .Function("ResetLocalTransformation", [](SceneObject* o) { ExtensionTool::ResetLocalTransformation(o); })
        .Function("FindChild",
                  [](Transform* parent, std::string_view name) { return ExtensionTool::FindChild(parent, name); })
        .Function("FindChildByName",
                  [](Transform* parent, std::string_view name) { return ExtensionTool::FindChildByName(parent, name); })
        .Function("FindChildByName", [](SceneObject* parent,
                                        std::string_view name) { return ExtensionTool::FindChildByName(parent, name); })
        .Function("ToInt", [](std::string_view s) { return ExtensionTool::ToInt(s); })
        .Function("ToFloat", [](std::string_view s) { return ExtensionTool::ToFloat(s); })
        .Function("ToBool", [](std::string_view s) { return ExtensionTool::ToBool(s); })
        .Function("ToVector3",
                  [](std::string_view s, std::string_view split) {
                      // Sep runs while the arguments are being evaluated, so a bad separator
                      // throws before any of the text is parsed.
                      return ExtensionTool::ToVector3(s, Sep(split, "ToVector3"));
                  })
        .Function("ToColor", [](std::string_view s,
                                std::string_view split) { return ExtensionTool::ToColor(s, Sep(split, "ToColor")); })
        .Function("ToString", [](const Vector3& v,
                                 std::string_view split) { return ExtensionTool::ToString(v, Sep(split, "ToString")); })
        .Function("ToString", [](const engine::Color& c,
                                 std::string_view split) { return ExtensionTool::ToString(c, Sep(split, "ToString")); })
        .Function("ToString",
                  [](const std::optional<std::vector<Vector3>>& list, std::string_view v3Split,
                     std::string_view coordinateSplit) {
                      // A nil list gives nil back. The separators are not looked at in that case,
                      // because Sep is only called on the branch that has a list.
                      return list ? std::optional<std::string>(ExtensionTool::ToString(
                                        *list, Sep(v3Split, "ToString"), Sep(coordinateSplit, "ToString")))
                                  : std::nullopt;
                  })
        .Function("ToArray",
                  [](std::string_view s, std::string_view v3Split, std::string_view coordinateSplit) {
                      // With two separators the text is read as a list of vectors: the first parts
                      // the vectors and the second parts the coordinates inside one. The overload
                      // with a single separator yields plain texts instead.
                      return ExtensionTool::ToArray(s, Sep(v3Split, "ToArray"), Sep(coordinateSplit, "ToArray"));
                  })
        .Function("ToList",
                  [](std::string_view s, std::string_view v3Split, std::string_view coordinateSplit) {
                      return ExtensionTool::ToList(s, Sep(v3Split, "ToList"), Sep(coordinateSplit, "ToList"));
                  })
        // Without a type, the scripts' elements are texts.
        .Function("ToArray",
                  [](std::string_view s, std::string_view split) {
                      return ExtensionTool::ToArray<std::string>(s, Sep(split, "ToArray"));
                  })
        .Function("ToList",
                  [](std::string_view s, std::string_view split) {
                      return ExtensionTool::ToList<std::string>(s, Sep(split, "ToList"));
                  })
        .Function("ToStringWithoutSplit",
                  [](const std::optional<std::vector<std::string>>& list) {
                      // The optional keeps nil distinct from an empty table: nil returns nil,
                      // while an empty table still reaches the C++ function.
                      return list ? std::optional<std::string>(ExtensionTool::ToStringWithoutSplit(*list))
                                  : std::nullopt;
                  })
        .Function("SetPrecision", [](float v, float p) { return ExtensionTool::SetPrecision(v, p); })
        .Function("SetPrecisionToString", [](float v, float p) { return ExtensionTool::SetPrecisionToString(v, p); })
        .Function("CalculateAngleToPoint",
                  [](const Vector3& center, float radius, float theta) {
                      return ExtensionTool::CalculateAngleToPoint(center, radius, theta);
                  })
        .Function("LogError", [](std::string_view msg) { ExtensionTool::LogError(msg); })
        .Function("DebugOpen", [](int openType) { ExtensionTool::DebugOpen(openType); });
    // These three receive the lua_State itself instead of converted arguments. AddOrReplace and
    // TryAdd have to change the script's own table, which a converted copy would not allow.
    tool.RawFunction("AddItem", &AddItem)
        .RawFunction("AddOrReplace", &AddOrReplace)
        .RawFunction("TryAdd", &TryAdd)
        .Function("ToEnum", &ToEnum)
        .Function("ToString",
                  [](const std::optional<std::vector<std::string>>& list, std::string_view split) {
                      // Shares its name with the vector, colour and vector list forms. It takes
                      // one separator where the vector list takes two, and the first argument sets
                      // it apart from the vector and colour forms.
                      return list ? std::optional<std::string>(ExtensionTool::ToString(*list, Sep(split, "ToString")))
                                  : std::nullopt;
                  })
        .Function(
            "FindComponentInParents",
            [](Transform* t, const engine::lua::TypeArg& type) { return InParents(t, type, "FindComponentInParents"); })
        .Function("GetComponentInParents", [](SceneObject* o, const engine::lua::TypeArg& type) {
            // A null object becomes a null transform, which InParents answers with nil once the
            // type has been checked.
            return InParents(o ? o->GetTransform() : nullptr, type, "GetComponentInParents");
        });
    // The same overloaded name is passed twice. The two function pointer parameters of
    // PointerSetter have different shapes, so each picks its own overload, and the callback type
    // Cb is deduced from them.
    PointerSetter(tool, "SetClickEventListener", &ExtensionTool::SetClickEventListener,
                  &ExtensionTool::SetClickEventListener);
    PointerSetter(tool, "SetDownEventListener", &ExtensionTool::SetDownEventListener,
                  &ExtensionTool::SetDownEventListener);
    PointerSetter(tool, "SetUpEventListener", &ExtensionTool::SetUpEventListener, &ExtensionTool::SetUpEventListener);
    PointerSetter(tool, "SetEnterEventListener", &ExtensionTool::SetEnterEventListener,
                  &ExtensionTool::SetEnterEventListener);
    PointerSetter(tool, "SetExitEventListener", &ExtensionTool::SetExitEventListener,
                  &ExtensionTool::SetExitEventListener);
    PointerSetter(tool, "SetSelectEventListener", &ExtensionTool::SetSelectEventListener,
                  &ExtensionTool::SetSelectEventListener);
    PointerSetter(tool, "SetUpdateSelectEventListener", &ExtensionTool::SetUpdateSelectEventListener,
                  &ExtensionTool::SetUpdateSelectEventListener);

    // Functions bound by address keep their C++ signature, while the lambdas state the exact
    // parameters to expose. AddChildToParent takes its name as an optional, so a script may pass
    // nil for it.
    engine::lua::Class<GameObjectUtil>("GameObjectUtil")
        .Constant("DIR_SEP", GameObjectUtil::DIR_SEP)
        .StaticProperty("scaleMin", &GameObjectUtil::scaleMin)
        .Function("GetChilds", &GameObjectUtil::GetChilds)
        .Function("RemoveAllChildren", &GameObjectUtil::RemoveAllChildren)
        .Function("AddChildToParent",
                  [](SceneObject* parent, SceneObject* child, std::optional<std::string> name) {
                      return GameObjectUtil::AddChildToParent(parent, child, name);
                  })
        .Function("GetFullPath", &GameObjectUtil::GetFullPath)
        .Function("SetLayerRecursive", [](Transform* t, int layer) { GameObjectUtil::SetLayerRecursive(t, layer); })
        .Function("FindChild", [](Transform* p, std::string_view n) { return GameObjectUtil::FindChild(p, n); })
        .Function("FindName", [](Transform* p, std::string_view n) { return GameObjectUtil::FindName(p, n); })
        .Function("WorldToScenePoint", &GameObjectUtil::WorldToScenePoint)
        .Function("ReSetScrollView", &GameObjectUtil::ReSetScrollView);

    // Scripts reach the one shared object through the Instance property and call the methods on
    // it. StatementColor32Array(3) gives three colours with all channels zero, and a count of zero
    // or less gives an empty list.
    engine::lua::Class<StatementList>("StatementList")
        .StaticProperty("Instance", [] { return &StatementList::Instance(); })
        .Method("StatementString", &StatementList::StatementString)
        .Method("StatementColor32Array", &StatementList::StatementColor32Array);
});

}  // namespace
