// The native modules scripts hand outside bytes to: "struct" (binary packing) and "pb"
// (protocol buffers). Each input runs in a machine of its own.
#include "entries.h"
#include "fuzz_entry.h"
#include "input.h"

#include "engine/luabind/lua_state.h"

#include <google/protobuf/descriptor.pb.h>

#include <string>

namespace fuzz::entries {

namespace {

// Runs `code` with the given strings as its arguments; Lua errors are the modules' answers to
// bad input and are expected.
void RunWith(engine::lua::LuaState& lua, std::string_view code, std::initializer_list<std::string_view> args) {
    lua_State* L = lua.L();
    if (luaL_loadbuffer(L, code.data(), code.size(), "=fuzz") != 0)
        CheckFailed("the fuzz chunk compiles", __FILE__, __LINE__);
    for (std::string_view a : args) lua_pushlstring(L, a.data(), a.size());
    lua_pcall(L, static_cast<int>(args.size()), 0, 0);
    lua_settop(L, 0);
}

// A descriptor set with every kind of field the module maps: scalars of each wire type, an
// enum, strings and bytes, packed and unpacked repeats, a map and the message itself nested.
const std::string& FuzzSchema() {
    static const std::string bytes = [] {
        namespace gpb = google::protobuf;
        gpb::FileDescriptorSet set;
        gpb::FileDescriptorProto* file = set.add_file();
        file->set_name("fuzz.proto");
        file->set_package("fuzz");
        file->set_syntax("proto3");
        gpb::EnumDescriptorProto* kind = file->add_enum_type();
        kind->set_name("Kind");
        for (int i = 0; i < 3; ++i) {
            auto* v = kind->add_value();
            v->set_name("K" + std::to_string(i));
            v->set_number(i);
        }
        gpb::DescriptorProto* m = file->add_message_type();
        m->set_name("Msg");
        using F = gpb::FieldDescriptorProto;
        const struct {
            const char* name;
            F::Type type;
            bool repeated;
            const char* typeName;
        } fields[] = {
            {"i32", F::TYPE_INT32, false, nullptr},       {"i64", F::TYPE_INT64, false, nullptr},
            {"u32", F::TYPE_UINT32, false, nullptr},      {"u64", F::TYPE_UINT64, false, nullptr},
            {"s32", F::TYPE_SINT32, false, nullptr},      {"s64", F::TYPE_SINT64, false, nullptr},
            {"f32", F::TYPE_FIXED32, false, nullptr},     {"f64", F::TYPE_FIXED64, false, nullptr},
            {"sf64", F::TYPE_SFIXED64, false, nullptr},   {"d", F::TYPE_DOUBLE, false, nullptr},
            {"f", F::TYPE_FLOAT, false, nullptr},         {"b", F::TYPE_BOOL, false, nullptr},
            {"s", F::TYPE_STRING, false, nullptr},        {"by", F::TYPE_BYTES, false, nullptr},
            {"k", F::TYPE_ENUM, false, ".fuzz.Kind"},     {"ri", F::TYPE_INT64, true, nullptr},
            {"rs", F::TYPE_STRING, true, nullptr},        {"sub", F::TYPE_MESSAGE, false, ".fuzz.Msg"},
            {"subs", F::TYPE_MESSAGE, true, ".fuzz.Msg"}, {"map", F::TYPE_MESSAGE, true, ".fuzz.Msg.MapEntry"},
        };
        int number = 1;
        for (const auto& f : fields) {
            F* field = m->add_field();
            field->set_name(f.name);
            field->set_number(number++);
            field->set_type(f.type);
            field->set_label(f.repeated ? F::LABEL_REPEATED : F::LABEL_OPTIONAL);
            if (f.typeName) field->set_type_name(f.typeName);
        }
        gpb::DescriptorProto* entry = m->add_nested_type();
        entry->set_name("MapEntry");
        entry->mutable_options()->set_map_entry(true);
        F* key = entry->add_field();
        key->set_name("key");
        key->set_number(1);
        key->set_type(F::TYPE_STRING);
        key->set_label(F::LABEL_OPTIONAL);
        F* value = entry->add_field();
        value->set_name("value");
        value->set_number(2);
        value->set_type(F::TYPE_SINT32);
        value->set_label(F::LABEL_OPTIONAL);
        return set.SerializeAsString();
    }();
    return bytes;
}

}  // namespace

// The format up to the first NUL, the data after it; unpacked from the start and from a
// position, sized, and what unpacked packed again.
void Struct(Input input) {
    InputParts parts(input);
    const std::string_view format = AsText(parts.Until(0));
    const std::string_view data = AsText(parts.Rest());
    engine::lua::LuaState lua;
    lua.OpenNativeModules();
    RunWith(lua,
            "local fmt, data = ...\n"
            "local struct = require 'struct'\n"
            "pcall(struct.size, fmt)\n"
            "pcall(struct.unpack, fmt, data, 1 + #data % 7)\n"
            "local r = {pcall(struct.unpack, fmt, data)}\n"
            "if r[1] then\n"
            "  table.remove(r, 1)\n"
            "  table.remove(r)\n"
            "  pcall(struct.pack, fmt, unpack(r))\n"
            "end\n",
            {format, data});
}

// The first byte chooses: a descriptor set to load (even), or wire bytes decoded against the
// fuzz schema and encoded again (odd).
void Pb(Input input) {
    InputParts parts(input);
    const bool load = parts.Byte() % 2 == 0;
    const std::string_view bytes = AsText(parts.Rest());
    engine::lua::LuaState lua;
    lua.OpenNativeModules();
    if (load) {
        RunWith(lua,
                "local pb = require 'pb'\n"
                "pcall(pb.load, ...)\n"
                "pcall(pb.decode, 'fuzz.Msg', '')\n",
                {bytes});
        return;
    }
    RunWith(lua,
            "local schema, bytes = ...\n"
            "local pb = require 'pb'\n"
            "assert(pb.load(schema))\n"
            "local ok, t = pcall(pb.decode, 'fuzz.Msg', bytes)\n"
            "if ok then\n"
            "  pcall(pb.encode, 'fuzz.Msg', t)\n"
            "  pb.enum('fuzz.Kind', t.k)\n"
            "end\n",
            {FuzzSchema(), bytes});
}

}  // namespace fuzz::entries
