/*
 * Lets a test play the server against the real client and observe what the client does. NetTest
 * registers a configuration, installs a script host that records calls, and then creates the
 * engine. A test next opens a RawPeer or starts a GameServerProcess, points the client at its
 * port, and pumps frames until the expected calls have been recorded. Waits on sockets and on
 * conditions are bounded by a patience, so a silent partner leads to a failed check instead of a
 * hang. The engine is destroyed in TearDown, before the script host is reset.
 */
#include "net_test_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/paths/builtin_resources.h"
#include "net/msg_util.h"
#include "net/net_mgr.h"
#include "net/net_script_host.h"
#include "resload/res_config.h"

// POSIX leaves this declaration to the program; it is passed on so that the child server inherits
// the environment.
extern char** environ;

namespace nettest {

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds patience) {
    const auto until = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        // Asks once more after the deadline, in case the condition came true during the last
        // sleep. The callback may therefore run after time is up, and it runs at least once in any
        // case.
        if (std::chrono::steady_clock::now() > until) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

Bytes ServerFrame(std::int32_t id, const Bytes& body) {
    // The length counts itself and the id, so a 3-byte body gives 11, which is also the size of
    // the whole frame. Unlike a client request there is no flag and no salt.
    const auto length = static_cast<std::uint32_t>(body.size() + 8);
    const auto uid = static_cast<std::uint32_t>(id);
    Bytes frame = {static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
                   static_cast<std::uint8_t>(length >> 8),  static_cast<std::uint8_t>(length),
                   static_cast<std::uint8_t>(uid >> 24),    static_cast<std::uint8_t>(uid >> 16),
                   static_cast<std::uint8_t>(uid >> 8),     static_cast<std::uint8_t>(uid)};
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::int32_t Big32(const std::uint8_t* p) {
    // The bytes are joined as unsigned values so that no shift reaches a sign bit; FF FF FF FF
    // becomes -1 in the final cast.
    return static_cast<std::int32_t>((std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                                     (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]});
}

void RegisterConfig(const std::string& extraJsonMembers) {
    std::string json =
        std::string("{\"versionCode\": 1, \"netOutKey\": \"") + kOutKey + "\", \"netMixKey\": \"" + kMixKey + "\"";
    // The extra members are pasted in as raw JSON, so the caller supplies quoted names and no
    // leading comma.
    if (!extraJsonMembers.empty()) json += ", " + extraJsonMembers;
    json += "}";
    engine::BuiltinResources::Register("Config/packageConfig", json);
    ResConfig::Reset();
}

// --- RawPeer --------------------------------------------------------------------------------

namespace {

// Returns above 0 when readable, 0 when the patience runs out and -1 on an error. A pending
// connection on a listener and the end of a stream both count as readable.
int WaitReadable(int fd) {
    pollfd p{fd, POLLIN, 0};
    const int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(kPatience).count());
    return ::poll(&p, 1, ms);
}

sockaddr_storage Address(const std::string& text, int port, socklen_t& length) {
    sockaddr_storage storage{};
    // Only IPv6 text contains a colon, so that picks the family. The storage is large enough for
    // both, and the length reports the part in use, which bind and connect need.
    if (text.find(':') != std::string::npos) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET6, text.c_str(), &a->sin6_addr);
        length = sizeof(sockaddr_in6);
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&storage);
        a->sin_family = AF_INET;
        a->sin_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET, text.c_str(), &a->sin_addr);
        length = sizeof(sockaddr_in);
    }
    return storage;
}

}  // namespace

RawPeer::RawPeer(const std::string& address, int backlog) : address_(address) {
    socklen_t length = 0;
    // Port 0 lets the kernel choose a free port, so tests do not collide; getsockname below finds
    // out which one it was.
    sockaddr_storage a = Address(address, 0, length);
    listener_ = ::socket(a.ss_family, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), length) != 0 || ::listen(listener_, backlog) != 0)
        ADD_FAILURE() << "RawPeer cannot listen on " << address << ": " << std::strerror(errno);
    sockaddr_storage bound{};
    socklen_t boundLength = sizeof bound;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &boundLength);
    port_ = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                        : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
}

RawPeer::~RawPeer() {
    Close();
    for (int fd : fillers_) ::close(fd);
    if (listener_ >= 0) ::close(listener_);
}

bool RawPeer::Accept() {
    // Waiting first keeps accept from blocking forever when no client comes.
    if (WaitReadable(listener_) <= 0) return false;
    client_ = ::accept(listener_, nullptr, nullptr);
    // Turns off Nagle's algorithm, so small writes go out at once and are not held back to be
    // joined.
    const int one = 1;
    ::setsockopt(client_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return client_ >= 0;
}

void RawPeer::Write(const Bytes& bytes) {
    if (!TryWrite(bytes)) ADD_FAILURE() << "RawPeer write failed: " << std::strerror(errno);
}

bool RawPeer::TryWrite(const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into an error return instead of a SIGPIPE that would end the test
        // program.
        const ssize_t n = ::send(client_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

Bytes RawPeer::Read(std::size_t n) {
    Bytes out(n);
    std::size_t done = 0;
    while (done < n) {
        // The patience starts again for each chunk, so a slow but steady sender can take longer
        // than one patience in total.
        if (WaitReadable(client_) <= 0) break;
        const ssize_t got = ::recv(client_, out.data() + done, n - done, 0);
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    out.resize(done);
    return out;
}

Bytes RawPeer::ReadRequest() {
    Bytes head = Read(5);
    if (head.size() < 5) return {};
    const std::int32_t length = Big32(head.data() + 1);
    if (length < 8) return head;
    // The length counts itself, the id and the body, so it cannot be below 8. For a smaller value
    // the five bytes read so far are returned, and the subtraction below cannot wrap.
    Bytes rest = Read(static_cast<std::size_t>(length) - 8 + 6);
    // What remains is the body (length - 8) plus four id bytes and two salt bytes. A length of 24
    // reads 22 more, 27 in all.
    head.insert(head.end(), rest.begin(), rest.end());
    return head;
}

bool RawPeer::SeesEnd() {
    if (WaitReadable(client_) <= 0) return false;
    std::uint8_t byte;
    // recv gives 0 for an orderly end and -1 for a reset. If data is waiting instead, one byte of
    // it is consumed and the answer is false.
    return ::recv(client_, &byte, 1, 0) <= 0;
}

void RawPeer::Close() {
    if (client_ >= 0) {
        ::shutdown(client_, SHUT_RDWR);
        ::close(client_);
    }
    // Marks the connection as gone, so a second Close, or the destructor's, does not close a
    // descriptor number that may have been reused.
    client_ = -1;
}

void RawPeer::Reset() {
    if (client_ < 0) return;
    // Lingering with a time of zero makes close drop unsent data and send a reset instead of the
    // normal end of stream.
    linger hard{1, 0};
    ::setsockopt(client_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(client_);
    client_ = -1;
}

void RawPeer::FillBacklog() {
    // With a backlog of 0 the queue holds one connection; a few more make sure it is full.
    for (int i = 0; i < 4; ++i) {
        socklen_t length = 0;
        sockaddr_storage a = Address(address_, port_, length);
        // Made non-blocking below because the connects beyond the queue's capacity are not
        // expected to finish. Their results are ignored, and the sockets stay open until the
        // destructor so the queue remains full.
        const int fd = ::socket(a.ss_family, SOCK_STREAM, 0);
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), length);
        fillers_.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the handshakes settle
}

// --- GameServerProcess ------------------------------------------------------------------------

GameServerProcess::GameServerProcess(const std::vector<std::string>& extraArgs) {
    const char* binary = std::getenv("TORVANE_BINARY_DIR");
    const std::string program = std::string(binary ? binary : ".") + "/tools/gameserver/torvane-gameserver";
    // With port 0 the child picks its own port and must print it as the first line of its output.
    std::vector<std::string> args = {program, "--port", "0", "--out-key", kOutKey};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    // The pointers lead into the strings in args, so args must not change from here until the
    // spawn. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    if (::pipe(out) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in this order in the child: standard output is first joined to the pipe,
    // then both original pipe ends are closed.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    const int spawned = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        // Keeps the destructor from signalling a process that was never started.
        pid_ = -1;
        ::close(out[0]);
        ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(spawned);
        return;
    }
    // Read byte by byte up to the newline. The parent has closed its copy of the write end, so a
    // child that dies early ends the loop at once instead of after the patience.
    std::string line;
    char c;
    while (WaitReadable(out[0]) > 0 && ::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    // atoi gives 0 for an empty or non-numeric line, which the check below reports together with
    // the text received.
    port_ = std::atoi(line.c_str());
    if (port_ <= 0) ADD_FAILURE() << program << " printed no port (got \"" << line << "\")";
}

GameServerProcess::~GameServerProcess() {
    // kill treats 0 and -1 as whole groups of processes, so only a real child id may go further.
    // The waitpid after the signal reaps the child, so no zombie is left.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

// --- SafeLog --------------------------------------------------------------------------------

SafeLog::SafeLog() {
    id_ = engine::Log::AddListener([this](const std::string& text, const std::string&, engine::LogType type) {
        // Log lines can arrive from several threads, so recording and searching take the same
        // lock.
        std::lock_guard lock(mutex_);
        entries_.push_back({type, text});
    });
}

// The listener holds a pointer to this object and must be gone before the object is.
SafeLog::~SafeLog() { engine::Log::RemoveListener(id_); }

int SafeLog::Count(engine::LogType type, const std::string& fragment) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        // An empty fragment is found in any text, so the default argument counts all entries of
        // the type.
        return e.type == type && e.text.find(fragment) != std::string::npos;
    }));
}

bool SafeLog::Contains(const std::string& fragment) const {
    std::lock_guard lock(mutex_);
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return e.text.find(fragment) != std::string::npos; });
}

// --- NetTest --------------------------------------------------------------------------------

NetTest::NetTest() {
    ::signal(SIGPIPE, SIG_IGN);
    // A short connect timeout keeps tests of a hanging connect quick.
    RegisterConfig("\"netConnectTimeout\": 0.5");
    NetScriptHost::Install(
        [this](const std::string& module, const std::string& funcName, std::int32_t id,
               engine::lua::ByteReader& reader) {
            // The direct form stores the id and the bytes left after it; the saved form below
            // stores id 0 and a text. Both note the frame number, so the engine must exist
            // whenever a call arrives.
            calls_.push_back({module + "." + funcName, id, "", reader.ReadRemaining(), Eng().FrameCount()});
        },
        [this](const std::string& module, const std::string& funcName, const std::string& arg) {
            calls_.push_back({module + "." + funcName, 0, arg, {}, Eng().FrameCount()});
        });
    engine_ = std::make_unique<engine::Engine>();
}

// The installed callbacks capture this fixture, so they are removed before it goes away.
NetTest::~NetTest() { NetScriptHost::Reset(); }

// Does nothing if the test already called ShutdownEngine.
void NetTest::TearDown() { engine_.reset(); }

bool NetTest::PumpUntil(const std::function<bool()>& done) {
    return WaitFor([&] {
        // Each poll runs one frame before looking, so even a condition that already holds costs a
        // frame.
        Eng().Frame();
        return done();
    });
}

// Counts 60 frames per simulated second; adding 0.5 rounds to the nearest frame, so 0.35 seconds
// runs 21.
void NetTest::RunSeconds(double seconds) { Eng().RunFrames(static_cast<int>(seconds * 60 + 0.5)); }

int NetTest::Count(const std::string& function) const { return static_cast<int>(Calls(function).size()); }

std::vector<ScriptCall> NetTest::Calls(const std::string& function) const {
    // Returns copies in call order, which stay valid while later frames record more calls.
    std::vector<ScriptCall> out;
    for (const ScriptCall& c : calls_)
        if (c.function == function) out.push_back(c);
    return out;
}

}  // namespace nettest
