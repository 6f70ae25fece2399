#include "lua/lua_mgr.h"

#include <any>
#include <cstring>

#include "engine/core/engine.h"
#include "engine/core/process_reset.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/paths/paths.h"
#include "lua/lua_const.h"
#include "resload/load_ab_mgr.h"
#include "resload/load_lua_mgr.h"
#include "util/event_dispatcher.h"

namespace {

std::string gMainOverride;

const engine::ProcessReset kLuaMgrReset{[] {
    gMainOverride.clear();
    LuaMgr::MainReturned.Clear();
    LuaMgr::StartFailed.Clear();
}};

}  // namespace

void LuaMgr::SetMainScriptOverride(std::string name) { gMainOverride = std::move(name); }

void LuaMgr::Awake() {
    if (!gMainOverride.empty()) StartLua = gMainOverride;
}

void LuaMgr::Start() { StartRoutine(StartUp(), "LuaMgr start-up"); }

namespace {

// The event dispatcher may already be gone (the application is quitting): the start-up goes on
// without the notification rather than stopping at a null instance.
void DispatchStartUpEvent(const std::string& name, const std::any& data = {}) {
    EventDispatcher* dispatcher = EventDispatcher::Instance();
    if (!dispatcher) {
        engine::Log::Error("LuaMgr: there is no EventDispatcher, \"" + name + "\" was not dispatched");
        return;
    }
    dispatcher->Dispatch(name, data);
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

void LuaMgr::CreateState() {
    LoadABMgr::Instance()->InitSync();

    lua = std::make_unique<engine::lua::LuaState>();
    lua->OpenNativeModules();
    lua->SetPackaged(true);
    lua->SetFileHooks({[](const std::string& name) { return LoadLuaMgr::Instance()->FindLuaFila(name); },
                       [](const std::string& name) { return LoadLuaMgr::Instance()->ReadLuaFile(name); }});
    lua->BindAll();
    lua->DriveFrameWaiting(this);
}

void LuaMgr::RunMain() {
    LoadLuaMgr::Instance()->Init();

    DispatchStartUpEvent("DownLoadText", std::string());
    lua->Start();
    engine::lua::LuaFrameLoop* frameLoop = Owner()->AddComponent<engine::lua::LuaFrameLoop>();
    frameLoop->SetState(lua.get());
    loop = frameLoop;
    lua->AddSearchPath(engine::Paths::AppDataFolder() + "/" + LuaConst::protobufDir);
    lua->DoFile(StartLua);
    {
        engine::lua::LuaFunction main = lua->GetFunction("Main");
        if (!main)
            throw engine::lua::LuaException("the main script '" + StartLua + "' defines no global function Main", "");
        main.Call();
    }
    DispatchStartUpEvent("GameIntoLogin");
}

void LuaMgr::FailStartUp(const std::string& reason) {
    engine::Log::Exception("Routine 'LuaMgr start-up' failed: " + reason);
    StartFailed.Raise(FirstLine(reason));
}

engine::Routine LuaMgr::StartUp() {
    try {
        CreateState();
    } catch (const std::exception& e) {
        FailStartUp(e.what());
        co_return;
    }

    co_await engine::NextFixedStep{};

    try {
        RunMain();
    } catch (const std::exception& e) {
        FailStartUp(e.what());
        co_return;
    }
    started_ = true;
    MainReturned.Raise();

    sceneLoaded_ = engine::Engine::Get().SceneLoaded().Add(
        [this](engine::Scene& scene, engine::LoadSceneMode) { OnLevelWasLoaded(scene.BuildIndex()); });
    sceneLoadedHooked_ = true;
}

void LuaMgr::OnLevelWasLoaded(int buildIndex) {
    if (engine::lua::LuaFunction fn = lua->GetFunction("OnLevelWasLoaded", false)) {
        try {
            fn.Call(buildIndex);
        } catch (const engine::lua::LuaException& e) {
            engine::Log::Error(std::string("OnLevelWasLoaded: ") + e.what());
        }
    }
    if (lua) lua->RefreshDelegates();
}

namespace {

// An owned reader whose bytes (a copy of `from`'s, at its position) lie in the same userdata:
// [Box][ByteReader over the bytes][bytes]. The collector frees it whole; the reader holds no
// memory of its own, so it needs no destroying (the metatable at `metatable`, a stack index,
// has no __gc).
void PushInlineReader(lua_State* L, const engine::lua::ClassInfo* cls, int metatable,
                      std::span<const std::uint8_t> bytes, std::size_t position) {
    using engine::lua::Box;
    using engine::lua::ByteReader;
    constexpr std::size_t kReaderAt = engine::lua::kPayloadOffset;
    constexpr std::size_t kBytesAt = (kReaderAt + sizeof(ByteReader) + 7) / 8 * 8;
    void* mem = lua_newuserdata(L, kBytesAt + bytes.size());
    Box* box = new (mem) Box();
    box->classIndex = cls->index;
    lua_pushvalue(L, metatable);
    lua_setmetatable(L, -2);
    auto* stored = static_cast<std::uint8_t*>(mem) + kBytesAt;
    if (!bytes.empty()) std::memcpy(stored, bytes.data(), bytes.size());
    new (static_cast<char*>(mem) + kReaderAt) ByteReader(ByteReader::Over({stored, bytes.size()}, position));
    box->kind = Box::kOwned;
}

// Messages handed into the machine per entry, as arguments (no table to fill, so no write
// barrier per reader): enough to spread the entry's cost thin.
constexpr int kNetRunChunkMessages = 32;

// The loop of CallLuaNetFuns inside the machine, written out for kNetRunChunkMessages
// (id, reader) pairs: a protected call per message from here costs far less than one from C.
// It stops at the first failure (returning its index and the traceback) or, with a watched
// counter, after a handler that changed it (returning minus the index); 0 when all n were
// handled.
std::string NetRunChunk() {
    std::string src = R"(local xpcall, ffi = xpcall, require("ffi")
local counterType = ffi.typeof("const uint32_t*")
local lastWatch, counter
return function(handler, traceback, watch, n)";
    for (int i = 1; i <= kNetRunChunkMessages; ++i) src += ", i" + std::to_string(i) + ", r" + std::to_string(i);
    src += R"()
    if watch ~= lastWatch then
        lastWatch = watch
        counter = watch and ffi.cast(counterType, watch) or nil
    end
    local before = counter and counter[0]
    local ok, err
)";
    for (int i = 1; i <= kNetRunChunkMessages; ++i) {
        const std::string k = std::to_string(i);
        src += "    ok, err = xpcall(handler, traceback, i" + k + ", r" + k + ")\n";
        src += "    if not ok then return " + k + ", err end\n";
        src += "    if n == " + k + " then return 0 end\n";
        src += "    if counter and counter[0] ~= before then return -" + k + " end\n";
    }
    src += "    return 0\nend\n";
    return src;
}

}  // namespace

const engine::lua::LuaFunction* LuaMgr::Saved(const std::string& module, const std::string& funcName) {
    if (last_.fn && funcName == last_.funcName && module == last_.module) return &last_.fn;
    const engine::lua::LuaFunction* fn = Find(module, funcName);
    if (!fn) return nullptr;
    last_ = {module, funcName, *fn};
    return &last_.fn;
}

const engine::lua::LuaFunction* LuaMgr::Find(const std::string& module, const std::string& funcName) {
    // The full name without building a string when it fits this buffer (the usual case).
    char buffer[128];
    std::string built;
    std::string_view full;
    if (module.size() + 1 + funcName.size() <= sizeof buffer) {
        std::memcpy(buffer, module.data(), module.size());
        buffer[module.size()] = '.';
        std::memcpy(buffer + module.size() + 1, funcName.data(), funcName.size());
        full = std::string_view(buffer, module.size() + 1 + funcName.size());
    } else {
        built = module + "." + funcName;
        full = built;
    }
    if (auto it = FuncDic.find(full); it != FuncDic.end()) return &it->second;
    engine::lua::LuaFunction fn = lua->GetFunction(full);
    if (!fn) return nullptr;
    // Elements of an unordered_map stay where they are, so the pointer holds until FuncDic is
    // cleared.
    return &FuncDic.emplace(std::string(full), std::move(fn)).first->second;
}

void LuaMgr::ForgetSavedFunctions() {
    last_ = {};
    FuncDic.clear();
}

void LuaMgr::CallLuaFuncSavedArgs(const std::string& module, const std::string& funcName,
                                  const std::vector<std::string>& args) {
    if (!lua) return;
    const engine::lua::LuaFunction* fn = Saved(module, funcName);
    if (!fn) return;
    fn->CallWith([&args](lua_State* L) {
        luaL_checkstack(L, static_cast<int>(args.size()) + 1, "too many arguments");
        for (const std::string& a : args) lua_pushlstring(L, a.data(), a.size());
        return static_cast<int>(args.size());
    });
}

void LuaMgr::CallLuaNetFun(const std::string& module, const std::string& funcName, std::int32_t id,
                           engine::lua::ByteReader& bb) {
    if (!lua) return;
    const engine::lua::LuaFunction* fn = Saved(module, funcName);
    if (!fn) return;
    // The reader (and its bytes) move into a userdata of the script's own: a handler may keep
    // it, for a coroutine that parses later, and it goes on reading the same bytes.
    const engine::lua::ClassInfo* readerClass = engine::lua::Convert<engine::lua::ByteReader>::Class();
    if (bb.Length() <= kInlineReaderBytes) {
        // A small message's bytes go inside the userdata, behind the reader: one allocation
        // of the collector's, and nothing to destroy, so no finalizer call per message.
        const int readerMetatable = lua->MetatableWithoutGcRef(readerClass);
        // The caller's reader is left empty, as when it moves, even when the script fails.
        struct Empty {
            engine::lua::ByteReader& reader;
            ~Empty() { reader = engine::lua::ByteReader(); }
        } empty{bb};
        fn->CallWith([&bb, id, readerClass, readerMetatable](lua_State* L) {
            lua_pushnumber(L, id);
            lua_rawgeti(L, LUA_REGISTRYINDEX, readerMetatable);
            PushInlineReader(L, readerClass, lua_gettop(L), bb.Bytes(), bb.Position());
            lua_remove(L, -2);
            return 2;
        });
        return;
    }
    const int readerMetatable = lua->MetatableRef(readerClass);
    fn->CallWith([&bb, id, readerClass, readerMetatable](lua_State* L) {
        lua_pushnumber(L, id);
        engine::lua::PushOwnedWithMetatable<engine::lua::ByteReader>(
            L, readerClass, readerMetatable,
            [&bb](void* storage) { return new (storage) engine::lua::ByteReader(std::move(bb)); });
        return 2;
    });
}

void LuaMgr::CallLuaNetFuns(const std::string& module, const std::string& funcName,
                            std::span<const std::int32_t> ids, std::span<const std::span<const std::uint8_t>> messages,
                            std::size_t position, std::size_t& handled, const std::uint32_t* watch) {
    using namespace engine::lua;
    handled = 0;
    const std::size_t n = std::min(ids.size(), messages.size());
    if (n == 0) return;
    if (!lua) {
        handled = n;
        return;
    }
    const LuaFunction* fn = Saved(module, funcName);
    if (!fn) {
        // As the single form: a miss logged for each message.
        for (std::size_t i = 1; i < n; ++i) Saved(module, funcName);
        handled = n;
        return;
    }
    lua_State* L = lua->L();
    if (!netRun_ || netRun_.State() != L) {
        detail::StackGuard guard(L);
        const std::string chunk = NetRunChunk();
        if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=LuaMgr network run") != 0 || lua_pcall(L, 0, 1, 0) != 0)
            throw LuaException(std::string("LuaMgr: the network run could not be set up: ") + lua_tostring(L, -1), "");
        netRun_ = LuaFunction(L, -1);
    }
    const ClassInfo* readerClass = Convert<ByteReader>::Class();
    const int gcFree = lua->MetatableWithoutGcRef(readerClass);
    const int owning = lua->MetatableRef(readerClass);

    detail::StackGuard guard(L);
    luaL_checkstack(L, 2 * kNetRunChunkMessages + 12, "a network run");
    lua_rawgeti(L, LUA_REGISTRYINDEX, detail::StateLifeOf(L)->traceback);
    const int traceback = lua_gettop(L);
    netRun_.Push(L);
    const int run = lua_gettop(L);
    fn->Push(L);
    const int handler = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, gcFree);
    const int gcFreeMetatable = lua_gettop(L);
    if (watch) {
        lua_pushlightuserdata(L, const_cast<std::uint32_t*>(watch));
    } else {
        lua_pushnil(L);
    }
    const int watchArg = lua_gettop(L);
    for (std::size_t start = 0; start < n; start += kNetRunChunkMessages) {
        const std::size_t count = std::min<std::size_t>(kNetRunChunkMessages, n - start);
        lua_pushvalue(L, run);
        lua_pushvalue(L, handler);
        lua_pushvalue(L, traceback);
        lua_pushvalue(L, watchArg);
        lua_pushinteger(L, static_cast<lua_Integer>(count));
        for (std::size_t j = 0; j < count; ++j) {
            const std::span<const std::uint8_t> bytes = messages[start + j];
            // The bytes came from another thread: ask for the next message's early.
            if (start + j + 2 < n) __builtin_prefetch(messages[start + j + 2].data());
            lua_pushnumber(L, ids[start + j]);
            if (bytes.size() <= kInlineReaderBytes) {
                PushInlineReader(L, readerClass, gcFreeMetatable, bytes, position);
            } else {
                // Moved from a reader over bytes it does not own: a copy of its own.
                PushOwnedWithMetatable<ByteReader>(L, readerClass, owning, [bytes, position](void* storage) {
                    return new (storage) ByteReader(ByteReader::Over(bytes, position));
                });
            }
        }
        if (lua_pcall(L, 4 + 2 * static_cast<int>(count), 2, traceback) != 0) {
            // The loop itself failed (no memory): the message it was at is the one lost.
            handled += 1;
            detail::ThrowCallError(L);
        }
        const auto stop = static_cast<std::ptrdiff_t>(lua_tointeger(L, -2));
        if (stop == 0) {
            handled += count;
            lua_pop(L, 2);
            continue;
        }
        if (stop < 0) {
            handled += static_cast<std::size_t>(-stop);
            return;
        }
        handled += static_cast<std::size_t>(stop);
        throw MakeException(lua_tostring(L, -1));
    }
}

void LuaMgr::Update() {
    if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) CallLuaFunc("GameMgr", "ExitClick");
}

void LuaMgr::OnGUI() {
    // Keys typed into a text field are the field's.
    if (engine::Input::KeyboardCaptured() || !engine::Input::AnyKeyDown()) return;
    // Presses only: a key let go in the same frame is no key going down.
    for (const engine::KeyEvent& e : engine::Input::KeyEvents()) {
        if (e.down && e.key != engine::KeyCode::None)
            CallLuaFunc("GameMgr", "OnKeyDown", std::string(engine::KeyName(e.key)));
    }
}

void LuaMgr::OnApplicationFocus(bool focused) { CallLuaFunc("GameMgr", "OnApplicationFocus", focused); }

void LuaMgr::OnApplicationPause(bool paused) { CallLuaFunc("GameMgr", "OnApplicationPause", paused); }

void LuaMgr::OnApplicationQuit() { CallLuaFunc("GameMgr", "OnApplicationQuit"); }

void LuaMgr::OnDestroy() {
    last_ = {};
    netRun_.Reset();
    if (sceneLoadedHooked_) {
        if (engine::Engine* e = engine::Engine::Current()) e->SceneLoaded().Remove(sceneLoaded_);
        sceneLoadedHooked_ = false;
    }
    FuncDic.clear();
}
