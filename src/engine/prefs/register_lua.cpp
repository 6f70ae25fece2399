// The preference store for scripts: PrefStore.GetInt("key", 0), PrefStore.SetString("k", "v"),
// ... on the process-wide store.
#include <string_view>

#include "engine/core/register_file.h"
#include "engine/luabind/class_builder.h"
#include "engine/prefs/pref_store.h"

// Exposes the shared preference store to Lua as plain functions on a class table, each forwarding
// to the matching PrefStore method. Scripts never hold a store object; the database is opened by
// the first call that needs it.
TORVANE_REGISTER_FILE();

namespace engine {
namespace {

// Looked up on each call and not cached, because ResetShared invalidates earlier references.
PrefStore& Store() { return PrefStore::Shared(); }

// Lambdas carry no default arguments, so each getter is registered with one and with two
// parameters; the short form uses the default from PrefStore's declaration, such as 0 for GetInt.
const Registrar kRegistration([] {
    lua::Class<PrefStore>("PrefStore")
        .Function("GetInt", [](std::string_view key) { return Store().GetInt(key); })
        .Function("GetInt", [](std::string_view key, int def) { return Store().GetInt(key, def); })
        .Function("SetInt", [](std::string_view key, int value) { Store().SetInt(key, value); })
        .Function("GetFloat", [](std::string_view key) { return Store().GetFloat(key); })
        .Function("GetFloat", [](std::string_view key, float def) { return Store().GetFloat(key, def); })
        .Function("SetFloat", [](std::string_view key, float value) { Store().SetFloat(key, value); })
        .Function("GetString", [](std::string_view key) { return Store().GetString(key); })
        .Function("GetString", [](std::string_view key, std::string_view def) { return Store().GetString(key, def); })
        .Function("SetString", [](std::string_view key, std::string_view value) { Store().SetString(key, value); })
        .Function("HasKey", [](std::string_view key) { return Store().HasKey(key); })
        .Function("DeleteKey", [](std::string_view key) { Store().DeleteKey(key); })
        .Function("DeleteAll", []() { Store().DeleteAll(); })
        .Function("Save", []() { Store().Save(); });
});

}  // namespace
}  // namespace engine
