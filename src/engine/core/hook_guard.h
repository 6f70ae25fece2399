#pragma once
// Runs one component hook so that an exception escaping it is logged with the component's type
// and the hook's name, and the frame goes on. Shared by the engine's own sources only.

#include <exception>
#include <string>
#include <typeinfo>

#include "engine/core/component.h"
#include "engine/core/type_name.h"
#include "engine/log/log.h"

namespace engine::detail {

template <typename Fn>
void GuardHook(Component* c, const char* hook, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Log::Exception(DemangledTypeName(typeid(*c)) + "." + hook + ": " + e.what());
    } catch (...) {
        Log::Exception(DemangledTypeName(typeid(*c)) + "." + hook + ": unknown exception");
    }
}

}  // namespace engine::detail
