#pragma once
// The process-wide set of exposed classes. Each area exposes its classes from its own
// register_*.cpp with a registration function (engine/core/registrar.h):
//
//   #include "engine/core/register_file.h"
//   #include "engine/luabind/class_builder.h"
//   TORVANE_REGISTER_FILE();
//   static const engine::Registrar kRegistration([] {
//       engine::lua::Class<Foo>("Foo").Method("Bar", &Foo::Bar);
//   });
//
// Component types are declared with engine::ComponentClass (engine/luabind/component_class.h),
// which gives prefabs and scripts the same type from one declaration.

#include <memory>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/registrar.h"
#include "engine/luabind/class_info.h"

namespace engine::lua {

// The registration functions are shared with the component registry.
using LuaRegistrar = engine::Registrar;

class ClassRegistry {
public:
    static ClassRegistry& Global();

    // Runs the registration functions (once) and resolves bases and inherited members.
    void EnsureBuilt();
    bool Built() const { return built_; }

    // The entry of a type, created on first request; `name` may be empty to extend a class
    // declared elsewhere. A second, different name for the same type is logged and ignored.
    ClassInfo& Declare(std::type_index type, std::string_view name);
    Callable* Keep(std::unique_ptr<Callable> callable);

    const ClassInfo* ByType(std::type_index type) const;
    const ClassInfo* ByName(std::string_view name) const;
    const std::vector<ClassInfo*>& Classes() const { return order_; }

    // The most derived exposed class of an engine object (cached per dynamic type).
    const ClassInfo* ClassOfObject(Object* object, const ClassInfo* fallback);

private:
    void Resolve();

    bool built_ = false;
    bool building_ = false;
    std::vector<std::unique_ptr<ClassInfo>> classes_;
    std::vector<ClassInfo*> order_;
    std::unordered_map<std::type_index, ClassInfo*> byType_;
    std::unordered_map<std::type_index, const ClassInfo*> dynamicCache_;
    std::vector<std::unique_ptr<Callable>> callables_;
};

// The class with this ClassInfo::index.
inline const ClassInfo* ClassAt(std::uint16_t index) { return ClassRegistry::Global().Classes()[index]; }

}  // namespace engine::lua
