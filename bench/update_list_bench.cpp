// The update list: which of a server list's 20,000 entries must be fetched, given the 20,000 of
// the installed list. The launch manager's way (the server list checked, each path once, the
// installed entries matched by path and MD5) against a plain in-memory diff of the same two
// lists (a hash map of installed path to MD5, one pass over the server's). Both must give the
// same list; a tenth of the files changed, a few added and a few gone.
#include "support/ratio_reporter.h"

#include "launch/launch_manager.h"
#include "launch/res_path.h"

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kEntries = 20000;

std::string Md5Text(std::uint64_t seed) {
    static const char* hex = "0123456789abcdef";
    std::string s(32, '0');
    std::uint64_t x = 0x9E3779B97F4A7C15ull * (seed + 1);
    for (int i = 0; i < 32; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        s[static_cast<std::size_t>(i)] = hex[x & 15];
    }
    return s;
}

ResItemTemplate Item(int i, std::uint64_t version) {
    const std::string file = "f" + std::to_string(i) + ".ab";
    return {"ab/d" + std::to_string(i % 50) + "/" + file, file, Md5Text(static_cast<std::uint64_t>(i) * 7 + version),
            16384 + i, ""};
}

struct Lists {
    ResListTemplate local{"1.0.0", "bench", "", "", std::vector<ResItemTemplate>{}};
    std::vector<ResItemTemplate> server;
    std::vector<ResItemTemplate> expected;  // what the diff must give

    Lists() {
        // Installed: entries 0..19,999; served: 100..20,099 (100 gone, 100 new), every tenth
        // of the rest changed.
        for (int i = 0; i < kEntries; ++i) local.res_list->push_back(Item(i, 0));
        for (int i = 100; i < kEntries + 100; ++i) {
            server.push_back(Item(i, i % 10 == 0 ? 1 : 0));
            if (i % 10 == 0 || i >= kEntries) expected.push_back(server.back());
        }
    }
};

const Lists& TheLists() {
    static const Lists lists;
    return lists;
}

void LaunchManagerChangedFiles(benchmark::State& state) {
    const Lists& lists = TheLists();
    for (auto _ : state) {
        std::string why;
        if (!CheckResItems(lists.server, &why)) {
            state.SkipWithError(("the server list was refused: " + why).c_str());
            break;
        }
        std::int64_t total = 0;
        std::vector<ResItemTemplate> changed = LaunchManager::ChangedFiles(lists.local, lists.server, total);
        benchmark::DoNotOptimize(changed.data());
        state.PauseTiming();
        const bool same = changed == lists.expected;
        state.ResumeTiming();
        if (!same) {
            state.SkipWithError("the launch manager's list is not the expected one");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}

void InMemoryDiff(benchmark::State& state) {
    const Lists& lists = TheLists();
    for (auto _ : state) {
        std::unordered_map<std::string_view, std::string_view> have;
        have.reserve(lists.local.Items().size());
        for (const ResItemTemplate& item : lists.local.Items()) have.emplace(item.path, item.md5);
        std::vector<ResItemTemplate> changed;
        for (const ResItemTemplate& item : lists.server) {
            const auto it = have.find(item.path);
            if (it == have.end() || it->second != item.md5) changed.push_back(item);
        }
        benchmark::DoNotOptimize(changed.data());
        state.PauseTiming();
        const bool same = changed == lists.expected;
        state.ResumeTiming();
        if (!same) {
            state.SkipWithError("the diff is not the expected one");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}

BENCHMARK(LaunchManagerChangedFiles)->Unit(benchmark::kMillisecond)->MinTime(0.3);
BENCHMARK(InMemoryDiff)->Unit(benchmark::kMillisecond)->MinTime(0.3);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunAndCompare(
        argc, argv,
        {{"update list of 20,000 entries: launch manager / in-memory diff",
          "LaunchManagerChangedFiles",
          {"InMemoryDiff"}},
         {"update list of 20,000 entries, launch manager", "LaunchManagerChangedFiles", {}, 0, false, "ms", 1e3}});
}
