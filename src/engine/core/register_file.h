#pragma once
// A register_*.cpp file fills the registries (component types, script classes) from static
// initialisers and is referred to by nothing else, so a linker taking objects out of a static
// library would leave it out. Such a file says TORVANE_REGISTER_FILE(); once: it defines the
// file's anchor symbol, which the build (cmake/torvane.cmake) makes every program ask for.
//
//   // src/platform/register_platform.cpp
//   #include "engine/core/register_file.h"
//   TORVANE_REGISTER_FILE();
//   static const bool kRegistered = [] { ...; return true; }();

#ifndef TORVANE_REGISTER_ANCHOR
#error "TORVANE_REGISTER_FILE() belongs in a register_*.cpp file of a torvane_library folder"
#endif

#define TORVANE_REGISTER_FILE()                     \
    extern "C" {                                    \
    [[gnu::used]] char TORVANE_REGISTER_ANCHOR = 0; \
    }                                               \
    static_assert(true)
