// Every input kept for the fuzz targets, run through its target's entry as an ordinary test:
// the minimised crash inputs (fuzz/crashes/<target>/), so that a fixed crash stays fixed, and
// the hand-made seeds (fuzz/seeds/<target>/), so that the entries keep accepting good input.
// A crash, a sanitizer report or a failed check ends the test's process, which fails it.
#include "fuzz_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct KeptInput {
    std::string kind;  // "crashes" or "seeds"
    std::string target;
    fs::path file;
};

// gtest shows the parameter of a failed test: the file says it all.
void PrintTo(const KeptInput& in, std::ostream* os) { *os << in.file.string(); }

std::vector<KeptInput> ListKeptInputs() {
    std::vector<KeptInput> out;
    for (const char* kind : {"crashes", "seeds"}) {
        const fs::path root = fs::path(TORVANE_FUZZ_DIR) / kind;
        std::error_code ec;
        if (!fs::is_directory(root, ec)) continue;
        for (const auto& target : fs::directory_iterator(root)) {
            if (!target.is_directory()) continue;
            for (const auto& file : fs::directory_iterator(target.path()))
                if (file.is_regular_file()) out.push_back({kind, target.path().filename().string(), file.path()});
        }
    }
    std::sort(out.begin(), out.end(), [](const KeptInput& a, const KeptInput& b) { return a.file < b.file; });
    return out;
}

std::string TestName(const ::testing::TestParamInfo<KeptInput>& info) {
    std::string name = info.param.kind + "_" + info.param.target + "_" + info.param.file.filename().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

class KeptInputTest : public ::testing::TestWithParam<KeptInput> {};

TEST_P(KeptInputTest, RunsThroughItsTargetWithoutFault) {
    const KeptInput& in = GetParam();
    const fuzz::Target* target = fuzz::FindTarget(in.target);
    ASSERT_NE(target, nullptr) << "fuzz/" << in.kind << "/" << in.target << " names no fuzz target";
    std::ifstream file(in.file, std::ios::binary);
    ASSERT_TRUE(file) << in.file;
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    fuzz::Prepare();
    target->run(bytes);
}

INSTANTIATE_TEST_SUITE_P(Fuzz, KeptInputTest, ::testing::ValuesIn(ListKeptInputs()), TestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(KeptInputTest);

// The entry table and the folders agree: every target has a name a folder can carry, and
// every folder of kept inputs belongs to a target.
TEST(FuzzTargets, EveryKeptFolderNamesATarget) {
    ASSERT_FALSE(fuzz::Targets().empty());
    for (const fuzz::Target& t : fuzz::Targets()) {
        EXPECT_EQ(fuzz::FindTarget(t.name), &t);
        EXPECT_TRUE(std::all_of(t.name.begin(), t.name.end(), [](char c) {
            return std::islower(static_cast<unsigned char>(c)) || c == '_';
        })) << t.name;
    }
    for (const char* kind : {"crashes", "seeds"}) {
        const fs::path root = fs::path(TORVANE_FUZZ_DIR) / kind;
        std::error_code ec;
        if (!fs::is_directory(root, ec)) continue;
        for (const auto& target : fs::directory_iterator(root))
            EXPECT_NE(fuzz::FindTarget(target.path().filename().string()), nullptr) << target.path();
    }
}

}  // namespace
