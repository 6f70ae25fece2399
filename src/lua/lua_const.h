#pragma once
// LuaConst: where the Lua host's folders are. Only the protocol-buffer script folder is used by
// the start-up (as a search path); the others are the places of editor-time and debug scripts,
// kept for tools. The host opens neither a socket library nor a debugger.

#include <string>
#include <vector>

struct LuaConst {
    // The operating-system folder name of the script folder in the writable data folder.
    static inline const std::string osDir = "Android";
    // <writable data folder>/Android/Lua
    static std::string luaDir();
    // <luaDir>/mobdebug/
    static std::string luaDebuggerDir();
    // The editor-time script folders: <application data folder>/Res/Lua/UI/, .../FrameWork/ and
    // the binding layer's own folder.
    static std::vector<std::string> luaResDirs();
    // The binding layer's protocol-buffer scripts, below the application data folder.
    static inline const std::string protobufDir = "Lua/Protobuf";

    static inline bool openLuaSocket = true;
    static inline bool openLuaDebugger = false;
};
