// The Lua host's costs, each against a hand-written baseline in the same run:
//   1. LuaMgr::CallLuaNetFun(id, byte reader) vs the plain C API (cached reference, push, pcall)
//      with the same guarantee: the reader reaches the script as a userdata that owns its bytes
//      (collected with a finalizer), so a script may keep it
//   2. a Lua loop calling a bound instance method vs the same method as a hand-written C function
// Both baselines run on a machine with every class bound, as the host's is.
//   3. DecodeLuaFile over 1 MiB vs memcpy of it (a rate: the goal is at least a quarter of memcpy's)
//   4. start-up from LuaMgr's start to Main returning, with 200 required scripts (reported in ms)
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

void NetCallForm(benchmark::State& state) {
    engine::Engine engine;
    LuaMgr::ResetForNewEngine();
    LuaMgr& mgr = *LuaMgr::Instance();
    mgr.lua = std::make_unique<engine::lua::LuaState>();
    mgr.lua->BindAll();
    mgr.lua->DoString(kReceive);
    const std::string module = "Net", func = "ReceiveMsg";
    for (auto _ : state) mgr.CallLuaNetFun(module, func, 1, ByteReader(kBody));
    mgr.lua.reset();
}

int HandReaderGc(lua_State* L) {
    static_cast<ByteReader*>(lua_touserdata(L, 1))->~ByteReader();
    return 0;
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
    luaL_newmetatable(L, "HandReader");
    lua_pushcfunction(L, HandReaderGc);
    lua_setfield(L, -2, "__gc");
    lua_pop(L, 1);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_pushnumber(L, 1);
        new (lua_newuserdata(L, sizeof(ByteReader))) ByteReader(kBody);
        luaL_getmetatable(L, "HandReader");
        lua_setmetatable(L, -2);
        if (lua_pcall(L, 2, 0, 0) != 0) lua_pop(L, 1);
    }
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
const std::string kKey = "Bench-Key-00015";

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

void WriteZip(const fs::path& file, const std::vector<std::pair<std::string, std::string>>& entries) {
    fs::create_directories(file.parent_path());
    int error = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto& [name, bytes] : entries) {
        zip_source_t* src = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
        zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE);
    }
    zip_close(z);
}

void WriteScript(const fs::path& res, const std::string& path, const std::string& text) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    LoadLuaMgr::EncodeLuaFile(bytes, kKey);
    fs::create_directories((res / path).parent_path());
    std::ofstream(res / path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
}

// A packaged tree: Game requires Mod000..Mod199, each a small module with a few functions.
fs::path MakeTree() {
    const fs::path root = fs::temp_directory_path() / ("torvane-lua-bench-" + std::to_string(getpid()));
    fs::remove_all(root);
    const fs::path res = root / "packaged" / "Res";
    std::string manifest, game;
    for (int i = 0; i < kModules; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "Mod%03d", i);
        const std::string path = std::string("Lua/UI/Mods/") + name + ".lua";
        WriteScript(res, path,
                    std::string("local M = {}\nlocal count = 0\nfunction M.Touch() count = count + 1 return count end\n"
                                "function M.Name() return '") + name + "' end\nfor i = 1, 10 do M['f' .. i] = function() return i end end\n"
                                "return M\n");
        manifest += path + "\n";
        game += std::string("mods[#mods + 1] = require 'Mods.") + name + "'\n";
    }
    WriteScript(res, "Lua/FrameWork/Game.lua", "mods = {}\n" + game + "function Main() return #mods end\n");
    manifest += "Lua/FrameWork/Game.lua\n";
    WriteZip(res / "ab" / "lua_list.ab", {{"lua_manifest.txt", manifest}});
    const engine::AssetBundleManifest index({{"lua_list.ab", {}}}, {});
    WriteZip(res / "ab" / "ab", {{"assetbundlemanifest", index.Write()}});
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

// Short repetitions, interleaved with the other benchmarks (see main), and the fastest one
// reported: what other work on the machine adds to a run is not the code's cost.
benchmark::internal::Benchmark* Repeated(benchmark::internal::Benchmark* b) {
    return b->MinTime(0.1)
        ->Repetitions(15)
        ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->ReportAggregatesOnly(true);
}

BENCHMARK(NetCallForm)->Apply([](auto* b) { Repeated(b); });
BENCHMARK(NetCallHandWritten)->Apply([](auto* b) { Repeated(b); });
BENCHMARK(BoundMethod)->Apply([](auto* b) { Repeated(b); });
BENCHMARK(HandWrittenMethod)->Apply([](auto* b) { Repeated(b); });
BENCHMARK(DecodeLuaFile1MiB)->Apply([](auto* b) { Repeated(b); });
BENCHMARK(Memcpy1MiB)->Apply([](auto* b) { Repeated(b); });
BENCHMARK(StartUp200Scripts)->Unit(benchmark::kMillisecond)->Apply([](auto* b) { Repeated(b)->MinTime(0.3); });

}  // namespace

int main(int argc, char** argv) {
    // The repetitions of all benchmarks run in random order, so that a busy spell on the machine
    // does not fall on one side of a comparison only.
    std::vector<char*> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    argc = static_cast<int>(args.size());
    argv = args.data();
    return bench::RunAndCompare(
        argc, argv,
        {{"CallLuaNetFun(id, byte reader) vs hand-written C API call", "NetCallForm", "NetCallHandWritten", 1.3},
         {"bound instance method from a Lua loop vs hand-written lua_CFunction", "BoundMethod", "HandWrittenMethod", 1.3},
         {"DecodeLuaFile rate / memcpy rate on 1 MiB", "Memcpy1MiB", "DecodeLuaFile1MiB", 0.25, true}});
}
