// The hot update against curl, and the client's start-up. nginx on loopback serves (a) 2,000
// files of 16 KiB and (b) 16 files of 16 MiB; the served tree is made before anything is timed.
// Each side is timed from its process's start to its exit:
//   client      headless, --fps 0, --skip-intro, its whole update from the version check to
//               the entry into the game scene (which also checks every file's MD5)
//   curl        two baselines, each followed by the MD5 of every file as the client takes it:
//               one curl with --parallel --parallel-max 3, and three curl processes with a third
//               of the files each; the goal is against the faster
// Repetitions of all rows are interleaved. The client's peak memory is reported for both
// updates, and per queued file as (a)'s peak above the peak of a start with nothing to update.
// Frame pacing: the p99 of the main thread's frame intervals at 60 fps during the (b) update
// against the same when idle (the client's --frame-times record).
// Start-up: process start to the end of the first frame (--max-frames 1) and to the game scene
// with --skip-intro and nothing to update, each against a process that only creates the Lua
// state (every class bound, as the client's) and exits.
#include "support/ratio_reporter.h"

#include "../tests/support/nginx_server.h"
#include "engine/io/read_file.h"
#include "launch/record_json.h"
#include "launch/res_list_template.h"
#include "launch/version_template.h"
#include "resload/file_tool.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/luabind/lua_state.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Case {
    const char* name;
    int files;
    std::size_t size;
};
constexpr Case kSmall{"small", 2000, 16 * 1024};
constexpr Case kLarge{"large", 16, 16 * 1024 * 1024};
constexpr char kLuaStateOnly[] = "--only-create-lua-state";

fs::path BuildDir() { return fs::canonical("/proc/self/exe").parent_path().parent_path(); }

void WriteFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// Content of one file: different bytes per file, cheap to make.
std::string Content(std::size_t size, int seed) {
    std::string s(size, '\0');
    std::uint64_t x = 0x9E3779B97F4A7C15ull * static_cast<std::uint64_t>(seed + 1);
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        std::memcpy(&s[i], &x, 8);
    }
    return s;
}

struct Run {
    double seconds = 0;
    long peakBytes = 0;
};

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Starts `argv` with standard output to `out` (a pipe's end, or -1 for /dev/null) and standard
// error to /dev/null.
pid_t Spawn(const std::vector<std::string>& argv, int out) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(out >= 0 ? out : null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execv(args[0], args.data());
        _exit(127);
    }
    if (pid < 0) throw std::runtime_error("fork");
    return pid;
}

// Waits for `pid`, started at `start`: its exit status, with its time from start to exit and its
// peak memory in `run`.
int Wait(pid_t pid, std::chrono::steady_clock::time_point start, Run& run) {
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.seconds = Since(start);
    run.peakBytes = usage.ru_maxrss * 1024L;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// A release folder served by nginx, a client installed with content that has none of its files
// (or, for `current`, all of them).
class World {
public:
    World() : root_(MakeTemp()), nginx_(root_ / "server") {
        WriteFile(root_ / "app/Resources/Config/packageConfig.json",
                  R"({"versionCode":"1.0.0","channel":"bench","buglyAppId":"0123456789",)"
                  R"("addressEchoPage":")" +
                      nginx_.BaseUrl() + R"(ip.txt","localAddressProbe":"127.0.0.1"})");
        for (const Case& c : {kSmall, kLarge}) Release(c);
        // Installed as served: the update check finds nothing to fetch.
        ResListTemplate current{"1.1.0", "bench", nginx_.BaseUrl() + kSmall.name + "/version.json", "",
                                std::vector<ResItemTemplate>{}};
        WriteFile(root_ / "current/packaged/Res/res_list_all.txt", WriteRecord(current));
    }
    ~World() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // The client from its start to its exit: the whole update of `packaged` (or none) and the
    // entry into the game scene, or its first `maxFrames` frames.
    // `maxFrames` > 0: the run ends after that many frames instead of at the game scene.
    // `fps` > 0 paces the frames; `frameTimes` names the file for their intervals.
    Run RunClient(const std::string& packaged, int maxFrames, const std::string& expectVersion, int fps = 0,
                  const std::string& frameTimes = "") {
        const bool firstFrame = maxFrames > 0;
        const fs::path data = root_ / "data";
        fs::remove_all(data);
        std::vector<std::string> argv = {(BuildDir() / "src/app/torvane").string(),
                                         "--packaged",
                                         (root_ / packaged / "packaged").string(),
                                         "--data",
                                         data.string(),
                                         "--app-data",
                                         (root_ / "app").string(),
                                         "--headless",
                                         "--yes",
                                         "--fps",
                                         std::to_string(fps),
                                         "--skip-intro"};
        if (firstFrame) {
            argv.insert(argv.end(), {"--max-frames", std::to_string(maxFrames)});
        } else {
            argv.insert(argv.end(), {"--exit-on", "GameScene"});
        }
        if (!frameTimes.empty()) argv.insert(argv.end(), {"--frame-times", frameTimes});
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe");
        Run run;
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = Spawn(argv, out[1]);
        close(out[1]);
        std::FILE* lines = fdopen(out[0], "r");
        char line[4096];
        bool entered = false;
        while (std::fgets(line, sizeof line, lines))
            if (std::strncmp(line, "scene: GameScene", 16) == 0) entered = true;
        std::fclose(lines);
        const int status = Wait(pid, start, run);
        if (status != 0) throw std::runtime_error("the client exited with status " + std::to_string(status));
        if (firstFrame) return run;
        if (!entered) throw std::runtime_error("the client did not reach the game scene");
        if (!expectVersion.empty()) {
            const auto list = ReadRecord<ResListTemplate>(Slurp(data / "Res/res_list_all.txt"));
            if (!list || list->version != expectVersion) throw std::runtime_error("the client's update is incomplete");
        }
        return run;
    }

    // curl fetching the same files (`processes` == 1: one curl, three transfers at a time;
    // otherwise that many curl processes with a share of the files each), then the MD5 of every
    // file checked as the client checks it. From the first start to the check of the last file.
    double RunCurl(const Case& c, int processes) {
        const fs::path target = root_ / "curl";
        fs::remove_all(target);
        fs::create_directories(target);
        const auto start = std::chrono::steady_clock::now();
        std::vector<pid_t> pids;
        for (int p = 0; p < processes; ++p) {
            const fs::path config =
                root_ / (std::string(c.name) + "." + std::to_string(processes) + "." + std::to_string(p) + ".curl");
            std::vector<std::string> argv = {"/usr/bin/curl",       "--fail",        "--silent", "--show-error",
                                             "--no-progress-meter", "--create-dirs", "--config", config.string()};
            if (processes == 1) argv.insert(argv.begin() + 1, {"--parallel", "--parallel-max", "3"});
            pids.push_back(Spawn(argv, -1));
        }
        bool ok = true;
        for (pid_t pid : pids) {
            Run unused;
            ok = Wait(pid, start, unused) == 0 && ok;
        }
        if (!ok) throw std::runtime_error("curl failed");
        for (const auto& [path, md5] : md5s_.at(c.name))
            if (FileTool::FileMD5((target / path).string()) != md5)
                throw std::runtime_error("curl fetched " + path + " wrong");
        return Since(start);
    }

private:
    static fs::path MakeTemp() {
        std::string pattern = (fs::temp_directory_path() / "torvane-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        return pattern;
    }
    static std::string Slurp(const fs::path& file) {
        std::string bytes;
        engine::ReadWholeFile(file.string(), bytes);
        return bytes;
    }

    // <server>/<case>/1.1.0/... with its list, <server>/<case>/version.json, and the client's
    // packaged list 1.0.0 naming that record; plus the curl configurations for the same files.
    void Release(const Case& c) {
        const fs::path server = root_ / "server" / c.name;
        const std::string base = nginx_.BaseUrl() + c.name + "/";
        ResListTemplate list{"1.1.0", "bench", base + "version.json", "", std::vector<ResItemTemplate>{}};
        std::vector<std::string> curl(4);  // [0]: all files; [1..3]: a third each
        auto& md5s = md5s_[c.name];
        for (int i = 0; i < c.files; ++i) {
            const std::string path = "ab/d" + std::to_string(i % 20) + "/f" + std::to_string(i) + ".ab";
            const fs::path file = server / "1.1.0" / path;
            WriteFile(file, Content(c.size, i));
            const std::string md5 = FileTool::FileMD5(file.string());
            list.res_list->push_back({path, file.filename().string(), md5, static_cast<std::int64_t>(c.size), ""});
            md5s.emplace_back(path, md5);
            const std::string entry =
                "url = \"" + base + "1.1.0/" + path + "\"\noutput = \"" + (root_ / "curl" / path).string() + "\"\n";
            curl[0] += entry;
            curl[1 + i % 3] += entry;
        }
        WriteFile(server / "1.1.0/res_list_all.txt", WriteRecord(list));
        VersionTemplate record;
        record.versions = {Version{"1.1.0", 1, base + "1.1.0/", "bench"}};
        WriteFile(server / "version.json", WriteRecord(record));
        ResListTemplate installed{"1.0.0", "bench", base + "version.json", "", std::vector<ResItemTemplate>{}};
        WriteFile(root_ / c.name / "packaged/Res/res_list_all.txt", WriteRecord(installed));
        WriteFile(root_ / (std::string(c.name) + ".1.0.curl"), curl[0]);
        for (int p = 0; p < 3; ++p)
            WriteFile(root_ / (std::string(c.name) + ".3." + std::to_string(p) + ".curl"), curl[1 + p]);
    }

public:
    fs::path Root() const { return root_; }

private:
    fs::path root_;
    testsupport::NginxServer nginx_;
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> md5s_;
};

std::unique_ptr<World> gWorld;

// Any failed step fails the row: a figure that was not measured is not reported.
template <typename F>
void Timed(benchmark::State& state, F&& once) {
    for (auto _ : state) {
        try {
            state.SetIterationTime(once());
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
}

long gPeak[2] = {0, 0};  // (a), (b)
long gPeakIdle = 0;      // nothing to update

void Client(benchmark::State& state, const Case& c, long& peak) {
    Timed(state, [&] {
        const Run run = gWorld->RunClient(c.name, 0, "1.1.0");
        peak = std::max(peak, run.peakBytes);
        return run.seconds;
    });
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(c.files * c.size));
}

void Curl(benchmark::State& state, const Case& c, int processes) {
    Timed(state, [&] { return gWorld->RunCurl(c, processes); });
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(c.files * c.size));
}

void ClientSmallFiles(benchmark::State& s) { Client(s, kSmall, gPeak[0]); }
void CurlParallelSmallFiles(benchmark::State& s) { Curl(s, kSmall, 1); }
void CurlThreeSmallFiles(benchmark::State& s) { Curl(s, kSmall, 3); }
void ClientLargeFiles(benchmark::State& s) { Client(s, kLarge, gPeak[1]); }
void CurlParallelLargeFiles(benchmark::State& s) { Curl(s, kLarge, 1); }
void CurlThreeLargeFiles(benchmark::State& s) { Curl(s, kLarge, 3); }

// Start-up: nothing to update, --skip-intro.
void StartToFirstFrame(benchmark::State& state) {
    Timed(state, [] { return gWorld->RunClient("current", 1, "").seconds; });
}
void StartToGameScene(benchmark::State& state) {
    Timed(state, [] {
        const Run run = gWorld->RunClient("current", 0, "");
        gPeakIdle = std::max(gPeakIdle, run.peakBytes);
        return run.seconds;
    });
}
void LuaStateProcess(benchmark::State& state) {
    Timed(state, [] {
        Run run;
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = Spawn({fs::canonical("/proc/self/exe").string(), kLuaStateOnly}, -1);
        if (Wait(pid, start, run) != 0) throw std::runtime_error("the Lua state process failed");
        return run.seconds;
    });
}

// Frame pacing at 60 fps: the 99th percentile of the intervals between frame starts, from the
// client's own record, leaving out the first frames (start-up). A repetition's time is that
// percentile.
constexpr int kSkippedFrames = 3;

// Appends the intervals of the record in `file`, less the first kSkippedFrames.
void ReadIntervals(const fs::path& file, std::vector<double>& ms) {
    std::ifstream in(file);
    double v = 0;
    for (int i = 0; in >> v; ++i)
        if (i >= kSkippedFrames) ms.push_back(v);
}

double P99Seconds(std::vector<double> ms) {
    if (ms.size() < 50)
        throw std::runtime_error("the client recorded too few frames (" + std::to_string(ms.size()) + ")");
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, static_cast<std::size_t>(static_cast<double>(ms.size()) * 0.99))] / 1e3;
}

// During the 16 x 16 MiB update: on loopback it lasts some twenty frames, so a repetition pools
// the frames of five updates.
void FrameP99Downloading(benchmark::State& state) {
    Timed(state, [] {
        const fs::path file = gWorld->Root() / "frames-downloading.txt";
        std::vector<double> ms;
        for (int i = 0; i < 5; ++i) {
            gWorld->RunClient(kLarge.name, 0, "1.1.0", 60, file.string());
            ReadIntervals(file, ms);
        }
        return P99Seconds(ms);
    });
}
// Idle in the game scene, nothing to update: three seconds of frames.
void FrameP99Idle(benchmark::State& state) {
    Timed(state, [] {
        const fs::path file = gWorld->Root() / "frames-idle.txt";
        std::vector<double> ms;
        gWorld->RunClient("current", 180, "", 60, file.string());
        ReadIntervals(file, ms);
        return P99Seconds(ms);
    });
}

// Process rows take seconds each: three iterations a repetition.
BENCHMARK(ClientSmallFiles)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(CurlParallelSmallFiles)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(CurlThreeSmallFiles)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(ClientLargeFiles)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(CurlParallelLargeFiles)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(CurlThreeLargeFiles)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(StartToFirstFrame)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(StartToGameScene)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(LuaStateProcess)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(FrameP99Downloading)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(FrameP99Idle)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], kLuaStateOnly) == 0) {
        engine::lua::LuaState lua;
        lua.BindAll();
        return 0;
    }
    if (!testsupport::NginxServer::Available()) {
        std::printf("update_bench: nginx is not installed (%s); nothing measured\n",
                    testsupport::NginxServer::kProgram);
        return bench::kNotMeasured;
    }
    try {
        gWorld = std::make_unique<World>();
    } catch (const std::exception& e) {
        std::printf("update_bench: the served tree could not be made: %s; nothing measured\n", e.what());
        return bench::kNotMeasured;
    }
    const std::vector<std::string> small = {"CurlParallelSmallFiles", "CurlThreeSmallFiles"};
    const std::vector<std::string> large = {"CurlParallelLargeFiles", "CurlThreeLargeFiles"};
    int status = bench::RunAndCompare(
        argc, argv,
        {{"(a) 2000 x 16 KiB, client / faster curl", "ClientSmallFiles", small, 1.25},
         {"(b) 16 x 16 MiB, client / faster curl", "ClientLargeFiles", large, 1.10},
         {"start-up to the first frame / a process creating the Lua state", "StartToFirstFrame", {"LuaStateProcess"}},
         {"start-up to the game scene / a process creating the Lua state", "StartToGameScene", {"LuaStateProcess"}},
         {"p99 frame interval at 60 fps: during the 16 x 16 MiB update / idle",
          "FrameP99Downloading",
          {"FrameP99Idle"},
          1.5},
         {"start-up to the first frame", "StartToFirstFrame", {}, 0, false, "ms", 1e3},
         {"start-up to the game scene", "StartToGameScene", {}, 0, false, "ms", 1e3}});
    const double mib = 1024.0 * 1024.0;
    const char* names[2] = {"(a) 2000 x 16 KiB", "(b) 16 x 16 MiB"};
    for (int i = 0; i < 2; ++i) {
        if (gPeak[i] <= 0) continue;  // the row failed and says so above
        const double peak = static_cast<double>(gPeak[i]) / mib;
        std::printf("%s client peak memory: %.1f MiB (goal <= 64.0 MiB) %s\n", names[i], peak,
                    peak <= 64.0 ? "met" : "NOT MET");
        if (peak > 64.0 && status == 0) status = bench::kGoalMissed;
    }
    if (gPeak[0] > 0 && gPeakIdle > 0)
        std::printf("(a) client memory per queued file: %.1f KiB (peak above a start with nothing to update)\n",
                    static_cast<double>(gPeak[0] - gPeakIdle) / 1024.0 / kSmall.files);
    gWorld.reset();
    return status;
}
