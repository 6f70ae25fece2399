#pragma once
// How C++ values live in Lua: every exposed value is a full userdata that starts with a Box.
//
//   engine objects   the Box points at the object and holds its life token: one userdata per
//                    object and state (the same object is the same Lua value), and once the
//                    object is destroyed the userdata reads as empty (see IsEmpty)
//   owned values     the value itself lies in the userdata after the Box (vectors, colours,
//                    byte readers, event handles); the Lua collector destroys it
//   borrowed         a pointer to something that outlives the state (process-wide services)
//   lent             a pointer to a C++ value for the length of one call into a script (the
//                    byte reader of a network message); expired when that call returns, after
//                    which a script that kept it gets a Lua error instead of the value
// An owned value that needs no destroying may also live in an FFI cdata instead of a userdata:
// the same Box (marked kCdataMagic) and value, made by compiled script code without a call
// through the C API, and given the class's metatable without __gc by ffi.metatype. Its
// operations take it as they take the userdata.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "engine/core/object.h"
#include "engine/luabind/class_info.h"
#include "engine/luabind/class_registry.h"
#include "engine/luabind/int64_cdata.h"
#include "engine/luabind/lua_api.h"

namespace engine::lua {

struct Box {
    static constexpr std::uint32_t kMagic = 0x54525642;       // "TRVB"
    static constexpr std::uint32_t kCdataMagic = 0x43525642;  // "TRVC": a Box in an FFI cdata
    // kEmpty: an owned value whose construction failed, or one already collected.
    // kExpired: a lent value whose call has returned.
    enum Kind : std::uint32_t { kEmpty, kOwned, kBorrowed, kObject, kLent, kExpired };

    std::uint32_t magic = kMagic;
    std::uint16_t kind = kEmpty;
    std::uint16_t classIndex = 0;  // ClassInfo::index

    // The value's class, and the value as a pointer to it (null when empty).
    const ClassInfo* Cls() const { return ClassAt(classIndex); }
    void* Ptr() const;
    bool Dead() const;
};

// The header holds a class number rather than a pointer: eight bytes less for every value.
static_assert(sizeof(Box) == 8);

// Borrowed values and engine objects point elsewhere; engine objects also hold the object's
// life token. An owned value lies right after the Box, which is kept this small because the
// many short-lived ones are what the collector paces by.
struct RefBox : Box {
    void* ptr = nullptr;
};
struct ObjectBox : RefBox {
    std::shared_ptr<engine::detail::Life> life;
};

// Lua aligns a userdata to 8 bytes, so owned values need no more than that.
inline constexpr std::size_t kPayloadOffset = sizeof(Box);
static_assert(sizeof(Box) % 8 == 0);

inline void* Box::Ptr() const {
    switch (kind) {
        case kOwned: return const_cast<char*>(reinterpret_cast<const char*>(this)) + kPayloadOffset;
        case kBorrowed:
        case kObject:
        case kLent: return static_cast<const RefBox*>(this)->ptr;
        default: return nullptr;
    }
}

inline bool Box::Dead() const { return kind == kObject && !static_cast<const ObjectBox*>(this)->life->alive; }

// The Box of the userdata or cdata at idx, or null when it is not one of ours.
inline Box* ToBox(lua_State* L, int idx) {
    // A light userdata has a pointer but no length, so the length test leaves it out too.
    if (auto* b = static_cast<Box*>(lua_touserdata(L, idx))) {
        if (lua_objlen(L, idx) < sizeof(Box)) return nullptr;
        return b->magic == Box::kMagic ? b : nullptr;
    }
    if (!IsCdata(L, idx)) return nullptr;
    // The cdata's own bytes. One smaller than a Box (a bool, a char) is read into the rest of
    // its heap block, which is never shorter than a Box: the magic then does not match.
    // Only owned values live in a cdata.
    auto* b = static_cast<Box*>(const_cast<void*>(lua_topointer(L, idx)));
    if (!b || b->magic != Box::kCdataMagic || b->kind != Box::kOwned) return nullptr;
    return b->classIndex < ClassRegistry::Global().Classes().size() ? b : nullptr;
}

// The Box's pointer converted to `target`, or null when the value is not a `target`.
inline void* CastTo(const Box* b, const ClassInfo* target) {
    void* p = b->Ptr();
    for (const ClassInfo* c = b->Cls(); c; c = c->base) {
        if (c == target) return p;
        if (!c->upcast) return nullptr;
        p = c->upcast(p);
    }
    return nullptr;
}

// Pushes the metatable of `cls` in this state; throws std::logic_error when the class was not
// bound here.
void PushMetatable(lua_State* L, const ClassInfo* cls);

// nil for null or destroyed objects; otherwise the object's one userdata in this state, typed
// by its most derived exposed class.
void PushObject(lua_State* L, Object* object, const ClassInfo* staticClass);
void PushBorrowed(lua_State* L, void* ptr, const ClassInfo* cls);

// Pushes the metatable of `cls` without its collection hook: the one of lent values, and of
// owned values that need no destroying (their bytes all inside the userdata), which then cost
// the collector no finalizer call each.
void PushMetatableWithoutGc(lua_State* L, const ClassInfo* cls);

// Pushes `ptr` (not null) lent for one call: a userdata of class `cls` whose metatable is the
// class's own without a collection hook. Nothing needs destroying, and a value with such a
// hook costs the collector a finalizer call each, a large part of a network message's dispatch
// when there is one per message. The caller keeps the userdata reachable (on its own
// stack) until it calls ExpireLent, so that the Box is still there to mark.
RefBox* PushLent(lua_State* L, void* ptr, const ClassInfo* cls);
inline void ExpireLent(RefBox* b) {
    b->kind = Box::kExpired;
    b->ptr = nullptr;
}

// Creates an owned value in place: `construct(storage)` builds it; on an exception the
// userdata is left empty and the exception goes on. `cls` must be T's own class, and
// `pushMetatable(L)` pushes its metatable.
template <typename T, typename Construct, typename PushMeta>
T* PushOwned(lua_State* L, const ClassInfo* cls, Construct&& construct, PushMeta&& pushMetatable) {
    static_assert(alignof(T) <= 8, "over-aligned values cannot live in a Lua userdata");
    void* mem = lua_newuserdata(L, kPayloadOffset + sizeof(T));
    Box* b = new (mem) Box();
    b->classIndex = cls->index;
    pushMetatable(L);
    lua_setmetatable(L, -2);
    T* value = construct(static_cast<char*>(mem) + kPayloadOffset);
    b->kind = Box::kOwned;  // from here on the collector destroys it (ClassInfo::destroyValue)
    return value;
}

// The metatable looked up by class.
template <typename T, typename Construct>
T* PushOwned(lua_State* L, const ClassInfo* cls, Construct&& construct) {
    return PushOwned<T>(L, cls, std::forward<Construct>(construct), [cls](lua_State* S) { PushMetatable(S, cls); });
}

// The same with the class's metatable kept in the registry slot `metatableRef` (made by
// LuaState::MetatableRef): an array read instead of a lookup by key, for values pushed many
// times a second.
template <typename T, typename Construct>
T* PushOwnedWithMetatable(lua_State* L, const ClassInfo* cls, int metatableRef, Construct&& construct) {
    return PushOwned<T>(L, cls, std::forward<Construct>(construct),
                        [metatableRef](lua_State* S) { lua_rawgeti(S, LUA_REGISTRYINDEX, metatableRef); });
}

// True for nil, a destroyed engine object's userdata, and a box emptied by a failed
// construction: what scripts test with IsNull.
bool IsEmpty(lua_State* L, int idx);

}  // namespace engine::lua
