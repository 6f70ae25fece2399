// torvane-devserver DIR [--port N] [--rate KB]: serves the files below DIR over HTTP on
// 127.0.0.1, with --rate at most KB kilobytes a second per response (to watch a download).
//
// The first line on standard output is the bound port alone, so a script can ask for
// --port 0 (any free port) and read it back. SIGINT or SIGTERM stop the server cleanly.
// Requests are logged on standard error. Production serving is any static HTTP server.
#include <httplib.h>

#include <CLI/CLI.hpp>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <pthread.h>
#include <thread>

#include "throttle.h"

int main(int argc, char** argv) {
    CLI::App app{"torvane-devserver: serves a release folder over HTTP on 127.0.0.1"};
    std::string dir;
    int port = 8080;
    bool quiet = false;
    std::size_t rateKb = 0;
    app.add_option("DIR", dir, "The folder to serve")->required()->check(CLI::ExistingDirectory);
    app.add_option("--port", port, "Port on 127.0.0.1; 0 takes any free one")->check(CLI::Range(0, 65535));
    app.add_flag("--quiet", quiet, "Do not log each request");
    app.add_option("--rate", rateKb, "Send at most this many kilobytes a second per response (0: no limit)")
        ->check(CLI::Range(std::size_t{0}, std::size_t{1} << 30));
    CLI11_PARSE(app, argc, argv);

    // The signals go to the watcher thread only, which stops the server from outside a handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);  // a client that hangs up must not end the server

    httplib::Server server;
    const std::string root = std::filesystem::absolute(dir).lexically_normal().string();
    // The mount point keeps every request below the folder ("..", encoded or not, is refused).
    if (!server.set_mount_point("/", root)) {
        std::cerr << "torvane-devserver: cannot serve " << root << "\n";
        return 1;
    }
    server.set_file_extension_and_mimetype_mapping("txt", "text/plain; charset=utf-8");
    server.set_file_extension_and_mimetype_mapping("json", "application/json");
    if (rateKb > 0) devserver::ServeThrottled(server, root, rateKb * 1024);
    if (!quiet) {
        server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
            std::cerr << req.method << " " << req.path << " " << res.status << "\n";
        });
    }

    const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1") : (server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) {
        std::cerr << "torvane-devserver: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    std::cout << bound << std::endl;
    std::cerr << "torvane-devserver: serving " << root << " at http://127.0.0.1:" << bound << "/\n";

    std::atomic<bool> signalled{false};
    std::thread watcher([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        signalled = true;
        server.stop();
    });
    const bool ok = server.listen_after_bind();
    // Stopped by something other than a signal (a failed listen): wake the watcher to end it.
    if (!signalled) pthread_kill(watcher.native_handle(), SIGTERM);
    watcher.join();
    return ok ? 0 : 1;
}
