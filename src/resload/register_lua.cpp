// The resource facade and the bundle layer for scripts. ResMgr's script forms take a Lua
// function (or nothing) and call it with what was found, or with nil.
#include <memory>
#include <string>

#include "engine/core/register_file.h"
#include "engine/luabind/class_builder.h"
#include "engine/luabind/component_class.h"
#include "engine/luabind/type_arg.h"
#include "resload/load_ab_mgr.h"
#include "resload/load_lua_mgr.h"
#include "resload/res_config.h"
#include "resload/res_mgr.h"

TORVANE_REGISTER_FILE();

namespace {

using engine::lua::LuaFunction;
using engine::lua::LuaRef;
using engine::lua::TypeArg;

// An empty function becomes an empty ScriptCallback, whose call operator does nothing, so ResMgr
// can invoke it without a test. A real one is copied into the lambda and stays referenced for as
// long as the callback lives.
ScriptCallback FromLua(const LuaFunction& fn) {
    if (!fn) return {};
    // The by-value `found` keeps the object alive while the script runs, since only its raw
    // pointer is passed on. A load that found nothing passes null.
    return ScriptCallback([fn](std::shared_ptr<engine::Object> found) { fn.Call(found.get()); });
}

// Each lambda below adapts script arguments to one C++ signature, which also picks the overload
// where ResMgr or LoadABMgr has several with the same name.
const engine::Registrar kRegistration([] {
    using engine::lua::Class;
    using S = const std::string&;

    // Load is registered twice so that scripts may leave out the function. The short form still
    // loads the prefab and then drops the result, because the empty callback ignores it. ResMgr's
    // native Load forms are not registered.
    engine::ComponentClass<ResMgr>("ResMgr")
        .Base<engine::Component>()
        .StaticProperty("Instance", &ResMgr::Instance)
        .Method("Load",
                [](ResMgr& m, S abName, S resName, const LuaFunction& func) { m.Load(abName, resName, FromLua(func)); })
        .Method("Load", [](ResMgr& m, S abName, S resName) { m.Load(abName, resName, ScriptCallback()); })
        // `type` has no effect here: the asset comes as whatever it is.
        .Method("LoadObj",
                [](ResMgr& m, S abName, S resName, const LuaRef&, const LuaFunction& func) {
                    // ResMgr::LoadObj ignores its type parameter, so typeid(engine::Object) only
                    // fills the slot. CacheLoad below does pass the script's type on, and there it
                    // takes part in the lookup.
                    m.LoadObj(abName, resName, typeid(engine::Object), FromLua(func));
                })
        .Method("CacheLoad", [](ResMgr& m, S abName, S resName, TypeArg type,
                                const LuaFunction& func) { m.CacheLoad(abName, resName, type.Type(), FromLua(func)); })
        .Method("LoadSubs",
                [](ResMgr& m, S abName, S resName, const LuaRef&, const LuaFunction& func) {
                    // ResMgr::LoadSubs has an empty body, so `func` is not called, not even with
                    // nil. A script must not wait for it.
                    m.LoadSubs(abName, resName, typeid(engine::Object), FromLua(func));
                })
        .Method("LoadAssetBundleAsync",
                [](ResMgr& m, S name, const LuaFunction& func, const LuaFunction& onError) {
                    // Neither function is called, because the native body is empty. A script that
                    // continues its work inside one of them would stop here.
                    m.LoadAssetBundleAsync(name, FromLua(func), FromLua(onError));
                })
        .Method("UnLoadAssetBundle", &ResMgr::UnLoadAssetBundle)
        .Method("UnLoadCacheAB", &ResMgr::UnLoadCacheAB);

    // These forms return what they found directly instead of going through a callback.
    engine::ComponentClass<LoadABMgr>("LoadABMgr")
        .Base<engine::Component>()
        .StaticProperty("Instance", &LoadABMgr::Instance)
        .Method("InitSync", &LoadABMgr::InitSync)
        .Method("LoadTextAssetSync", [](LoadABMgr& m, S path) { return m.LoadTextAssetSync(path).get(); })
        .Method("LoadPrefabSync", [](LoadABMgr& m, S path) { return m.LoadPrefabSync(path).get(); })
        .Method("LoadGameObjectSync", &LoadABMgr::LoadGameObjectSync)
        .Method("LoadAssetFormABSync",
                [](LoadABMgr& m, TypeArg type, S path) { return m.LoadAssetFormABSync(type.Type(), path).get(); })
        .Function("GetAssetBundlePath", &LoadABMgr::GetAssetBundlePath)
        .Function("GetAssetName", &LoadABMgr::GetAssetName);

    // Only lookups are open to scripts. Init, the manifest loading, the reading of files and the
    // key functions stay on the native side. FindLuaFila gives "" for a script that was not found.
    Class<LoadLuaMgr>("LoadLuaMgr")
        .StaticProperty("Instance", &LoadLuaMgr::Instance)
        .Method("ExistsLua", &LoadLuaMgr::ExistsLua)
        .Method("FindLuaFila", &LoadLuaMgr::FindLuaFila);

    // RES_LUA_ROOT is built by a call, and the two switches are read through lambdas because they
    // are variables that ResConfig::Reset can change.
    Class<ResConfig>("ResConfig")
        .StaticField("RES_DIC", &ResConfig::RES_DIC)
        .StaticField("TARGET_AB", &ResConfig::TARGET_AB)
        .StaticField("LUA_PATH_FRAME", &ResConfig::LUA_PATH_FRAME)
        .StaticField("LUA_PATH_GAME", &ResConfig::LUA_PATH_GAME)
        .StaticField("RES_LIST_FILE", &ResConfig::RES_LIST_FILE)
        .StaticProperty("RES_LUA_ROOT", &ResConfig::RES_LUA_ROOT)
        .StaticProperty("IS_LUA_DEBUG", []() { return ResConfig::IS_LUA_DEBUG; })
        .StaticProperty("IS_ENCRYPT", []() { return ResConfig::IS_ENCRYPT; })
        // An optional setting's text, "" when the package configuration has none (not logged).
        .Function("GetPackageConfigText", [](const std::string& key) {
            // The result of the call can be ignored: on failure `text` is left untouched and so
            // stays "". A missing or broken configuration therefore looks the same as a missing
            // key.
            std::string text;
            ResConfig::TryGetPackageConfigText(key, text);
            return text;
        });
});

}  // namespace
