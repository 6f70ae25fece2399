#include "lua/lua_mgr.h"

#include <algorithm>
#include <any>
#include <cstddef>
#include <cstring>
#include <limits>
#include <stdexcept>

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

using engine::lua::Box;
using engine::lua::ByteReader;

// An owned reader and its bytes in one block, a userdata or a cdata: [Box][ByteReader over the
// bytes][bytes].
constexpr std::size_t kReaderAt = engine::lua::kPayloadOffset;
constexpr std::size_t kReaderBytesAt = (kReaderAt + sizeof(ByteReader) + 7) / 8 * 8;
static_assert(kReaderBytesAt % 8 == 0);

// The reader over a copy of the bytes, behind the Box at `mem` (8-aligned, kReaderBytesAt +
// bytes.size() long). The reader holds no memory of its own, so the block needs no destroying:
// the collector frees it whole, without a finalizer.
void PlaceReader(void* mem, std::span<const std::uint8_t> bytes, std::size_t position) {
    auto* stored = static_cast<std::uint8_t*>(mem) + kReaderBytesAt;
    if (!bytes.empty()) std::memcpy(stored, bytes.data(), bytes.size());
    new (static_cast<char*>(mem) + kReaderAt) ByteReader(ByteReader::Over({stored, bytes.size()}, position));
}

// The same in a new userdata (the metatable, registry reference `metatableRef`, has no __gc).
void PushInlineReader(lua_State* L, const engine::lua::ClassInfo* cls, int metatableRef,
                      std::span<const std::uint8_t> bytes, std::size_t position) {
    void* mem = lua_newuserdata(L, kReaderBytesAt + bytes.size());
    Box* box = new (mem) Box();  // empty until the reader is in place
    box->classIndex = cls->index;
    lua_rawgeti(L, LUA_REGISTRYINDEX, metatableRef);
    lua_setmetatable(L, -2);
    PlaceReader(mem, bytes, position);
    box->kind = Box::kOwned;
}

// The network run's compiled loop lays each reader out itself, as PlaceReader would and with
// the cdata's Box: the Box's fields, the reader's (over the bytes behind it) and the bytes, in
// the struct it declares. These are the offsets that struct has.
static_assert(offsetof(Box, magic) == 0 && offsetof(Box, kind) == 4 && offsetof(Box, classIndex) == 6 &&
              sizeof(Box) == 8);
static_assert(ByteReader::Layout().data == 0 && ByteReader::Layout().size == 8 && ByteReader::Layout().position == 12 &&
              ByteReader::Layout().owned == 16 && sizeof(ByteReader) == 24 && kReaderAt == 8 && kReaderBytesAt == 32);

// An address handed to the run as a number (exact: user-space addresses are below 2^53), which
// compiled code can turn into a pointer, as it cannot a light userdata.
void PushAddress(lua_State* L, const void* p) {
    lua_pushnumber(L, static_cast<lua_Number>(reinterpret_cast<std::uintptr_t>(p)));
}

// The loop of CallLuaNetFuns inside the machine, under one protected call for the whole run:
// for each message it makes the reader, a cdata of the reader class (its metatable without
// __gc, so that the collector frees it with no finalizer) holding a copy of the bytes, and
// calls the handler directly. Readers of up to 128 bytes are of a type with room for their
// size rounded up to 16 (made once): a fixed-size cdata is cheaper to make and to free than
// one with a variable part. The second function tells the message the loop was at (0-based;
// -1 before the first), which after a failure is the failing one. With a watched counter,
// the loop stops after a handler that changed it; it returns the number of messages handled.
const char kNetRunChunk[] = R"lua(
local metatable, magic, owned, classIndex = ...
local ffi = require("ffi")
local new, cast, copy, min, rshift = ffi.new, ffi.cast, ffi.copy, math.min, require("bit").rshift
local layout = [[struct { uint32_t magic; uint16_t kind; uint16_t classIndex;
    const uint8_t* data; uint32_t size; uint32_t position; void* owned; uint8_t bytes[%s]; }]]
local Reader = ffi.metatype(layout:format("?"), metatable)
local Sized = {}
for sixteens = 0, 8 do Sized[sixteens] = ffi.metatype(layout:format(sixteens * 16), metatable) end
local Messages = ffi.typeof("const struct { const uint8_t* data; uint32_t size; int32_t id; } *")
local Counter = ffi.typeof("const uint32_t*")
local at = -1
local function run(handler, messages, n, position, watch)
    at = -1
    local m = cast(Messages, messages)
    local counter = watch and cast(Counter, watch)
    local before = counter and counter[0]
    for k = 0, n - 1 do
        at = k
        local size = m[k].size
        local sized = Sized[rshift(size + 15, 4)]
        local reader = sized and new(sized) or new(Reader, size)
        copy(reader.bytes, m[k].data, size)
        reader.magic, reader.kind, reader.classIndex = magic, owned, classIndex
        reader.data, reader.size, reader.position = reader.bytes, size, min(position, size)
        handler(m[k].id, reader)
        if counter and counter[0] ~= before then return k + 1 end
    end
    return n
end
return run, function() return at end
)lua";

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
            PushInlineReader(L, readerClass, readerMetatable, bb.Bytes(), bb.Position());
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
                            std::span<const NetRunMessage> messages, std::size_t position, std::size_t& handled,
                            const std::uint32_t* watch) {
    using namespace engine::lua;
    handled = 0;
    const std::size_t n = messages.size();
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
    const ClassInfo* readerClass = Convert<ByteReader>::Class();
    // A handler may (through the engine) start a run of its own: each depth has its own loop,
    // so that the message a failed run was at is its own.
    struct Depth {
        std::size_t& depth;
        explicit Depth(std::size_t& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } depth{netRunDepth_};
    if (!netRuns_.empty() && netRuns_.front().run.State() != L) netRuns_.clear();
    while (netRuns_.size() < netRunDepth_) {
        detail::StackGuard guard(L);
        if (luaL_loadbuffer(L, kNetRunChunk, sizeof kNetRunChunk - 1, "=LuaMgr network run") != 0)
            throw LuaException(std::string("LuaMgr: the network run could not be set up: ") + lua_tostring(L, -1), "");
        lua_rawgeti(L, LUA_REGISTRYINDEX, lua->MetatableWithoutGcRef(readerClass));
        lua_pushinteger(L, Box::kCdataMagic);
        lua_pushinteger(L, Box::kOwned);
        lua_pushinteger(L, readerClass->index);
        if (lua_pcall(L, 4, 2, 0) != 0)
            throw LuaException(std::string("LuaMgr: the network run could not be set up: ") + lua_tostring(L, -1), "");
        netRuns_.push_back({LuaFunction(L, -2), LuaFunction(L, -1)});
    }
    NetRun& loop = netRuns_[netRunDepth_ - 1];
    const std::size_t readFrom = std::min<std::size_t>(position, std::numeric_limits<std::uint32_t>::max());

    detail::StackGuard guard(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, detail::StateLifeOf(L)->traceback);
    const int traceback = lua_gettop(L);
    loop.run.Push(L);
    fn->Push(L);
    PushAddress(L, messages.data());
    lua_pushinteger(L, static_cast<lua_Integer>(n));
    lua_pushinteger(L, static_cast<lua_Integer>(readFrom));
    if (watch) {
        PushAddress(L, watch);
    } else {
        lua_pushnil(L);
    }
    if (lua_pcall(L, 5, 1, traceback) != 0) {
        // The message the loop was at is the one lost, and the last one handled; before the
        // first handler (no memory) it is the first.
        LuaException error = MakeException(lua_tostring(L, -1));
        loop.at.Push(L);
        const lua_Integer failedAt = lua_pcall(L, 0, 1, 0) == 0 ? lua_tointeger(L, -1) : -1;
        handled = static_cast<std::size_t>(std::clamp<lua_Integer>(failedAt + 1, 1, static_cast<lua_Integer>(n)));
        throw error;
    }
    handled = std::min<std::size_t>(static_cast<std::size_t>(lua_tointeger(L, -1)), n);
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
    netRuns_.clear();
    if (sceneLoadedHooked_) {
        if (engine::Engine* e = engine::Engine::Current()) e->SceneLoaded().Remove(sceneLoaded_);
        sceneLoadedHooked_ = false;
    }
    FuncDic.clear();
}
