#pragma once
// What the binding knows of an exposed C++ class: its Lua name, its base, its members as
// callables, and how to reach it from an engine object. Built once per process from the
// registrations (class_registry.h), then laid into each Lua state (LuaState::BindAll).

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/luabind/lua_api.h"

namespace engine {
class Object;
class Component;
class SceneObject;
}  // namespace engine

namespace engine::lua {

struct ClassInfo;

// One bound operation. Call reads its arguments from the Lua stack (index 1 on) and pushes its
// results; it throws ConvertError for a bad argument and lets other C++ exceptions out (the
// trampoline turns both into Lua errors). Matches tells an overload set whether the arguments
// on the stack fit this one, by count and type.
class Callable {
public:
    Callable(std::string name, int arity) : name_(std::move(name)), arity_(arity) {}
    virtual ~Callable() = default;
    Callable(const Callable&) = delete;
    Callable& operator=(const Callable&) = delete;

    virtual int Call(lua_State* L) = 0;
    virtual bool Matches(lua_State* L) const = 0;
    // A C function calling this callable (its pointer as upvalue 1) without a virtual call;
    // null: the generic one.
    virtual lua_CFunction Entry() const { return nullptr; }

    const std::string& Name() const { return name_; }
    // "SceneObject.SetActive", for error messages.
    std::string FullName() const;
    int Arity() const { return arity_; }  // Lua arguments, self included; -1 = any
    void SetOwner(const ClassInfo* owner) { owner_ = owner; }

private:
    std::string name_;
    int arity_;
    const ClassInfo* owner_ = nullptr;
};

using Overloads = std::vector<Callable*>;

struct ClassInfo {
    std::string name;  // Lua name; '.' separates the namespace tables ("LogSystem.LogDebug")
    std::type_index type = typeid(void);
    const std::type_info* typeInfo = &typeid(void);
    std::uint16_t index = 0;                // position among all classes (ClassAt)
    bool hidden = false;                    // not placed in the global table (helper types)
    void (*destroyValue)(void*) = nullptr;  // destroys an owned value of exactly this class
    bool hasInstances = false;              // values of the class reach Lua (a metatable exists)
    // Its address keys, in each state's registry, the metatable of lent values (PushLent).
    char lentMetatableKey = 0;

    // The base class, set by registration and resolved when the registry is built.
    std::type_index baseType = typeid(void);
    void* (*upcast)(void*) = nullptr;  // pointer to this class -> pointer to the base
    const ClassInfo* base = nullptr;

    // Engine objects: identity and liveness come from engine::Object.
    bool isObject = false;
    void* (*fromObject)(Object*) = nullptr;  // dynamic_cast, null when not this class
    // Components: finding them on an object. Creating them goes through the component
    // registry (engine/luabind/component_class.h), shared with prefabs.
    Component* (*findComponent)(const SceneObject*) = nullptr;
    std::vector<Component*> (*findComponents)(const SceneObject*) = nullptr;

    // Members declared on this class.
    std::map<std::string, Overloads> methods;                       // instance operations, called with self
    std::map<std::string, Overloads> functions;                     // static operations
    std::map<std::string, Callable*> getters, setters;              // instance properties
    std::map<std::string, Callable*> staticGetters, staticSetters;  // static properties
    std::map<std::string, Overloads> metas;                         // "__add", "__tostring", ...
    std::vector<std::pair<std::string, double>> numbers;            // enum values, constants
    std::vector<std::pair<std::string, std::string>> texts;         // text constants

    // With the bases' members folded in (derived members hide base ones); set when built.
    std::map<std::string, Overloads> allMethods;
    std::map<std::string, Callable*> allGetters, allSetters, allStaticGetters, allStaticSetters;
    std::map<std::string, Overloads> allMetas;
    int depth = 0;  // number of bases above

    bool DerivesFrom(const ClassInfo* other) const {
        for (const ClassInfo* c = this; c; c = c->base)
            if (c == other) return true;
        return false;
    }
};

inline std::string Callable::FullName() const {
    return owner_ && !owner_->name.empty() ? owner_->name + "." + name_ : name_;
}

// The ClassInfo of T in this process, or null while T is not exposed.
template <typename T>
const ClassInfo*& ClassSlot() {
    static const ClassInfo* info = nullptr;
    return info;
}

}  // namespace engine::lua
