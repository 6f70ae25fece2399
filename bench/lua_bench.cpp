// The Lua host's costs, each against a hand-written baseline in the same run:
//   1. LuaMgr::CallLuaNetFun(id, byte reader) vs the plain C API (cached reference, push, pcall)
//      giving the script the same guarantee for the reader: a userdata that owns its bytes, so
//      a script may keep it and read on later, and a traceback on error; both check that the
//      script function ran once per call. Both keep a small reader's bytes inside its userdata,
//      which then needs no finalizer (what a careful hand-written program does too)
//   2. a Lua loop calling a bound instance method vs the same method as a hand-written C function
// Both baselines run on a machine with every class bound, as the host's is.
//   3. DecodeLuaFile over 1 MiB vs memcpy of it (a rate: the goal is at least a quarter of memcpy's)
//   4. start-up from LuaMgr's start to Main returning, with 200 required scripts (reported in ms)
#include "support/packaged_scripts.h"
#include "support/ratio_reporter.h"

#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/asset/asset_bundle_manifest.h"
#include "engine/asset/asset_locator.h"
#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "engine/luabind/byte_reader.h"
#include "engine/luabind/class_builder.h"
#include "engine/luabind/lua_state.h"
#include "engine/paths/builtin_resources.h"
#include "engine/paths/paths.h"
#include "lua/lua_mgr.h"
#include "resload/file_tool.h"
#include "resload/load_lua_mgr.h"
#include "resload/res_config.h"
#include "util/event_dispatcher.h"

namespace fs = std::filesystem;
using engine::lua::ByteReader;

namespace {

const std::vector<std::uint8_t> kBody = {7, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// --- 1. the network call form ------------------------------------------------------------------

const char kReceive[] = "received = 0; Net = { ReceiveMsg = function(id, bb) received = received + id end }";

// The script's count of calls against the benchmark's: a call path that skipped the function
// would otherwise look fast.
void CheckReceived(benchmark::State& state, lua_State* L) {
    lua_getglobal(L, "received");
    const auto received = static_cast<std::int64_t>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    if (received != static_cast<std::int64_t>(state.iterations()))
        state.SkipWithError("Net.ReceiveMsg did not run once per call");
}

void NetCallForm(benchmark::State& state) {
    engine::Engine engine;
    LuaMgr::ResetForNewEngine();
    LuaMgr& mgr = *LuaMgr::Instance();
    mgr.lua = std::make_unique<engine::lua::LuaState>();
    mgr.lua->BindAll();
    mgr.lua->DoString(kReceive);
    const std::string module = "Net", func = "ReceiveMsg";
    // The reader moves to the script with its bytes: each call gets a fresh one, as each
    // message does.
    for (auto _ : state) {
        ByteReader reader(kBody);
        mgr.CallLuaNetFun(module, func, 1, reader);
    }
    CheckReceived(state, mgr.lua->L());
    mgr.lua.reset();
}

// The same machine as the host's (every class bound), so that both sides pay the same for the
// collector walking the heap; only the call path differs.
void NetCallHandWritten(benchmark::State& state) {
    engine::lua::LuaState lua;
    lua.BindAll();
    lua_State* L = lua.L();
    luaL_dostring(L, kReceive);
    lua_getglobal(L, "Net");
    lua_getfield(L, -1, "ReceiveMsg");
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pop(L, 1);
    lua_getglobal(L, "debug");
    lua_getfield(L, -1, "traceback");
    const int traceback = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pop(L, 1);
    // The reader over its bytes, both in one userdata: nothing to destroy, no finalizer.
    luaL_newmetatable(L, "HandReader");
    const int meta = luaL_ref(L, LUA_REGISTRYINDEX);
    static_assert(sizeof(ByteReader) % 8 == 0);
    for (auto _ : state) {
        const int top = lua_gettop(L);
        lua_rawgeti(L, LUA_REGISTRYINDEX, traceback);
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_pushinteger(L, 1);
        ByteReader reader(kBody);
        const auto bytes = reader.Bytes();
        void* mem = lua_newuserdata(L, sizeof(ByteReader) + bytes.size());
        auto* stored = static_cast<std::uint8_t*>(mem) + sizeof(ByteReader);
        std::memcpy(stored, bytes.data(), bytes.size());
        new (mem) ByteReader(ByteReader::Over({stored, bytes.size()}, reader.Position()));
        lua_rawgeti(L, LUA_REGISTRYINDEX, meta);
        lua_setmetatable(L, -2);
        lua_pcall(L, 2, 0, top + 1);
        lua_settop(L, top);
    }
    CheckReceived(state, L);
}

// --- 2. a bound instance method ----------------------------------------------------------------

struct Counter {
    double total = 0;
    double Add(double v) { return total += v; }
    double Total() const { return total; }
};

const engine::lua::LuaRegistrar kCounter([] {
    // A property as well, as exposed classes usually have: it takes the general lookup path.
    engine::lua::Class<Counter>("BenchCounter").Method("Add", &Counter::Add).Property("total", &Counter::Total);
});

const char kLoop[] = R"(
    return function(c, n)
        local s = 0
        for i = 1, n do s = s + c:Add(1) end
        return s
    end
)";
constexpr int kCalls = 1000;

void BoundMethod(benchmark::State& state) {
    engine::lua::LuaState lua;
    lua.BindAll();
    Counter counter;
    engine::lua::LuaFunction loop(lua.DoString(kLoop));
    lua.SetGlobal("counter", &counter);
    engine::lua::LuaRef object = lua.Get("counter");
    for (auto _ : state) loop.Call(object, kCalls);
    state.SetItemsProcessed(state.iterations() * kCalls);
}

int HandAdd(lua_State* L) {
    auto* c = *static_cast<Counter**>(luaL_checkudata(L, 1, "HandCounter"));
    lua_pushnumber(L, c->Add(luaL_checknumber(L, 2)));
    return 1;
}

void HandWrittenMethod(benchmark::State& state) {
    engine::lua::LuaState lua;
    lua.BindAll();
    lua_State* L = lua.L();
    Counter counter;
    luaL_dostring(L, kLoop);
    const int loop = luaL_ref(L, LUA_REGISTRYINDEX);
    *static_cast<Counter**>(lua_newuserdata(L, sizeof(Counter*))) = &counter;
    luaL_newmetatable(L, "HandCounter");
    lua_newtable(L);
    lua_pushcfunction(L, HandAdd);
    lua_setfield(L, -2, "Add");
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    const int object = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
        lua_rawgeti(L, LUA_REGISTRYINDEX, object);
        lua_pushnumber(L, kCalls);
        if (lua_pcall(L, 2, 0, 0) != 0) lua_pop(L, 1);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

// --- 3. unscrambling ---------------------------------------------------------------------------

constexpr std::size_t kMiB = 1024 * 1024;
const std::string& kKey = bench::kLuaKey;

void DecodeLuaFile1MiB(benchmark::State& state) {
    std::vector<std::uint8_t> bytes(kMiB, 0x5a);
    for (auto _ : state) {
        LoadLuaMgr::DecodeLuaFile(bytes, kKey);
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMiB));
}

void Memcpy1MiB(benchmark::State& state) {
    std::vector<std::uint8_t> from(kMiB, 0x5a), to(kMiB);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kMiB);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMiB));
}

// --- 4. start-up ---------------------------------------------------------------------------------

constexpr int kModules = 200;

// A packaged tree: Game requires Mod000..Mod199, each a small module with a few functions.
fs::path MakeTree() {
    const fs::path root = fs::temp_directory_path() / ("torvane-lua-bench-" + std::to_string(getpid()));
    fs::remove_all(root);
    std::vector<std::pair<std::string, std::string>> scripts;
    std::string game;
    for (int i = 0; i < kModules; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "Mod%03d", i);
        scripts.emplace_back(
            std::string("Lua/UI/Mods/") + name + ".lua",
            std::string("local M = {}\nlocal count = 0\nfunction M.Touch() count = count + 1 return count end\n"
                        "function M.Name() return '") +
                name +
                "' end\nfor i = 1, 10 do M['f' .. i] = function() return i end end\n"
                "return M\n");
        game += std::string("mods[#mods + 1] = require 'Mods.") + name + "'\n";
    }
    scripts.emplace_back("Lua/FrameWork/Game.lua", "mods = {}\n" + game + "function Main() return #mods end\n");
    bench::WritePackagedScripts(root / "packaged" / "Res", scripts);
    return root;
}

void StartUp200Scripts(benchmark::State& state) {
    const fs::path root = MakeTree();
    engine::Paths::SetPackagedFolder((root / "packaged").string());
    engine::Paths::SetWritableDataFolder((root / "data").string());
    engine::Paths::SetAppDataFolder((root / "app").string());
    engine::BuiltinResources::Register("Config/packageConfig", R"({"luaKey": ")" + kKey + R"("})");
    engine::Log::SetFilter(engine::LogType::Warning);
    for (auto _ : state) {
        state.PauseTiming();
        {
            auto engine = std::make_unique<engine::Engine>();
            LuaMgr::ResetForNewEngine();
            EventDispatcher::ResetForNewEngine();
            LoadLuaMgr::ResetInstance();
            FileTool::Reset();
            engine::AssetLocator::Reset();
            state.ResumeTiming();
            LuaMgr& mgr = *LuaMgr::Instance();
            const bool ok = engine->RunUntil([&] { return mgr.Started(); }, 10);
            state.PauseTiming();
            if (!ok) state.SkipWithError("Main did not return");
        }
        state.ResumeTiming();
    }
    engine::Log::Reset();
    fs::remove_all(root);
}

BENCHMARK(NetCallForm)->MinTime(0.2);
BENCHMARK(NetCallHandWritten)->MinTime(0.2);
BENCHMARK(BoundMethod)->MinTime(0.2);
BENCHMARK(HandWrittenMethod)->MinTime(0.2);
BENCHMARK(DecodeLuaFile1MiB)->MinTime(0.2);
BENCHMARK(Memcpy1MiB)->MinTime(0.2);
BENCHMARK(StartUp200Scripts)->Unit(benchmark::kMillisecond)->MinTime(0.3);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunAndCompare(
        argc, argv,
        {{"CallLuaNetFun(id, byte reader) vs hand-written C API call handing over the reader",
          "NetCallForm",
          {"NetCallHandWritten"},
          1.3},
         {"bound instance method from a Lua loop vs hand-written lua_CFunction",
          "BoundMethod",
          {"HandWrittenMethod"},
          1.3},
         {"DecodeLuaFile rate / memcpy rate on 1 MiB", "DecodeLuaFile1MiB", {"Memcpy1MiB"}, 0.25, true},
         {"start-up with 200 required scripts", "StartUp200Scripts", {}, 0, false, "ms", 1e3}});
}
