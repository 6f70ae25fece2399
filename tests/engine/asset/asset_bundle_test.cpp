// Bundles as real zip files: finding entries, decoding each asset kind, refusing bad archives.
#include "engine/asset/asset_bundle.h"

#include "engine/asset/animation_data.h"
#include "engine/asset/asset_bundle_manifest.h"
#include "engine/asset/audio_clip.h"
#include "engine/asset/material.h"
#include "engine/asset/sprite.h"
#include "engine/asset/text_asset.h"
#include "engine/asset/texture_2d.h"
#include "support/engine_fixture.h"
#include "support/temp_dir.h"
#include "support/zip_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

using engine::AssetBundle;
using engine::AssetKind;
using engine::LogType;
using testsupport::ZipEntry;

class AssetBundleTest : public ::testing::Test {
protected:
    // Packs the entries into a zip on disk and loads it through the same call as a real bundle.
    // The result is null when loading fails, so the folder is set only on success and the test has
    // to check the pointer. AssetPath puts the folder in front of the entry name, as in
    // "UI/Icons/readme.txt".
    std::shared_ptr<AssetBundle> Bundle(const std::vector<ZipEntry>& entries, const std::string& name = "ui/icons.ab") {
        const auto file = dir_.Path() / "ab" / name;
        testsupport::WriteZip(file, entries);
        auto b = AssetBundle::LoadFromFile(file.string(), name);
        if (b) b->SetFolder("UI/Icons");
        return b;
    }

    // Both members are made anew for each test, so files and log lines never carry over from one
    // test to another.
    testsupport::TempDir dir_;
    testsupport::LogCapture log_;
};

TEST_F(AssetBundleTest, FindsEntriesByFileNameOrStemAndPrefersTheEntryOfTheAskedKind) {
    auto b = Bundle({{"bg.png", testsupport::PngBytes(8, 4)},
                     {"bg.sprite", R"({"texture": "bg.png", "rect": [2, 0, 4, 4], "pivot": [0, 1]})"},
                     {"readme.txt", "hello"},
                     {"Mixed.TXT", "mixed"}});
    ASSERT_TRUE(b);
    EXPECT_EQ(b->GetAllAssetNames().size(), 4u);

    auto text = b->LoadAsset<engine::TextAsset>("readme");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->Text(), "hello");
    EXPECT_EQ(text->Name(), "readme");
    EXPECT_EQ(text->AssetPath(), "UI/Icons/readme.txt");
    // Compares the pointers, not the text: the stem and the full name must lead to the same cached
    // asset.
    EXPECT_EQ(b->LoadAsset<engine::TextAsset>("readme.txt"), text) << "one asset per entry and kind";
    EXPECT_EQ(b->LoadAsset<engine::TextAsset>("mixed.txt")->Text(), "mixed") << "names match regardless of case";

    // "bg" names both the picture and its sprite file: each kind finds its own entry.
    auto texture = b->LoadAsset<engine::Texture2D>("bg");
    auto sprite = b->LoadAsset<engine::Sprite>("bg");
    ASSERT_TRUE(texture);
    ASSERT_TRUE(sprite);
    EXPECT_EQ(texture->Width(), 8);
    EXPECT_EQ(texture->Height(), 4);
    EXPECT_EQ(texture->GetPixel(3, 2), (engine::Color32{48, 32, 200, 255}));
    // The sprite file names "bg.png" as its texture. This again compares pointers, so the picture
    // must not have been decoded a second time for the sprite.
    EXPECT_EQ(sprite->Texture(), texture) << "the sprite shares the decoded texture";
    EXPECT_EQ(sprite->TextureRect(), (engine::Rect{2, 0, 4, 4}));
    EXPECT_EQ(sprite->Pivot(), (engine::Vector2{0, 1}));
    EXPECT_FALSE(sprite->HasMesh());

    // A picture asked for as a sprite is the sprite covering it, when no sprite file is named so.
    auto covering = b->LoadAsset<engine::Sprite>("bg.png");
    ASSERT_TRUE(covering);
    // With no sprite file to read from, the rect is the whole 8x4 picture and the pivot its
    // centre.
    EXPECT_EQ(covering->TextureRect(), (engine::Rect{0, 0, 8, 4}));
    EXPECT_EQ(covering->Pivot(), (engine::Vector2{0.5f, 0.5f}));

    // Any entry can be read as its bytes; nothing that is not there is found, and that is not
    // an error at this level.
    EXPECT_EQ(b->LoadAsset<engine::TextAsset>("bg.png")->Text().substr(1, 3), "PNG");
    // The stem matches, but a text entry is no candidate for a texture. It counts as not found
    // instead of being tried as a picture, which would log an error.
    EXPECT_FALSE(b->LoadAsset<engine::Texture2D>("readme"));
    EXPECT_FALSE(b->LoadAsset(std::string_view("missing"), AssetKind::Any));
    EXPECT_EQ(log_.Count(LogType::Error), 0);
}

TEST_F(AssetBundleTest, DecodesSpriteMeshesMaterialsAnimationsAndSounds) {
    // The files refer to each other by entry name: the sprite and the material use atlas.png, and
    // the animation uses star.sprite and atlas.png. Loading one asset therefore loads what it
    // needs from the same bundle.
    auto b = Bundle({
        {"atlas.png", testsupport::PngBytes(16, 16)},
        {"star.sprite",
         R"({"texture": "atlas.png", "rect": [0, 0, 8, 8], "pixelsPerUnit": 4,
             "mesh": {"vertices": [[0, 0], [8, 0], [4, 8]], "triangles": [0, 1, 2]}})"},
        {"glow.mat",
         R"({"shader": "Sprites/Additive", "properties": {"_Cutoff": 0.25, "_Offset": [1, 2],
             "_Color": {"color": [1, 0.5, 0]}, "_MainTex": {"asset": "atlas.png"}}})"},
        {"run.anim",
         R"({"loop": true,
             "curves": [{"path": "Body", "property": "localPosition.y", "keys": [[0, 0], [0.5, 2]]}],
             "sprites": [{"path": "", "keys": [{"time": 0.25, "sprite": {"asset": "star.sprite"}},
                                               {"time": 0, "sprite": {"asset": "atlas.png"}}]}],
             "events": [{"time": 0.75, "function": "OnStep", "argument": "left"}]})"},
        {"jump.wav", testsupport::WavBytes(22050, 2, 11025)},
    });
    ASSERT_TRUE(b);

    auto star = b->LoadAsset<engine::Sprite>("star");
    ASSERT_TRUE(star);
    ASSERT_TRUE(star->HasMesh());
    EXPECT_EQ(star->Mesh()->vertices.size(), 3u);
    // The size is the rect divided by pixelsPerUnit: 8 / 4 = 2 units each way.
    EXPECT_EQ(star->Size(), (engine::Vector2{2, 2}));

    auto glow = b->LoadAsset<engine::Material>("glow");
    ASSERT_TRUE(glow);
    EXPECT_EQ(glow->Shader(), "Sprites/Additive");
    EXPECT_FLOAT_EQ(glow->GetFloat("_Cutoff"), 0.25f);
    // The file gives two of the four numbers, and the rest become 0. A colour without alpha is
    // different: it becomes opaque, as the next line shows.
    EXPECT_EQ(glow->GetVector("_Offset"), (engine::Material::Vector4{1, 2, 0, 0}));
    EXPECT_EQ(glow->GetColor("_Color"), (engine::Color{1, 0.5f, 0, 1}));
    EXPECT_EQ(glow->GetTexture("_MainTex"), b->LoadAsset<engine::Texture2D>("atlas"));
    EXPECT_FALSE(glow->HasProperty("_Other"));

    auto run = b->LoadAsset<engine::AnimationData>("run");
    ASSERT_TRUE(run);
    EXPECT_TRUE(run->Loop());
    // The file gives no length. Its last curve key is at 0.5, its last sprite key at 0.25 and its
    // event at 0.75, and the latest of them wins.
    EXPECT_FLOAT_EQ(run->Length(), 0.75f) << "the length defaults to the last key or event";
    ASSERT_EQ(run->Curves().size(), 1u);
    EXPECT_FLOAT_EQ(run->Curves()[0].curve.Evaluate(0.5f), 2);
    ASSERT_EQ(run->SpriteTracks().size(), 1u);
    const auto& track = run->SpriteTracks()[0];
    // The file lists the key at 0.25 before the one at 0. At 0.1 s the earlier key must apply:
    // atlas.png shown as a whole sprite is 16 wide, while the star would be 8.
    EXPECT_EQ(run->SpriteAt(track, 0.1f)->TextureRect().width, 16) << "keys are ordered by time";
    EXPECT_EQ(run->SpriteAt(track, 0.3f), star);
    ASSERT_EQ(run->Events().size(), 1u);
    EXPECT_EQ(run->Events()[0].function, "OnStep");

    auto jump = b->LoadAsset<engine::AudioClip>("jump");
    ASSERT_TRUE(jump);
    EXPECT_EQ(jump->Frequency(), 22050);
    EXPECT_EQ(jump->Channels(), 2);
    // 11025 frames at 22050 per second last half a second. A frame holds one sample for each
    // channel, so having two channels does not change the length.
    EXPECT_FLOAT_EQ(jump->Length(), 0.5f);
    EXPECT_EQ(log_.Count(LogType::Error), 0);
}

TEST_F(AssetBundleTest, EntriesThatCannotBeDecodedAreLoggedOnceAndGiveNothing) {
    // A plain PCM WAV header takes 44 bytes, so cutting the file at 30 ends it inside the header,
    // before any sound data.
    std::string cutWav = testsupport::WavBytes(8000, 1, 100);
    cutWav.resize(30);
    struct Case {
        const char* entry;
        std::string bytes;
        AssetKind kind;
        const char* logged;
    };
    // Each entry breaks one rule of its format. In wide.sprite, for example, the rect ends at 10 +
    // 8 = 18 in a texture 16 wide, and mesh.sprite uses index 5 with only three vertices. The byte
    // strings for rate.ogg are given explicit lengths because they contain zero bytes, at which a
    // plain literal would end.
    const Case cases[] = {
        {"fake.png", "not a picture", AssetKind::Texture2D, "not a picture"},
        {"wide.sprite", R"({"texture": "pic.png", "rect": [10, 0, 8, 8]})", AssetKind::Sprite,
         "leaves the 16x16 texture"},
        {"mesh.sprite", R"({"texture": "pic.png", "mesh": {"vertices": [[0,0],[1,0],[0,1]], "triangles": [0, 1, 5]}})",
         AssetKind::Sprite, "index 5 has no vertex"},
        {"lost.sprite", R"({"texture": "nowhere.png"})", AssetKind::Sprite, "cannot be found"},
        {"cut.wav", cutWav, AssetKind::AudioClip, "WAV"},
        {"noise.ogg", "RIFF....", AssetKind::AudioClip, "not an Ogg file"},
        {"rate.ogg",
         std::string("OggS\0\2", 6) + std::string(20, '\0') +
             std::string("\1\x1e\1vorbis\0\0\0\0\2\xff\xff\xff\xff", 18),
         AssetKind::AudioClip, "no usable sample rate"},
        {"broken.mat", "{\"shader\": ", AssetKind::Material, "not valid JSON: line 1"},
        {"broken.anim", "[1, 2]", AssetKind::AnimationData, "an animation file is"},
    };
    // The sprite cases need a texture that decodes well, so that the only thing wrong is the
    // sprite file itself.
    std::vector<ZipEntry> entries{{"pic.png", testsupport::PngBytes(16, 16)}};
    for (const Case& c : cases) entries.push_back({c.entry, c.bytes});
    auto b = Bundle(entries);
    ASSERT_TRUE(b);
    for (const Case& c : cases) {
        // Cleared before each load, so that a message from an earlier case cannot satisfy the
        // checks of this one.
        log_.Clear();
        EXPECT_FALSE(b->LoadAsset(std::string_view(c.entry), c.kind)) << c.entry;
        EXPECT_TRUE(log_.Contains(c.logged)) << c.entry;
        EXPECT_TRUE(log_.Contains(c.entry)) << "the message names the entry " << c.entry;
        log_.Clear();
        // The second load must still give nothing but stay silent: the bundle remembers that the
        // entry failed and does not decode it again.
        EXPECT_FALSE(b->LoadAsset(std::string_view(c.entry), c.kind)) << c.entry;
        EXPECT_EQ(log_.Count(LogType::Error), 0) << "a failure is reported once: " << c.entry;
    }
}

// A content file that parses as JSON syntax but cannot be read (a number beyond a double,
// nesting beyond the limit) is one content error naming the file and line, and the entry is
// failed for good: the next load must not find it "being decoded".
TEST_F(AssetBundleTest, ContentBeyondTheReadersLimitsIsOneErrorAndLeavesNoEntryHalfDecoded) {
    // Each round opens an array and an object, so 600 rounds nest about 1200 levels, well over
    // 512. The second loop closes them all again, which leaves the depth as the only thing wrong
    // with the text.
    std::string deep = R"({"name": "r")";
    for (int i = 0; i < 600; ++i) deep += R"(, "children": [{"name": "c")";
    for (int i = 0; i < 600; ++i) deep += "}]";
    deep += "}";
    struct Case {
        const char* entry;
        std::string bytes;
        AssetKind kind;
        const char* logged;
    };
    // A double ends near 1.8e308, so even 2e308 is too large. In big.mat the number starts at
    // column 23 of the second line, counted from 1, and the message must give exactly that place.
    // In big.scene the number stands where a name belongs, yet the range is reported, because
    // parsing comes before any look at the contents.
    const Case cases[] = {
        {"big.mat", "{\"shader\": \"S\",\n \"properties\": {\"_X\": 1e400}}", AssetKind::Material,
         "big.mat:2: not valid JSON: line 2, column 23: the number 1e400 is out of range"},
        {"big.anim", "{\"length\": -1e999}", AssetKind::AnimationData, "the number -1e999 is out of range"},
        {"big.prefab", "{\"name\": \"a\", \"layer\": 2e308}", AssetKind::Prefab, "the number 2e308 is out of range"},
        {"big.scene", "{\"objects\": [{\"name\": 1E+500}]}", AssetKind::SceneAsset,
         "the number 1E+500 is out of range"},
        {"deep.prefab", deep, AssetKind::Prefab, "nested deeper than 512 levels"},
        {"deep.mat", std::string(5000, '[') + std::string(5000, ']'), AssetKind::Material,
         "nested deeper than 512 levels"},
    };
    std::vector<ZipEntry> entries;
    for (const Case& c : cases) entries.push_back({c.entry, c.bytes});
    // Has no extension and is asked for by its full name. It is loaded on its own after the loop.
    entries.push_back({"assetbundlemanifest", "{\"bundles\": [{\"name\": \"a.ab\", \"size\": 1e400}]}"});
    auto b = Bundle(entries);
    ASSERT_TRUE(b);
    for (const Case& c : cases) {
        log_.Clear();
        EXPECT_FALSE(b->LoadAsset(std::string_view(c.entry), c.kind)) << c.entry;
        EXPECT_TRUE(log_.Contains(c.logged)) << c.entry;
        log_.Clear();
        EXPECT_FALSE(b->LoadAsset(std::string_view(c.entry), c.kind)) << c.entry;
        // An entry left marked as being decoded would make this second load look like a circular
        // reference and log a new error, so the log must stay empty.
        EXPECT_EQ(log_.Count(LogType::Error), 0) << "failed once and for all, not a cycle: " << c.entry;
    }
    log_.Clear();
    EXPECT_FALSE(b->LoadAsset(std::string_view("assetbundlemanifest"), AssetKind::BundleManifest));
    EXPECT_TRUE(log_.Contains("the number 1e400 is out of range"));
}

TEST_F(AssetBundleTest, ArchivesThatAreNotZipOrNameEntriesOutsideThemAreRefused) {
    const auto good = dir_.Path() / "good.zip";
    testsupport::WriteZip(good, {{"a.txt", std::string(2000, 'a')}, {"b.txt", "b"}});
    // The bytes of a good archive, so that the case cut in half starts from something that would
    // otherwise load.
    const std::string goodBytes = testsupport::ReadFile(good);
    struct Case {
        const char* what;
        std::string bytes;
        const char* logged;
    };
    // A zip keeps its directory at the end, so the front half of a good archive has lost the list
    // of its entries.
    std::vector<Case> cases = {
        {"empty file", "", "not a valid bundle"},
        {"text", "this is not a zip archive at all", "not a valid bundle"},
        {"cut in half", goodBytes.substr(0, goodBytes.size() / 2), "not a valid bundle"},
    };
    // Names that climb out of the root, start at the root or at a drive, or use backslashes or dot
    // steps. "a/../../b.txt" goes down one folder and up two, so it ends above the root. "./a.txt"
    // points inside and is refused all the same.
    const char* unsafe[] = {"../escape.txt", "/etc/abs.txt",   "a/../../b.txt",
                            "C:evil.txt",    "dir\\..\\x.txt", "./a.txt"};
    for (const char* name : unsafe) {
        const auto file = dir_.Path() / "unsafe.zip";
        // Every archive also has a harmless entry: one bad name must refuse the whole bundle, not
        // just drop the entry. The file is overwritten in each round, so its bytes are read back
        // at once.
        testsupport::WriteZip(file, {{"fine.txt", "ok"}, {name, "bad"}});
        cases.push_back({name, testsupport::ReadFile(file), "is refused"});
    }
    for (const Case& c : cases) {
        log_.Clear();
        const auto file = dir_.Write(std::string("bad/") + c.what + ".ab", c.bytes);
        EXPECT_FALSE(AssetBundle::LoadFromFile(file.string(), "bad.ab")) << c.what;
        // Counted before the load from memory, which must refuse the same bytes but whose messages
        // are not checked. They are cleared at the start of the next round.
        EXPECT_EQ(log_.Count(LogType::Error, c.logged), 1) << c.what;
        EXPECT_FALSE(AssetBundle::LoadFromMemory(c.bytes, "bad.ab")) << c.what;
    }
    EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "escape.txt"));
    log_.Clear();
    EXPECT_FALSE(AssetBundle::LoadFromFile((dir_.Path() / "absent.ab").string(), "absent.ab"));
    EXPECT_EQ(log_.Count(LogType::Error, "absent.ab"), 1);
}

TEST_F(AssetBundleTest, AnEntryWhoseBytesWereDamagedIsAnErrorNotGarbage) {
    const auto file = dir_.Path() / "ab" / "damaged.ab";
    // The true stores the entry uncompressed, so its text can be found in the archive and changed
    // directly.
    testsupport::WriteZip(file, {{"story.txt", "ONCE UPON A TIME", true}, {"other.txt", "fine"}});
    std::string bytes = testsupport::ReadFile(file);
    const auto at = bytes.find("ONCE UPON");
    ASSERT_NE(at, std::string::npos);
    // Changes one character and keeps the length, so only the checksum in the directory can tell
    // that the content is wrong.
    bytes[at] = 'X';
    auto b = AssetBundle::LoadFromMemory(bytes, "damaged.ab");
    ASSERT_TRUE(b) << "the directory is intact";
    EXPECT_FALSE(b->LoadAsset<engine::TextAsset>("story"));
    EXPECT_EQ(log_.Count(LogType::Error, "damaged"), 1);
    // The damage belongs to one entry: the bundle stays usable, and its neighbour still loads.
    ASSERT_TRUE(b->LoadAsset<engine::TextAsset>("other"));
    EXPECT_EQ(b->LoadAsset<engine::TextAsset>("other")->Text(), "fine");
}

// Letters drawn from a small alphabet: deflate shrinks them by about half, no more.
std::string Letters(std::size_t count, unsigned seed) {
    // The standard fixes the sequence of mt19937 for a given seed, so every run and platform gets
    // the same text.
    std::mt19937 random(seed);
    std::string s(count, 'a');
    // Sixteen letters carry 4 bits each in a byte of 8, which is why the text shrinks to about
    // half.
    for (char& c : s) c = static_cast<char>('a' + random() % 16);
    return s;
}

TEST_F(AssetBundleTest, EntriesReadBackExactlyWhateverTheirMethodAndSize) {
    std::string lines;
    while (lines.size() < (3u << 20)) lines += "line " + std::to_string(lines.size() % 977) + " of a long log\n";
    // The method is the zip code expected in the archive: 8 for deflate, 0 for stored. The sizes
    // run from no bytes at all to about 3 MiB, so the reader meets both an empty stream and data
    // far larger than a single step.
    const struct {
        const char* name;
        std::string bytes;
        bool store;
        int method;
    } cases[] = {
        {"empty.txt", "", false, 8},
        {"tiny.txt", "hello", false, 8},
        {"letters.txt", Letters(5u << 19, 7), false, 8},  // more than one step of input and output
        {"lines.txt", lines, false, 8},                   // a small input giving many steps of output
        {"stored.txt", "as it is", true, 0},
        {"stored_large.txt", Letters(1u << 20, 9), true, 0},
    };
    std::vector<ZipEntry> entries;
    // The last flag forces deflate for whatever is not stored, even for the empty and the
    // five-letter entry, which gain nothing from it.
    for (const auto& c : cases) entries.push_back({c.name, c.bytes, c.store, !c.store});
    const auto file = dir_.Path() / "ab" / "sizes.ab";
    testsupport::WriteZip(file, entries);
    const std::string archive = testsupport::ReadFile(file);
    auto b = AssetBundle::LoadFromMemory(archive, "sizes.ab");
    ASSERT_TRUE(b);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Looks into the archive itself. If the writer had chosen another method, the case would
        // pass without testing what it is meant for.
        ASSERT_EQ(testsupport::LayoutOf(archive, c.name).method, c.method) << "the archive is not what the case needs";
        auto text = b->LoadAsset<engine::TextAsset>(c.name);
        ASSERT_TRUE(text);
        EXPECT_EQ(text->Text().size(), c.bytes.size());
        // Compared inside EXPECT_TRUE, so that a failure does not print megabytes of text. The
        // size check before it gives the useful hint.
        EXPECT_TRUE(text->Text() == c.bytes);
    }
    // The 2.5 MiB of letters must still take more than 1 MiB when compressed, or the case would no
    // longer need several steps of input.
    EXPECT_GT(testsupport::LayoutOf(archive, "letters.txt").dataSize, 1u << 20);
    EXPECT_EQ(log_.Count(LogType::Error, ""), 0);
}

TEST_F(AssetBundleTest, ADeflatedEntryWithDamagedBytesOrDirectoryIsAnErrorAndTheOthersStillLoad) {
    std::string story;
    for (int i = 0; i < 200; ++i) story += "Once upon a time, chapter " + std::to_string(i) + ". ";
    const std::string other = Letters(5000, 3);
    const auto file = dir_.Path() / "ab" / "damaged.ab";
    testsupport::WriteZip(
        file, {{"story.txt", story, false, true}, {"other.txt", other, false, true}, {"plain.txt", "stored", true}});
    const std::string archive = testsupport::ReadFile(file);
    // The offsets point into the undamaged archive. They hold for every case, because each damage
    // overwrites bytes in place and never changes the archive's length.
    const auto layout = testsupport::LayoutOf(archive, "story.txt");
    ASSERT_EQ(layout.method, 8);

    // Zip numbers are little-endian, lowest byte first: a size of 0x1234 is written as 34 12 00
    // 00.
    auto setSize = [](std::string& bytes, std::size_t at, std::uint32_t size) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(size >> (8 * i));
    };
    const struct {
        const char* damage;
        std::function<void(std::string&)> apply;
    } cases[] = {
        {"a compressed byte changed", [&](std::string& a) { a[layout.dataOffset + layout.dataSize / 2] ^= 0x5a; }},
        {"the directory's compressed size too small",
         [&](std::string& a) {
             // In a zip directory record the compressed size follows directly after the four bytes
             // of the CRC.
             setSize(a, layout.directoryCrcOffset + 4, static_cast<std::uint32_t>(layout.dataSize - 4));
         }},
        {"the directory's CRC altered", [&](std::string& a) { a[layout.directoryCrcOffset] ^= 0x01; }},
        {"the directory's size too small",
         [&](std::string& a) { setSize(a, layout.directorySizeOffset, static_cast<std::uint32_t>(story.size() - 1)); }},
        {"the directory's size too large",
         [&](std::string& a) { setSize(a, layout.directorySizeOffset, static_cast<std::uint32_t>(story.size() + 1)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        // Each case damages its own copy, so the damages never add up.
        std::string bytes = archive;
        c.apply(bytes);
        // The log is not cleared between the cases, so "logged once" is checked as a difference:
        // two failed loads may add just one error.
        const int before = log_.Count(LogType::Error, "damaged");
        auto b = AssetBundle::LoadFromMemory(bytes, "damaged.ab");
        ASSERT_TRUE(b) << "the rest of the directory is intact";
        EXPECT_FALSE(b->LoadAsset<engine::TextAsset>("story"));
        EXPECT_FALSE(b->LoadAsset<engine::TextAsset>("story")) << "a failed entry stays failed";
        EXPECT_EQ(log_.Count(LogType::Error, "damaged"), before + 1) << "logged once";
        // Also deflated, so this shows that a failed decompression leaves nothing behind that
        // would disturb the next one.
        auto second = b->LoadAsset<engine::TextAsset>("other");
        ASSERT_TRUE(second);
        EXPECT_TRUE(second->Text() == other);
        ASSERT_TRUE(b->LoadAsset<engine::TextAsset>("plain"));
        EXPECT_EQ(b->LoadAsset<engine::TextAsset>("plain")->Text(), "stored");
    }
}

TEST(AssetBundleManifestTest, FollowsDependenciesNearestFirstThroughCycles) {
    testsupport::LogCapture log;
    std::vector<engine::ContentIssue> issues;
    // common.ab depends on ui/main.ab again, which closes a cycle: main, atlas, common, main. Two
    // bundles share common.ab, so it can be reached by two ways but must be listed once.
    auto m = engine::AssetBundleManifest::Read(R"({"bundles": [
        {"name": "ui/main.ab", "dependencies": ["ui/atlas.ab", "fonts.ab"]},
        {"name": "ui/atlas.ab", "dependencies": ["common.ab"]},
        {"name": "fonts.ab", "dependencies": ["common.ab"]},
        {"name": "common.ab", "dependencies": ["ui/main.ab"]},
        {"name": "alone.ab"}],
        "scenes": [{"name": "GameScene", "path": "Scenes/Game.scene"}]})",
                                               issues);
    ASSERT_TRUE(m);
    EXPECT_TRUE(issues.empty());
    EXPECT_EQ(m->GetAllAssetBundles(),
              (std::vector<std::string>{"ui/main.ab", "ui/atlas.ab", "fonts.ab", "common.ab", "alone.ab"}));
    // Goes outwards level by level: first the direct dependencies in the order of the file, then
    // theirs. That puts fonts.ab before common.ab, although common.ab is reached through
    // ui/atlas.ab first. The cycle leads back to ui/main.ab, which is left out of its own list.
    EXPECT_EQ(m->GetAllDependencies("ui/main.ab"), (std::vector<std::string>{"ui/atlas.ab", "fonts.ab", "common.ab"}));
    EXPECT_EQ(m->GetAllDependencies("common.ab"), (std::vector<std::string>{"ui/main.ab", "ui/atlas.ab", "fonts.ab"}));
    EXPECT_TRUE(m->GetAllDependencies("alone.ab").empty());
    // An unknown bundle gives the same empty list as one without dependencies, so the result alone
    // cannot tell the two apart.
    EXPECT_TRUE(m->GetAllDependencies("unknown.ab").empty());
    EXPECT_EQ(m->ScenePath("GameScene").value_or(""), "Scenes/Game.scene");
    EXPECT_FALSE(m->ScenePath("Other"));

    // What the packer writes reads back the same.
    auto again = engine::AssetBundleManifest::Read(m->Write(), issues);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetAllAssetBundles(), m->GetAllAssetBundles());
    // Compares the direct dependencies, which are what the file stores. The full lists are worked
    // out from them.
    EXPECT_EQ(again->GetDirectDependencies("ui/main.ab"), m->GetDirectDependencies("ui/main.ab"));
    EXPECT_EQ(again->Scenes().size(), 1u);
}

}  // namespace
