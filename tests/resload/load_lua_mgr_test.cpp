// LoadLuaMgr: scripts found by the manifest and the search heads, read from the writable or the
// packaged copy, unscrambled with the configured key.
#include "resload/load_lua_mgr.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "engine/asset/asset_locator.h"
#include "engine/core/process_reset.h"
#include "engine/paths/builtin_resources.h"
#include "engine/paths/paths.h"
#include "resload/file_tool.h"
#include "resload/load_ab_mgr.h"
#include "resload/res_config.h"
#include "support/bundle_tree.h"
#include "support/engine_fixture.h"
#include "support/temp_dir.h"

namespace {

using engine::LogType;
using Bytes = std::vector<std::uint8_t>;

// The fixture scrambles scripts with this key and also registers it as luaKey, so both sides must
// agree; a key of another length would be refused at start-up and the reading tests would fail.
const std::string kKey = "Carrot-Key-0015";  // 15 characters, as the packer uses

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A second, plain decoder to check the loader against: swap each pair, then XOR byte i with
// key byte i mod k.
Bytes ReferenceDecode(Bytes b, const std::string& key) {
    // With an odd length the last byte has no partner and stays put; writing i + 1 < size, rather
    // than i < size - 1, also keeps an empty buffer from wrapping around.
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) std::swap(b[i], b[i + 1]);
    // The key index is the position after the swap: {1, 2} with key "AB" gives {2 ^ 'A', 1 ^ 'B'}.
    for (std::size_t i = 0; i < b.size(); ++i) b[i] ^= static_cast<std::uint8_t>(key[i % key.size()]);
    return b;
}

// SetUp prepares folders and the key but leaves the managers alone until Start, so a test can
// still replace the configuration or write scripts before they are read.
class LuaFiles : public testsupport::EngineTest {
protected:
    void SetUp() override {
        engine::Paths::SetPackagedFolder((dir_.Path() / "packaged").string());
        engine::Paths::SetWritableDataFolder((dir_.Path() / "data").string());
        engine::Paths::SetAppDataFolder((dir_.Path() / "app").string());
        engine::BuiltinResources::Register("Config/packageConfig", R"({"luaKey": ")" + kKey + R"("})");
    }
    void TearDown() override {
        // The base fixture finishes first, while process state still exists; the reset then drops
        // what the test changed globally, such as IS_ENCRYPT, before the next one runs.
        EngineTest::TearDown();
        engine::ResetProcessState();
    }

    // The manifest bundle with these lines, and Init.
    LoadLuaMgr& Start(const std::string& manifest) {
        // The order matters: bundle and manifest must be on disk before InitSync reads them, and
        // the bundle manager must be ready before Init asks it for lua_manifest.txt.
        tree_.Bundle("lua_list.ab", {{"lua_manifest.txt", manifest}});
        tree_.WriteManifest();
        LoadABMgr::Instance()->InitSync();
        LoadLuaMgr* mgr = LoadLuaMgr::Instance();
        mgr->Init();
        return *mgr;
    }
    // A scrambled script below Res of the packaged copy (or the writable one).
    std::string Script(const std::string& path, const std::string& text, bool writable = false) {
        Bytes bytes = ToBytes(text);
        // Encoding works in place, so the bytes written below are scrambled; the returned path is
        // what FindLuaFila is expected to give back.
        LoadLuaMgr::EncodeLuaFile(bytes, kKey);
        return dir_.Write((writable ? "data/Res/" : "packaged/Res/") + path, std::string(bytes.begin(), bytes.end()))
            .string();
    }

    testsupport::TempDir dir_;
    // Built from dir_, so it has to stay declared after it.
    testsupport::BundleTree tree_{dir_.Path() / "packaged" / "Res"};
};

TEST_F(LuaFiles, ANameResolvesOnceWithOrWithoutItsExtension) {
    const std::string file = Script("Lua/UI/Game.lua", "return 1");
    LoadLuaMgr& mgr = Start("Lua/UI/Game.lua\n");
    EXPECT_EQ(mgr.FindLuaFila("Game"), file);
    mgr.luaList.clear();  // what follows can only come from the cache
    EXPECT_EQ(mgr.FindLuaFila("Game.lua"), file);
    EXPECT_EQ(mgr.FindLuaFila("Game"), file);
    EXPECT_EQ(mgr.FindLuaFila(""), "");
}

TEST_F(LuaFiles, AMissIsLoggedAndNotCached) {
    LoadLuaMgr& mgr = Start("Lua/UI/Game.lua\n");
    EXPECT_EQ(mgr.FindLuaFila("Later"), "");
    EXPECT_EQ(log_.Count(LogType::Error, "没有这个lua文件（请检查大小写）---》：Later.lua"), 1);
    // A cached miss would hide this new entry. No Later.lua exists on disk, so the non-empty
    // result also shows that normal lookup trusts the list and does not check for the file.
    mgr.luaList.insert("Lua/UI/Later.lua");
    EXPECT_NE(mgr.FindLuaFila("Later"), "");
}

TEST_F(LuaFiles, TheManifestIsCaseSensitiveEvenWhenTheFileExists) {
    // The file is really there, so on a file system that ignores case only the comparison with the
    // list can reject "mainmenu".
    Script("Lua/UI/MainMenu.lua", "return 1");
    LoadLuaMgr& mgr = Start("Lua/UI/MainMenu.lua\n");
    EXPECT_EQ(mgr.FindLuaFila("mainmenu"), "");
    EXPECT_EQ(log_.Count(LogType::Error, "请检查大小写"), 1);
    EXPECT_FALSE(mgr.ReadLuaFile("mainmenu"));
    EXPECT_EQ(log_.Count(LogType::Error, "没找到这个文件mainmenu"), 1);
}

TEST_F(LuaFiles, HeadsAreTriedInOrderAndLinesAreTakenAsTheyAre) {
    const std::string frame = Script("Lua/FrameWork/Common.lua", "return 'frame'");
    Script("Lua/UI/Common.lua", "return 'ui'");
    LoadLuaMgr& mgr = Start("Lua/UI/Common.lua\n\n\nLua/FrameWork/Common.lua\nLua/UI/Spaced.lua \n");
    // The manifest names the UI file first, but Lua/FrameWork comes before Lua/UI among the heads,
    // so head order decides and not line order.
    EXPECT_EQ(mgr.FindLuaFila("Common"), frame);
    EXPECT_EQ(mgr.luaList.size(), 3u);  // empty lines skipped
    EXPECT_TRUE(mgr.ExistsLua("Lua/UI/Spaced.lua "));
    // The lookup forms "Lua/UI/Spaced.lua", which differs from the listed entry by its trailing
    // space.
    EXPECT_EQ(mgr.FindLuaFila("Spaced"), "") << "lines are not trimmed";
    EXPECT_EQ(mgr.luaHeadPath, (std::vector<std::string>{(dir_.Path() / "app").string() + "/Res/Lua", "Lua/FrameWork",
                                                         "Lua/UI", ResConfig::LUA_PATH_BINDING}));
}

TEST_F(LuaFiles, ReadingPrefersTheDownloadedCopyUnscramblesAndLogsWhatIsMissing) {
    // The two copies of Net hold different text, so the result tells which one was read; Only has
    // no writable copy and shows the fallback to the packaged one.
    Script("Lua/UI/Net.lua", "return 'packaged'");
    Script("Lua/UI/Net.lua", "return 'downloaded'", true);
    Script("Lua/UI/Only.lua", "return 'shipped'");
    LoadLuaMgr& mgr = Start("Lua/UI/Net.lua\nLua/UI/Only.lua\nLua/UI/Ghost.lua\n");
    struct Case {
        const char* name;
        const char* text;    // null: nothing handed over
        const char* logged;  // the error a miss leaves
    };
    const Case cases[] = {
        {"Net", "return 'downloaded'", nullptr},
        {"Only", "return 'shipped'", nullptr},
        {"Ghost", nullptr, "读取lua文件失败"},  // listed, but no file in either copy
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = mgr.ReadLuaFile(c.name);
        if (c.text) {
            EXPECT_EQ(bytes, ToBytes(c.text));
        } else {
            EXPECT_FALSE(bytes);
            // Ghost passes the manifest lookup, so its error comes from the reading step and
            // differs from that of an unlisted name.
            EXPECT_EQ(log_.Count(LogType::Error, c.logged), 1);
        }
    }
}

TEST_F(LuaFiles, WithoutEncryptionFilesAreReadAsTheyAre) {
    ResConfig::IS_ENCRYPT = false;
    // Written directly, because Script would scramble the text whatever IS_ENCRYPT says.
    dir_.Write("packaged/Res/Lua/UI/Plain.lua", "return 2");
    LoadLuaMgr& mgr = Start("Lua/UI/Plain.lua\n");
    EXPECT_EQ(mgr.ReadLuaFile("Plain"), ToBytes("return 2"));
}

TEST_F(LuaFiles, WithoutAConfiguredKeyNoScriptIsHandedOver) {
    Script("Lua/UI/Game.lua", "return 1");
    // Replaces the configuration from SetUp and has to come before Start, since ResConfig keeps
    // the first configuration it parses successfully.
    engine::BuiltinResources::Register("Config/packageConfig", R"({"versionCode": "1"})");
    LoadLuaMgr& mgr = Start("Lua/UI/Game.lua\n");
    EXPECT_FALSE(mgr.ReadLuaFile("Game"));
    EXPECT_EQ(log_.Count(LogType::Error, "the script key (package configuration \"luaKey\") is not set"), 1);
    Bytes bytes = ToBytes("abc");
    EXPECT_EQ(LoadLuaMgr::DecodeLuaFile(bytes), ToBytes("abc"));  // unchanged, not divided by a zero length
}

TEST_F(LuaFiles, AKeyOfTheWrongLengthIsRefusedAtStartUpInOneLine) {
    // The last key has 14 characters but takes 15 bytes in UTF-8 (11 + 2 + 2), so counting bytes
    // alone would accept it; its message therefore names no length.
    for (const auto& [key, fault] :
         std::vector<std::pair<std::string, std::string>>{{"Carrot-Key-00016", "must be 15 ASCII characters, not 16"},
                                                          {"Carrot-Key-014", "must be 15 ASCII characters, not 14"},
                                                          {"Carrot-Key-\u00e912", "must be 15 ASCII characters"}}) {
        SCOPED_TRACE(key);
        // Each round needs a new manager and an unparsed configuration, otherwise the key of the
        // previous round would still be in force.
        LoadLuaMgr::ResetInstance();
        ResConfig::Reset();
        Script("Lua/UI/Game.lua", "return 1");
        engine::BuiltinResources::Register("Config/packageConfig", R"({"luaKey": ")" + key + R"("})");
        // The fault text differs per round, so each count below stays at one although the log is
        // not cleared in between.
        const std::string line =
            "the script key (package configuration \"luaKey\") " + fault + ": scripts cannot be unscrambled";
        LoadLuaMgr& mgr = Start("Lua/UI/Game.lua\n");
        EXPECT_EQ(log_.Count(LogType::Error, line), 1) << "said at start-up";
        EXPECT_FALSE(mgr.ReadLuaFile("Game")) << "no garbage is handed over";
        EXPECT_FALSE(mgr.ReadLuaFile("Game"));
        EXPECT_EQ(log_.Count(LogType::Error, line), 1) << "and only once";
    }
}

TEST_F(LuaFiles, RootedNamesAndDebugLookupGoByTheFileSystem) {
    const std::string rooted = dir_.Write("elsewhere/Tool.lua", "x").string();
    LoadLuaMgr& mgr = Start("Lua/UI/Game.lua\n");
    // An absolute path comes back as given, although the manifest does not list it.
    EXPECT_EQ(mgr.FindLuaFila(rooted), rooted);
    // Set after Start, so the flag has to take effect at lookup time and not only during Init.
    ResConfig::IS_LUA_DEBUG = true;
    const std::string dev = dir_.Write("app/Res/Lua/Dev.lua", "x").string();  // the editor-time head
    const std::string unlisted = dir_.Write("data/Res/Lua/UI/Unlisted.lua", "x").string();
    EXPECT_EQ(mgr.FindLuaFila("Dev"), dev);
    EXPECT_EQ(mgr.FindLuaFila("Unlisted"), unlisted);
    // Game is listed but was not written to disk, and debug lookup needs a real file.
    EXPECT_EQ(mgr.FindLuaFila("Game"), "") << "debug lookup ignores the manifest";
}

// A manifest that is missing or empty is logged, and nothing is listed.
struct ManifestCase {
    // Becomes the end of the generated test name, so it must be unique and made of letters and
    // digits.
    const char* name;
    std::vector<testsupport::ZipEntry> bundle;  // the bundle holding the manifest, or another
    const char* bundleName;
    const char* logged;
};

class LuaFilesManifest : public LuaFiles, public ::testing::WithParamInterface<ManifestCase> {};

TEST_P(LuaFilesManifest, ProblemsAreLogged) {
    const ManifestCase& c = GetParam();
    // Start is not used here because it writes a lua_list.ab of its own; "other.ab" leaves that
    // bundle absent, while the second case supplies it with an empty manifest.
    tree_.Bundle(c.bundleName, c.bundle);
    tree_.WriteManifest();
    LoadABMgr::Instance()->InitSync();
    LoadLuaMgr::Instance()->Init();
    EXPECT_EQ(log_.Count(LogType::Error, c.logged), 1);
    EXPECT_TRUE(LoadLuaMgr::Instance()->luaList.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Manifest, LuaFilesManifest,
    ::testing::Values(
        ManifestCase{"Missing", {{"x.txt", "x"}}, "other.ab", "加载文件失败: lua_list/lua_manifest.txt"},
        ManifestCase{"Empty", {{"lua_manifest.txt", ""}}, "lua_list.ab", "加载文件为空: lua_list/lua_manifest.txt"}),
    [](const ::testing::TestParamInfo<ManifestCase>& info) { return std::string(info.param.name); });

TEST(LuaScrambling, DecodeSwapsPairsThenXorsForEveryLength) {
    // A fixed seed gives the same bytes on each run, so a failing length can be reproduced.
    std::mt19937 random(7);
    // Lengths 0 to 64 cover empty, odd and even buffers and over four turns of the 15-byte key;
    // the large one added below is odd too.
    std::vector<std::size_t> lengths(65);
    std::iota(lengths.begin(), lengths.end(), 0);
    lengths.push_back(1024 * 1024 + 3);
    for (std::size_t n : lengths) {
        Bytes original(n);
        for (auto& b : original) b = static_cast<std::uint8_t>(random());
        Bytes decoded = original;
        LoadLuaMgr::DecodeLuaFile(decoded, kKey);
        ASSERT_EQ(decoded, ReferenceDecode(original, kKey)) << "length " << n;
        // Encoding has to XOR first and swap second. Decoding twice is no substitute: {1, 2} with
        // "AB" would end as {1 ^ 'A' ^ 'B', 2 ^ 'A' ^ 'B'}.
        Bytes encoded = original;
        LoadLuaMgr::EncodeLuaFile(encoded, kKey);
        LoadLuaMgr::DecodeLuaFile(encoded, kKey);
        ASSERT_EQ(encoded, original) << "length " << n;
    }
}

TEST(LuaScrambling, SmallFilesByHand) {
    Bytes one{0x41};
    LoadLuaMgr::DecodeLuaFile(one, kKey);
    // A single byte has no pair, so only the XOR applies: 0x41 ^ 0x43 = 0x02.
    EXPECT_EQ(one, Bytes{static_cast<std::uint8_t>(0x41 ^ 'C')});
    Bytes five{1, 2, 3, 4, 5};
    // A key passed as an argument is not held to the 15-character rule, which keeps the example
    // short: two pairs swap and the fifth byte stays in place.
    LoadLuaMgr::DecodeLuaFile(five, "ABCDE");
    EXPECT_EQ(five, (Bytes{2 ^ 'A', 1 ^ 'B', 4 ^ 'C', 3 ^ 'D', 5 ^ 'E'}));
}

}  // namespace

namespace {

TEST_F(LuaFiles, TheScriptKeyNeverReachesTheLog) {
    // Start makes the managers read the configured key; text logged afterwards shows *** where the
    // key stood.
    Start("Lua/UI/Game.lua\n");
    engine::Log::Info("a script printed " + kKey + " by mistake");
    EXPECT_TRUE(log_.Contains("a script printed *** by mistake"));
    EXPECT_FALSE(log_.Contains(kKey));
}

}  // namespace
