// Networking: (1) a streamed million frames dispatched by the network manager (to a script
// function, and to an in-process listener) against a plain asio client that only reads and
// cuts them; (2) the frame cutter over 256 MiB of frames against
// memcpy of the same bytes; (3) building request frames against OpenSSL encrypting the same
// bodies with a fresh key each.
#include "support/packaged_scripts.h"
#include "support/ratio_reporter.h"

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

#include <openssl/evp.h>

#include <time.h>
#include <unistd.h>
#include <atomic>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/asset/asset_locator.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/log/log.h"
#include "engine/luabind/lua_calls.h"
#include "engine/luabind/lua_state.h"
#include "engine/paths/builtin_resources.h"
#include "engine/paths/paths.h"
#include "lua/lua_mgr.h"
#include "net/frame_cutter.h"
#include "net/msg_util.h"
#include "net/net_mgr.h"
#include "net/net_script_host.h"
#include "net/net_settings.h"
#include "net/read_space.h"
#include "net/received_batch.h"
#include "net/state_object.h"
#include "net/transporter.h"
#include "resload/file_tool.h"
#include "resload/load_lua_mgr.h"
#include "resload/res_config.h"
#include "util/event_dispatcher.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kBodySize = 64;
constexpr int kFrameSize = kBodySize + 8;
constexpr long kStreamFrames = 1000000;
constexpr std::int32_t kStreamId = 20000001;

void PutBig32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// `count` server frames of id kStreamId with 64-byte bodies, back to back.
Bytes Frames(long count) {
    Bytes out(static_cast<std::size_t>(count) * kFrameSize);
    for (long i = 0; i < count; ++i) {
        std::uint8_t* f = out.data() + i * kFrameSize;
        PutBig32(f, kFrameSize);
        PutBig32(f + 4, kStreamId);
        std::memset(f + 8, static_cast<int>(i & 0xFF), kBodySize);
    }
    return out;
}

void Configure() {
    engine::BuiltinResources::Register(
        "Config/packageConfig",
        R"({"netOutKey": "BenchOutKey", "netMixKey": "BenchMixKey16...", "luaKey": ")" + bench::kLuaKey + R"("})");
    ResConfig::Reset();
}

// A loopback peer that accepts one client and streams kStreamFrames frames to it.
class StreamPeer {
public:
    StreamPeer() : acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}) {
        thread_ = std::thread([this] {
            asio::ip::tcp::socket socket(io_);
            acceptor_.accept(socket);
            socket.set_option(asio::ip::tcp::no_delay(true));
            static const Bytes chunk = Frames(4096);
            std::error_code error;
            for (long sent = 0; sent < kStreamFrames && !error; sent += 4096) {
                const long n = std::min<long>(4096, kStreamFrames - sent);
                asio::write(socket, asio::buffer(chunk.data(), static_cast<std::size_t>(n) * kFrameSize), error);
            }
            // Stay until the client has read everything and closes.
            std::uint8_t byte;
            socket.read_some(asio::buffer(&byte, 1), error);
        });
    }
    ~StreamPeer() { thread_.join(); }
    unsigned short Port() const { return acceptor_.local_endpoint().port(); }

private:
    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    std::thread thread_;
};

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Ends the run once `done` says so, checked at the end of each frame (after the manager's
// dispatch of that frame).
// A stream that stalls (a lost connection reaches only the scripts) ends the run as failed
// after kStreamDeadline.
constexpr auto kStreamDeadline = std::chrono::seconds(60);

class QuitWhen : public engine::Component {
public:
    std::function<bool()> done;
    void LateUpdate() override {
        if (done && done()) {
            engine::Engine::Get().Quit();
        } else if (std::chrono::steady_clock::now() - start_ > kStreamDeadline) {
            engine::Engine::Get().Quit(1);
        }
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// (1) The manager end to end: transport, hand-over, per-frame dispatch at the game's pace (60
// frames a second), each message to the receiver `install` sets up in the new engine, until
// `received` says all have arrived. Each iteration is timed as the baseline's is: from the
// peer's start to the last message handled and the connection closed; the receiver's set-up
// and tear-down are left out.
template <typename Install, typename Received>
void Stream(benchmark::State& state, Install&& install, Received&& received) {
    Configure();
    long total = 0;
    double mainCpu = 0;
    for (auto _ : state) {
        engine::Engine engine(engine::EngineOptions{engine::ClockMode::Real, 1.0 / 60, 60});
        NetScriptHost::Reset();
        // Failures end the run at once; received messages take the path `install` sets up.
        NetScriptHost::Install(nullptr,
                               [&](const std::string&, const std::string&, const std::string&) { engine.Quit(1); });
        state.PauseTiming();  // the receiver's set-up (for Lua, the host's start-up) is not the stream's
        const std::string failed = install(engine);
        if (!failed.empty()) {
            state.SkipWithError(failed.c_str());
            break;
        }
        state.ResumeTiming();
        engine::SceneObject::Create("QuitWhen")->AddComponent<QuitWhen>()->done = [&] {
            return received() >= kStreamFrames;
        };
        StreamPeer peer;
        NetMgr::ResetForNewEngine();
        NetMgr* mgr = NetMgr::Instance();
        mgr->Init("127.0.0.1", peer.Port());
        const double cpuStart = ThreadCpuSeconds();
        const int code = engine.Run();
        mainCpu += ThreadCpuSeconds() - cpuStart;
        if (code != 0) state.SkipWithError("the stream failed");
        const long got = received();
        if (got != kStreamFrames) state.SkipWithError("the receiver did not get every message once");
        total += got;
        mgr->Close();
        // As its set-up, the receiver's tear-down (for Lua, closing the host and its machine) is
        // not the stream's; the connection's close above and the peer's end are, as in the
        // baseline.
        state.PauseTiming();
        engine.Shutdown();
        NetScriptHost::Reset();
        MsgUtil::Reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(total);
    // How busy the main thread was: the dispatch's share of the stream.
    state.counters["main_thread_cpu_ms"] = mainCpu * 1e3 / static_cast<double>(state.iterations());
}

// Each message to the script function Net.ReceiveMsg(id, reader), which counts it and keeps its
// id, by the way the game reaches it: the Lua host (LuaMgr) found by the network manager's
// script host, its network call form. Every reader is made as for any handler (with its own
// copy of the bytes); what a handler reads from it is the script's own work.
void NetMgrLuaStream(benchmark::State& state) {
    const fs::path root = fs::temp_directory_path() / ("torvane-net-bench-" + std::to_string(getpid()));
    fs::remove_all(root);
    bench::WritePackagedScripts(root / "packaged" / "Res",
                                {{"Lua/FrameWork/Game.lua",
                                  "received = 0 lastId = 0 Net = {}\n"
                                  "function Net.ReceiveMsg(id, reader) received = received + 1 lastId = id end\n"
                                  "function Main() end\n"}});
    engine::Paths::SetPackagedFolder((root / "packaged").string());
    engine::Paths::SetWritableDataFolder((root / "data").string());
    engine::Paths::SetAppDataFolder((root / "app").string());
    LuaMgr* host = nullptr;
    Stream(
        state,
        [&](engine::Engine& engine) -> std::string {
            LuaMgr::ResetForNewEngine();
            EventDispatcher::ResetForNewEngine();
            LoadLuaMgr::ResetInstance();
            FileTool::Reset();
            engine::AssetLocator::Reset();
            host = LuaMgr::Instance();
            // On the real clock: the start-up waits for a fixed step, which takes real time.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!host->Started() && std::chrono::steady_clock::now() < until) {
                if (engine.RunUntil([&] { return host->Started(); }, 1)) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return host->Started() ? std::string() : std::string("the Lua host did not start");
        },
        [&]() -> long {
            if (!host || !host->lua) return 0;
            lua_State* L = host->lua->L();
            lua_getglobal(L, "received");
            const auto n = static_cast<long>(lua_tonumber(L, -1));
            lua_pop(L, 1);
            return n;
        });
    fs::remove_all(root);
}

// Each message to an in-process listener registered for its id.
void NetMgrListenerStream(benchmark::State& state) {
    long received = 0;
    Stream(
        state,
        [&](engine::Engine&) -> std::string {
            received = 0;
            MsgUtil::addEventListener(std::to_string(kStreamId), [&received](const std::any& bc) {
                benchmark::DoNotOptimize(&bc);
                ++received;
            });
            return {};
        },
        [&] { return received; });
}

// (1) baseline: the same stream read with the same 1024-byte reads, frames cut in place.
void PlainAsioStream(benchmark::State& state) {
    long total = 0;
    for (auto _ : state) {
        StreamPeer peer;
        asio::io_context io;
        asio::ip::tcp::socket socket(io);
        socket.connect({asio::ip::make_address("127.0.0.1"), peer.Port()});
        std::uint8_t buffer[1024];
        Bytes frame;
        long frames = 0;
        std::int64_t checksum = 0;
        std::size_t need = 4;
        bool head = true;
        while (frames < kStreamFrames) {
            std::error_code error;
            const std::size_t n = socket.read_some(asio::buffer(buffer), error);
            if (error) break;
            std::size_t at = 0;
            while (at < n) {
                const std::size_t take = std::min(need - frame.size(), n - at);
                frame.insert(frame.end(), buffer + at, buffer + at + take);
                at += take;
                if (frame.size() < need) break;
                if (head) {
                    need = (std::size_t{frame[0]} << 24) | (std::size_t{frame[1]} << 16) |
                           (std::size_t{frame[2]} << 8) | frame[3];
                    head = false;
                    if (frame.size() < need) continue;
                }
                ++frames;
                checksum += frame[7] + frame[8];
                frame.clear();
                need = 4;
                head = true;
            }
        }
        benchmark::DoNotOptimize(checksum);
        total += frames;
    }
    state.SetItemsProcessed(total);
}

// (2) The cutter over 256 MiB of frames, fed in socket-sized reads.
const Bytes& BigBuffer() {
    static const Bytes buffer = Frames((256L << 20) / kFrameSize);
    return buffer;
}

// Frames are kept the way the network manager keeps them: each socket-sized read goes where the
// transport's reads go (ReadSpace, into the areas the manager's ReceivedQueue lends; the copy
// into the read's window stands for the socket's), each frame's message joins the batch of the
// read turn it came in (NetMgr's GetMsg), each turn's batch is handed over under the manager's
// lock (its onReadEnd; a busy stream, as here, fills a turn with Transporter::ReadsPerTurn
// reads; a read's frames reach it in one call, as NetMgr's frameRun) and the manager's bound on waiting bytes is looked at under it, and a game frame's worth (1,024 messages or more) at a time is taken under that lock
// and given back as spares, as its Update does.
void FrameCutterBuffer(benchmark::State& state) {
    const Bytes& in = BigBuffer();
    for (auto _ : state) {
        std::atomic<bool> closed{false};
        std::mutex lock;
        ReceivedQueue queue(lock);
        ReceivedBatch staged;
        std::vector<ReceivedBatch> taken;
        long frames = 0, sinceTaken = 0;
        auto takeAll = [&] {
            {
                std::lock_guard guard(lock);
                queue.TakeLocked(taken);
            }
            for (const ReceivedBatch& batch : taken) {
                frames += static_cast<long>(batch.Size());
                benchmark::DoNotOptimize(batch.Payload(batch[0]).data());
            }
            {
                std::lock_guard guard(lock);
                queue.RecycleLocked(taken);
            }
            taken.clear();
            sinceTaken = 0;
        };
        FrameCutter cutter(
            closed, FrameCutter::DefaultFrameCap,
            [&](FrameCutter::Frame& frame) {
                staged.Add(frame);
                ++sinceTaken;
            },
            nullptr);
        cutter.SetRunHandler([&](FrameCutter::Run& run) {
            while (FrameCutter::Frame* frame = run.Next()) {
                staged.Add(*frame);
                ++sinceTaken;
            }
        });
        StateObject read;
        ReadSpace reads(read, cutter);
        reads.lend = [&](std::span<const std::uint8_t> carry) { return queue.Lend(staged, carry); };
        reads.lentFrameLimit = ReceivedQueue::kLentFrameLimit;
        reads.released = [&] { return staged.Released(); };
        bool failed = false;
        for (std::size_t at = 0, count = 1; at < in.size(); ++count) {
            if (!reads.NextWindow()) {
                failed = true;
                break;
            }
            const std::size_t n = std::min(read.buffer.size(), in.size() - at);
            std::memcpy(read.buffer.data(), in.data() + at, n);
            at += n;
            reads.Cut(n);
            if (count % Transporter::ReadsPerTurn != 0 && at < in.size()) continue;
            queue.HandOver(staged);
            {
                std::lock_guard guard(lock);
                benchmark::DoNotOptimize(queue.QueuedBytesLocked() >= NetSettings::DefaultReceiveCap);
            }
            if (sinceTaken >= 1024) takeAll();
        }
        takeAll();
        if (failed || frames != static_cast<long>(in.size() / kFrameSize)) {
            state.SkipWithError("the cutter did not deliver every frame");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

void MemcpyBuffer(benchmark::State& state) {
    const Bytes& in = BigBuffer();
    Bytes out(in.size());
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), in.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

// (3) Request frames: salt, key text, scrambled body, layout.
void BuildRequestFrames(benchmark::State& state) {
    Configure();
    engine::Engine engine;
    NetMgr::ResetForNewEngine();
    NetMgr* mgr = NetMgr::Instance();
    const Bytes body(kBodySize, 0x5C);
    for (auto _ : state) {
        Bytes frame = mgr->getMsgBuffer(1234, body);
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetItemsProcessed(state.iterations());
}

// The least EVP needs for it: one context set up once, re-keyed for each body.
void EvpEncryptFreshKey(benchmark::State& state) {
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    const Bytes body(kBodySize, 0x5C);
    std::uint8_t out[kBodySize];
    std::uint8_t key[16];
    std::memcpy(key, "BenchOutKey", 11);
    std::memcpy(key + 11, "10000", 5);
    EVP_EncryptInit_ex2(ctx, cipher, key, nullptr, nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    int salt = 10000;
    for (auto _ : state) {
        salt = salt == 65534 ? 10000 : salt + 1;
        for (int i = 4, s = salt; i >= 0; --i, s /= 10) key[11 + i] = static_cast<std::uint8_t>('0' + s % 10);
        int written = 0;
        EVP_EncryptInit_ex2(ctx, nullptr, key, nullptr, nullptr);
        EVP_EncryptUpdate(ctx, out, &written, body.data(), kBodySize);
        benchmark::DoNotOptimize(out);
    }
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
    state.SetItemsProcessed(state.iterations());
}

// The short ones warm up first: the first benchmark of a run otherwise pays for a cold
// processor. One iteration of a stream is a million frames; of a build, one frame (a second's
// worth is several million).
BENCHMARK(NetMgrLuaStream)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(NetMgrListenerStream)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(PlainAsioStream)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(FrameCutterBuffer)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2)->MinTime(1.0);
BENCHMARK(MemcpyBuffer)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2)->MinTime(1.0);
BENCHMARK(BuildRequestFrames)->Unit(benchmark::kNanosecond)->MinWarmUpTime(0.2)->MinTime(1.0);
BENCHMARK(EvpEncryptFreshKey)->Unit(benchmark::kNanosecond)->MinWarmUpTime(0.2)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("BENCH_LOG")) engine::Log::SetStdoutEcho(true);
    else engine::Log::SetEnabled(false);  // the resolver's lines would drown the table
    return bench::RunAndCompare(
        argc, argv,
        {{"streaming 1,000,000 frames to Lua Net.ReceiveMsg: network manager rate / plain asio client rate",
          "NetMgrLuaStream",
          {"PlainAsioStream"},
          0.5,
          true},
         {"streaming 1,000,000 frames to an in-process listener: network manager rate / plain asio client rate",
          "NetMgrListenerStream",
          {"PlainAsioStream"},
          0.5,
          true},
         {"frame cutter over 256 MiB: cutter rate / memcpy rate", "FrameCutterBuffer", {"MemcpyBuffer"}, 0.3, true},
         {"1,000,000 request frames: building / EVP encrypt with a fresh key",
          "BuildRequestFrames",
          {"EvpEncryptFreshKey"},
          1.2}});
}
