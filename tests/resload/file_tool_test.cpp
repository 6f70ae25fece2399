/*
 * Checks how resource files are found, joined, read and hashed, using a temporary writable folder
 * and a temporary packaged one. A lookup prefers the writable copy, falls back to the packaged
 * path and remembers its answer for the run, so files written later go unnoticed until a reset.
 * The two readers each go to one folder and differ on absence: the packaged one logs an error, the
 * writable one stays silent. Captured log messages are part of the expected results.
 */
#include "resload/file_tool.h"

#include "engine/core/process_reset.h"
#include "engine/paths/paths.h"
#include "engine/web/web_request.h"
#include "support/engine_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class FileToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Paths::SetWritableDataFolder((root_.Path() / "data").string());
        engine::Paths::SetPackagedFolder((root_.Path() / "packaged").string());
    }
    // The folders set above are process-wide and would otherwise still point into this test's
    // temporary folder when the next test runs.
    void TearDown() override { engine::ResetProcessState(); }
    std::string Data() const { return (root_.Path() / "data").string(); }
    std::string Packaged() const { return (root_.Path() / "packaged").string(); }

    testsupport::TempDir root_;
    testsupport::LogCapture log_;
};

TEST_F(FileToolTest, TheWritableCopyWinsAndTheFirstAnswerIsKept) {
    root_.Write("data/Res/ab/both.ab", "new");
    root_.Write("packaged/Res/ab/both.ab", "old");
    root_.Write("packaged/Res/ab/shipped.ab", "old");

    EXPECT_EQ(FileTool::FileAbsolutePath("ab/both.ab"), Data() + "/Res/ab/both.ab");
    EXPECT_EQ(FileTool::FileAbsolutePath("ab/shipped.ab"), Packaged() + "/Res/ab/shipped.ab");
    // The file exists in neither folder, and the answer is still the packaged path, not an empty
    // text.
    EXPECT_EQ(FileTool::FileAbsolutePath("ab/nowhere.ab", true), Packaged() + "/Res/ab/nowhere.ab");

    // A later download does not change an answer already given in this run.
    root_.Write("data/Res/ab/shipped.ab", "new");
    EXPECT_EQ(FileTool::FileAbsolutePath("ab/shipped.ab"), Packaged() + "/Res/ab/shipped.ab");
    // Drops the remembered answers, so the same question now finds the copy written to the
    // writable folder in the meantime.
    FileTool::Reset();
    EXPECT_EQ(FileTool::FileAbsolutePath("ab/shipped.ab"), Data() + "/Res/ab/shipped.ab");
}

TEST(FileCombine, JoinsWithThePathRules) {
    struct Case {
        const char* a;
        const char* b;
        const char* joined;
    };
    // Backslashes become '/', one separator is put between the parts and none is doubled, an
    // absolute second part replaces the first, and an empty part adds no separator.
    const Case cases[] = {
        {"Res", "res_list_all.txt", "Res/res_list_all.txt"},
        {"Res/", "ab/x.ab", "Res/ab/x.ab"},
        {"C:\\game\\Res", "Lua\\a.lua", "C:/game/Res/Lua/a.lua"},
        {"Res\\", "a", "Res/a"},
        {"Res", "/abs/file", "/abs/file"},
        {"", "a/b", "a/b"},
        {"a", "", "a"},
    };
    for (const Case& c : cases) EXPECT_EQ(FileTool::FileCombine(c.a, c.b), c.joined) << c.a << " + " << c.b;
}

TEST_F(FileToolTest, ReadsPackagedAndWritableTextFiles) {
    root_.Write("packaged/Res/res_list_all.txt", "packaged list");
    root_.Write("data/Res/res_list_all.txt", "downloaded list");

    // The "?" stands in for an absent result, so a failed read shows up as a plain mismatch.
    EXPECT_EQ(FileTool::FileReadFormStream("Res/res_list_all.txt").value_or("?"), "packaged list");
    EXPECT_EQ(FileTool::FileReadFormPersistent("Res/res_list_all.txt").value_or("?"), "downloaded list");
    EXPECT_EQ(log_.Count(engine::LogType::Error), 0);

    EXPECT_FALSE(FileTool::FileReadFormPersistent("Res/none.txt"));
    EXPECT_EQ(log_.Count(engine::LogType::Error), 0);  // absence is not an error here
    EXPECT_FALSE(FileTool::FileReadFormStream("Res/none.txt"));
    ASSERT_EQ(log_.Count(engine::LogType::Error, "读取streamingAssetsPath下文件失败"), 1);
    // Letter for letter: the text, the request's error, the full path, nothing in between.
    const std::string full = FileTool::FileCombine(engine::Paths::PackagedFolder(), "Res/none.txt");
    // Repeats the failing request to obtain its error text, so the expected line does not depend
    // on how that error is worded.
    const std::string error = engine::WebRequest::GetSync(full).error;
    std::string line;
    for (const auto& m : log_.Messages())
        if (m.text.find("读取streamingAssetsPath") != std::string::npos) line = m.text;
    EXPECT_EQ(line, "读取streamingAssetsPath下文件失败" + error + full);
}

TEST_F(FileToolTest, Md5IsLowercaseHexOfTheBytes) {
    EXPECT_EQ(FileTool::FileMD5(root_.Write("empty", "").string()), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(FileTool::FileMD5(root_.Write("abc", "abc").string()), "900150983cd24fb0d6963f7d28e17f72");
    std::string big(300 * 1024, 'x');  // spans several reads
    // 300 * 1024 bytes; the length shows that a complete digest came back, without fixing its
    // value.
    EXPECT_EQ(FileTool::FileMD5(root_.Write("big", big).string()).size(), 32u);
    EXPECT_EQ(FileTool::FileMD5((root_.Path() / "missing").string()), "");
    // The count covers the whole test: the missing file logs one error, and the empty file, which
    // has a digest of its own, logs none.
    EXPECT_EQ(log_.Count(engine::LogType::Error, "FileMD5: "), 1);
}

}  // namespace
