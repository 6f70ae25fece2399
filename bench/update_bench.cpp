// The hot update's download speed against curl. nginx on loopback serves (a) 2,000 files of
// 16 KiB and (b) 16 files of 16 MiB; the client (headless, --fps 0) runs its whole update, from
// the confirm on the update offer to the entry into the game scene, and curl fetches the same
// URLs with three transfers at a time into a temporary folder. Both run in this process's
// run, one after the other, against the same server. The client's peak memory during (b) is
// reported too: bodies are streamed to disk, so it must stay small whatever the file size.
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

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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

// A release folder served by nginx, a client installed with content that has none of its files.
class World {
public:
    World() : root_(MakeTemp()), nginx_(root_ / "server") {
        WriteFile(root_ / "app/Resources/Config/packageConfig.json",
                  R"({"versionCode":"1.0.0","channel":"bench","buglyAppId":"0123456789",)"
                  R"("addressEchoPage":")" + nginx_.BaseUrl() + R"(ip.txt","localAddressProbe":"127.0.0.1"})");
        for (const Case& c : {kSmall, kLarge}) Release(c);
    }
    ~World() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // The client's whole update of `c` in seconds; its peak resident memory in `peakBytes`.
    double RunClient(const Case& c, long& peakBytes) {
        const fs::path data = root_ / "data";
        fs::remove_all(data);
        const std::string client = (BuildDir() / "src/app/torvane").string();
        const std::string packaged = (root_ / c.name / "packaged").string();
        const std::string dataText = data.string();
        const std::string app = (root_ / "app").string();
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe");
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDERR_FILENO);
            close(out[0]);
            execl(client.c_str(), client.c_str(), "--packaged", packaged.c_str(), "--data", dataText.c_str(),
                  "--app-data", app.c_str(), "--headless", "--yes", "--fps", "0", "--exit-on", "GameScene", nullptr);
            _exit(127);
        }
        close(out[1]);
        // The update runs from the press of confirm to the entry into the game scene.
        std::FILE* lines = fdopen(out[0], "r");
        char line[4096];
        std::chrono::steady_clock::time_point start{}, end{};
        while (std::fgets(line, sizeof line, lines)) {
            const std::string text = line;
            if (text.rfind("--yes: confirm", 0) == 0) start = std::chrono::steady_clock::now();
            if (text.rfind("scene: GameScene", 0) == 0) end = std::chrono::steady_clock::now();
        }
        std::fclose(lines);
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        peakBytes = usage.ru_maxrss * 1024L;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || start == std::chrono::steady_clock::time_point{} ||
            end == std::chrono::steady_clock::time_point{})
            throw std::runtime_error("the client did not complete the update");
        const auto list = ReadRecord<ResListTemplate>(Slurp(data / "Res/res_list_all.txt"));
        if (!list || list->version != "1.1.0") throw std::runtime_error("the client's update is incomplete");
        return std::chrono::duration<double>(end - start).count();
    }

    // curl fetching the same files, three at a time, in seconds.
    double RunCurl(const Case& c) {
        const fs::path target = root_ / "curl";
        fs::remove_all(target);
        fs::create_directories(target);
        const fs::path config = root_ / (std::string(c.name) + ".curl");
        const auto start = std::chrono::steady_clock::now();
        const std::string command = "curl --parallel --parallel-max 3 --fail --silent --show-error --no-progress-meter --create-dirs --config '" +
                                    config.string() + "'";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("curl failed");
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
    // packaged list 1.0.0 naming that record; plus the curl configuration for the same files.
    void Release(const Case& c) {
        const fs::path server = root_ / "server" / c.name;
        const std::string base = nginx_.BaseUrl() + c.name + "/";
        ResListTemplate list{"1.1.0", "bench", base + "version.json", "", std::vector<ResItemTemplate>{}};
        std::string curl;
        for (int i = 0; i < c.files; ++i) {
            const std::string path = "ab/d" + std::to_string(i % 20) + "/f" + std::to_string(i) + ".ab";
            const fs::path file = server / "1.1.0" / path;
            WriteFile(file, Content(c.size, i));
            list.res_list->push_back({path, file.filename().string(), FileTool::FileMD5(file.string()),
                                      static_cast<std::int64_t>(c.size), ""});
            curl += "url = \"" + base + "1.1.0/" + path + "\"\noutput = \"" + (root_ / "curl" / path).string() + "\"\n";
        }
        WriteFile(server / "1.1.0/res_list_all.txt", WriteRecord(list));
        VersionTemplate record;
        record.versions = {Version{"1.1.0", 1, base + "1.1.0/", "bench"}};
        WriteFile(server / "version.json", WriteRecord(record));
        ResListTemplate installed{"1.0.0", "bench", base + "version.json", "", std::vector<ResItemTemplate>{}};
        WriteFile(root_ / c.name / "packaged/Res/res_list_all.txt", WriteRecord(installed));
        WriteFile(root_ / (std::string(c.name) + ".curl"), curl);
    }

    fs::path root_;
    testsupport::NginxServer nginx_;
};

World& TheWorld() {
    static World world;
    return world;
}

long gPeakLarge = 0;

void Client(benchmark::State& state, const Case& c) {
    for (auto _ : state) {
        long peak = 0;
        state.SetIterationTime(TheWorld().RunClient(c, peak));
        if (&c == &kLarge) gPeakLarge = std::max(gPeakLarge, peak);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(c.files * c.size));
}

void Curl(benchmark::State& state, const Case& c) {
    for (auto _ : state) state.SetIterationTime(TheWorld().RunCurl(c));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(c.files * c.size));
}

void ClientSmallFiles(benchmark::State& s) { Client(s, kSmall); }
void CurlSmallFiles(benchmark::State& s) { Curl(s, kSmall); }
void ClientLargeFiles(benchmark::State& s) { Client(s, kLarge); }
void CurlLargeFiles(benchmark::State& s) { Curl(s, kLarge); }

BENCHMARK(ClientSmallFiles)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(CurlSmallFiles)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(ClientLargeFiles)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(CurlLargeFiles)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!testsupport::NginxServer::Available()) {
        std::printf("update_bench: nginx is not installed (/usr/sbin/nginx); nothing measured\n");
        return bench::kNotMeasured;
    }
    const int status = bench::RunAndCompare(
        argc, argv,
        {{"(a) 2000 x 16 KiB, client / curl --parallel-max 3", "ClientSmallFiles", {"CurlSmallFiles"}, 1.25},
         {"(b) 16 x 16 MiB, client / curl --parallel-max 3", "ClientLargeFiles", {"CurlLargeFiles"}, 1.10}});
    if (gPeakLarge > 0) {
        const double mib = static_cast<double>(gPeakLarge) / (1024.0 * 1024.0);
        std::printf("(b) client peak memory: %.1f MiB (goal <= 64.0 MiB) %s\n", mib, mib <= 64.0 ? "met" : "NOT MET");
        if (mib > 64.0) return 1;
    }
    return status;
}
