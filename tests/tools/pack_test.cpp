// torvane-pack reslist and release, run as the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/crypto/signature.h"
#include "launch/record_json.h"
#include "launch/release_signature.h"
#include "launch/res_list_template.h"
#include "launch/version_template.h"
#include "support/temp_dir.h"
#include "tool_process.h"

namespace fs = std::filesystem;
using testtools::Binary;
using testtools::RunTool;

namespace {

// Starts the packing tool as a separate process and judges it by its exit status, its error text
// and the files it leaves on disk. A test lays out a small Res tree, has reslist write
// res_list_all.txt into it, then has release copy the tree into a server folder and update the
// version record there. Release depends on the list that reslist made, so that order matters
// wherever a release is meant to succeed. Signed releases also need a key pair from keygen first.
// Nothing is carried between runs except files under the test's temporary folder.
class PackTest : public ::testing::Test {
protected:
    testtools::ToolRun Pack(const std::vector<std::string>& args) {
        return RunTool(Binary("tools/pack/torvane-pack"), args);
    }

    // A small Res tree, with an old list that must not list itself.
    fs::path Tree(const std::string& name) {
        // The contents are chosen for the expected values further down: 12 bytes here, none in
        // Main.lua and 3 in a.txt. Changing one means changing the lengths, and for the last two
        // the MD5 sums, in the reslist test.
        dir_.Write(name + "/Res/ab/ui.ab", "bundle bytes");
        dir_.Write(name + "/Res/Lua/UI/Main.lua", "");
        dir_.Write(name + "/Res/a.txt", "abc");
        dir_.Write(name + "/Res/res_list_all.txt", "{}");
        return dir_.Path() / name / "Res";
    }

    // GoogleTest builds a new fixture object for each test, so trees named v1 or v2 in different
    // tests do not meet.
    testsupport::TempDir dir_;
};

TEST_F(PackTest, ReslistListsEveryFileSortedWithMd5AndLength) {
    const fs::path res = Tree("v1");
    const auto run =
        Pack({"reslist", res.string(), "--version", "1.0.3", "--url", "http://h/version.json", "--channel", "demo"});
    ASSERT_EQ(run.status, 0) << run.err;

    std::string error;
    // The list is read back with the project's own record reader, so this checks that the output
    // can be parsed as well as its values.
    const auto list = ReadRecord<ResListTemplate>(testsupport::ReadFile(res / "res_list_all.txt"), &error);
    ASSERT_TRUE(list) << error;
    EXPECT_EQ(list->version, "1.0.3");
    EXPECT_EQ(list->url, "http://h/version.json");
    EXPECT_EQ(list->channel, "demo");
    EXPECT_FALSE(list->modify_time.empty());
    // Three, although the tree holds four files: the old res_list_all.txt is left out. This has to
    // be an ASSERT, because the lines below index up to items[2] and would read past the end of a
    // shorter list.
    ASSERT_EQ(list->Items().size(), 3u);
    const auto& items = list->Items();
    EXPECT_EQ(items[0].path, "Lua/UI/Main.lua");  // byte order: upper case first
    // The MD5 of empty input. An empty file is still listed, with length 0, and not skipped.
    EXPECT_EQ(items[0].md5, "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(items[0].length, 0);
    EXPECT_EQ(items[0].name, "Main.lua");
    // Comes before ab/ui.ab because the full paths are compared byte by byte: after the shared
    // 'a', '.' (0x2E) sorts below 'b' (0x62).
    EXPECT_EQ(items[1].path, "a.txt");
    EXPECT_EQ(items[1].md5, "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(items[1].length, 3);
    EXPECT_EQ(items[2].path, "ab/ui.ab");
    EXPECT_EQ(items[2].length, 12);
    // 10 characters of date, one space and 8 of time make 19. Only the length is checked, since
    // the time itself differs from run to run.
    EXPECT_EQ(items[2].time.size(), 19u);  // YYYY-MM-DD HH:MM:SS
    EXPECT_FALSE(fs::exists(res / "res_list_all.txt.temp"));
}

TEST_F(PackTest, ReslistRefusesWhatTheClientCouldNotUse) {
    // One refused call. Each row breaks a single rule, so errorPart shows that the refusal came
    // from that rule and not from another.
    struct Case {
        const char* what;
        const char* badFile;  // added to the tree, or null
        const char* version;
        const char* url;
        const char* errorPart;
    };
    const Case cases[] = {
        {"version with a letter", nullptr, "1.0.x", "http://h/v.json", "version"},
        {"empty version part", nullptr, "1..0", "http://h/v.json", "version"},
        {"empty address", nullptr, "1.0.0", "", "address"},
        {"backslash in a name", "ab/win\\dows.ab", "1.0.0", "http://h/v.json", "backslash"},
        {"a temporary file", "ab/ui.ab.temp", "1.0.0", "http://h/v.json", "temporary"},
    };
    for (const Case& c : cases) {
        // A new tree for every row keeps the bad file of one row from causing the refusal of the
        // next.
        testsupport::TempDir tree;
        tree.Write("Res/ok.txt", "ok");
        // With a null badFile the tree holds only ok.txt, so the fault lies in the arguments
        // alone. The backslash row relies on a file system that allows that character inside a
        // file name, as Linux ones do.
        if (c.badFile) tree.Write(std::string("Res/") + c.badFile, "x");
        const auto run = Pack({"reslist", (tree.Path() / "Res").string(), "--version", c.version, "--url", c.url});
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_NE(run.err.find(c.errorPart), std::string::npos) << c.what << ": " << run.err;
        // A refused call must not leave a list behind, or a later release could pick it up.
        EXPECT_FALSE(fs::exists(tree.Path() / "Res/res_list_all.txt")) << c.what;
    }
}

TEST_F(PackTest, ReleaseLaysOutTheServerFolderAndKeepsOlderEntries) {
    const fs::path v1 = Tree("v1");
    const fs::path out = dir_.Path() / "server";
    // The path of this address decides where the version record lives: with the base address taken
    // off, game/version.json remains, and that is the file read under the server folder below.
    ASSERT_EQ(Pack({"reslist", v1.string(), "--version", "1.0.0", "--url", "http://h:1/game/version.json"}).status, 0);
    // A white list set by hand on the server must survive the next release.
    dir_.Write("server/game/version.json", R"({"open_ip_whitelist":true,"ip_whitelist":["10.1.1.1"],"versions":[]})");
    // The base address has no slash at its end here and has one in the second release. Both must
    // give addresses with exactly one slash before the version, as the two url checks at the end
    // show.
    auto run = Pack({"release", v1.string(), out.string(), "--base-url", "http://h:1"});
    ASSERT_EQ(run.status, 0) << run.err;

    const fs::path v2 = Tree("v2");
    // Same path as in v1 but other bytes, so the two copies on the server can be told apart and a
    // release that wrote into the older version's folder would be noticed.
    dir_.Write("v2/Res/ab/ui.ab", "changed bundle");
    ASSERT_EQ(Pack({"reslist", v2.string(), "--version", "1.0.10", "--url", "http://h:1/game/version.json"}).status, 0);
    // Edited after its list was made: the release lists the files as they are.
    dir_.Write("v2/Res/new.txt", "new");
    run = Pack({"release", v2.string(), out.string(), "--base-url", "http://h:1/", "--update-type", "11"});
    ASSERT_EQ(run.status, 0) << run.err;

    EXPECT_EQ(testsupport::ReadFile(out / "1.0.10/ab/ui.ab"), "changed bundle");
    EXPECT_EQ(testsupport::ReadFile(out / "1.0.0/ab/ui.ab"), "bundle bytes");
    // Read from the server's copy. It has to hold the version from the reslist run but the files
    // found at release time: the three from Tree plus new.txt, which makes four.
    const auto list = ReadRecord<ResListTemplate>(testsupport::ReadFile(out / "1.0.10/res_list_all.txt"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->version, "1.0.10");
    EXPECT_EQ(list->Items().size(), 4u);

    std::string error;
    const auto record = ReadRecord<VersionTemplate>(testsupport::ReadFile(out / "game/version.json"), &error);
    ASSERT_TRUE(record) << error;
    EXPECT_TRUE(record->open_ip_whitelist);
    EXPECT_EQ(record->ip_whitelist, std::vector<std::string>{"10.1.1.1"});
    EXPECT_EQ(record->maxVersion, "1.0.10");  // compared as numbers, not as text
    ASSERT_EQ(record->versions.size(), 2u);
    // The newer release comes first. 11 is the value given with --update-type, and the last field
    // is the text the tool fills in, as no description was passed.
    EXPECT_EQ(record->versions[0], (Version{"1.0.10", 11, "http://h:1/1.0.10/", "content 1.0.10"}));
    EXPECT_EQ(record->versions[1].versionCode, "1.0.0");
    EXPECT_EQ(record->versions[1].url, "http://h:1/1.0.0/");
}

// keygen makes a pair; release --sign-key signs each list with a release number that grows, and
// the public key keygen printed verifies exactly the bytes served.
TEST_F(PackTest, KeygenAndSignedReleasesWithGrowingReleaseNumbers) {
    // The test does not create the keys folder, so keygen has to make it along with the files.
    const std::string key = (dir_.Path() / "keys/release").string();
    auto run = Pack({"keygen", key});
    ASSERT_EQ(run.status, 0) << run.err;
    // Masking with perms::all leaves the nine read, write and execute bits, which must be exactly
    // 0600: a private key that group or others could read fails here.
    EXPECT_EQ(fs::status(key).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    const std::string marker = "updatePublicKey: ";
    const std::size_t at = run.out.find(marker);
    ASSERT_NE(at, std::string::npos) << run.out;
    // The key runs from the end of the marker to the end of its line. With the marker (17
    // characters) at 10 and the newline at 71, it starts at 27 and is 71 - 10 - 17 = 44 characters
    // long. Without a newline the count becomes huge and substr stops at the end of the output.
    const std::string publicKey = run.out.substr(at + marker.size(), run.out.find('\n', at) - at - marker.size());
    engine::PublicKey verifier;
    ASSERT_TRUE(engine::PublicKey::Parse(publicKey, verifier));
    engine::PublicKey fromFile;
    ASSERT_TRUE(engine::PublicKey::Parse(testsupport::ReadFile(key + ".pub"), fromFile));
    // A second keygen never overwrites a key.
    const std::string before = testsupport::ReadFile(key);
    EXPECT_NE(Pack({"keygen", key}).status, 0);
    EXPECT_EQ(testsupport::ReadFile(key), before);

    const fs::path out = dir_.Path() / "server";
    const fs::path v1 = Tree("v1");
    ASSERT_EQ(Pack({"reslist", v1.string(), "--version", "1.0.0", "--url", "http://h/version.json"}).status, 0);
    // No --release-number is given in either release, so the tool picks the numbers itself: 1 for
    // an empty server folder, then 2.
    run = Pack({"release", v1.string(), out.string(), "--base-url", "http://h/", "--sign-key", key});
    ASSERT_EQ(run.status, 0) << run.err;
    const fs::path v2 = Tree("v2");
    ASSERT_EQ(Pack({"reslist", v2.string(), "--version", "1.0.1", "--url", "http://h/version.json"}).status, 0);
    run = Pack({"release", v2.string(), out.string(), "--base-url", "http://h/", "--sign-key", key});
    ASSERT_EQ(run.status, 0) << run.err;

    const struct {
        const char* version;
        std::int64_t release;
    } releases[] = {{"1.0.0", 1}, {"1.0.1", 2}};
    // Both versions are checked after the second release, so this also shows that signing 1.0.1
    // left the list and signature of 1.0.0 valid.
    for (const auto& r : releases) {
        const std::string list = testsupport::ReadFile(out / r.version / "res_list_all.txt");
        const std::string sig = testsupport::ReadFile(out / r.version / "res_list_all.txt.sig");
        std::int64_t release = 0;
        std::string why;
        EXPECT_TRUE(VerifyRelease(verifier, list, sig, release, &why)) << r.version << ": " << why;
        EXPECT_EQ(release, r.release);
        // One added space must break the signature although the JSON would still mean the same:
        // the bytes are signed, not the parsed record.
        EXPECT_FALSE(VerifyRelease(verifier, list + " ", sig, release)) << r.version;
    }
    // A number that does not grow is refused, and the folder is left alone.
    const std::string sig = testsupport::ReadFile(out / "1.0.1/res_list_all.txt.sig");
    // The last release used 2, so asking for 2 again is refused; equal is not enough. The same
    // version is released again on purpose, because a success would replace the very signature
    // file compared below.
    run = Pack(
        {"release", v2.string(), out.string(), "--base-url", "http://h/", "--sign-key", key, "--release-number", "2"});
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("not above"), std::string::npos) << run.err;
    EXPECT_EQ(testsupport::ReadFile(out / "1.0.1/res_list_all.txt.sig"), sig);
    // Not a private key.
    run = Pack({"release", v2.string(), out.string(), "--base-url", "http://h/", "--sign-key", key + ".pub"});
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(testsupport::ReadFile(out / "1.0.1/res_list_all.txt.sig"), sig);
}

TEST_F(PackTest, ReleaseRefusesBadInputAndLeavesTheServerFolderAlone) {
    const fs::path v1 = Tree("v1");
    const fs::path out = dir_.Path() / "server";
    // Left unreadable from the start, but it is only reached by the last release, once the
    // arguments and the list are in order.
    dir_.Write("server/version.json", "not json");
    // The tree's list is still "{}" in all three rows. The last two nevertheless expect a
    // complaint about an option, so the options have to be checked before the list is read;
    // swapping those checks in the tool would fail here.
    const struct {
        const char* what;
        std::vector<std::string> extra;
        const char* errorPart;
    } cases[] = {
        {"the list still is a placeholder", {}, "resource list"},
        {"unknown update type", {"--update-type", "7"}, "--update-type"},
        {"package type without a page", {"--update-type", "2"}, "--page"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"release", v1.string(), out.string(), "--base-url", "http://h/"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const auto run = Pack(args);
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_NE(run.err.find(c.errorPart), std::string::npos) << c.what << ": " << run.err;
    }
    // Replaces the "{}" list with a real one, so the next release gets past the earlier refusals
    // and fails on the version record instead.
    ASSERT_EQ(Pack({"reslist", v1.string(), "--version", "1.0.0", "--url", "http://h/version.json"}).status, 0);
    const auto run = Pack({"release", v1.string(), out.string(), "--base-url", "http://h/"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("not a version record"), std::string::npos) << run.err;
    // A record that cannot be parsed is kept byte for byte and not replaced by a new one, which
    // would lose whatever an operator had put there.
    EXPECT_EQ(testsupport::ReadFile(out / "version.json"), "not json");
}

}  // namespace
