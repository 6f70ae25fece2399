// What resource loading reads from outside: the package configuration, scrambled script
// files and bundle archives.
#include "entries.h"
#include "fuzz_entry.h"
#include "input.h"

#include "engine/asset/asset_bundle.h"
#include "engine/luabind/lua_state.h"
#include "engine/paths/builtin_resources.h"
#include "net/net_settings.h"
#include "resload/load_lua_mgr.h"
#include "resload/res_config.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fuzz::entries {

namespace {

const char kConfigName[] = "Config/packageConfig";

void UseConfig(std::string text) {
    engine::BuiltinResources::Reset();
    engine::BuiltinResources::Register(kConfigName, std::move(text));
    ResConfig::Reset();
}

}  // namespace

void PackageConfig(Input input) {
    UseConfig(std::string(AsText(input)));
    for (const char* key :
         {"versionCode", "channel", "luaKey", "netOutKey", "netMixKey", "buglyAppId", "addressEchoPage",
          "localAddressProbe", "netFrameCap", "netConnectTimeout", "netReceiveCap"}) {
        ResConfig::GetPackageConfigValue<std::int64_t>(key);
        ResConfig::GetPackageConfigValue<std::int32_t>(key);
        ResConfig::GetPackageConfigValue<double>(key);
        ResConfig::GetPackageConfigValue<float>(key);
        ResConfig::GetPackageConfigValue<std::string>(key);
        std::string text;
        ResConfig::TryGetPackageConfigText(key, text);
    }
    LoadLuaMgr::ScriptKey();
    NetSettings::OutKey();
    NetSettings::MixKey();
    NetSettings::FrameCap();
    NetSettings::ConnectTimeout();
    NetSettings::ReceiveCap();
    engine::BuiltinResources::Reset();
    ResConfig::Reset();
}

// A script file as it arrives: the first byte chooses a key length (0: the configured key),
// then the key, then the scrambled file. Unscrambling must be undone by scrambling, and the
// plain bytes go through the machine's script loader, which compiles them without running.
void Scripts(Input input) {
    InputParts parts(input);
    const std::size_t keyLength = parts.Byte() % 20;
    const std::string key(AsText(parts.Take(keyLength)));
    const auto file = parts.Rest();

    std::vector<std::uint8_t> bytes(file.begin(), file.end());
    if (key.empty()) {
        UseConfig(R"({"luaKey": "torvane-fuzzkey!"})");
        LoadLuaMgr::DecodeLuaFile(bytes);
        std::vector<std::uint8_t> again = bytes;
        LoadLuaMgr::EncodeLuaFile(again);
        FUZZ_CHECK(std::equal(again.begin(), again.end(), file.begin(), file.end()));
    } else {
        LoadLuaMgr::DecodeLuaFile(std::span<std::uint8_t>(bytes), key);
        std::vector<std::uint8_t> again = bytes;
        LoadLuaMgr::EncodeLuaFile(std::span<std::uint8_t>(again), key);
        FUZZ_CHECK(std::equal(again.begin(), again.end(), file.begin(), file.end()));
    }

    engine::lua::LuaState lua;
    lua.SetPackaged(true);
    lua.SetFileHooks(
        {[](const std::string& name) { return name == "fuzz" ? std::string("Lua/UI/fuzz.lua") : std::string(); },
         [&](const std::string&) { return std::optional<std::vector<std::uint8_t>>(bytes); }});
    lua.Start();
    // The searchers in order, as require calls them: a loaded chunk is a function, left
    // uncalled (the input is code, and running it would only test the VM).
    lua_State* L = lua.L();
    static const char kSearch[] =
        "local name = ...\n"
        "for _, searcher in ipairs(package.loaders) do\n"
        "  local ok, found = pcall(searcher, name)\n"
        "  if ok and type(found) == 'function' then return true end\n"
        "end\n"
        "return false\n";
    if (luaL_loadbuffer(L, kSearch, sizeof kSearch - 1, "=search") == 0) {
        lua_pushliteral(L, "fuzz");
        lua_pcall(L, 1, 1, 0);
    }
    lua_settop(L, 0);
    engine::BuiltinResources::Reset();
    ResConfig::Reset();
}

// A bundle archive, and every entry in it loaded as what its name says, as text and as a
// sprite; a second load of each must answer from what the first left behind.
void Bundle(Input input) {
    auto bundle = engine::AssetBundle::LoadFromMemory(std::string(AsText(input)), "fuzz/bundle.ab");
    if (!bundle) return;
    bundle->SetFolder("Fuzz/Bundle");
    for (const std::string& name : bundle->GetAllAssetNames()) {
        for (engine::AssetKind kind :
             {engine::AssetKind::Any, engine::AssetKind::TextAsset, engine::AssetKind::Sprite}) {
            auto first = bundle->LoadAsset(name, kind);
            auto second = bundle->LoadAsset(name, kind);
            FUZZ_CHECK(first == second);
        }
    }
}

}  // namespace fuzz::entries
