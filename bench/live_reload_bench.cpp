// Live reload, edit to running code: a content folder of a small game (30 scripts, 8 bundles of
// 256 KiB) is packed as the client's 1.0.0; torvane-devserver --watch serves and signs its
// releases; the client runs headless at 60 frames a second with --dev. Each repetition edits
// one script and times, from the write of the file, until the client prints the line the new
// script prints as it runs. The goal: a median of at most 3 s over 10 edits.
//
// The time is split as the programs report it: settle (the watcher waits for the save to end),
// pack and sign (the dev server's own figures), apply (the client re-running the module), and
// serve, the rest: publishing, the notification, and the client's update path (version record,
// signed list, download, MD5 check, journaled install), with publishing and the update path
// reported on their own too.
#include "support/ratio_reporter.h"

#include "engine/crypto/signature.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Goes from the running binary up two levels: /b/bench/name gives /b/bench and then /b. The
// server, pack tool and client are found relative to that folder, so the benchmark has to stay one
// folder below it.
fs::path BuildDir() { return fs::canonical("/proc/self/exe").parent_path().parent_path(); }

void WriteFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    // The stream is a temporary, so the file is flushed and closed by the end of this statement.
    // Existing content is replaced, which is how Edit saves a new version of the script.
    std::ofstream(file, std::ios::binary) << bytes;
}

// A program whose output lines (standard output and error together) are read as they come.
class Program {
public:
    Program(const std::string& program, const std::vector<std::string>& args) {
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            // Both output streams go into the same pipe, so Wait sees them as one sequence of
            // lines.
            dup2(out[1], STDOUT_FILENO);
            dup2(out[1], STDERR_FILENO);
            close(out[0]);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            // Reached only when execv failed. _exit ends the child without running the exit
            // handlers and static destructors copied from the parent. The parent notices the
            // failure as output that ends, which makes Wait throw.
            _exit(127);
        }
        // The reader meets the end of the pipe only once every write end is closed; keeping this
        // one open would leave it waiting after the child has ended.
        close(out[1]);
        reader_ = std::thread([this, fd = out[0]] {
            std::FILE* in = fdopen(fd, "r");
            char line[8192];
            // fgets returns at most 8,191 characters at a time, so a longer line is stored in
            // pieces and a pattern spanning two of them would not match.
            while (std::fgets(line, sizeof line, in)) {
                std::string text = line;
                if (!text.empty() && text.back() == '\n') text.pop_back();
                std::lock_guard guard(lock_);
                lines_.push_back(std::move(text));
                arrived_.notify_all();
            }
            std::fclose(in);
            std::lock_guard guard(lock_);
            // Set after the last line was stored, so a waiter that sees it under the lock has all
            // the output there will be.
            ended_ = true;
            arrived_.notify_all();
        });
    }
    ~Program() {
        // The order matters: the signal ends the child, waitpid collects it, and its closed output
        // then lets the reader finish. Joining first would wait for a child nobody has told to
        // stop.
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        reader_.join();
    }

    // The first line from `from` on that matches `pattern`, waiting up to `timeout`; throws when none came.
    std::smatch Wait(const std::regex& pattern, std::size_t& from, std::chrono::seconds timeout, const char* what) {
        std::unique_lock guard(lock_);
        // A fixed deadline, so lines that do not match wake the wait without extending it.
        const auto until = Clock::now() + timeout;
        while (true) {
            // `from` moves past each line that was examined, including the match, so the next call
            // with the same cursor looks only at later output. Expected lines therefore have to be
            // awaited in the order they are printed.
            for (; from < lines_.size(); ++from) {
                std::smatch m;
                if (std::regex_search(lines_[from], m, pattern)) {
                    ++from;
                    return m;
                }
            }
            // Tested after the search, so a match printed just before the program ended is still
            // found.
            if (ended_) throw std::runtime_error(std::string(what) + ": the program ended");
            if (arrived_.wait_until(guard, until) == std::cv_status::timeout)
                throw std::runtime_error(std::string(what) + ": not seen in time");
        }
    }
    std::size_t Lines() {
        std::lock_guard guard(lock_);
        return lines_.size();
    }

private:
    pid_t pid_ = -1;
    // Started in the constructor's body, when the lock, condition and line list declared below
    // already exist.
    std::thread reader_;
    std::mutex lock_;
    std::condition_variable arrived_;
    std::vector<std::string> lines_;
    bool ended_ = false;
};

struct Figures {
    double total = 0, settle = 0, pack = 0, sign = 0, serve = 0, apply = 0;  // seconds
    double publish = 0, update = 0;  // of serve: writing the release; the client's update path
};

// A temporary folder, gone with its owner (also when the owner's construction fails).
struct TempFolder {
    fs::path path;
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "torvane-reload-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// One complete installation: content folder, dev server, packaged client and its data, all below a
// temporary folder. The constructor returns only when the client is running and listening for
// releases; after that, each Edit is one measured round trip.
class World {
public:
    World() : root_(temp_.path) {
        const fs::path content = root_ / "content";
        // The private half goes to the dev server through --sign-key and the public half into the
        // packaged configuration, so both must come from the same pair for the client to accept
        // the releases.
        engine::SigningKeyPair pair;
        if (!engine::GenerateSigningKeyPair(pair)) throw std::runtime_error("no key pair");
        WriteFile(root_ / "key", pair.privatePem);
        WriteFile(content / "Resources/Config/packageConfig.json",
                  R"({"luaKey":"BenchReload-K15","buglyAppId":"0123456789","localAddressProbe":"127.0.0.1",)"
                  R"("updatePublicKey":")" +
                      pair.publicBase64 + R"("})");
        WriteFile(content / "Lua/FrameWork/Game.lua",
                  "require 'Greeter'\nfor i = 1, 30 do require('Part' .. i) end\nfunction Main() end\n");
        // Filler scripts that give the pack and sign steps realistic work. Each holds 40 small
        // functions; Part3.F7(a, b), for example, returns a * 7 + b.
        for (int i = 1; i <= 30; ++i) {
            std::string text = "Part" + std::to_string(i) + " = {}\n";
            for (int f = 0; f < 40; ++f)
                text += "function Part" + std::to_string(i) + ".F" + std::to_string(f) + "(a, b) return a * " +
                        std::to_string(f) + " + b end\n";
            WriteFile(content / "Lua/UI" / ("Part" + std::to_string(i) + ".lua"), text);
        }
        WriteFile(content / "Lua/UI/Greeter.lua", Greeter(0));
        for (int b = 0; b < 8; ++b) {
            std::string bytes(256 * 1024, '\0');
            // The first term alone repeats every 256 bytes; i / 4093 shifts the pattern along the
            // file and b * 7 sets the bundles apart. For b = 1 and i = 2 the sum is 262 + 7 = 269,
            // stored as 13.
            for (std::size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = static_cast<char>((i * 131 + b * 7 + i / 4093) & 0xff);
            WriteFile(content / ("Art" + std::to_string(b)) / "atlas.bytes", bytes);
        }
        fs::create_directories(root_ / "server");

        // The server starts before the client is packed because port 0 lets the system choose a
        // port, and that number is needed for the address written into the package.
        server_ = std::make_unique<Program>(
            (BuildDir() / "tools/devserver/torvane-devserver").string(),
            std::vector<std::string>{(root_ / "server").string(), "--port", "0", "--quiet", "--watch", content.string(),
                                     "--sign-key", (root_ / "key").string()});
        const std::string port =
            server_->Wait(std::regex("^([0-9]+)$"), serverAt_, std::chrono::seconds(30), "port")[1];
        server_->Wait(std::regex("watching "), serverAt_, std::chrono::seconds(30), "watching");
        const std::string pack = (BuildDir() / "tools/pack/torvane-pack").string() + " build '" + content.string() +
                                 "' '" + (root_ / "packaged").string() +
                                 "' --version 1.0.0 --url http://127.0.0.1:" + port + "/version.json > /dev/null";
        if (std::system(pack.c_str()) != 0) throw std::runtime_error("torvane-pack build failed");
        // Starts from the freshly packed release with a data folder not used before, so no earlier
        // installation affects the first edit.
        client_ = std::make_unique<Program>(
            (BuildDir() / "src/app/torvane").string(),
            std::vector<std::string>{"--packaged", (root_ / "packaged").string(), "--data", (root_ / "data").string(),
                                     "--app-data", (root_ / "packaged").string(), "--headless", "--skip-intro",
                                     "--log-stdout", "--dev"});
        // The first line shows that the unedited script ran, the second that the reload channel is
        // answering. Editing before the second would add part of the client's start to the first
        // measurement.
        client_->Wait(std::regex("greeter loaded: edit 0"), clientAt_, std::chrono::seconds(60), "client start");
        client_->Wait(std::regex("dev reload: release 0 brings nothing new"), clientAt_, std::chrono::seconds(60),
                      "client listening");
    }
    ~World() {
        // The client is stopped while its server is still there. Both are gone before `temp_`
        // removes the files they use.
        client_.reset();
        server_.reset();
    }

    Figures Edit() {
        // Numbers start at 1, since the set-up wrote edit 0. A new number each time changes the
        // file's content and gives a line to wait for that no earlier version printed.
        const int edit = ++edits_;
        const std::string marker = "greeter loaded: edit " + std::to_string(edit);
        const auto start = Clock::now();
        WriteFile(root_ / "content/Lua/UI/Greeter.lua", Greeter(edit));
        client_->Wait(std::regex(marker), clientAt_, std::chrono::seconds(60), "the edit running");
        Figures f;
        // Taken before the reports are read, so waiting for the lines below does not count towards
        // the edit.
        f.total = std::chrono::duration<double>(Clock::now() - start).count();
        const std::smatch published = server_->Wait(
            std::regex("published: .*settle ([0-9.]+) ms, pack ([0-9.]+) ms, sign ([0-9.]+) ms, publish ([0-9.]+) ms"),
            serverAt_, std::chrono::seconds(30), "the release");
        const std::smatch applied =
            client_->Wait(std::regex("taken in ([0-9.]+) ms; .*changed scripts ran again in ([0-9.]+) ms"), clientAt_,
                          std::chrono::seconds(30), "the re-run");
        // The programs report milliseconds and Figures holds seconds.
        f.settle = std::stod(published[1]) / 1000;
        f.pack = std::stod(published[2]) / 1000;
        f.sign = std::stod(published[3]) / 1000;
        f.update = std::stod(applied[1]) / 1000;
        f.apply = std::stod(applied[2]) / 1000;
        f.publish = std::stod(published[4]) / 1000;
        // What the other figures leave over: a total of 1.2 s with settle 0.3, pack 0.2, sign 0.01
        // and apply 0.02 gives 0.67. The parts are rounded and measured in other processes, so a
        // slightly negative remainder is raised to 0.
        f.serve = std::max(0.0, f.total - f.settle - f.pack - f.sign - f.apply);
        return f;
    }

private:
    // The print stands at the top level of the script, so it appears when the module itself runs
    // and not when Edit() is called. That makes the line proof that the new version was executed.
    static std::string Greeter(int edit) {
        return "Greeter = {}\nfunction Greeter.Edit() return " + std::to_string(edit) +
               " end\nprint('greeter loaded: edit " + std::to_string(edit) + "')\nreturn Greeter\n";
    }
    // Declared before the members that depend on it: `root_` is initialised from its path, and
    // destruction in reverse order removes the folder last, even if the constructor throws after a
    // program was started.
    TempFolder temp_;
    fs::path root_;
    std::unique_ptr<Program> server_, client_;
    std::size_t serverAt_ = 0, clientAt_ = 0;
    int edits_ = 0;
};

// Kept across the repetitions, so the set-up happens once and the ten edits run against the same
// server and client.
std::unique_ptr<World> gWorld;
std::string gWorldError;  // the set-up failed: not tried again for every repetition
std::vector<Figures> gFigures;

void EditToRunning(benchmark::State& state) {
    for (auto _ : state) {
        if (!gWorldError.empty()) {
            state.SkipWithError(gWorldError.c_str());
            break;
        }
        try {
            if (!gWorld) {
                // Only a failed set-up is remembered. A failed edit reaches the outer handler
                // without setting gWorldError, so the next repetition tries again on the same
                // world.
                try {
                    gWorld = std::make_unique<World>();
                } catch (const std::exception& e) {
                    gWorldError = std::string("set-up: ") + e.what();
                    throw;
                }
            }
            const Figures f = gWorld->Edit();
            gFigures.push_back(f);
            // Reports the edit's own duration, as UseManualTime requires. The set-up in the first
            // repetition is therefore not counted.
            state.SetIterationTime(f.total);
            state.counters["settle_ms"] = f.settle * 1000;
            state.counters["pack_ms"] = f.pack * 1000;
            state.counters["sign_ms"] = f.sign * 1000;
            state.counters["serve_ms"] = f.serve * 1000;
            state.counters["apply_ms"] = f.apply * 1000;
            state.counters["serve_publish_ms"] = f.publish * 1000;
            state.counters["serve_update_path_ms"] = f.update * 1000;
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
}

// One iteration per repetition makes each edit a sample of its own, from which a median can be
// formed; the counters then belong to that single edit.
BENCHMARK(EditToRunning)->UseManualTime()->Iterations(1)->Repetitions(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The status is settled here; the breakdown printed below does not alter it.
    const int status = bench::RunAndCompare(
        argc, argv,
        {{"edit -> change running on the client, median of 10 edits", "EditToRunning", {}, 3.0, false, "s"}});
    // Empty when no edit succeeded or the benchmark was not selected, and then there is nothing to
    // break down.
    if (!gFigures.empty()) {
        std::vector<double> total, parts[5];
        for (const Figures& f : gFigures) {
            total.push_back(f.total);
            // The order here has to match `names` below, and index 3 must remain serve, since the
            // last printout reads medians[3].
            const double p[5] = {f.settle, f.pack, f.sign, f.serve, f.apply};
            for (int i = 0; i < 5; ++i) parts[i].push_back(p[i]);
        }
        const char* names[5] = {"settle", "pack", "sign", "serve", "apply"};
        double sum = 0, medians[5];
        // Shares are taken of the sum of the medians, so they add up to about 100% although that
        // sum need not equal the median total. With 0.3 s out of 1.2 s a step shows 25%.
        for (int i = 0; i < 5; ++i) sum += (medians[i] = bench::Median(parts[i]));
        std::printf("share of the edit (medians, %.1f ms in all):", sum * 1000);
        for (int i = 0; i < 5; ++i)
            std::printf(" %s %.1f ms (%.0f%%)%s", names[i], medians[i] * 1000, sum > 0 ? 100 * medians[i] / sum : 0,
                        i < 4 ? "," : "\n");
        std::vector<double> publish, update;
        for (const Figures& f : gFigures) {
            publish.push_back(f.publish);
            update.push_back(f.update);
        }
        // Three medians taken separately need not add up, so the remainder is kept from going
        // below zero.
        std::printf(
            "of serve: publish %.1f ms, the client's update path (record, signed list, download, MD5, install) "
            "%.1f ms, the notification and the rest %.1f ms\n",
            bench::Median(publish) * 1000, bench::Median(update) * 1000,
            std::max(0.0, medians[3] - bench::Median(publish) - bench::Median(update)) * 1000);
    }
    // Stops both programs and removes the temporary folder here, instead of leaving that to the
    // destruction of globals at exit.
    gWorld.reset();
    return status;
}
