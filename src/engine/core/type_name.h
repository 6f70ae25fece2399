#pragma once
// Readable type names ("LuaMgr", "LogSystem.LoggerManager"): the demangled C++ name with '.'
// for '::'. Used in log texts, the component registry and the script binding.

#include <string>
#include <typeinfo>

namespace engine {

std::string DemangledTypeName(const std::type_info& type);

template <typename T>
const std::string& TypeName() {
    static const std::string name = DemangledTypeName(typeid(T));
    return name;
}

}  // namespace engine
