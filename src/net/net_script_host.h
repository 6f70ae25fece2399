#pragma once
// How the network manager reaches the scripts: by default through the running Lua host
// (LuaMgr), in its network call form (a cached function, the message id and its reader; used
// for "Net" "ReceiveMsg") and its saved call form with one text argument ("Net" "NetOutTime",
// "Net" "NetConnectError"). Without a Lua host, received messages are dropped (one warning)
// and failures reach only the log.
//
// Install replaces both calls, for hosts other than LuaMgr and for tests; set it up before any
// connection exists. Main thread only. The reader handed to NetCall is the callee's to keep
// (move it away: a small message's reader is over the connection's batch, and moving it copies
// the bytes) or to leave. With NetCall installed, a run of messages is one NetCall each.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "engine/luabind/byte_reader.h"
#include "lua/net_run_message.h"

class NetScriptHost {
public:
    using NetCall = std::function<void(const std::string& module, const std::string& funcName, std::int32_t id,
                                       engine::lua::ByteReader& reader)>;
    using SavedCall =
        std::function<void(const std::string& module, const std::string& funcName, const std::string& arg)>;

    static void Install(NetCall netCall, SavedCall savedCall);
    // Back to the Lua host.
    static void Reset();

    static void CallNet(const std::string& module, const std::string& funcName, std::int32_t id,
                        engine::lua::ByteReader& reader);
    // The network call form for a run of messages, in order: each message's id and a reader
    // over its bytes positioned at `position`; the bytes are the caller's (the callee copies
    // what it keeps). `handled` counts the messages taken so far, also while a failure
    // goes up: the failing one is the last of them. With `watch`, the run may stop early after a
    // handler that changed *watch (`handled` says where); the caller looks at the rest again.
    static void CallNetRun(const std::string& module, const std::string& funcName,
                           std::span<const NetRunMessage> messages, std::size_t position, std::size_t& handled,
                           const std::uint32_t* watch = nullptr);
    static void CallSaved(const std::string& module, const std::string& funcName, const std::string& arg);
};
