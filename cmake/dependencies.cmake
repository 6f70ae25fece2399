# Every library comes from a Debian package that scripts/bootstrap installs.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(CURL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(CLI11 REQUIRED)
# 2D physics: bodies, colliders, contacts and casts run on Box2D 2.4.
find_package(box2d 2.4 REQUIRED)
# Bundle entries are inflated with zlib directly (libzip opens the archives).
find_package(ZLIB REQUIRED)
if(TORVANE_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(TORVANE_BENCH)
  find_package(benchmark REQUIRED)
endif()

# cpp-httplib (the in-process test server and the development server); Debian ships it compiled.
pkg_check_modules(CPPHTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_library(httplib INTERFACE)
target_link_libraries(httplib INTERFACE PkgConfig::CPPHTTPLIB Threads::Threads)

# Bundles are zip archives; scripts run on LuaJIT; the socket transport is standalone asio.
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
# Message bodies are scrambled with AES by libgcrypt: a key per message, and its re-keying is
# the cheapest of the libraries at hand.
pkg_check_modules(GCRYPT REQUIRED IMPORTED_TARGET libgcrypt)
# Bundle pictures (PNG and the other common formats) are decoded by SDL2_image.
pkg_check_modules(SDL2IMAGE REQUIRED IMPORTED_TARGET SDL2_image)
# UI text: glyphs rasterised by FreeType, the CJK font found by family name through fontconfig.
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-i18n icu-uc)
# The desktop player: the window and its renderer (SDL2), sound (SDL2_mixer) and the debug GUI
# (Dear ImGui). Debian ships ImGui's SDL and SDL-renderer back-ends as source only; they are
# compiled from where the package puts them, as a library of their own, warnings left to ImGui.
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
# The mixer is loaded when the first sound output opens (src/engine/player/sdl_mixer_library.h):
# the code is built against its headers, the program is not linked with it.
add_library(sdl2_mixer_headers INTERFACE)
target_include_directories(sdl2_mixer_headers SYSTEM INTERFACE
  $<TARGET_PROPERTY:PkgConfig::SDL2MIXER,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_options(sdl2_mixer_headers INTERFACE
  $<TARGET_PROPERTY:PkgConfig::SDL2MIXER,INTERFACE_COMPILE_OPTIONS>)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
find_path(IMGUI_BACKEND_DIR imgui_impl_sdlrenderer.cpp REQUIRED
  PATHS /usr/share/doc/libimgui-dev/examples/backends /usr/share/imgui/backends NO_DEFAULT_PATH)
add_library(imgui_sdl_backends STATIC
  ${IMGUI_BACKEND_DIR}/imgui_impl_sdl.cpp ${IMGUI_BACKEND_DIR}/imgui_impl_sdlrenderer.cpp)
target_include_directories(imgui_sdl_backends SYSTEM PUBLIC /usr/include/imgui/backends)
target_link_libraries(imgui_sdl_backends PUBLIC PkgConfig::IMGUI PkgConfig::SDL2)
target_compile_options(imgui_sdl_backends PRIVATE -w)
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(asio INTERFACE)
target_include_directories(asio SYSTEM INTERFACE ${ASIO_INCLUDE_DIR})
target_compile_definitions(asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
target_link_libraries(asio INTERFACE Threads::Threads)
# asio orders some handler hand-offs with std::atomic_thread_fence, which GCC flags under
# ThreadSanitizer (-Wtsan); the fences are asio's, not ours to change.
if(TORVANE_SANITIZE STREQUAL "tsan" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(asio INTERFACE -Wno-tsan)
endif()

# Lua native modules: Debian builds lpeg and cjson for the Lua 5.1 C API, which LuaJIT
# implements, and ships them as static archives; the VM opens them itself (luaopen_*), so they
# are linked into the engine rather than loaded as shared modules. Protocol buffers for "pb".
find_library(LUA_LPEG_LIBRARY NAMES liblua5.1-lpeg.a REQUIRED)
find_library(LUA_CJSON_LIBRARY NAMES liblua5.1-cjson.a REQUIRED)
add_library(lua_native_modules INTERFACE)
target_link_libraries(lua_native_modules INTERFACE ${LUA_LPEG_LIBRARY} ${LUA_CJSON_LIBRARY} PkgConfig::LUAJIT m)
pkg_check_modules(PROTOBUF REQUIRED IMPORTED_TARGET protobuf)
