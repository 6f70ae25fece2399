// What a cut-off download costs to finish: a 64 MiB file from nginx on loopback, stopped once
// half of it arrived (the partial file and its validator stay, as a killed process leaves
// them), then downloaded again: the bytes nginx sent for the second download (from its access
// log) against the file's size. The same file fetched whole is timed beside it.
#include "support/ratio_reporter.h"

#include "../tests/support/nginx_server.h"
#include "engine/crypto/md5.h"
#include "launch/down_unit.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kSize = 64ll * 1024 * 1024;
constexpr const char* kPath = "ab/big.ab";

class World {
public:
    World() : root_(MakeTemp()), nginx_(Written(root_)) {
        item_.path = kPath;
        item_.name = fs::path(kPath).filename().string();
        item_.md5 = md5_;
        item_.length = kSize;
    }
    ~World() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // A fresh download of the whole file, in seconds.
    double Whole() {
        Clean();
        const auto start = std::chrono::steady_clock::now();
        if (!Unit().DowonLoad(item_)) throw std::runtime_error("the whole download failed");
        return Since(start);
    }

    // Stops a download at half the file (not timed), then times the one that finishes it; the
    // bytes nginx sent for that one in `sent`.
    double Resumed(std::int64_t& sent) {
        Clean();
        std::atomic<bool> stop{false};
        std::int64_t got = 0;
        DownUnit first = Unit();
        first.abort = &stop;
        first.Progress = [&](std::int64_t n) {
            got += n;
            if (got >= kSize / 2) stop = true;
        };
        const std::size_t logged = nginx_.Transfers().size();
        if (first.DowonLoad(item_)) throw std::runtime_error("the first download was not stopped");
        // nginx logs a request once its answer ended: the stopped one first, so that the next
        // line is the resumed one.
        const std::size_t before = WaitForLines(logged + 1);
        const auto start = std::chrono::steady_clock::now();
        if (!Unit().DowonLoad(item_)) throw std::runtime_error("the resumed download failed");
        const double seconds = Since(start);
        WaitForLines(before + 1);
        const auto transfers = nginx_.Transfers();
        if (transfers.size() <= before) throw std::runtime_error("nginx did not log the resumed request");
        sent = transfers[before].bytes;
        return seconds;
    }

private:
    static fs::path MakeTemp() {
        std::string pattern = (fs::temp_directory_path() / "torvane-resume-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        return pattern;
    }
    // Waits (2 s at most) until nginx's access log has `lines` lines; the number it has.
    std::size_t WaitForLines(std::size_t lines) const {
        for (int i = 0; i < 200 && nginx_.Transfers().size() < lines; ++i) usleep(10000);
        return nginx_.Transfers().size();
    }
    static double Since(std::chrono::steady_clock::time_point start) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // Writes the release folder (and notes the file's MD5); returns the folder nginx serves.
    fs::path Written(const fs::path& root) {
        const fs::path file = root / "www/1.0.1" / kPath;
        fs::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        engine::Md5 md5;
        std::vector<char> chunk(1024 * 1024);
        std::uint64_t x = 0x9E3779B97F4A7C15ull;
        for (std::int64_t written = 0; written < kSize; written += static_cast<std::int64_t>(chunk.size())) {
            for (std::size_t at = 0; at + 8 <= chunk.size(); at += 8) {
                x ^= x << 13;
                x ^= x >> 7;
                x ^= x << 17;
                std::memcpy(&chunk[at], &x, 8);
            }
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            md5.Update(chunk.data(), chunk.size());
        }
        if (!out) throw std::runtime_error("cannot write the benchmark file");
        md5_ = md5.HexDigest();
        return root / "www";
    }

    DownUnit Unit() const { return DownUnit((root_ / "data/Res/").string(), nginx_.BaseUrl() + "1.0.1/"); }

    void Clean() const {
        std::error_code ec;
        fs::remove_all(root_ / "data", ec);
    }

    fs::path root_;
    std::string md5_;
    testsupport::NginxServer nginx_;
    ResItemTemplate item_;
};

World& TheWorld() {
    static World world;
    return world;
}

void WholeFile(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(TheWorld().Whole());
    state.SetBytesProcessed(state.iterations() * kSize);
}

// Counter "share": the bytes sent to finish the file / the file's size.
void ResumedFromHalf(benchmark::State& state) {
    std::int64_t sent = 0;
    for (auto _ : state) {
        std::int64_t bytes = 0;
        state.SetIterationTime(TheWorld().Resumed(bytes));
        sent += bytes;
    }
    state.counters["share"] = static_cast<double>(sent) / static_cast<double>(state.iterations()) / kSize;
}

BENCHMARK(WholeFile)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ResumedFromHalf)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!testsupport::NginxServer::Available()) {
        std::printf("resume_bench: nginx is not installed (%s); nothing measured\n",
                    testsupport::NginxServer::kProgram);
        return bench::kNotMeasured;
    }
    // The goal is the bytes: on loopback the time of either row is mostly the MD5 of the whole
    // file, which a resumed download still takes.
    return bench::RunAndCompare(argc, argv, {{"bytes fetched on resume / file", "ResumedFromHalf.share", {}, 0.55}});
}
