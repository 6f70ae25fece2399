#pragma once
// nginx on loopback, as a production update server would serve a release folder: started from
// a temporary prefix with its own configuration, pid file and logs, on a free port, in the
// foreground, as whatever user runs the test. Header-only, so the benchmarks can use it too.
//
//   NginxServer nginx(releaseFolder);            // or NginxServer(folder, "limit_rate 100k;")
//   std::string base = nginx.BaseUrl();          // "http://127.0.0.1:<port>/"
//   auto lines = nginx.AccessLog();              // one request path per answered request
//   auto sent = nginx.Transfers();               // status, body bytes and path of each

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class NginxServer {
public:
    static constexpr const char* kProgram = "/usr/sbin/nginx";

    static bool Available() { return access(kProgram, X_OK) == 0; }

    // Serves `root` at "/". `extra` goes into the server block (rate limits and the like).
    explicit NginxServer(std::filesystem::path root, std::string extra = "") : root_(std::move(root)) {
        std::string pattern = (std::filesystem::temp_directory_path() / "torvane-nginx-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("NginxServer: mkdtemp failed");
        prefix_ = pattern;
        for (int attempt = 0; attempt < 5 && pid_ <= 0; ++attempt) {
            port_ = FreePort();
            WriteConfig(extra);
            pid_ = Start();
            if (!WaitListening()) Stop();
        }
        if (pid_ <= 0)
            throw std::runtime_error("NginxServer: nginx did not start; see " + (prefix_ / "error.log").string());
    }

    ~NginxServer() {
        Stop();
        std::error_code ec;
        std::filesystem::remove_all(prefix_, ec);
    }

    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    int Port() const { return port_; }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    const std::filesystem::path& Prefix() const { return prefix_; }

    // One answered request: its status, the body bytes sent and the request path.
    struct Transfer {
        int status = 0;
        long long bytes = 0;
        std::string path;
    };

    // Every request answered so far, in order. nginx logs a request once its answer ended,
    // a cut one included.
    std::vector<Transfer> Transfers() const {
        std::vector<Transfer> transfers;
        std::ifstream in(prefix_ / "access.log");
        std::string line;
        while (std::getline(in, line)) {
            // log_format below: <status> <bytes> <path>
            std::istringstream fields(line);
            Transfer t;
            if (fields >> t.status >> t.bytes >> t.path) transfers.push_back(std::move(t));
        }
        return transfers;
    }

    // The request path of every request answered so far, in order ("/1.0.1/ab/ui.ab").
    std::vector<std::string> AccessLog() const {
        std::vector<std::string> paths;
        for (Transfer& t : Transfers()) paths.push_back(std::move(t.path));
        return paths;
    }

private:
    static int FreePort() {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            if (fd >= 0) close(fd);
            throw std::runtime_error("NginxServer: no free port");
        }
        close(fd);
        return ntohs(addr.sin_port);
    }

    void WriteConfig(const std::string& extra) const {
        const std::string p = prefix_.string();
        std::ofstream conf(prefix_ / "nginx.conf");
        // Run as root, nginx hands its workers to "nobody", who cannot read a test's private
        // temporary folders: keep them as the user that started it.
        if (geteuid() == 0) conf << "user root;\n";
        conf << "daemon off;\n"
                "worker_processes 1;\n"
                "pid "
             << p
             << "/nginx.pid;\n"
                "error_log "
             << p
             << "/error.log warn;\n"
                "events { worker_connections 256; }\n"
                "http {\n"
                "  default_type application/octet-stream;\n"
                "  log_format paths '$status $body_bytes_sent $request_uri';\n"
                "  access_log "
             << p
             << "/access.log paths;\n"
                "  sendfile on;\n"
                "  tcp_nopush on;\n"
                "  keepalive_requests 100000;\n"
                "  client_body_temp_path "
             << p
             << "/client_body;\n"
                "  proxy_temp_path "
             << p
             << "/proxy;\n"
                "  fastcgi_temp_path "
             << p
             << "/fastcgi;\n"
                "  uwsgi_temp_path "
             << p
             << "/uwsgi;\n"
                "  scgi_temp_path "
             << p
             << "/scgi;\n"
                "  server {\n"
                "    listen 127.0.0.1:"
             << port_
             << ";\n"
                "    root "
             << std::filesystem::absolute(root_).string()
             << ";\n"
                "    "
             << extra
             << "\n"
                "    location / { }\n"
                "  }\n"
                "}\n";
    }

    pid_t Start() const {
        // Made before the fork: the child of a process with threads must not allocate.
        const std::string p = prefix_.string();
        const std::string conf = p + "/nginx.conf";
        const std::string err = p + "/error.log";
        const pid_t pid = fork();
        if (pid == 0) {
            // nginx writes its start-up errors to the compiled-in log until it read the config.
            execl(kProgram, kProgram, "-p", p.c_str(), "-c", conf.c_str(), "-e", err.c_str(), nullptr);
            _exit(127);
        }
        return pid;
    }

    bool WaitListening() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;  // it gave up (the port was taken meanwhile)
                return false;
            }
            const int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(static_cast<uint16_t>(port_));
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const bool up = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
            close(fd);
            if (up) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    std::filesystem::path root_;
    std::filesystem::path prefix_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace testsupport
