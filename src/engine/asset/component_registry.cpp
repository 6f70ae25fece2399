/*
 * Holds the process-wide list of component types and answers lookups by name or by C++ type. The
 * public lookups call RunRegistrations before they search, while Add does not, as it is what
 * registrations call to create or reuse an entry. A type reaches inherited fields by looking its
 * base up in the same list. The InstanceLinks functions at the end turn the indices stored in a
 * template into the objects, components and assets of one copy.
 */
#include "engine/asset/component_registry.h"

#include <cstdio>
#include <deque>

#include "engine/core/registrar.h"

namespace engine {

namespace {

// Entries never move once made: templates keep pointers to them.
std::deque<ComponentType>& Entries() {
    static std::deque<ComponentType> entries;
    return entries;
}

}  // namespace

const FieldInfo* ComponentType::FindField(std::string_view name) const {
    // Bounded, so that a base cycle (a registration mistake) cannot loop.
    int depth = 0;
    // Starts at the type itself, so its own field hides a base field of the same name.
    for (const ComponentType* t = this; t && depth < 64; t = t->Base(), ++depth) {
        for (const FieldInfo& f : t->fields_)
            if (f.name == name) return &f;
    }
    return nullptr;
}

// The base is looked up on each call instead of being stored as a pointer, so a type may be
// registered before its base. Null also means that the base was never registered.
const ComponentType* ComponentType::Base() const {
    if (!base_) return nullptr;
    const ComponentType* base = ComponentRegistry::FindFor(*base_);
    return base == this ? nullptr : base;
}

ComponentType& ComponentRegistry::Add(std::string name, std::type_index type,
                                      std::function<Component*(SceneObject&)> add) {
    for (ComponentType& e : Entries()) {
        if (e.Name() != name) continue;
        // The existing entry keeps its own add function; the one passed in is dropped.
        if (e.Type() == type) return e;
        std::fprintf(stderr, "component registry: '%s' is already registered for another type; the second is ignored\n",
                     name.c_str());
        // A detached entry takes the refused registration's fields and is never found.
        static std::deque<ComponentType> refused;
        return refused.emplace_back(std::move(name), type, std::move(add));
    }
    return Entries().emplace_back(std::move(name), type, std::move(add));
}

const ComponentType* ComponentRegistry::Find(std::string_view name) {
    RunRegistrations();
    for (const ComponentType& e : Entries())
        if (e.Name() == name) return &e;
    return nullptr;
}

const ComponentType* ComponentRegistry::FindFor(std::type_index type) {
    RunRegistrations();
    for (const ComponentType& e : Entries())
        if (e.Type() == type) return &e;
    return nullptr;
}

std::vector<const ComponentType*> ComponentRegistry::All() {
    RunRegistrations();
    std::vector<const ComponentType*> out;
    for (const ComponentType& e : Entries()) out.push_back(&e);
    return out;
}

const std::string& RegisteredComponentName(const std::type_info& type) {
    // The function returns a reference, so the empty result needs an object that outlives the
    // call.
    static const std::string none;
    const ComponentType* entry = ComponentRegistry::FindFor(type);
    return entry ? entry->Name() : none;
}

SceneObject* InstanceLinks::Object(int node) const {
    return node >= 0 && static_cast<std::size_t>(node) < objects->size() ? (*objects)[node] : nullptr;
}

Component* InstanceLinks::ComponentAt(ComponentLink link) const {
    SceneObject* o = Object(link.node);
    if (!o) return nullptr;
    // A negative component index stands for the transform, which is not looked up in the flat
    // list.
    if (link.component < 0) return o->GetTransform();
    // components holds the components of all nodes in a row, and firstComponent says where each
    // node's begin. If node 1 begins at 2, its component 1 is at 2 + 1 = 3.
    const std::size_t i = static_cast<std::size_t>((*firstComponent)[link.node] + link.component);
    return i < components->size() ? (*components)[i] : nullptr;
}

std::shared_ptr<Asset> InstanceLinks::AssetAt(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < assets->size() ? (*assets)[index] : nullptr;
}

}  // namespace engine
