// The binding layer's own script types: notification handles, the byte reader, the frame loop.
#include "engine/core/register_file.h"
#include "engine/luabind/byte_reader.h"
#include "engine/luabind/class_builder.h"
#include "engine/luabind/component_class.h"
#include "engine/luabind/frame_loop.h"
#include "engine/luabind/lua_state.h"

// Describes three classes to the script layer from one registration lambda. Event handles split
// their work: Add and Remove find the LuaState through the callback and leave the subscription to
// it, while Raise and Count go through function pointers carried by the handle, together with its
// event. ByteReader and LuaFrameLoop are mapped member by member.
TORVANE_REGISTER_FILE();

namespace engine::lua {

namespace {

// Add and Remove get no lua_State of their own, so the callback supplies it. A missing state
// throws, which lets callers use the reference unchecked.
LuaState& StateOf(const LuaFunction& fn) {
    LuaState* state = LuaState::From(fn.State());
    if (!state) throw std::logic_error("the function belongs to no Lua state");
    return *state;
}

// ev:Raise(args...): the notification's arguments, converted as for any operation.
int RaiseEvent(lua_State* L) {
    EventHandle* h = Convert<EventHandle>::GetSelf(L, 1);
    if (h->OwnerGone()) throw std::runtime_error("the owner of " + h->name + " was destroyed");
    // Index 1 holds the handle itself, so the script's arguments start at 2.
    h->raise(h->event, L, 2);
    return 0;
}

const Registrar kRegistration([] {
    Class<EventHandle>("LuaEvent")
        .Hidden()
        .Method("Add",
                [](EventHandle& h, const LuaFunction& fn) {
                    if (!fn) return;  // no callback, nothing to add
                    // Tested after the null check, so adding no callback is a quiet no-op even
                    // when the owner is gone.
                    if (h.OwnerGone()) throw std::runtime_error("the owner of " + h.name + " was destroyed");
                    StateOf(fn).Subscribe(h, fn);
                })
        .Method("Remove", [](EventHandle& h, const LuaFunction& fn) { return fn && StateOf(fn).Unsubscribe(h, fn); })
        .Method("Count", [](EventHandle& h) { return h.OwnerGone() ? 0 : static_cast<int>(h.count(h.event)); })
        .RawMethod("Raise", RaiseEvent);

    // ReadRemaining is registered twice under one name, once without arguments and once with a
    // maximum; the lambdas give each form its own signature.
    Class<ByteReader>("ByteReader")
        .Constructor<std::vector<std::uint8_t>>("New")
        .Method("ReadByte", &ByteReader::ReadByte)
        .Method("ReadBool", &ByteReader::ReadBool)
        .Method("ReadShort", &ByteReader::ReadShort)
        .Method("ReadUShort", &ByteReader::ReadUShort)
        .Method("ReadInt", &ByteReader::ReadInt)
        .Method("ReadUInt", &ByteReader::ReadUInt)
        .Method("ReadLong", &ByteReader::ReadLong)
        .Method("ReadFloat", &ByteReader::ReadFloat)
        .Method("ReadDouble", &ByteReader::ReadDouble)
        .Method("ReadBytes", &ByteReader::ReadBytes)
        .Method("ReadRemaining", [](ByteReader& r) { return r.ReadRemaining(); })
        .Method("ReadRemaining", [](ByteReader& r, std::size_t max) { return r.ReadRemaining(max); })
        .Property("Length", &ByteReader::Length)
        .Property("Position", &ByteReader::Position)
        .Property("Remaining", &ByteReader::Remaining);

    ComponentClass<LuaFrameLoop>("LuaFrameLoop")
        .Base<Component>()
        .Event("OnUpdate", &LuaFrameLoop::OnUpdate)
        .Event("OnLateUpdate", &LuaFrameLoop::OnLateUpdate)
        .Event("OnFixedUpdate", &LuaFrameLoop::OnFixedUpdate);
});

}  // namespace
}  // namespace engine::lua
