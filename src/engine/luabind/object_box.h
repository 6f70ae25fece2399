#pragma once
// How C++ values live in Lua: every exposed value is a full userdata that starts with a Box.
//
//   engine objects   the Box points at the object and holds its life token: one userdata per
//                    object and state (the same object is the same Lua value), and once the
//                    object is destroyed the userdata reads as empty (see IsEmpty)
//   owned values     the value itself lies in the userdata after the Box (vectors, colours,
//                    byte readers, event handles); the Lua collector destroys it
//   borrowed         a pointer to something that outlives the state (process-wide services)

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "engine/core/object.h"
#include "engine/luabind/class_info.h"
#include "engine/luabind/lua_api.h"

namespace engine::lua {

struct Box {
    static constexpr std::uint64_t kMagic = 0x54525641424f5831ull;  // "TRVABOX1"
    std::uint64_t magic = kMagic;
    void* ptr = nullptr;
    const ClassInfo* cls = nullptr;
    std::shared_ptr<engine::detail::Life> life;   // engine objects only
    void (*destroy)(void*) = nullptr;     // owned values only

    bool Dead() const { return life && !life->alive; }
};

// Payloads start here. Lua aligns a userdata to 8 bytes, so values need no more than that.
inline constexpr std::size_t kPayloadOffset = (sizeof(Box) + 7) / 8 * 8;

// The Box of the userdata at idx, or null when it is not one of ours.
inline Box* ToBox(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TUSERDATA) return nullptr;
    if (lua_objlen(L, idx) < sizeof(Box)) return nullptr;
    auto* b = static_cast<Box*>(lua_touserdata(L, idx));
    return b->magic == Box::kMagic ? b : nullptr;
}

// The Box's pointer converted to `target`, or null when the value is not a `target`.
inline void* CastTo(const Box* b, const ClassInfo* target) {
    void* p = b->ptr;
    for (const ClassInfo* c = b->cls; c; c = c->base) {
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

// Creates an owned value in place: `construct(storage)` builds it; on an exception the
// userdata is left empty and the exception goes on.
template <typename T, typename Construct>
T* PushOwned(lua_State* L, const ClassInfo* cls, Construct&& construct) {
    static_assert(alignof(T) <= 8, "over-aligned values cannot live in a Lua userdata");
    void* mem = lua_newuserdata(L, kPayloadOffset + sizeof(T));
    Box* b = new (mem) Box();
    b->cls = cls;
    PushMetatable(L, cls);
    lua_setmetatable(L, -2);
    void* storage = static_cast<char*>(mem) + kPayloadOffset;
    T* value = construct(storage);
    b->ptr = value;
    b->destroy = [](void* p) { static_cast<T*>(p)->~T(); };
    return value;
}

// True for nil, a destroyed engine object's userdata, and a box emptied by a failed
// construction: what scripts test with IsNull.
bool IsEmpty(lua_State* L, int idx);

}  // namespace engine::lua
