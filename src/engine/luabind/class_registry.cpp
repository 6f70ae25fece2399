/*
 * Holds the process-wide table of classes exposed to Lua and turns raw registrations into a form
 * ready for lookup. Registration code fills it through Declare and Keep; EnsureBuilt then runs
 * Resolve, which links each class to its base and folds inherited members into the all* maps.
 * ClassOfObject relies on the depths and flags computed there and remembers its answers per
 * dynamic type. Declaring after a build marks the table stale, so EnsureBuilt must run again
 * before the new members show up in those maps.
 */
#include "engine/luabind/class_registry.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <typeinfo>

#include "engine/core/object.h"
#include "engine/log/log.h"

namespace engine::lua {

ClassRegistry& ClassRegistry::Global() {
    static ClassRegistry registry;
    return registry;
}

void ClassRegistry::EnsureBuilt() {
    // A nested call made while Resolve is running returns at once instead of starting a second
    // pass over half-filled maps.
    if (building_) return;
    // Declaring a class after the build (a late registration function) clears built_.
    RunRegistrations();
    if (built_) return;
    building_ = true;
    Resolve();
    building_ = false;
    built_ = true;
}

ClassInfo& ClassRegistry::Declare(std::type_index type, std::string_view name) {
    auto it = byType_.find(type);
    if (it != byType_.end()) {
        ClassInfo& info = *it->second;
        // An extension may run before the declaration that names the class; the entry then starts
        // unnamed and takes its name here.
        if (!name.empty() && info.name.empty()) {
            info.name = std::string(name);
        } else if (!name.empty() && info.name != name) {
            Log::Error("Lua class " + info.name + " is exposed a second time as " + std::string(name) +
                       "; the first name is kept");
        }
        // The caller is about to add members to this entry, and they reach the all* maps only
        // through another Resolve.
        if (built_ && !building_) built_ = false;
        return info;
    }
    // The index has 16 bits: the 65536th class still fits with index 65535, the next one throws.
    if (order_.size() > UINT16_MAX) throw std::length_error("too many classes exposed to Lua");
    auto info = std::make_unique<ClassInfo>();
    info->name = std::string(name);
    info->type = type;
    // ClassAt uses this index to subscript order_, so entries must never be removed or reordered.
    info->index = static_cast<std::uint16_t>(order_.size());
    ClassInfo* raw = info.get();
    classes_.push_back(std::move(info));
    order_.push_back(raw);
    byType_.emplace(type, raw);
    dynamicCache_.clear();
    if (built_ && !building_) built_ = false;
    return *raw;
}

// The registry owns the callable for good; the member maps hold plain pointers, which stay valid
// when this vector grows.
Callable* ClassRegistry::Keep(std::unique_ptr<Callable> callable) {
    callables_.push_back(std::move(callable));
    return callables_.back().get();
}

const ClassInfo* ClassRegistry::ByType(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

const ClassInfo* ClassRegistry::ByName(std::string_view name) const {
    for (const ClassInfo* c : order_) {
        if (c->name == name) return c;
    }
    // A class is also known by its last name part ("LoggerManager" for "LogSystem.LoggerManager").
    for (const ClassInfo* c : order_) {
        const auto dot = c->name.rfind('.');
        if (dot != std::string::npos && std::string_view(c->name).substr(dot + 1) == name) return c;
    }
    return nullptr;
}

const ClassInfo* ClassRegistry::ClassOfObject(Object* object, const ClassInfo* fallback) {
    const std::type_index dynamic(typeid(*object));
    auto it = dynamicCache_.find(dynamic);
    // A cached null means no exposed class fits. The fallback itself is not cached, because it can
    // differ from call to call.
    if (it != dynamicCache_.end()) return it->second ? it->second : fallback;
    // Not exposed itself: the most derived exposed class the object is an instance of.
    const ClassInfo* best = nullptr;
    if (auto exact = byType_.find(dynamic); exact != byType_.end() && exact->second->hasInstances) {
        best = exact->second;
    } else {
        for (const ClassInfo* c : order_) {
            if (!c->isObject || !c->fromObject || !c->hasInstances) continue;
            // The comparison is strict, so between matches of equal depth the class declared first
            // wins.
            if (c->fromObject(object) && (!best || c->depth > best->depth)) best = c;
        }
    }
    dynamicCache_.emplace(dynamic, best);
    return best ? best : fallback;
}

void ClassRegistry::Resolve() {
    for (ClassInfo* c : order_) {
        c->base = nullptr;
        if (c->baseType == std::type_index(typeid(void))) continue;
        auto it = byType_.find(c->baseType);
        if (it == byType_.end() || it->second->name.empty()) {
            Log::Error("Lua class " + c->name + ": its base class is not exposed; inherited members are missing");
            continue;
        }
        c->base = it->second;
    }
    // A cycle would be a registration mistake; cut it rather than loop.
    for (ClassInfo* c : order_) {
        int depth = 0;
        for (const ClassInfo* b = c->base; b; b = b->base) {
            // The first test catches a cycle through c itself. The limit ends the walk when c
            // merely leads into a cycle, as in C -> A -> B -> A, and also cuts c off from a chain
            // of more than 64 bases.
            if (b == c || ++depth > 64) {
                Log::Error("Lua class " + c->name + " inherits from itself");
                c->base = nullptr;
                depth = 0;
                break;
            }
        }
        c->depth = depth;
    }
    for (ClassInfo* c : order_) {
        if (c->name.empty()) {
            Log::Error(std::string("a Lua class was extended but never named: ") + c->type.name());
            c->hidden = true;
        }
        c->allMethods.clear();
        c->allGetters.clear();
        c->allSetters.clear();
        c->allStaticGetters.clear();
        c->allStaticSetters.clear();
        c->allMetas.clear();
        std::vector<const ClassInfo*> chain;
        for (const ClassInfo* b = c; b; b = b->base) chain.push_back(b);
        // From the root down, so a derived member replaces the base one of the same name.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const ClassInfo* b = *it;
            // The whole overload list is replaced, not merged: one derived "Find" hides every base
            // "Find", whatever its arguments.
            for (const auto& [k, v] : b->methods) c->allMethods[k] = v;
            for (const auto& [k, v] : b->getters) c->allGetters[k] = v;
            for (const auto& [k, v] : b->setters) c->allSetters[k] = v;
            for (const auto& [k, v] : b->staticGetters) c->allStaticGetters[k] = v;
            for (const auto& [k, v] : b->staticSetters) c->allStaticSetters[k] = v;
            for (const auto& [k, v] : b->metas) c->allMetas[k] = v;
            if (b->hasInstances) c->hasInstances = true;
            if (b->isObject) c->isObject = true;
        }
    }
    // Cached answers were chosen by depth and hasInstances, which this pass may have changed.
    dynamicCache_.clear();
}

}  // namespace engine::lua
