// The "pb" module: protocol buffers for scripts, over libprotobuf's descriptors and reflection.
//
//   pb.load(bytes)               loads a serialised FileDescriptorSet (protoc
//                                --descriptor_set_out --include_imports); true
//   pb.encode(type, table)       -> wire bytes of the message "pkg.Type" filled from the table
//   pb.decode(type, bytes)       -> table: every scalar field (its value or default), repeated
//                                fields as arrays, maps as tables, set sub-messages as tables
//   pb.enum(type, name|number)   -> number|name of an enum value, nil when unknown
//
// Enums decode to numbers and encode from numbers or names; 64-bit integers beyond 2^53 decode
// to decimal strings and encode from numbers or decimal strings. Unknown types and fields,
// values of the wrong type and bytes that do not parse are Lua errors naming the field.

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/descriptor_database.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "engine/luabind/native_modules.h"

namespace engine::lua {
namespace {

namespace gpb = google::protobuf;

// The limit for both directions. The outermost message is depth 0, so depth 64 still passes and
// depth 65 throws.
constexpr int kMaxDepth = 64;
const char kContextMeta[] = "torvane.pb";

// The pool reports here while it builds a file. One build can report several problems, so they are
// joined with "; ", and Load clears the text before each file to keep the reports apart.
class Errors : public gpb::DescriptorPool::ErrorCollector {
public:
    void AddError(const std::string& filename, const std::string& element, const gpb::Message*, ErrorLocation,
                  const std::string& message) override {
        if (!text.empty()) text += "; ";
        text += filename + ": " + element + ": " + message;
    }
    std::string text;
};

// What one opened module knows: the loaded files and the types built from them. Member order
// matters: the pool keeps pointers to db and errors, and the factory one to the pool, so each is
// constructed after what it uses and destroyed before it.
struct Context {
    gpb::SimpleDescriptorDatabase db;
    Errors errors;
    gpb::DescriptorPool pool{&db, &errors};
    gpb::DynamicMessageFactory factory{&pool};
};

// Thrown by the helpers below at any depth. Guarded turns its text into the Lua error, so the
// message should name the field or type concerned.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Upvalue 1 is the userdata OpenPb attaches to every module function. It holds a pointer to the
// Context, hence the double indirection.
Context* ContextOf(lua_State* L) { return *static_cast<Context**>(lua_touserdata(L, lua_upvalueindex(1))); }

// Turns a relative index into one that stays valid while values are pushed: with five values on
// the stack, -1 becomes 5. Positive indices and pseudo-indices pass unchanged.
int AbsIndex(lua_State* L, int idx) { return idx > 0 || idx <= LUA_REGISTRYINDEX ? idx : lua_gettop(L) + idx + 1; }

// Takes the full name with its package. The pool builds from the database on demand, and the
// descriptor it returns belongs to the pool, so it must not be freed.
const gpb::Descriptor* MessageType(Context* ctx, const char* name) {
    const gpb::Descriptor* d = ctx->pool.FindMessageTypeByName(name);
    if (!d) throw Failure(std::string("unknown message type '") + name + "'");
    return d;
}

// --- Lua -> message -------------------------------------------------------------------------

std::string FieldName(const gpb::FieldDescriptor* f) { return f->containing_type()->full_name() + "." + f->name(); }

// Converts without silent loss: a value that does not fit T exactly throws. Decimal strings are
// accepted because a Lua number cannot hold every 64-bit integer, and PushInteger produces such
// strings.
template <typename T>
T IntegerValue(lua_State* L, int idx, const gpb::FieldDescriptor* f) {
    if (lua_type(L, idx) == LUA_TSTRING) {
        std::size_t len = 0;
        const char* s = lua_tolstring(L, idx, &len);
        T v{};
        auto [end, ec] = std::from_chars(s, s + len, v);
        // The whole string must be consumed: "12a" stops early and fails, as do an empty string,
        // leading spaces, a value too large for T and a minus sign when T is unsigned.
        if (ec != std::errc() || end != s + len)
            throw Failure(FieldName(f) + ": \"" + std::string(s, len) + "\" is not an integer");
        return v;
    }
    if (lua_type(L, idx) != LUA_TNUMBER)
        throw Failure(FieldName(f) + ": number expected, got " + luaL_typename(L, idx));
    const double n = lua_tonumber(L, idx);
    constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
    // The first double above the range, computed without rounding. For int32 it is (1073741823 +
    // 1) * 2 = 2147483648. The maximum of a 64-bit type has no exact double, so the limit is
    // exclusive, and the cast below stays defined.
    constexpr double hi = static_cast<double>(std::numeric_limits<T>::max() / 2 + 1) * 2.0;
    // NaN differs from itself, so it is refused here too. Infinity equals its own floor and is
    // caught by the range test.
    if (n != std::floor(n)) throw Failure(FieldName(f) + ": integer expected, got a fraction");
    if (!(n >= lo && n < hi)) throw Failure(FieldName(f) + ": number out of range");
    return static_cast<T>(n);
}

// A string is looked up as a name only, so "5" does not mean number 5. A number must be declared
// in the enum, otherwise it throws like an unknown name.
const gpb::EnumValueDescriptor* EnumValue(lua_State* L, int idx, const gpb::FieldDescriptor* f) {
    const gpb::EnumDescriptor* e = f->enum_type();
    const gpb::EnumValueDescriptor* v = nullptr;
    if (lua_type(L, idx) == LUA_TSTRING) {
        v = e->FindValueByName(lua_tostring(L, idx));
    } else if (lua_type(L, idx) == LUA_TNUMBER) {
        v = e->FindValueByNumber(IntegerValue<std::int32_t>(L, idx, f));
    } else {
        throw Failure(FieldName(f) + ": enum name or number expected, got " + luaL_typename(L, idx));
    }
    if (!v) throw Failure(FieldName(f) + ": no such value in " + e->full_name());
    return v;
}

// Serves both string and bytes fields, so the length is carried along and zero bytes survive. The
// strict type test keeps numbers out, which lua_tolstring would otherwise convert in place on the
// stack.
std::string TextValue(lua_State* L, int idx, const gpb::FieldDescriptor* f) {
    if (lua_type(L, idx) != LUA_TSTRING)
        throw Failure(FieldName(f) + ": string expected, got " + luaL_typename(L, idx));
    std::size_t len = 0;
    const char* s = lua_tolstring(L, idx, &len);
    return std::string(s, len);
}

// Strict because in Lua every value but nil and false counts as true: a 0 would otherwise be
// encoded as true.
bool BoolValue(lua_State* L, int idx, const gpb::FieldDescriptor* f) {
    if (lua_type(L, idx) != LUA_TBOOLEAN)
        throw Failure(FieldName(f) + ": boolean expected, got " + luaL_typename(L, idx));
    return lua_toboolean(L, idx) != 0;
}

double FloatValue(lua_State* L, int idx, const gpb::FieldDescriptor* f) {
    if (lua_type(L, idx) != LUA_TNUMBER)
        throw Failure(FieldName(f) + ": number expected, got " + luaL_typename(L, idx));
    return lua_tonumber(L, idx);
}

void Fill(lua_State* L, int idx, gpb::Message* msg, Context* ctx, int depth);

// One value into a singular field (add = false) or appended to a repeated one.
void Put(lua_State* L, int idx, gpb::Message* msg, const gpb::FieldDescriptor* f, Context* ctx, int depth, bool add) {
    // Reflection has separate Set and Add calls for each C++ type, and using one that does not
    // match the field's type or its repeated label is a fatal protobuf error. Fill therefore
    // chooses add from the descriptor, and the switch below chooses the type.
    const gpb::Reflection* r = msg->GetReflection();
    using F = gpb::FieldDescriptor;
    // The C++ type groups the wire variants: int32, sint32 and sfixed32 all arrive as
    // CPPTYPE_INT32.
    switch (f->cpp_type()) {
        case F::CPPTYPE_INT32: {
            const auto v = IntegerValue<std::int32_t>(L, idx, f);
            add ? r->AddInt32(msg, f, v) : r->SetInt32(msg, f, v);
            break;
        }
        case F::CPPTYPE_INT64: {
            const auto v = IntegerValue<std::int64_t>(L, idx, f);
            add ? r->AddInt64(msg, f, v) : r->SetInt64(msg, f, v);
            break;
        }
        case F::CPPTYPE_UINT32: {
            // The lower bound is 0 for unsigned types, so -1 is out of range rather than wrapped
            // to 4294967295.
            const auto v = IntegerValue<std::uint32_t>(L, idx, f);
            add ? r->AddUInt32(msg, f, v) : r->SetUInt32(msg, f, v);
            break;
        }
        case F::CPPTYPE_UINT64: {
            const auto v = IntegerValue<std::uint64_t>(L, idx, f);
            add ? r->AddUInt64(msg, f, v) : r->SetUInt64(msg, f, v);
            break;
        }
        case F::CPPTYPE_DOUBLE: {
            const double v = FloatValue(L, idx, f);
            add ? r->AddDouble(msg, f, v) : r->SetDouble(msg, f, v);
            break;
        }
        case F::CPPTYPE_FLOAT: {
            // Narrowing loses digits: 0.1 decodes later as about 0.10000000149.
            const auto v = static_cast<float>(FloatValue(L, idx, f));
            add ? r->AddFloat(msg, f, v) : r->SetFloat(msg, f, v);
            break;
        }
        case F::CPPTYPE_BOOL: {
            const bool v = BoolValue(L, idx, f);
            add ? r->AddBool(msg, f, v) : r->SetBool(msg, f, v);
            break;
        }
        case F::CPPTYPE_STRING: {
            std::string v = TextValue(L, idx, f);
            add ? r->AddString(msg, f, std::move(v)) : r->SetString(msg, f, std::move(v));
            break;
        }
        case F::CPPTYPE_ENUM: {
            const gpb::EnumValueDescriptor* v = EnumValue(L, idx, f);
            add ? r->AddEnum(msg, f, v) : r->SetEnum(msg, f, v);
            break;
        }
        case F::CPPTYPE_MESSAGE: {
            if (!lua_istable(L, idx)) throw Failure(FieldName(f) + ": table expected, got " + luaL_typename(L, idx));
            // MutableMessage marks the field as present, so an empty table encodes as an empty
            // sub-message, not as an absent one. Sub-messages come from the same factory as their
            // parent.
            gpb::Message* sub = add ? r->AddMessage(msg, f, &ctx->factory) : r->MutableMessage(msg, f, &ctx->factory);
            Fill(L, idx, sub, ctx, depth + 1);
            break;
        }
    }
}

// Copies a table into msg by walking the table, not the descriptor, so a misspelt field name
// throws instead of being ignored, and fields missing from the table stay unset. Put calls back
// here for sub-messages with depth + 1. On a throw msg is left half filled, and its owner, Encode,
// discards it.
void Fill(lua_State* L, int idx, gpb::Message* msg, Context* ctx, int depth) {
    if (depth > kMaxDepth) throw Failure("tables nested deeper than " + std::to_string(kMaxDepth) + " (a cycle?)");
    // One level holds at most five values at once: key, value, and for a map the inner key, inner
    // value and key copy. Lua guarantees only 20 free slots to a C function, so each level
    // reserves its own.
    luaL_checkstack(L, 6, "pb: message nested too deep");
    // Callers may pass -1, which would name another value after the first push.
    idx = AbsIndex(L, idx);
    const gpb::Descriptor* d = msg->GetDescriptor();
    lua_pushnil(L);
    while (lua_next(L, idx) != 0) {
        const int value = lua_gettop(L);
        // Tested before lua_tostring, which would turn a numeric key into a string in place and
        // confuse the next lua_next.
        if (lua_type(L, value - 1) != LUA_TSTRING) throw Failure(d->full_name() + ": field names must be strings");
        const char* key = lua_tostring(L, value - 1);
        const gpb::FieldDescriptor* f = d->FindFieldByName(key);
        if (!f) throw Failure(d->full_name() + " has no field '" + key + "'");
        if (f->is_map()) {
            if (!lua_istable(L, value))
                throw Failure(FieldName(f) + ": table expected, got " + luaL_typename(L, value));
            const gpb::Descriptor* entry = f->message_type();
            lua_pushnil(L);
            while (lua_next(L, value) != 0) {
                // Reflection treats a map field as a repeated field of entry messages with a key
                // and a value field, so each pair becomes one added entry and both halves go
                // through Put as singular fields.
                gpb::Message* e = msg->GetReflection()->AddMessage(msg, f, &ctx->factory);
                const int v = lua_gettop(L);
                lua_pushvalue(L, v - 1);  // a copy of the key, so that lua_next sees it unchanged
                Put(L, -1, e, entry->map_key(), ctx, depth, false);
                lua_pop(L, 1);
                Put(L, v, e, entry->map_value(), ctx, depth, false);
                lua_pop(L, 1);
            }
        } else if (f->is_repeated()) {
            if (!lua_istable(L, value))
                throw Failure(FieldName(f) + ": array table expected, got " + luaL_typename(L, value));
            // The length operator decides how many elements are sent, and keys outside 1..n are
            // not visited. A nil inside that range reaches Put and fails its type test.
            const int n = static_cast<int>(lua_objlen(L, value));
            for (int i = 1; i <= n; ++i) {
                lua_rawgeti(L, value, i);
                Put(L, -1, msg, f, ctx, depth, true);
                lua_pop(L, 1);
            }
        } else {
            Put(L, value, msg, f, ctx, depth, false);
        }
        // Drops the value and keeps the key, from which lua_next continues.
        lua_pop(L, 1);
    }
}

// --- message -> Lua -------------------------------------------------------------------------

template <typename T>
void PushInteger(lua_State* L, T v) {
    // Compared as integers: near 2^53 the double of v may already be rounded into range.
    constexpr std::int64_t kExact = std::int64_t{1} << 53;
    bool exact;
    // The unsigned case is separate because comparing a uint64 with a negative bound would convert
    // the bound to a huge unsigned number.
    if constexpr (std::is_signed_v<T>) {
        exact = v >= -kExact && v <= kExact;
    } else {
        exact = v <= static_cast<std::uint64_t>(kExact);
    }
    // 9007199254740992 (2^53) is still pushed as a number, while 9007199254740993 becomes a
    // string. 32-bit values are always numbers.
    if (exact) {
        lua_pushnumber(L, static_cast<double>(v));
    } else {
        const std::string s = std::to_string(v);
        lua_pushlstring(L, s.data(), s.size());
    }
}

void PushMessage(lua_State* L, const gpb::Message& msg, int depth);

// Pushes exactly one value. An index of 0 or more picks an element of a repeated field, and -1
// reads a singular one, including the key and value of a map entry.
void PushValue(lua_State* L, const gpb::Message& msg, const gpb::FieldDescriptor* f, int index, int depth) {
    const gpb::Reflection* r = msg.GetReflection();
    const bool rep = index >= 0;
    using F = gpb::FieldDescriptor;
    switch (f->cpp_type()) {
        case F::CPPTYPE_INT32: PushInteger(L, rep ? r->GetRepeatedInt32(msg, f, index) : r->GetInt32(msg, f)); break;
        case F::CPPTYPE_INT64: PushInteger(L, rep ? r->GetRepeatedInt64(msg, f, index) : r->GetInt64(msg, f)); break;
        case F::CPPTYPE_UINT32: PushInteger(L, rep ? r->GetRepeatedUInt32(msg, f, index) : r->GetUInt32(msg, f)); break;
        case F::CPPTYPE_UINT64: PushInteger(L, rep ? r->GetRepeatedUInt64(msg, f, index) : r->GetUInt64(msg, f)); break;
        case F::CPPTYPE_DOUBLE:
            lua_pushnumber(L, rep ? r->GetRepeatedDouble(msg, f, index) : r->GetDouble(msg, f));
            break;
        case F::CPPTYPE_FLOAT: lua_pushnumber(L, rep ? r->GetRepeatedFloat(msg, f, index) : r->GetFloat(msg, f)); break;
        case F::CPPTYPE_BOOL: lua_pushboolean(L, rep ? r->GetRepeatedBool(msg, f, index) : r->GetBool(msg, f)); break;
        case F::CPPTYPE_ENUM:
            // Reads the raw number instead of a value descriptor, so no lookup by name or number
            // is needed.
            lua_pushnumber(L, rep ? r->GetRepeatedEnumValue(msg, f, index) : r->GetEnumValue(msg, f));
            break;
        case F::CPPTYPE_STRING: {
            // Reflection returns a reference to the stored string where it can and fills scratch
            // only otherwise, so scratch has to live until the bytes are pushed.
            std::string scratch;
            const std::string& s =
                rep ? r->GetRepeatedStringReference(msg, f, index, &scratch) : r->GetStringReference(msg, f, &scratch);
            lua_pushlstring(L, s.data(), s.size());
            break;
        }
        case F::CPPTYPE_MESSAGE:
            PushMessage(L, rep ? r->GetRepeatedMessage(msg, f, index) : r->GetMessage(msg, f), depth + 1);
            break;
    }
}

// The counterpart of Fill, but it walks the descriptor: each declared field is considered, whether
// it was on the wire or not. Unknown fields in the bytes therefore do not appear in the table.
void PushMessage(lua_State* L, const gpb::Message& msg, int depth) {
    if (depth > kMaxDepth) throw Failure("message nested deeper than " + std::to_string(kMaxDepth));
    luaL_checkstack(L, 6, "pb: message nested too deep");
    const gpb::Descriptor* d = msg.GetDescriptor();
    const gpb::Reflection* r = msg.GetReflection();
    lua_createtable(L, 0, d->field_count());
    for (int i = 0; i < d->field_count(); ++i) {
        const gpb::FieldDescriptor* f = d->field(i);
        if (f->is_map()) {
            const int n = r->FieldSize(msg, f);
            lua_createtable(L, 0, n);
            for (int j = 0; j < n; ++j) {
                const gpb::Message& e = r->GetRepeatedMessage(msg, f, j);
                // Map keys are integers, booleans or strings, so the key is never nil or NaN,
                // which rawset would refuse. A 64-bit key beyond 2^53 becomes a string key.
                PushValue(L, e, f->message_type()->map_key(), -1, depth);
                PushValue(L, e, f->message_type()->map_value(), -1, depth);
                lua_rawset(L, -3);
            }
        } else if (f->is_repeated()) {
            const int n = r->FieldSize(msg, f);
            lua_createtable(L, n, 0);
            for (int j = 0; j < n; ++j) {
                PushValue(L, msg, f, j, depth);
                // Protobuf counts from 0 and Lua from 1: element 0 goes to slot 1.
                lua_rawseti(L, -2, j + 1);
            }
        } else if ((f->cpp_type() == gpb::FieldDescriptor::CPPTYPE_MESSAGE || f->containing_oneof()) &&
                   !r->HasField(msg, f)) {
            // Skipping also avoids the setfield below, which would find no value to store. A
            // proto3 optional field counts as a member of a oneof here, so it too is nil when
            // unset, while other unset scalars give their default.
            continue;  // absent sub-messages and unset choices stay nil
        } else {
            PushValue(L, msg, f, -1, depth);
        }
        lua_setfield(L, -2, f->name().c_str());
    }
}

// --- module functions -----------------------------------------------------------------------

int Load(lua_State* L, Context* ctx) {
    // Two passes: all files enter the database first and are built afterwards, so a file may come
    // before the ones it imports.
    std::size_t len = 0;
    const char* bytes = luaL_checklstring(L, 1, &len);
    gpb::FileDescriptorSet set;
    if (!set.ParseFromArray(bytes, static_cast<int>(len))) throw Failure("the bytes are not a descriptor set");
    for (const gpb::FileDescriptorProto& file : set.file()) {
        gpb::FileDescriptorProto known;
        // Loading the same file again is harmless if its serialised descriptor is identical.
        // Different content under a known name is refused, because types already built from the
        // first version may be in use.
        if (ctx->db.FindFileByName(file.name(), &known)) {
            if (known.SerializeAsString() != file.SerializeAsString())
                throw Failure("" + file.name() + " was loaded before with other content");
            continue;
        }
        ctx->db.Add(file);
    }
    // The pool would otherwise build a file only when one of its types is first asked for. Looking
    // each one up now reports a broken file at load time, with the collected reasons.
    for (const gpb::FileDescriptorProto& file : set.file()) {
        ctx->errors.text.clear();
        if (!ctx->pool.FindFileByName(file.name()))
            throw Failure("" + file.name() + " does not build: " + ctx->errors.text);
    }
    lua_pushboolean(L, 1);
    return 1;
}

int Encode(lua_State* L, Context* ctx) {
    const char* type = luaL_checkstring(L, 1);
    luaL_checktype(L, 2, LUA_TTABLE);
    // The factory owns the prototype, and New makes a separate message that belongs to the caller.
    // The pointer frees it on return and when Fill throws.
    std::unique_ptr<gpb::Message> msg(ctx->factory.GetPrototype(MessageType(ctx, type))->New());
    Fill(L, 2, msg.get(), ctx, 0);
    std::string out;
    if (!msg->SerializeToString(&out)) throw Failure(std::string("") + type + " could not be serialised");
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}

int Decode(lua_State* L, Context* ctx) {
    const char* type = luaL_checkstring(L, 1);
    std::size_t len = 0;
    const char* bytes = luaL_checklstring(L, 2, &len);
    std::unique_ptr<gpb::Message> msg(ctx->factory.GetPrototype(MessageType(ctx, type))->New());
    // Parsing also fails when a proto2 required field is missing, not only on malformed bytes.
    if (!msg->ParseFromArray(bytes, static_cast<int>(len)))
        throw Failure(std::string("the bytes are not a valid ") + type);
    PushMessage(L, *msg, 0);
    return 1;
}

// An unknown enum type is an error, but an unknown value is only nil, so scripts can probe for
// values.
int EnumLookup(lua_State* L, Context* ctx) {
    const char* type = luaL_checkstring(L, 1);
    const gpb::EnumDescriptor* e = ctx->pool.FindEnumTypeByName(type);
    if (!e) throw Failure(std::string("unknown enum type '") + type + "'");
    // Tests the actual type, so the string "5" is looked up as a name. If several names share a
    // number, the first one declared is returned.
    if (lua_type(L, 2) == LUA_TNUMBER) {
        const gpb::EnumValueDescriptor* v = e->FindValueByNumber(static_cast<int>(lua_tonumber(L, 2)));
        if (v) {
            lua_pushstring(L, v->name().c_str());
        } else {
            lua_pushnil(L);
        }
    } else {
        const gpb::EnumValueDescriptor* v = e->FindValueByName(luaL_checkstring(L, 2));
        if (v) {
            lua_pushnumber(L, v->number());
        } else {
            lua_pushnil(L);
        }
    }
    return 1;
}

// C++ exceptions stop here; the Lua error is raised once the C++ frames are gone.
template <int (*Fn)(lua_State*, Context*)>
int Guarded(lua_State* L) {
    // lua_error does not return and may jump over destructors. Fn's locals and the exception are
    // therefore gone before it is called, and the text has already been copied into a Lua string.
    try {
        return Fn(L, ContextOf(L));
    } catch (const std::exception& e) {
        lua_pushfstring(L, "pb: %s", e.what());
    }
    // Puts the calling script's position in front, giving for example "login.lua:12: pb: unknown
    // message type 'a.B'". lua_error takes the top value, so anything Fn left below does not
    // matter.
    luaL_where(L, 1);
    lua_insert(L, -2);
    lua_concat(L, 2);
    return lua_error(L);
}

int CollectContext(lua_State* L) {
    auto** slot = static_cast<Context**>(lua_touserdata(L, 1));
    // The slot is null if the Context was never built, and deleting null does nothing. Clearing it
    // afterwards keeps a second call from deleting twice.
    delete *slot;
    *slot = nullptr;
    return 0;
}

}  // namespace

// Each call makes its own Context, so types loaded in one Lua state are unknown in another. The
// slot is nulled and given its collection hook before the Context exists, so a later failure
// cannot leave the hook with a wild pointer.
int OpenPb(lua_State* L) {
    lua_newtable(L);
    auto** slot = static_cast<Context**>(lua_newuserdata(L, sizeof(Context*)));
    *slot = nullptr;
    // Nonzero only the first time in a state. Later openings find the metatable in the registry
    // with its hook already set.
    if (luaL_newmetatable(L, kContextMeta)) {
        lua_pushcfunction(L, CollectContext);
        lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, -2);
    *slot = new Context();
    const luaL_Reg fns[] = {{"load", Guarded<Load>},
                            {"encode", Guarded<Encode>},
                            {"decode", Guarded<Decode>},
                            {"enum", Guarded<EnumLookup>}};
    // All four functions share the one userdata as their upvalue, so what load adds is visible to
    // the others, and the Context lives until the last of them is collected.
    for (const auto& f : fns) {
        lua_pushvalue(L, -1);
        lua_pushcclosure(L, f.func, 1);
        // At this point the stack is module table, userdata, closure, so the table is at -3.
        lua_setfield(L, -3, f.name);
    }
    lua_pop(L, 1);
    return 1;
}

}  // namespace engine::lua
