#pragma once
// What the network tests share: a raw TCP peer on loopback that the test drives byte by byte,
// the game-server peer as a child process, a log record safe to fill from any thread, waiting
// for something that another thread does, and a manager fixture with a recording script host.

#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/log/log.h"

namespace nettest {

using Bytes = std::vector<std::uint8_t>;

inline constexpr char kOutKey[] = "TorvaneOut1";
inline constexpr char kMixKey[] = "TorvaneMixKey16!";
inline constexpr auto kPatience = std::chrono::seconds(10);  // a guard against hangs, not a timing

// Polls `done` until it holds or the patience runs out; returns its last value.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds patience = kPatience);

// [length 4][id 4][body], the server's frame.
Bytes ServerFrame(std::int32_t id, const Bytes& body = {});
Bytes Concat(std::initializer_list<Bytes> parts);
std::int32_t Big32(const std::uint8_t* p);

// Registers the package configuration (the two keys plus `extra` members) and forgets any
// cached one.
void RegisterConfig(const std::string& extraJsonMembers = "");

// A listening socket on loopback and, after Accept(), the one client connection.
class RawPeer {
public:
    explicit RawPeer(const std::string& address = "127.0.0.1", int backlog = 16);
    ~RawPeer();
    int Port() const { return port_; }

    bool Accept();
    void Write(const Bytes& bytes);
    // The same, for a peer that expects the client to go away meanwhile: false once a send fails.
    bool TryWrite(const Bytes& bytes);
    // Exactly n bytes, or what came before the stream ended / the patience ran out.
    Bytes Read(std::size_t n);
    // One client request frame ([flag][len][id][salt][body]); empty at the end of the stream.
    Bytes ReadRequest();
    // True when the client ended the stream (or reset it) before sending anything more.
    bool SeesEnd();
    void Close();
    // Ends the connection abortively: the client reads a reset.
    void Reset();
    // Connects to itself until the accept queue is full, so that a further connect hangs.
    void FillBacklog();

private:
    int listener_ = -1;
    int client_ = -1;
    int port_ = 0;
    std::string address_;
    std::vector<int> fillers_;
};

// torvane-gameserver as a child process on a free port; stopped at the end.
class GameServerProcess {
public:
    explicit GameServerProcess(const std::vector<std::string>& extraArgs = {});
    ~GameServerProcess();
    int Port() const { return port_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// The engine log, recorded under a lock (the I/O and heartbeat threads log too).
class SafeLog {
public:
    SafeLog();
    ~SafeLog();
    int Count(engine::LogType type, const std::string& fragment = "") const;
    bool Contains(const std::string& fragment) const;

private:
    struct Entry {
        engine::LogType type;
        std::string text;
    };
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    engine::ListenerId id_;
};

struct ScriptCall {
    std::string function;  // "Net.ReceiveMsg", "Net.NetOutTime", ...
    std::int32_t id = 0;
    std::string text;  // the argument of the saved form
    Bytes body;        // what the reader held after the id
    int frame = 0;
};

// An engine on the simulated clock, the package configuration, and a script host that records
// every call. Main thread only, like the real host.
class NetTest : public ::testing::Test {
protected:
    NetTest();
    ~NetTest() override;
    void TearDown() override;

    engine::Engine& Eng() { return *engine_; }
    // Quit hooks, then every object destroyed, before the test looks at the result.
    void ShutdownEngine() { engine_.reset(); }
    // Runs frames (letting real time pass between them) until `done` holds.
    bool PumpUntil(const std::function<bool()>& done);
    // Runs frames covering `seconds` of simulated time.
    void RunSeconds(double seconds);
    int Count(const std::string& function) const;
    std::vector<ScriptCall> Calls(const std::string& function) const;

    SafeLog log_;
    std::vector<ScriptCall> calls_;
    std::unique_ptr<engine::Engine> engine_;
};

}  // namespace nettest
