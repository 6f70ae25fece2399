// The "struct" module: binary packing with the classic format letters.
//
//   struct.pack(fmt, v1, ...)      -> string
//   struct.unpack(fmt, s [, i])    -> v1, ..., next position
//   struct.size(fmt)               -> bytes (formats of fixed size only)
//
//   >  big endian      <  little endian      =  native endian     !n  align to n (! = natural)
//   x  a zero byte     b B  8-bit            h H  16-bit          l L  long (8 bytes)
//   T  size_t          i In  I In  integer of n bytes (default 4, 1..8)
//   f  float           d  double             s  zero-terminated string
//   cn n characters (c0 packs the whole string; unpacks as many as the value read before it)
//   spaces are ignored
//
// Integers outside what n bytes can hold, reads past the end and unknown letters are errors.
// Written on the plain C API only, so Lua errors never pass over C++ objects.

#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/luabind/native_modules.h"

namespace engine::lua {
namespace {

// Packs values into binary strings and back by walking a format one letter at a time. Pack, Unpack
// and Size share the same loop: ControlOption first takes letters that only change byte order or
// alignment, then OptionSize gives the item's width and consumes its digits, then Padding aligns
// it, and the position moves on. Padding depends on that running position, so the three must count
// alike for a packed string to be read back and measured correctly. The format state is local to a
// call and starts as native order without alignment.
constexpr int kMaxIntSize = 8;
constexpr std::size_t kNaturalAlign = 8;

// Settings hold for the items after them until changed again. The alignment is always a power of
// 2: it starts at 1 and ControlOption rejects other values.
struct FormatState {
    bool little;
    std::size_t align;
};

bool NativeLittle() {
    const std::uint16_t one = 1;
    unsigned char b;
    // The first byte in memory of a 16-bit 1 is 1 only when the low byte is stored first.
    std::memcpy(&b, &one, 1);
    return b == 1;
}

// Reads a decimal count and moves fmt past it, or returns def and leaves fmt alone when no digit
// follows.
std::size_t ReadCount(const char** fmt, std::size_t def) {
    if (!std::isdigit(static_cast<unsigned char>(**fmt))) return def;
    std::size_t n = 0;
    while (std::isdigit(static_cast<unsigned char>(**fmt))) {
        // Bounds the result to 1000000009, so it cannot overflow and still fits the int used in
        // error messages. Digits left over are then read as format letters and rejected.
        if (n > 100000000) break;
        n = n * 10 + static_cast<std::size_t>(*((*fmt)++) - '0');
    }
    return n;
}

// The size of one option (0 for options without data); advances fmt past its digits.
std::size_t OptionSize(lua_State* L, char opt, const char** fmt) {
    // Zero is also the answer for 's', for c0 and for unknown letters, so callers must tell these
    // apart by the letter.
    switch (opt) {
        case 'B':
        case 'b': return 1;
        case 'H':
        case 'h': return 2;
        case 'L':
        case 'l': return 8;
        case 'T': return sizeof(std::size_t);
        case 'f': return sizeof(float);
        case 'd': return sizeof(double);
        case 'x': return 1;
        case 'c': return ReadCount(fmt, 1);
        case 'i':
        case 'I': {
            const std::size_t n = ReadCount(fmt, 4);
            // This bound also protects PutInteger's 8-byte buffer. luaL_error does not return, so
            // i0 and i9 stop here.
            if (n < 1 || n > kMaxIntSize)
                luaL_error(L, "struct: integral size %d is out of the range 1..%d", static_cast<int>(n), kMaxIntSize);
            return n;
        }
        default: return 0;
    }
}

std::size_t Padding(lua_State* L, const FormatState& h, std::size_t pos, std::size_t size) {
    // An item is aligned to its own size, capped by the '!' setting. With the default of 1 nothing
    // is padded, so an i3 is accepted there but fails under !8, where 3 is no power of 2.
    const std::size_t align = size < h.align ? size : h.align;
    if (align <= 1) return 0;
    if ((align & (align - 1)) != 0)
        luaL_error(L, "struct: aligning a %d-byte item needs a power of 2", static_cast<int>(size));
    // The outer mask turns a full step into 0. For align 4, position 5 gives 4 - 1 = 3 bytes, and
    // position 8 gives 4 & 3 = 0.
    return (align - (pos & (align - 1))) & (align - 1);
}

// Options that only change the state; false for data options.
bool ControlOption(lua_State* L, char opt, const char** fmt, FormatState& h) {
    switch (opt) {
        case ' ': return true;
        case '>': h.little = false; return true;
        case '<': h.little = true; return true;
        case '=': h.little = NativeLittle(); return true;
        case '!': {
            const std::size_t a = ReadCount(fmt, kNaturalAlign);
            if (a == 0 || (a & (a - 1)) != 0)
                luaL_error(L, "struct: alignment %d is not a power of 2", static_cast<int>(a));
            h.align = a;
            return true;
        }
        default: return false;
    }
}

void PutInteger(luaL_Buffer* b, std::uint64_t v, bool little, std::size_t size) {
    char buf[kMaxIntSize];
    for (std::size_t i = 0; i < size; ++i) {
        // The lowest byte goes out first, to the front for little endian and to the back for big:
        // 0x0102 in two big-endian bytes becomes 01 02.
        buf[little ? i : size - 1 - i] = static_cast<char>(v & 0xff);
        v >>= 8;
    }
    luaL_addlstring(b, buf, size);
}

std::uint64_t IntegerArgument(lua_State* L, int arg, std::size_t size) {
    const lua_Number n = luaL_checknumber(L, arg);
    // NaN is unequal to itself, so it is refused here too; infinities pass and fail the range test
    // below.
    if (n != std::floor(n)) luaL_argerror(L, arg, "struct: integer expected, got a fraction");
    // Signed or unsigned, n bytes: [-2^(8n-1), 2^(8n)).
    const double lo = -std::ldexp(1.0, static_cast<int>(8 * size - 1));
    const double hi = std::ldexp(1.0, static_cast<int>(8 * size));
    if (!(n >= lo && n < hi)) luaL_argerror(L, arg, "struct: integer does not fit its size");
    // Casting a negative floating value straight to an unsigned type is undefined, so it goes
    // through int64_t. With size 1, -2 becomes a word ending in 0xFE, the one byte PutInteger
    // keeps.
    return n < 0 ? static_cast<std::uint64_t>(static_cast<std::int64_t>(n)) : static_cast<std::uint64_t>(n);
}

template <typename F>
void PutFloat(luaL_Buffer* b, F value, bool little) {
    unsigned char bytes[sizeof(F)];
    std::memcpy(bytes, &value, sizeof(F));
    // Swapping works on raw bytes, so a reversed pattern is never held as a floating value.
    if (little != NativeLittle()) {
        for (std::size_t i = 0; i < sizeof(F) / 2; ++i) {
            const unsigned char t = bytes[i];
            bytes[i] = bytes[sizeof(F) - 1 - i];
            bytes[sizeof(F) - 1 - i] = t;
        }
    }
    luaL_addlstring(b, reinterpret_cast<const char*>(bytes), sizeof(F));
}

int Pack(lua_State* L) {
    const char* fmt = luaL_checkstring(L, 1);
    FormatState h{NativeLittle(), 1};
    int arg = 2;
    std::size_t total = 0;
    luaL_Buffer b;
    // The buffer may keep pieces on the Lua stack while it grows. Arguments are therefore read by
    // absolute index, which those pieces do not shift.
    luaL_buffinit(L, &b);
    while (*fmt) {
        const char opt = *fmt++;
        if (ControlOption(L, opt, &fmt, h)) continue;
        std::size_t size = OptionSize(L, opt, &fmt);
        // Text and filler bytes are never aligned. The position counts from the start of the
        // output.
        const std::size_t pad = (opt == 'c' || opt == 's' || opt == 'x') ? 0 : Padding(L, h, total, size);
        for (std::size_t i = 0; i < pad; ++i) luaL_addchar(&b, '\0');
        total += pad;
        switch (opt) {
            case 'b':
            case 'B':
            case 'h':
            case 'H':
            case 'l':
            case 'L':
            case 'T':
            case 'i':
            case 'I': PutInteger(&b, IntegerArgument(L, arg++, size), h.little, size); break;
            case 'x': luaL_addchar(&b, '\0'); break;
            case 'f': PutFloat(&b, static_cast<float>(luaL_checknumber(L, arg++)), h.little); break;
            case 'd': PutFloat(&b, static_cast<double>(luaL_checknumber(L, arg++)), h.little); break;
            case 'c':
            case 's': {
                std::size_t len = 0;
                const char* s = luaL_checklstring(L, arg, &len);
                if (opt == 's') {
                    // Lua keeps a zero after every string, so reading len + 1 bytes stays inside
                    // it.
                    luaL_addlstring(&b, s, len + 1);  // with its terminating zero
                    size = len + 1;
                } else {
                    // c0 takes the whole string. Otherwise the count is exact: c3 writes "hel"
                    // from "hello", while c5 with "abc" is an error.
                    if (size == 0) size = len;
                    if (len < size) luaL_argerror(L, arg, "struct: string shorter than its c size");
                    luaL_addlstring(&b, s, size);
                }
                ++arg;
                break;
            }
            default: return luaL_error(L, "struct: invalid format option '%c'", opt);
        }
        total += size;
    }
    luaL_pushresult(&b);
    return 1;
}

std::uint64_t GetInteger(const char* p, bool little, std::size_t size) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // Bytes are taken from the most significant down. The unsigned cast keeps a byte such as
        // 0xFE from spreading its sign over the bits already gathered.
        const auto byte = static_cast<unsigned char>(p[little ? size - 1 - i : i]);
        v = (v << 8) | byte;
    }
    return v;
}

lua_Number SignExtend(std::uint64_t v, std::size_t size) {
    // Copies the top bit of the item into all higher bits: one byte 0xFE becomes -2. Eight-byte
    // values skip this, since they are full width and a shift by 64 is undefined.
    if (size < 8 && (v >> (8 * size - 1)) & 1) v |= ~std::uint64_t{0} << (8 * size);
    return static_cast<lua_Number>(static_cast<std::int64_t>(v));
}

template <typename F>
F GetFloat(const char* p, bool little) {
    unsigned char bytes[sizeof(F)];
    std::memcpy(bytes, p, sizeof(F));
    if (little != NativeLittle()) {
        for (std::size_t i = 0; i < sizeof(F) / 2; ++i) {
            const unsigned char t = bytes[i];
            bytes[i] = bytes[sizeof(F) - 1 - i];
            bytes[sizeof(F) - 1 - i] = t;
        }
    }
    F v;
    std::memcpy(&v, bytes, sizeof(F));
    return v;
}

int Unpack(lua_State* L) {
    const char* fmt = luaL_checkstring(L, 1);
    std::size_t len = 0;
    const char* data = luaL_checklstring(L, 2, &len);
    const lua_Number start = luaL_optnumber(L, 3, 1);
    // One past the end is allowed, so an empty remainder can be unpacked with a format that reads
    // nothing.
    luaL_argcheck(L, start >= 1 && start <= static_cast<lua_Number>(len) + 1, 3,
                  "struct: start position out of the string");
    std::size_t pos = static_cast<std::size_t>(start) - 1;
    FormatState h{NativeLittle(), 1};
    int results = 0;
    while (*fmt) {
        const char opt = *fmt++;
        if (ControlOption(L, opt, &fmt, h)) continue;
        std::size_t size = OptionSize(L, opt, &fmt);
        // Alignment counts from the start of the whole string, not from the start argument, and
        // may move pos past the end.
        if (opt != 'c' && opt != 's' && opt != 'x') pos += Padding(L, h, pos, size);
        if (opt == 'c' && size == 0) {
            // c0: the length is the value unpacked just before
            if (results == 0 || !lua_isnumber(L, -1)) return luaL_error(L, "struct: c0 needs a preceding length");
            const lua_Number n = lua_tonumber(L, -1);
            // The length is used up and not returned: "Bc0" on a byte 3 followed by "abc" yields
            // "abc" and the next position 5.
            lua_pop(L, 1);
            --results;
            if (n < 0) return luaL_error(L, "struct: negative c0 length");
            // Checked before the cast: NaN or a length of 2^64 or more has no size_t value.
            if (!(n < std::ldexp(1.0, 64))) return luaL_error(L, "struct: c0 length out of range");
            size = static_cast<std::size_t>(n);
        }
        if (opt == 's') {
            const void* end = pos <= len ? std::memchr(data + pos, '\0', len - pos) : nullptr;
            if (!end) return luaL_error(L, "struct: unfinished string in data");
            size = static_cast<std::size_t>(static_cast<const char*>(end) - (data + pos)) + 1;
        }
        // pos is compared first because len - pos would wrap around if padding had passed the end.
        if (pos > len || size > len - pos) return luaL_error(L, "struct: data string too short");
        // Room for this item's value and for the final position pushed after the loop.
        luaL_checkstack(L, 2, "struct: too many results");
        const char* p = data + pos;
        switch (opt) {
            case 'b':
            case 'h':
            case 'l':
            case 'i':
                lua_pushnumber(L, SignExtend(GetInteger(p, h.little, size), size));
                ++results;
                break;
            case 'B':
            case 'H':
            case 'L':
            case 'T':
            case 'I':
                lua_pushnumber(L, static_cast<lua_Number>(GetInteger(p, h.little, size)));
                ++results;
                break;
            case 'x': break;
            case 'f':
                lua_pushnumber(L, GetFloat<float>(p, h.little));
                ++results;
                break;
            case 'd':
                lua_pushnumber(L, GetFloat<double>(p, h.little));
                ++results;
                break;
            case 'c':
                lua_pushlstring(L, p, size);
                ++results;
                break;
            case 's':
                // The terminating zero is consumed by pos but left out of the result.
                lua_pushlstring(L, p, size - 1);
                ++results;
                break;
            default: return luaL_error(L, "struct: invalid format option '%c'", opt);
        }
        pos += size;
    }
    // Back to Lua's counting from 1, so the value can be passed as the start of a following
    // unpack.
    lua_pushnumber(L, static_cast<lua_Number>(pos + 1));
    return results + 1;
}

int Size(lua_State* L) {
    const char* fmt = luaL_checkstring(L, 1);
    FormatState h{NativeLittle(), 1};
    std::size_t pos = 0;
    while (*fmt) {
        const char opt = *fmt++;
        if (ControlOption(L, opt, &fmt, h)) continue;
        const std::size_t size = OptionSize(L, opt, &fmt);
        if (opt == 's' || (opt == 'c' && size == 0)) return luaL_argerror(L, 1, "struct: variable-length format");
        // Valid fixed-size data letters have a nonzero size, so zero here means an unknown letter.
        if (size == 0 && opt != 'c') return luaL_error(L, "struct: invalid format option '%c'", opt);
        // Same padding rule as Pack: "!4Bi" is 1 byte, 3 of padding and 4 more, giving 8.
        if (opt != 'c' && opt != 'x') pos += Padding(L, h, pos, size);
        pos += size;
    }
    lua_pushnumber(L, static_cast<lua_Number>(pos));
    return 1;
}

}  // namespace

int OpenStruct(lua_State* L) {
    const luaL_Reg fns[] = {{"pack", Pack}, {"unpack", Unpack}, {"size", Size}, {nullptr, nullptr}};
    lua_newtable(L);
    // With a null name the functions go into the table on top of the stack, which is returned
    // without setting a global.
    luaL_register(L, nullptr, fns);
    return 1;
}

}  // namespace engine::lua
