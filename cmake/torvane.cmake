# Build flags and the helpers every folder uses.

add_compile_options(-Wall -Wextra)
# GCC 12 reports -Wrestrict inside libstdc++'s string code at -O2/-O3 where there is no overlap
# (GCC bug 105329); the warning says nothing about our code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict)
endif()
if(TORVANE_WERROR)
  add_compile_options(-Werror)
endif()

if(TORVANE_SANITIZE STREQUAL "asan")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(TORVANE_SANITIZE STREQUAL "tsan")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT TORVANE_SANITIZE STREQUAL "")
  message(FATAL_ERROR "TORVANE_SANITIZE must be '', 'asan' or 'tsan'")
endif()

# Fuzzing: every library gets coverage instrumentation, so that libFuzzer sees into the parsers;
# only the fuzz programs link libFuzzer's own main.
if(TORVANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TORVANE_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
  # clang 14 cannot place UBSan's function-type prefix data next to the coverage sections
  # ("cannot represent a difference across sections"); that one check is left out here.
  if(TORVANE_SANITIZE STREQUAL "asan")
    add_compile_options(-fno-sanitize=function)
    add_link_options(-fno-sanitize=function)
  endif()
endif()

# Linking: every test program links the whole engine with sanitizers and debug info, so after a
# one-file change the links are much of the wait. lld does them several times faster than the
# default linker.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" TORVANE_HAVE_LLD)
if(TORVANE_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Compiling: with sanitizers and no optimisation most of a file's time goes into generating the
# same inline and template code (the standard library, JSON, gtest) that the next file of the
# target generates again. A unity batch compiles a few files as one and generates it once. The
# batches stay small so that a one-file change recompiles little; register_*.cpp files carry a
# define of their own and so always compile alone.
set(TORVANE_UNITY_BATCH 4)
function(torvane_unity name)
  if(TORVANE_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TORVANE_UNITY_BATCH})
  endif()
endfunction()

# A register_*.cpp file only fills registries from static initialisers, so nothing refers to
# it and the linker would drop it from a static library. Each such file defines an anchor
# symbol (TORVANE_REGISTER_FILE(), engine/core/register_file.h) that every program linking the
# library asks for.
function(torvane_keep_register_files name sources)
  foreach(src IN LISTS sources)
    get_filename_component(stem ${src} NAME_WE)
    if(stem MATCHES "^register_")
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
      string(MAKE_C_IDENTIFIER "torvane_anchor_${rel}" anchor)
      set_property(SOURCE ${src} APPEND PROPERTY COMPILE_DEFINITIONS TORVANE_REGISTER_ANCHOR=${anchor})
      target_link_options(${name} INTERFACE "LINKER:--undefined=${anchor}")
    endif()
  endforeach()
endfunction()

# torvane_library(NAME DIR [DEPS ...]): one static library from every .cpp below DIR.
function(torvane_library name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
  if(sources)
    add_library(${name} STATIC ${sources})
    torvane_unity(${name})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARGN})
    torvane_keep_register_files(${name} "${sources}")
  else()
    # A folder with no code yet still takes part in the dependency chain.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# torvane_test(NAME DIR [DEPS ...]): one gtest program from every .cpp below DIR, each test
# discovered into ctest on its own so that it runs in a process of its own.
function(torvane_test name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  torvane_unity(${name})
  target_link_libraries(${name} PRIVATE torvane_test_support ${ARGN} GTest::gtest GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120
    # Discovery passes the properties on as one list, so a value may not hold a ';': each
    # variable goes through a property of its own.
    ENVIRONMENT "TORVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    ENVIRONMENT_MODIFICATION "TORVANE_BINARY_DIR=set:${PROJECT_BINARY_DIR}")
endfunction()
