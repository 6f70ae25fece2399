#pragma once
// Errors between Lua and C++.
//
// LuaException: a script failed (a syntax error, a runtime error, a missing module). It carries
// the Lua message and the traceback taken where the error was raised; what() holds both.
// ConvertError: a Lua value could not become the C++ type a bound operation asks for; the
// binding turns it into a Lua error naming the argument and the operation.

#include <stdexcept>
#include <string>

#include "engine/luabind/lua_api.h"

namespace engine::lua {

class LuaException : public std::runtime_error {
public:
    LuaException(std::string message, std::string traceback);
    const std::string& Message() const { return message_; }
    const std::string& Traceback() const { return traceback_; }

private:
    std::string message_;
    std::string traceback_;
};

class ConvertError : public std::runtime_error {
public:
    ConvertError(int index, const std::string& text) : std::runtime_error(text), index_(index) {}
    int Index() const { return index_; }

private:
    int index_;
};

// Throws ConvertError "<expected> expected, got <type of the value at idx>".
[[noreturn]] void ThrowTypeError(lua_State* L, int idx, const char* expected);

// The message handler used for every protected call: the message (tostring'd when it is not a
// string) followed by "\nstack traceback:\n..." of the failing thread.
int TracebackHandler(lua_State* L);

// Splits a handler's text into message and traceback.
LuaException MakeException(const char* text);

}  // namespace engine::lua
