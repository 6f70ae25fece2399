#pragma once
// How the network manager reaches the scripts. The script host installs two calls at start-up
// (before any connection exists; main thread only afterwards):
//   NetCall    the network call form: a cached function, the message id and its reader
//              (used for "Net" "ReceiveMsg"); the reader is the callee's to keep (move it
//              into the script's object) or to leave, in which case it goes after the call
//   SavedCall  the saved call form with one text argument ("Net" "NetOutTime",
//              "Net" "NetConnectError")
// Until a host is installed, received messages are dropped and failures only reach the log.

#include <cstdint>
#include <functional>
#include <string>

#include "net/byte_reader.h"

class NetScriptHost {
public:
    using NetCall = std::function<void(const std::string& module, const std::string& funcName, std::int32_t id,
                                       ByteReader& reader)>;
    using SavedCall =
        std::function<void(const std::string& module, const std::string& funcName, const std::string& arg)>;

    static void Install(NetCall netCall, SavedCall savedCall);
    static void Reset();
    static bool Installed();

    static void CallNet(const std::string& module, const std::string& funcName, std::int32_t id,
                        ByteReader& reader);
    static void CallSaved(const std::string& module, const std::string& funcName, const std::string& arg);
};
