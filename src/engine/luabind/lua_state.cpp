/*
 * Owns one Lua VM from creation to close. The constructor files the object and a few fixed C
 * functions in the registry, so that code holding just a lua_State can find its way back here.
 * Setup such as search paths comes before Start, which installs the module searchers and makes
 * this the current state. Scripts then enter as loaded chunks, through require, or by dotted-name
 * lookups; these run under the traceback handler, and their failures leave as LuaException after
 * the stack is restored.
 */
#include "engine/luabind/lua_state.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/process_reset.h"
#include "engine/log/log.h"
#include "engine/luabind/binder.h"
#include "engine/luabind/lua_print.h"
#include "engine/luabind/native_modules.h"

namespace engine::lua {
namespace {

// Only the addresses of these two matter: as light userdata they are registry keys that cannot
// collide with a string key or a luaL_ref slot.
char kStateKey;
char kResolverKey;

// An error outside any protected call (out of memory while the host pushes values): raised as a
// C++ exception to the host's caller instead of ending the process.
int Panic(lua_State* L) {
    const char* msg = lua_tostring(L, -1);
    throw LuaException(std::string("unprotected Lua error: ") + (msg ? msg : "?"), "");
}

// (t, k) -> t[k], metamethods included; nil for values that cannot be indexed.
int IndexWithMeta(lua_State* L) {
    const int t = lua_type(L, 1);
    // Strings get nil too, although their metatable would allow indexing; only tables and userdata
    // are looked into.
    if (t != LUA_TTABLE && t != LUA_TUSERDATA) {
        lua_pushnil(L);
        return 1;
    }
    lua_gettable(L, 1);
    return 1;
}

int IsNull(lua_State* L) {
    lua_pushboolean(L, IsEmpty(L, 1));
    return 1;
}

// (lightuserdata std::string_view*) -> the value at that dotted name, or nil.
int ResolveDotted(lua_State* L) {
    // The view belongs to the C++ caller, PushDotted, and stays valid because the protected call
    // finishes before that function returns.
    const std::string_view name = *static_cast<const std::string_view*>(lua_touserdata(L, 1));
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    std::size_t start = 0;
    while (true) {
        // Tested before each step, so the last value may be of any type but what comes before it
        // must be a table. For "a.b.c", a number at a.b gives nil, not an error.
        if (!lua_istable(L, -1)) {
            lua_pushnil(L);
            return 1;
        }
        const std::size_t dot = name.find('.', start);
        const std::string_view part = name.substr(start, dot == std::string_view::npos ? dot : dot - start);
        lua_pushlstring(L, part.data(), part.size());
        lua_gettable(L, -2);
        lua_remove(L, -2);
        if (dot == std::string_view::npos) return 1;
        start = dot + 1;
    }
}

// Ticks the waiter once a frame, for the first time on the frame after it starts. The loop has no
// end and holds a plain pointer, so the routine must be stopped before the waiter is destroyed.
Routine DriveWaiter(FrameWaiter* waiter) {
    for (;;) {
        co_await NextFrame{};
        waiter->Tick();
    }
}

std::string ModulePath(std::string name) {
    // require "Login.SdkInterface" names the file Login/SdkInterface(.lua).
    const bool hasExtension = name.size() > 4 && name.compare(name.size() - 4, 4, ".lua") == 0;
    // The extension goes first, since the next step would turn its dot into a slash:
    // "Login.Sdk.lua" becomes "Login/Sdk", not "Login/Sdk/lua".
    if (hasExtension) name.resize(name.size() - 4);
    std::replace(name.begin(), name.end(), '.', '/');
    return name;
}

// Script files are loaded as text only. Compiled bytecode is refused before the VM sees it:
// LuaJIT's bytecode reader trusts its input, and a malformed (or hostile) downloaded file would
// read past its buffer. The error names the file, in one line.
int LoadScriptText(lua_State* L, const char* data, std::size_t size, const std::string& path) {
    // Lua and LuaJIT bytecode both begin with the escape byte, so the first byte decides. An empty
    // file has no first byte to test and loads as an empty chunk.
    if (size > 0 && data[0] == LUA_SIGNATURE[0]) {
        lua_pushfstring(L, "the script '%s' is compiled bytecode: only script text is loaded", path.c_str());
        return LUA_ERRSYNTAX;
    }
    // The leading "@" tells Lua that the chunk name is a file name, so messages read "path:line:
    // ..." instead of quoting source text.
    const std::string chunk = "@" + path;
    return luaL_loadbufferx(L, data, size, chunk.c_str(), "t");
}

// The bytes of the file at `path`; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The searcher over package.path, as the stock one, but loading text only.
int TextPathSearcher(lua_State* L) {
    const char* requested = luaL_checkstring(L, 1);
    bool loadFailed = false;
    {
        std::string name = requested;
        std::replace(name.begin(), name.end(), '.', '/');
        lua_getglobal(L, "package");
        lua_getfield(L, -1, "path");
        const std::string paths = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 2);
        std::string tried, text;
        std::size_t start = 0;
        // Walks the templates between semicolons. The bound is inclusive, so an empty path makes
        // one round, whose empty entry is skipped, and the loop ends.
        while (start <= paths.size()) {
            std::size_t end = paths.find(';', start);
            if (end == std::string::npos) end = paths.size();
            std::string file = paths.substr(start, end - start);
            start = end + 1;
            if (file.empty()) continue;
            // The search resumes behind the inserted name, so a '?' within the name itself is not
            // replaced again. "lua/?.lua" with "a/b" becomes "lua/a/b.lua".
            for (std::size_t q = file.find('?'); q != std::string::npos; q = file.find('?', q + name.size()))
                file.replace(q, 1, name);
            if (!ReadWholeFile(file, text)) {
                tried += "\n\tno file '" + file + "'";
                continue;
            }
            if (LoadScriptText(L, text.data(), text.size(), file) != 0) {
                lua_pushfstring(L, "error loading module '%s' from file '%s':\n\t%s", requested, file.c_str(),
                                lua_tostring(L, -1));
                loadFailed = true;
            }
            break;
        }
        // A top of 1 means that no file was loaded, as a chunk would sit at index 2. The returned
        // string tells require to go on to the next searcher and to list the tried files if none
        // succeeds.
        if (!loadFailed && lua_gettop(L) == 1) lua_pushlstring(L, tried.data(), tried.size());
    }
    if (loadFailed) return lua_error(L);
    return 1;
}

}  // namespace

namespace detail {

void LogListenerError(const LuaException& e) { Log::Error(std::string("a script listener failed: ") + e.what()); }

const std::shared_ptr<StateLife>& StateLifeOf(lua_State* L) {
    LuaState* state = LuaState::From(L);
    if (!state) throw std::logic_error("this Lua state was not made by engine::lua::LuaState");
    return state->Life();
}

// Consumes the value on top of the stack and stores it under the dotted name, with raw access
// throughout. For "A.B" it finds or creates the global table A, then sets its field B.
void SetDotted(lua_State* L, std::string_view name) {
    const int value = lua_gettop(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = name.find('.', start);
        const std::string_view part = name.substr(start, dot == std::string_view::npos ? dot : dot - start);
        lua_pushlstring(L, part.data(), part.size());
        if (dot == std::string_view::npos) {
            lua_pushvalue(L, value);
            lua_rawset(L, -3);
            break;
        }
        lua_pushvalue(L, -1);
        lua_rawget(L, -3);
        // Whatever is not a table on the way is replaced by a new one, even an existing number or
        // function. The stack is [parent key new key new] at the rawset, hence -5 for the parent.
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushvalue(L, -2);  // key
            lua_pushvalue(L, -2);  // new table
            lua_rawset(L, -5);
        }
        lua_remove(L, -2);  // key
        lua_remove(L, -2);  // parent
        start = dot + 1;
    }
    // Drops the value together with the last table reached.
    lua_settop(L, value - 1);
}

}  // namespace detail

// Searcher that asks the host's hooks for a module; its upvalue is the LuaState. A returned string
// means not found and lets require try the next searcher, while a script that is found but does
// not compile raises an error and ends the search.
int HookSearcher(lua_State* L) {
    LuaState* self = static_cast<LuaState*>(lua_touserdata(L, lua_upvalueindex(1)));
    const char* requested = luaL_checkstring(L, 1);
    bool loadFailed = false;
    {
        // C++ values live only in this block; a Lua error is raised after it.
        const std::string name = ModulePath(requested);
        std::string failure, path;
        std::optional<std::vector<std::uint8_t>> bytes;
        try {
            // The hooks are host code and may throw. The exception is turned into a failure text
            // here, so that it does not travel through the Lua frames of require.
            path = self->hooks_.find ? self->hooks_.find(name) : std::string();
            if (path.empty()) {
                failure = "\n\tno script '" + name + "' in the script list";
            } else {
                bytes = self->hooks_.read ? self->hooks_.read(name) : std::nullopt;
                if (!bytes) failure = "\n\tscript '" + path + "' could not be read";
            }
        } catch (const std::exception& e) {
            failure = "\n\tlooking up '" + name + "' failed: " + e.what();
        }
        if (!failure.empty()) {
            lua_pushlstring(L, failure.data(), failure.size());
            return 1;
        }
        // An empty failure text implies that bytes holds a value, so it can be dereferenced.
        if (LoadScriptText(L, reinterpret_cast<const char*>(bytes->data()), bytes->size(), path) != 0) {
            lua_pushfstring(L, "error loading module '%s' from '%s':\n\t%s", name.c_str(), path.c_str(),
                            lua_tostring(L, -1));
            loadFailed = true;
        }
    }
    if (loadFailed) return lua_error(L);
    return 1;
}

LuaState::LuaState() {
    L_ = luaL_newstate();
    if (!L_) throw std::bad_alloc();
    // Set ahead of luaL_openlibs, which already runs outside any protected call.
    lua_atpanic(L_, Panic);
    luaL_openlibs(L_);
    life_ = std::make_shared<detail::StateLife>();
    life_->L = L_;
    // From reads this entry, and StateLifeOf depends on From, so it has to be in place before a
    // LuaRef is made on this state.
    lua_pushlightuserdata(L_, &kStateKey);
    lua_pushlightuserdata(L_, this);
    lua_rawset(L_, LUA_REGISTRYINDEX);
    lua_pushcfunction(L_, TracebackHandler);
    life_->traceback = luaL_ref(L_, LUA_REGISTRYINDEX);
    lua_pushcfunction(L_, IndexWithMeta);
    life_->getter = luaL_ref(L_, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L_, &kResolverKey);
    lua_pushcfunction(L_, ResolveDotted);
    lua_rawset(L_, LUA_REGISTRYINDEX);
    InstallPrint(L_);
    lua_pushcfunction(L_, IsNull);
    lua_setglobal(L_, "IsNull");
    waiter_ = std::make_unique<FrameWaiter>(L_);
    waiter_->Install();
}

namespace {
LuaState* current = nullptr;
}

LuaState* LuaState::Current() { return current; }

// Tears down in a fixed order: first the frame routine that uses the waiter, then the waits, then
// the script listeners while Lua can still release their references, and last the VM.
LuaState::~LuaState() {
    if (current == this) current = nullptr;
    if (Component* driver = driver_.Get(); driver && driverRoutine_ && Engine::Current())
        driver->StopRoutine(driverRoutine_);
    waiter_->Clear();
    // Listeners added by scripts would call into a closed state; take them off what is left.
    for (auto& [event, subs] : subscriptions_) {
        for (const Subscription& s : subs) {
            // An entry without an owner is taken to be still there. One whose owner has died is
            // skipped, so remove is not called with an event address that may have gone.
            if (!s.owner || s.owner->alive) s.remove(const_cast<void*>(event), s.id);
        }
    }
    subscriptions_.clear();
    // Cleared before lua_close, so that references dropped during or after the close no longer
    // touch the registry.
    life_->alive = false;
    lua_close(L_);
}

// Works from a coroutine as well, since the threads of a state share one registry. A state without
// the entry gives null.
LuaState* LuaState::From(lua_State* L) {
    lua_pushlightuserdata(L, &kStateKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* state = static_cast<LuaState*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return state;
}

int LuaState::MetatableWithoutGcRef(const ClassInfo* cls) {
    if (cls->index >= metatableWithoutGcRefs_.size()) metatableWithoutGcRefs_.resize(cls->index + 1u, LUA_NOREF);
    int& ref = metatableWithoutGcRefs_[cls->index];
    // Builds the metatable on first request and keeps its registry slot at the class index. A
    // throw comes before the assignment, so a class that is not bound stays LUA_NOREF and is tried
    // again next time.
    if (ref == LUA_NOREF) {
        PushMetatableWithoutGc(L_, cls);  // throws when the class is not bound here
        ref = luaL_ref(L_, LUA_REGISTRYINDEX);
    }
    return ref;
}

int LuaState::MetatableRef(const ClassInfo* cls) {
    if (cls->index >= metatableRefs_.size()) metatableRefs_.resize(cls->index + 1u, LUA_NOREF);
    int& ref = metatableRefs_[cls->index];
    if (ref == LUA_NOREF) {
        PushMetatable(L_, cls);  // throws when the class is not bound here
        ref = luaL_ref(L_, LUA_REGISTRYINDEX);
    }
    return ref;
}

void LuaState::OpenNativeModules() {
    if (modulesOpen_) return;
    lua::OpenNativeModules(L_);
    // Set after the call, so that an exception leaves the step open to another attempt.
    modulesOpen_ = true;
}

void LuaState::BindAll() {
    if (bound_) return;
    detail::StackGuard guard(L_);
    BindClasses(L_);
    bound_ = true;
}

// Forgets the subscriptions whose owner has died without calling remove on them, and drops events
// that have no entries left. Entries without an owner stay.
void LuaState::RefreshDelegates() {
    for (auto it = subscriptions_.begin(); it != subscriptions_.end();) {
        auto& subs = it->second;
        subs.erase(
            std::remove_if(subs.begin(), subs.end(), [](const Subscription& s) { return s.owner && !s.owner->alive; }),
            subs.end());
        it = subs.empty() ? subscriptions_.erase(it) : std::next(it);
    }
}

// Remembers the function's address beside the listener id, because a script unsubscribes by
// passing the function while the event removes by id.
void LuaState::Subscribe(const EventHandle& h, const LuaFunction& fn) {
    const ListenerId id = h.add(h.event, fn);
    subscriptions_[h.event].push_back({fn.Address(), id, h.owner, h.remove});
}

bool LuaState::Unsubscribe(const EventHandle& h, const LuaFunction& fn) {
    auto it = subscriptions_.find(h.event);
    if (it == subscriptions_.end()) return false;
    auto& subs = it->second;
    const void* address = fn.Address();
    // Searches from the newest entry: if one function was added twice, as ids 4 and 7, the first
    // call takes off 7 and the next one 4.
    for (auto s = subs.rbegin(); s != subs.rend(); ++s) {
        if (s->function != address) continue;
        const ListenerId id = s->id;
        // The base of the following reverse iterator points at the same element as s. The id was
        // copied above because erase invalidates s.
        subs.erase(std::next(s).base());
        if (!h.OwnerGone()) h.remove(h.event, id);
        return true;
    }
    return false;
}

void LuaState::Start() {
    InstallLoaders();
    started_ = true;
    // The state started last is the current one. Destroying it leaves no current state; an earlier
    // one is not brought back.
    current = this;
}

void LuaState::InstallLoaders() {
    detail::StackGuard guard(L_);
    lua_getglobal(L_, "package");
    const int package = lua_gettop(L_);
    lua_getfield(L_, package, "loaders");
    const int loaders = lua_gettop(L_);
    if (!packaged_) {
        lua_pushcfunction(L_, TextPathSearcher);  // in place of the stock Lua file searcher
        lua_rawseti(L_, loaders, 2);
        return;
    }
    // A packaged state gets a new list of three searchers: preload, the host's hooks, then plain
    // files. The stock searchers for C libraries are left out.
    lua_createtable(L_, 3, 0);
    lua_rawgeti(L_, loaders, 1);  // package.preload (the native modules)
    lua_rawseti(L_, -2, 1);
    lua_pushlightuserdata(L_, this);
    lua_pushcclosure(L_, HookSearcher, 1);
    lua_rawseti(L_, -2, 2);
    lua_pushcfunction(L_, TextPathSearcher);  // Lua files, over package.path: only the added search paths
    lua_rawseti(L_, -2, 3);
    lua_setfield(L_, package, "loaders");
    std::string path;
    // Rebuilt from the added folders alone, which discards LuaJIT's default path: folders "a" and
    // "b" give "a/?.lua;b/?.lua".
    for (const auto& folder : searchPaths_) path += (path.empty() ? "" : ";") + folder + "/?.lua";
    lua_pushlstring(L_, path.data(), path.size());
    lua_setfield(L_, package, "path");
    lua_pushliteral(L_, "");
    lua_setfield(L_, package, "cpath");
}

void LuaState::AddSearchPath(const std::string& folder) {
    // Recorded as well as applied below, because a packaged state rebuilds package.path from this
    // list in InstallLoaders.
    searchPaths_.push_back(folder);
    detail::StackGuard guard(L_);
    lua_getglobal(L_, "package");
    lua_getfield(L_, -1, "path");
    std::string path = lua_isstring(L_, -1) ? lua_tostring(L_, -1) : "";
    path = folder + "/?.lua" + (path.empty() ? "" : ";" + path);
    lua_pushlstring(L_, path.data(), path.size());
    lua_setfield(L_, -3, "path");
}

// Runs the chunk on top of the stack and leaves nresults values in its place. On failure the chunk
// and handler are gone before the exception leaves.
void LuaState::CallChunk(int nresults) {
    // [chunk] -> [handler chunk] -> results
    lua_rawgeti(L_, LUA_REGISTRYINDEX, life_->traceback);
    lua_insert(L_, -2);
    const int handler = lua_gettop(L_) - 1;
    if (lua_pcall(L_, 0, nresults, handler) != 0) {
        // The exception copies the message first; after lua_settop nothing would keep the Lua
        // string alive.
        LuaException e = MakeException(lua_tostring(L_, -1));
        lua_settop(L_, handler - 1);
        throw e;
    }
    lua_remove(L_, handler);
}

LuaRef LuaState::DoString(std::string_view code, const std::string& chunkName) {
    detail::StackGuard guard(L_);
    if (luaL_loadbuffer(L_, code.data(), code.size(), chunkName.c_str()) != 0)
        throw MakeException(lua_tostring(L_, -1));
    CallChunk(1);
    return LuaRef(L_, -1);
}

LuaRef LuaState::DoFile(const std::string& name) {
    detail::StackGuard guard(L_);
    if (packaged_) {
        // Both hooks are asked with the name as given, dots included. The path that find returns
        // serves as chunk name and in messages.
        const std::string path = hooks_.find ? hooks_.find(name) : std::string();
        if (path.empty()) throw LuaException("cannot find the script '" + name + "'", "");
        auto bytes = hooks_.read ? hooks_.read(name) : std::nullopt;
        if (!bytes) throw LuaException("cannot read the script '" + path + "'", "");
        if (LoadScriptText(L_, reinterpret_cast<const char*>(bytes->data()), bytes->size(), path) != 0)
            throw MakeException(lua_tostring(L_, -1));
    } else {
        std::string path = name;
        std::error_code ec;
        // The extension is added only when nothing exists under the given name: "main" opens
        // "main.lua" unless there is a "main".
        if (!std::filesystem::exists(path, ec) && !path.ends_with(".lua")) path += ".lua";
        std::string text;
        if (!ReadWholeFile(path, text)) throw LuaException("cannot read the script '" + path + "'", "");
        if (LoadScriptText(L_, text.data(), text.size(), path) != 0) throw MakeException(lua_tostring(L_, -1));
    }
    CallChunk(1);
    return LuaRef(L_, -1);
}

LuaRef LuaState::Require(const std::string& name) {
    detail::StackGuard guard(L_);
    lua_getglobal(L_, "require");
    lua_pushlstring(L_, name.data(), name.size());
    lua_rawgeti(L_, LUA_REGISTRYINDEX, life_->traceback);
    // Moves the handler below the function and its argument, giving [handler require name], so it
    // lies two under the top.
    lua_insert(L_, -3);
    const int handler = lua_gettop(L_) - 2;
    if (lua_pcall(L_, 1, 1, handler) != 0) throw MakeException(lua_tostring(L_, -1));
    return LuaRef(L_, -1);
}

// Leaves the value on the stack for the caller, whose guard removes it. The lookup honours
// metamethods and may run script code, hence the protected call.
void LuaState::PushDotted(std::string_view name) {
    lua_rawgeti(L_, LUA_REGISTRYINDEX, life_->traceback);
    const int handler = lua_gettop(L_);
    lua_pushlightuserdata(L_, &kResolverKey);
    lua_rawget(L_, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L_, &name);
    if (lua_pcall(L_, 1, 1, handler) != 0) {
        LuaException e = MakeException(lua_tostring(L_, -1));
        lua_settop(L_, handler - 1);
        throw e;
    }
    lua_remove(L_, handler);
}

LuaRef LuaState::Get(std::string_view name) {
    detail::StackGuard guard(L_);
    PushDotted(name);
    return LuaRef(L_, -1);
}

LuaFunction LuaState::GetFunction(std::string_view name, bool logMiss) {
    detail::StackGuard guard(L_);
    PushDotted(name);
    if (!lua_isfunction(L_, -1)) {
        if (logMiss) Log::Error("Lua function '" + std::string(name) + "' does not exist");
        return {};
    }
    return LuaFunction(L_, -1);
}

LuaTable LuaState::GetTable(std::string_view name) {
    detail::StackGuard guard(L_);
    PushDotted(name);
    if (!lua_istable(L_, -1)) return {};
    return LuaTable(L_, -1);
}

namespace {

// A function-local static exists from its first use, so it does not depend on the order in which
// other files' globals are initialised.
LuaState::PrintSink& DefaultPrintSink() {
    static LuaState::PrintSink sink;
    return sink;
}

const ProcessReset kDefaultPrintSinkReset{[] { DefaultPrintSink() = nullptr; }};

}  // namespace

void LuaState::SetDefaultPrintSink(PrintSink sink) { DefaultPrintSink() = std::move(sink); }

void LuaState::Print(const std::string& line) const {
    // The state's own sink wins over the process-wide one; with neither set, the line goes to the
    // log.
    const PrintSink& sink = printSink_ ? printSink_ : DefaultPrintSink();
    if (!sink) {
        Log::Info(line);
        return;
    }
    // A failing sink is logged here, so that its exception does not pass into the script that
    // called print.
    try {
        sink(line);
    } catch (const std::exception& e) {
        Log::Error(std::string("print sink failed: ") + e.what());
    }
}

void LuaState::DriveFrameWaiting(Component* driver) {
    // The old routine is stopped first, otherwise the waiter would be ticked twice a frame. A null
    // driver leaves nothing ticking, so waiting coroutines stay suspended.
    if (Component* old = driver_.Get(); old && driverRoutine_) old->StopRoutine(driverRoutine_);
    driver_ = driver;
    driverRoutine_ = driver ? driver->StartRoutine(DriveWaiter(waiter_.get()), "lua frame waiting") : RoutineHandle{};
}

void LuaState::CollectGarbage() { lua_gc(L_, LUA_GCCOLLECT, 0); }

// Lua reports whole kilobytes here; a remainder below 1024 bytes is dropped.
int LuaState::MemoryKb() const { return lua_gc(L_, LUA_GCCOUNT, 0); }

}  // namespace engine::lua
