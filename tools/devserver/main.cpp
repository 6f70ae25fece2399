// torvane-devserver DIR [--port N] [--rate KB] [--watch CONTENT_DIR [--sign-key KEY] ...]: serves
// the files below DIR over HTTP on 127.0.0.1, with --rate at most KB kilobytes a second per
// response (to watch a download).
//
// The first line on standard output is the bound port alone, so a script can ask for
// --port 0 (any free port) and read it back. SIGINT or SIGTERM stop the server cleanly.
// Requests are logged on standard error. Production serving is any static HTTP server.
//
// With --watch the server also packs CONTENT_DIR and publishes every change to it as a new
// release into DIR (watch_build.h): edit a script, and clients started with --dev take the
// release through their update path and run the new code. Those clients hold a request open
// on .../.torvane-dev/release (release_feed.h), answered the moment a release is out. The
// packed copy lives in DIR/.torvane-watch, which is not served.
#include "content_watch.h"
#include "release_feed.h"
#include "watch_build.h"

#include "engine/io/read_file.h"

#include <httplib.h>

#include <CLI/CLI.hpp>

#include <pthread.h>
#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <thread>

#include "throttle.h"

namespace fs = std::filesystem;

namespace {

const char* kTool = "torvane-devserver: ";
const std::string kWorkFolder = ".torvane-watch";
constexpr int kDefaultWaitSeconds = 20;
constexpr int kMaxWaitSeconds = 60;

int Fail(const std::string& message) {
    std::cerr << kTool << message << "\n";
    return 1;
}

bool ParseWhole(const std::string& text, std::int64_t& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

std::string Ms(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", ms);
    return text;
}

void PrintFindings(const WatchReport& report) {
    for (const std::string& note : report.notes) std::cerr << kTool << "note: " << note << "\n";
    for (const std::string& problem : report.problems) std::cerr << kTool << "content: " << problem << "\n";
}

// `settleMs`: from the change's first sign to the start of its pack.
void Report(const WatchReport& report, int told, double settleMs) {
    PrintFindings(report);
    if (!report.problems.empty()) {
        std::cerr << kTool << "nothing published: the content has " << report.problems.size()
                  << (report.problems.size() == 1 ? " problem" : " problems") << "; the last release stays\n";
        return;
    }
    if (!report.published) {
        std::cerr << kTool << "no change to the packed content\n";
        return;
    }
    for (const std::string& path : report.changed) std::cerr << kTool << "changed: " << path << "\n";
    std::cerr << kTool << "release " << report.release << " (" << report.version
              << ") published: " << report.changed.size() << (report.changed.size() == 1 ? " file" : " files")
              << " changed; settle " << Ms(settleMs) << ", pack " << Ms(report.packMs) << ", sign " << Ms(report.signMs)
              << ", publish " << Ms(report.publishMs) << "; " << told << (told == 1 ? " client" : " clients") << " told"
              << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "torvane-devserver: serves a release folder over HTTP on 127.0.0.1; with --watch it publishes "
        "every change of a content folder as a new release"};
    std::string dir;
    int port = 8080;
    bool quiet = false;
    std::string watchDir, signKey, baseUrl, version, recordName = "version.json";
    int settleMs = 50;
    bool poll = false;
    std::size_t rateKb = 0;
    app.add_option("DIR", dir, "The folder to serve")->required()->check(CLI::ExistingDirectory);
    app.add_option("--port", port, "Port on 127.0.0.1; 0 takes any free one")->check(CLI::Range(0, 65535));
    app.add_flag("--quiet", quiet, "Do not log each request");
    app.add_option("--rate", rateKb, "Send at most this many kilobytes a second per response (0: no limit)")
        ->check(CLI::Range(std::size_t{0}, std::size_t{1} << 30));
    app.add_option("--watch", watchDir, "Content source folder to pack and publish on every change")
        ->check(CLI::ExistingDirectory);
    auto* sign =
        app.add_option("--sign-key", signKey, "Ed25519 private key (torvane-pack keygen) to sign releases with")
            ->check(CLI::ExistingFile);
    auto* base =
        app.add_option("--base-url", baseUrl, "Address at which DIR is served (default http://127.0.0.1:PORT/)");
    auto* ver = app.add_option("--version", version,
                               "The content version clients have (default: the record's newest, else 1.0.0); each "
                               "change is published as the next one");
    auto* record = app.add_option("--record", recordName, "The version record's file name in DIR");
    auto* settle = app.add_option("--settle", settleMs, "Quiet milliseconds that end a change (an editor's save)")
                       ->check(CLI::Range(0, 10000));
    auto* polling = app.add_flag("--poll", poll,
                                 "Look at the files four times a second instead of using inotify "
                                 "(for folders inotify does not see into, such as network mounts)");
    for (CLI::Option* option : {sign, base, ver, record, settle, polling}) option->needs("--watch");
    CLI11_PARSE(app, argc, argv);

    // The signals go to the watcher thread only, which stops the server from outside a handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);  // a client that hangs up must not end the server
    // Zip archives store local times: the zone of `torvane-pack build` keeps bundles byte-identical.
    setenv("TZ", "UTC", 1);
    tzset();

    httplib::Server server;
    const std::string root = fs::absolute(dir).lexically_normal().string();
    // The mount point keeps every request below the folder ("..", encoded or not, is refused).
    if (!server.set_mount_point("/", root)) return Fail("cannot serve " + root);
    server.set_file_extension_and_mimetype_mapping("txt", "text/plain; charset=utf-8");
    server.set_file_extension_and_mimetype_mapping("json", "application/json");
    // Clients in development mode each hold a request open: room for them beside the downloads.
    server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    // Idle connections are not kept long: a stop waits for them.
    server.set_keep_alive_timeout(2);
    // The packed copy is a working folder, not part of what is served; the rest may go at a
    // limited rate.
    httplib::Server::HandlerWithResponse throttled;
    if (rateKb > 0) throttled = devserver::ThrottledHandler(root, rateKb * 1024);
    server.set_pre_routing_handler([throttled](const httplib::Request& req, httplib::Response& res) {
        if (req.path.rfind("/" + kWorkFolder, 0) == 0) {
            res.status = 404;
            return httplib::Server::HandlerResponse::Handled;
        }
        return throttled ? throttled(req, res) : httplib::Server::HandlerResponse::Unhandled;
    });
    if (!quiet) {
        server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
            std::cerr << req.method << " " << req.path << " " << res.status << "\n";
        });
    }

    const int bound =
        port == 0 ? server.bind_to_any_port("127.0.0.1") : (server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) return Fail("cannot listen on 127.0.0.1:" + std::to_string(port));

    std::atomic<bool> stopping{false};
    ReleaseFeed feed({0, ""});
    std::unique_ptr<WatchBuild> build;
    std::unique_ptr<ContentWatch> watch;
    if (!watchDir.empty()) {
        WatchOptions options;
        options.contentDir = fs::absolute(watchDir).lexically_normal();
        options.serverDir = root;
        options.workDir = fs::path(root) / kWorkFolder;
        options.baseUrl = baseUrl.empty() ? "http://127.0.0.1:" + std::to_string(bound) + "/" : baseUrl;
        if (options.baseUrl.back() != '/') options.baseUrl += '/';
        options.recordName = recordName;
        options.version = version;
        const auto inside = fs::path(root).lexically_relative(options.contentDir);
        if (!inside.empty() && *inside.begin() != "..")
            return Fail("the served folder " + root + " lies inside the watched content " +
                        options.contentDir.string());
        std::string error;
        if (!signKey.empty() && !engine::ReadWholeFile(signKey, options.signingKey, &error)) return Fail(error);
        build = std::make_unique<WatchBuild>(options);
        if (!build->Prepare(error)) return Fail(error);
        watch = std::make_unique<ContentWatch>(options.contentDir, poll);
        const auto start = std::chrono::steady_clock::now();
        const WatchReport first = build->Rebuild();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        feed.Publish({build->Release(), build->Version()});
        std::cout << bound << std::endl;
        PrintFindings(first);
        if (!first.problems.empty())
            std::cerr << kTool << "the content has problems; the first change that packs is published\n";
        std::cerr << kTool << "watching " << options.contentDir.string() << " (" << watch->Method()
                  << "): " << build->BundleCount() << " bundles and " << build->ScriptCount() << " scripts packed in "
                  << Ms(ms) << "; each change is published as the next version after " << build->Version()
                  << (options.signingKey.empty() ? ", unsigned" : ", signed") << "\n";

        server.Get(R"(/(?:.*/)?\.torvane-dev/release)", [&feed](const httplib::Request& req, httplib::Response& res) {
            std::optional<std::int64_t> after;
            std::int64_t value = 0, wait = kDefaultWaitSeconds;
            if (req.has_param("after")) {
                if (!ParseWhole(req.get_param_value("after"), value)) {
                    res.status = 400;
                    res.set_content("after: a release number\n", "text/plain");
                    return;
                }
                after = value;
            }
            if (req.has_param("wait") &&
                (!ParseWhole(req.get_param_value("wait"), wait) || wait < 0 || wait > kMaxWaitSeconds)) {
                res.status = 400;
                res.set_content("wait: seconds, 0 to " + std::to_string(kMaxWaitSeconds) + "\n", "text/plain");
                return;
            }
            const auto release = feed.Await(after, std::chrono::seconds(wait));
            if (!release) {
                res.status = 503;  // stopping
                return;
            }
            res.set_header("Cache-Control", "no-store");
            res.set_content(ReleaseFeed::Json(*release), "application/json");
        });
    } else {
        std::cout << bound << std::endl;
    }
    std::cerr << kTool << "serving " << root << " at http://127.0.0.1:" << bound << "/\n";

    std::thread builder;
    if (build) {
        builder = std::thread([&] {
            while (watch->WaitForChange(std::chrono::milliseconds(settleMs), stopping)) {
                const double settled =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - watch->FirstNoticed())
                        .count();
                const WatchReport report = build->Rebuild();
                const int waiting = feed.Waiting();
                if (report.published) feed.Publish({report.release, report.version});
                Report(report, report.published ? waiting : 0, settled);
            }
        });
    }

    std::atomic<bool> signalled{false};
    std::thread watcher([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        signalled = true;
        stopping = true;
        feed.Close();  // held requests end now rather than at their time-out
        server.stop();
    });
    const bool ok = server.listen_after_bind();
    // Stopped by something other than a signal (a failed listen): wake the watcher to end it.
    if (!signalled) pthread_kill(watcher.native_handle(), SIGTERM);
    watcher.join();
    stopping = true;
    if (builder.joinable()) builder.join();
    return ok ? 0 : 1;
}
