# Every library comes from a Debian package that scripts/bootstrap installs.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(CURL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(CLI11 REQUIRED)
find_package(ZLIB)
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
# Bundle pictures (PNG and the other common formats) are decoded by SDL2_image.
pkg_check_modules(SDL2IMAGE REQUIRED IMPORTED_TARGET SDL2_image)
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(asio INTERFACE)
target_include_directories(asio SYSTEM INTERFACE ${ASIO_INCLUDE_DIR})
target_compile_definitions(asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
target_link_libraries(asio INTERFACE Threads::Threads)
