// LoadABMgr over real bundle files in a packaged and a writable Res tree.
#include "resload/load_ab_mgr.h"

#include "engine/asset/asset_locator.h"
#include "engine/asset/component_registry.h"
#include "engine/asset/sprite.h"
#include "engine/core/process_reset.h"
#include "engine/luabind/component_class.h"
#include "engine/paths/paths.h"
#include "resload/file_tool.h"
#include "support/bundle_tree.h"
#include "support/engine_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using engine::LogType;
using testsupport::ZipEntry;

// Counts Awake calls across all Badge objects, since the copies are made by the engine and not by
// the tests. SetUp sets it back to 0.
int gBadgeAwakes = 0;

// A component with three kinds of content field, an image, a text and a reference to a scene
// object, so that one template exercises each way of filling a field.
class Badge : public engine::Component {
public:
    std::shared_ptr<engine::Sprite> icon;
    std::shared_ptr<engine::TextAsset> note;
    engine::Ref<engine::SceneObject> self;
    void Awake() override { ++gBadgeAwakes; }
};

// The names given here are the "type" and "fields" keys used by the JSON templates and scenes
// below, so the two must be changed together.
const engine::Registrar kRegistration([] {
    engine::ComponentClass<Badge>("Badge")
        .Base<engine::Component>()
        .ContentField("icon", &Badge::icon)
        .ContentField("note", &Badge::note)
        .ContentField("self", &Badge::self);
});

// Gives each test an empty packaged Res tree and a separate data folder. Tests write their bundles
// first, then the manifest, then call InitSync.
class LoadABMgrTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        engine::Paths::SetWritableDataFolder((dir_.Path() / "data").string());
        engine::Paths::SetPackagedFolder((dir_.Path() / "packaged").string());
        gBadgeAwakes = 0;
    }
    void TearDown() override {
        EngineTest::TearDown();
        engine::ResetProcessState();
    }
    LoadABMgr& Mgr() { return *LoadABMgr::Instance(); }
    // Lists what has been tried so far, marking an entry without a bundle as " (empty)". The names
    // are sorted so that comparisons do not depend on the container's order.
    std::vector<std::string> Loaded() {
        std::vector<std::string> names;
        for (const auto& [name, bundle] : Mgr().loadBundles) names.push_back(name + (bundle ? "" : " (empty)"));
        std::sort(names.begin(), names.end());
        return names;
    }

    testsupport::TempDir dir_;
    // Built from dir_, which must therefore stay declared before it.
    testsupport::BundleTree packaged_{dir_.Path() / "packaged" / "Res"};
};

TEST(LoadABMgrNaming, AssetPathsMapToBundleAndAssetNames) {
    struct Case {
        const char* path;
        const char* bundle;
        const char* asset;
    };
    // The part before the last '/' is lower-cased and gets ".ab"; the part after it is the asset
    // name and keeps its case. "UI/Icons/Star.png" gives "ui/icons.ab" and "Star.png". Without a
    // '/' the bundle name is empty, except for the exact name "ab". A leading '/' stays in the
    // bundle name, and "a/" has an empty asset name.
    const Case cases[] = {
        {"UI/Icons/Star.png", "ui/icons.ab", "Star.png"},
        {"Lua_List/lua_manifest.txt", "lua_list.ab", "lua_manifest.txt"},
        {"ab", "ab", "ab"},
        {"AB", "", "AB"},
        {"noslash", "", "noslash"},
        {"/GameInfo/PlatformInfo", "/gameinfo.ab", "PlatformInfo"},
        {"a/", "a.ab", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoadABMgr::GetAssetBundlePath(c.path), c.bundle) << c.path;
        EXPECT_EQ(LoadABMgr::GetAssetName(c.path), c.asset) << c.path;
    }
}

TEST_F(LoadABMgrTest, TheManifestListsBundlesAndAFolderIsOpenedOnce) {
    packaged_.Bundle("ui/icons.ab", {{"star.txt", "*"}, {"moon.txt", ")"}});
    packaged_.Bundle("common.ab", {{"x.txt", "x"}});
    packaged_.WriteManifest();
    Mgr().InitSync();
    ASSERT_TRUE(Mgr().abManifest);
    // The list keeps the order in which the bundles were added; it is not sorted.
    EXPECT_EQ(Mgr().allBundles, (std::vector<std::string>{"ui/icons.ab", "common.ab"}));

    EXPECT_EQ(Mgr().LoadTextAssetSync("UI/Icons/star.txt")->Text(), "*");
    // Once loaded, the bundle is served from memory: its file may go away.
    fs::remove(packaged_.File("ui/icons.ab"));
    // The path is in lower case and has no extension, and it still finds moon.txt in the bundle
    // opened above.
    EXPECT_EQ(Mgr().LoadTextAssetSync("ui/icons/moon")->Text(), ")");
    // "ab" is the manifest's own bundle, loaded by InitSync. common.ab is listed in the manifest
    // but was not asked for, so it is not loaded.
    EXPECT_EQ(Loaded(), (std::vector<std::string>{"ab", "ui/icons.ab"}));
    EXPECT_EQ(log_.Count(LogType::Error) + log_.Count(LogType::Warning), 0);
}

TEST_F(LoadABMgrTest, DependenciesAreLoadedFirstAndASharedOneOnlyOnce) {
    packaged_.Bundle("common.ab", {{"base.txt", "base"}});
    packaged_.Bundle("ui/atlas.ab", {{"a.txt", "a"}}, {"common.ab"});
    packaged_.Bundle("ui/main.ab", {{"m.txt", "m"}}, {"ui/atlas.ab"});
    packaged_.Bundle("ui/shop.ab", {{"s.txt", "s"}}, {"common.ab"});
    packaged_.WriteManifest();
    Mgr().InitSync();

    ASSERT_TRUE(Mgr().LoadTextAssetSync("UI/Main/m.txt"));
    EXPECT_EQ(Loaded(), (std::vector<std::string>{"ab", "common.ab", "ui/atlas.ab", "ui/main.ab"}));
    // The recorded dependencies include indirect ones: ui/main.ab names ui/atlas.ab, which in turn
    // names common.ab.
    EXPECT_EQ(Mgr().loadDepends["ui/main.ab"], (std::vector<std::string>{"ui/atlas.ab", "common.ab"}));

    // The shared dependency is already loaded: the second bundle does not open it again.
    fs::remove(packaged_.File("common.ab"));
    // ui/shop.ab needs common.ab, whose file has just been deleted. Opening it again would log an
    // error, which the count at the end rules out.
    ASSERT_TRUE(Mgr().LoadTextAssetSync("UI/Shop/s.txt"));
    ASSERT_TRUE(Mgr().loadBundles["common.ab"]);
    EXPECT_EQ(Mgr().LoadTextAssetSync("Common/base")->Text(), "base");
    EXPECT_EQ(log_.Count(LogType::Error), 0);
}

TEST_F(LoadABMgrTest, TheWritableCopyOfABundleWinsOverThePackagedOne) {
    packaged_.Bundle("ui.ab", {{"t.txt", "old"}});
    packaged_.WriteManifest();
    // A single bundle file is put in the writable tree without a manifest there, so the packaged
    // manifest is used together with the newer bundle.
    testsupport::WriteZip(dir_.Path() / "data" / "Res" / "ab" / "ui.ab", {{"t.txt", "new"}});
    Mgr().InitSync();
    EXPECT_EQ(Mgr().LoadTextAssetSync("UI/t")->Text(), "new");
}

// An update installed while the game runs: the forgotten bundles (under either name) and the
// manifest are read again from their new files, the others stay as loaded.
TEST_F(LoadABMgrTest, ForgottenBundlesAreReadAgainFromTheUpdatedFiles) {
    packaged_.Bundle("ui.ab", {{"t.txt", "old"}});
    packaged_.Bundle("gameinfo.ab", {{"g.txt", "old"}});
    packaged_.Bundle("keep.ab", {{"k.txt", "old"}});
    packaged_.WriteManifest();
    Mgr().InitSync();
    // These first loads matter: they put the old bundles in memory and fix their file paths, which
    // is the state an update has to undo.
    ASSERT_EQ(Mgr().LoadTextAssetSync("UI/t")->Text(), "old");
    // The leading '/' stores this bundle as "/gameinfo.ab", while the update below forgets it as
    // "gameinfo.ab".
    ASSERT_EQ(Mgr().LoadTextAssetSync("/GameInfo/g")->Text(), "old");
    ASSERT_EQ(Mgr().LoadTextAssetSync("Keep/k")->Text(), "old");

    // The update goes to the writable tree, where its copies win over the packaged ones once the
    // paths are looked up again.
    testsupport::BundleTree update(dir_.Path() / "data" / "Res");
    update.Bundle("ui.ab", {{"t.txt", "new"}});
    update.Bundle("gameinfo.ab", {{"g.txt", "new"}});
    update.Bundle("keep.ab", {{"k.txt", "new"}});
    update.Bundle("extra.ab", {{"e.txt", "extra"}});
    update.WriteManifest();
    // Found paths are remembered for the run. Without this step the forgotten bundles would be
    // opened again from their old packaged files.
    FileTool::ForgetAbsolutePaths();
    // keep.ab is left out on purpose, so its old content must survive although a newer file
    // exists. "ab" makes the manifest be read again.
    Mgr().ForgetBundles({"ui.ab", "gameinfo.ab", "ab"});
    EXPECT_EQ(Mgr().LoadTextAssetSync("UI/t")->Text(), "new");
    EXPECT_EQ(Mgr().LoadTextAssetSync("/GameInfo/g")->Text(), "new");
    EXPECT_EQ(Mgr().LoadTextAssetSync("Keep/k")->Text(), "old");
    // The three old bundles plus extra.ab, seen without another call to InitSync.
    EXPECT_EQ(Mgr().allBundles.size(), 4u);  // the new manifest
    EXPECT_EQ(Mgr().LoadTextAssetSync("Extra/e")->Text(), "extra");
    EXPECT_EQ(log_.Count(LogType::Error), 0);
}

TEST_F(LoadABMgrTest, AMissingOrBrokenBundleIsAnEmptyEntryNeverTriedAgain) {
    // Puts the bundle in the manifest without creating its file, as if it had not been delivered.
    packaged_.ListOnly("ui/gone.ab");
    packaged_.Bundle("ui/user.ab", {{"u.txt", "u"}}, {"ui/gone.ab"});
    packaged_.WriteManifest();
    // Written after the manifest and not listed in it; the bundle layer still tries to open it
    // when asked.
    dir_.Write("packaged/Res/ab/ui/junk.ab", "not a zip");
    Mgr().InitSync();

    // One failed load leaves three messages: the file could not be opened, the bundle could not be
    // loaded, and the resource was not delivered.
    EXPECT_FALSE(Mgr().LoadTextAssetSync("UI/Gone/a.txt"));
    EXPECT_EQ(log_.Count(LogType::Error, "Unable to open the bundle file"), 1);
    EXPECT_EQ(log_.Count(LogType::Error, "加载ab出错UI/Gone/a.txt--->"), 1);
    EXPECT_EQ(log_.Count(LogType::Warning, "加载资源失败:UI/Gone/a.txt"), 1);
    // The name is present with no bundle behind it. This entry is what keeps the file from being
    // tried again.
    ASSERT_TRUE(Mgr().loadBundles.count("ui/gone.ab"));
    EXPECT_FALSE(Mgr().loadBundles["ui/gone.ab"]);

    // The file appearing later changes nothing in this run: the bundle is not looked at again.
    packaged_.Bundle("ui/gone.ab", {{"a.txt", "a"}});
    // Cleared so that the counts below cover the second round alone.
    log_.Clear();
    EXPECT_FALSE(Mgr().LoadTextAssetSync("UI/Gone/a.txt"));
    // Asking for the bundle itself also gives nothing. The single "加载ab出错" counted below belongs
    // to the asset load before it.
    EXPECT_FALSE(Mgr().LoadOneAssetFormABSync("ui/gone.ab"));
    EXPECT_EQ(log_.Count(LogType::Error, "Unable to open"), 0);
    EXPECT_EQ(log_.Count(LogType::Error, "加载ab出错"), 1);

    // A bundle whose dependency is missing still loads its own assets.
    EXPECT_EQ(Mgr().LoadTextAssetSync("UI/User/u")->Text(), "u");

    // A file that is not a bundle is refused the same way, once.
    log_.Clear();
    EXPECT_FALSE(Mgr().LoadTextAssetSync("UI/Junk/x"));
    EXPECT_FALSE(Mgr().LoadTextAssetSync("UI/Junk/y"));
    // Two assets are asked for but the file is examined once; the second request fails on the
    // empty entry, which is why the load error below is counted twice.
    EXPECT_EQ(log_.Count(LogType::Error, "not a valid bundle"), 1);
    EXPECT_EQ(log_.Count(LogType::Error, "加载ab出错"), 2);
}

TEST_F(LoadABMgrTest, PathsWithoutAFolderBeforeInitAndOfMissingAssetsAreLoggedFailures) {
    packaged_.Bundle("ui.ab", {{"t.txt", "t"}});
    packaged_.WriteManifest();

    // Before InitSync there is no manifest: the dependency step fails.
    EXPECT_FALSE(Mgr().LoadTextAssetSync("UI/t"));
    EXPECT_EQ(log_.Count(LogType::Error, "加载ab出错UI/t--->the bundle manifest is not loaded"), 1);
    // This failure leaves no entry behind, unlike a missing file, so the same bundle can still
    // load after InitSync, as the last check of this test shows.
    EXPECT_FALSE(Mgr().loadBundles.count("ui.ab"));

    Mgr().InitSync();
    log_.Clear();
    // Without a '/' the bundle name is empty. It is treated as a bundle that could not be read and
    // gets an empty entry under "".
    EXPECT_FALSE(Mgr().LoadTextAssetSync("noslash"));
    EXPECT_EQ(log_.Count(LogType::Error, "读取ab失败：-->"), 1);
    EXPECT_EQ(log_.Count(LogType::Error, "加载ab出错noslash--->"), 1);
    EXPECT_TRUE(Mgr().loadBundles.count(""));

    log_.Clear();
    EXPECT_FALSE(Mgr().LoadPrefabSync("UI/t")) << "a text is not a template";
    EXPECT_FALSE(Mgr().LoadTextAssetSync("UI/absent"));
    // A wrong kind and an unknown name are reported alike: t.txt is there but is no template, and
    // "absent" does not exist.
    EXPECT_EQ(log_.Count(LogType::Error, "has no"), 2);
    EXPECT_EQ(log_.Count(LogType::Warning, "加载资源失败:"), 2);

    log_.Clear();
    // The type is chosen at run time here, so one that is not an asset has to be refused by a
    // check and not by the compiler.
    EXPECT_FALSE(Mgr().LoadAssetFormABSync(typeid(int), "UI/t"));
    EXPECT_EQ(log_.Count(LogType::Error, "is not an asset type"), 1);
    // The same path succeeds with a proper asset type, and the extra text argument does not change
    // the result.
    EXPECT_TRUE(std::dynamic_pointer_cast<engine::TextAsset>(
        Mgr().LoadAssetFormABSync(typeid(engine::TextAsset), "UI/t", "ignored")));
}

TEST_F(LoadABMgrTest, ALeadingSlashNamesTheSameBundleFileOpenedOnce) {
    packaged_.Bundle("gameinfo.ab", {{"PlatformInfo.txt", "info"}, {"Other.txt", "other"}}, {"common.ab"});
    packaged_.Bundle("common.ab", {{"c.txt", "c"}});
    packaged_.WriteManifest();
    Mgr().InitSync();

    // The bundle is stored under "/gameinfo.ab" as written, while its file and its manifest entry
    // are found under the name without the '/'.
    auto info = Mgr().LoadTextAssetSync("/GameInfo/PlatformInfo");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->Text(), "info");
    // The asset reports its path without the leading '/' and with the extension the request left
    // out.
    EXPECT_EQ(info->AssetPath(), "GameInfo/PlatformInfo.txt");
    EXPECT_TRUE(Mgr().loadBundles.count("/gameinfo.ab"));
    EXPECT_TRUE(Mgr().loadBundles["common.ab"]) << "the manifest's dependencies of gameinfo.ab were loaded";

    // Without the '/', the same file: not opened a second time.
    fs::remove(packaged_.File("gameinfo.ab"));
    auto other = Mgr().LoadTextAssetSync("GameInfo/Other");
    ASSERT_TRUE(other);
    // Both names must hold the very same bundle object. The file is already gone, so a second
    // opening could not have produced it.
    EXPECT_EQ(Mgr().loadBundles["gameinfo.ab"], Mgr().loadBundles["/gameinfo.ab"]);
    EXPECT_EQ(log_.Count(LogType::Error), 0);
}

TEST_F(LoadABMgrTest, TemplatesPlaceCopiesWithAssetsFromOtherBundles) {
    packaged_.Bundle("art.ab", {{"star.png", testsupport::PngBytes(4, 4)}});
    // The icon is named by a path into another bundle, the note by a bare file name in the
    // template's own bundle, and the empty object name means the template's root.
    packaged_.Bundle("ui/badges.ab",
                     {{"Gold.prefab",
                       R"({"name": "Gold", "components": [{"type": "Badge", "fields": {
                            "icon": {"asset": "Art/star.png"}, "note": {"asset": "note.txt"}, "self": {"object": ""}}}]})"},
                      {"note.txt", "well done"}},
                     {"art.ab"});
    packaged_.WriteManifest();
    Mgr().InitSync();

    // The first placement loads the bundle; its file is then deleted, so the second copy has to
    // come from memory.
    engine::SceneObject* first = Mgr().LoadGameObjectSync("UI/Badges/Gold");
    fs::remove(packaged_.File("ui/badges.ab"));
    engine::SceneObject* second = Mgr().LoadGameObjectSync("UI/Badges/Gold");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    // Awake ran once for each copy placed.
    EXPECT_EQ(gBadgeAwakes, 2);
    auto* a = first->GetComponent<Badge>();
    auto* b = second->GetComponent<Badge>();
    ASSERT_TRUE(a->icon);
    EXPECT_EQ(a->icon->Texture()->Width(), 4);
    EXPECT_EQ(a->icon, b->icon) << "copies share the template's assets";
    EXPECT_EQ(a->note->Text(), "well done");
    // The reference is resolved separately for each copy. Had the first copy's object been reused,
    // the second check would fail.
    EXPECT_EQ(a->self.Get(), first);
    EXPECT_EQ(b->self.Get(), second);
    EXPECT_EQ(first->GetScene(), Eng().ActiveScene());
    EXPECT_EQ(log_.Count(LogType::Error) + log_.Count(LogType::Warning), 0);

    // A missing template gives nothing and one warning; no copy is attempted.
    EXPECT_FALSE(Mgr().LoadGameObjectSync("UI/Badges/Silver"));
    EXPECT_EQ(log_.Count(LogType::Warning, "加载资源失败:UI/Badges/Silver"), 1);
}

TEST_F(LoadABMgrTest, ABrokenTemplateIsLoggedWithItsLineAndNothingIsPlaced) {
    packaged_.Bundle("ui.ab", {{"Bad.prefab",
                                "{\"name\": \"Bad\",\n \"components\": [{\"type\": \"Badge\", \"fields\": {\n"
                                "  \"icon\": {\"asset\": \"Art/none.png\"}}},\n  {\"type\": \"Ghost\"}]}"},
                               {"Broken.prefab", "{\"name\": \n"}});
    packaged_.WriteManifest();
    Mgr().InitSync();

    EXPECT_FALSE(Mgr().LoadGameObjectSync("UI/Bad"));
    EXPECT_EQ(log_.Count(LogType::Error, "Bad.prefab:4: the object 'Bad': unknown component type \"Ghost\""), 1);
    // The object was to be named "Bad" and had a valid Badge before the unknown type, so a
    // half-built object would be found here.
    EXPECT_EQ(engine::SceneObject::Find("Bad"), nullptr) << "no half-made copy";

    EXPECT_FALSE(Mgr().LoadGameObjectSync("UI/Broken"));
    EXPECT_EQ(log_.Count(LogType::Error, "Broken.prefab:2: not valid JSON"), 1);
}

TEST_F(LoadABMgrTest, ScenesListedInTheManifestLoadFromTheirSceneFile) {
    // Objects in a scene are referred to by name: the Badge on "Hud" points at "Hud" itself.
    packaged_.Bundle("scenes.ab", {{"Game.scene",
                                    R"({"objects": [{"name": "Hud", "components": [{"type": "Badge",
                                        "fields": {"self": {"object": "Hud"}}}]}, {"name": "World"}]})"}});
    // Ties the name the game loads, "GameScene", to an asset path; like other paths it is split
    // into the bundle scenes.ab and the file Game.scene.
    packaged_.Scene("GameScene", "Scenes/Game.scene");
    packaged_.WriteManifest();
    Mgr().InitSync();

    ASSERT_TRUE(Eng().LoadSceneAsync("GameScene"));
    // The request returns before the change; this frame carries it out.
    Eng().Frame();
    ASSERT_EQ(Eng().ActiveScene()->Name(), "GameScene");
    const auto roots = Eng().ActiveScene()->GetRootObjects();
    // Just the two objects from the file, so the new scene starts without roots carried over from
    // the one before.
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0]->GetComponent<Badge>()->self.Get(), roots[0]);
    EXPECT_EQ(gBadgeAwakes, 1);
    EXPECT_TRUE(LoadABMgr::Instance()) << "the bundle layer is kept across the scene change";
    // The scene's bundle went through the same table as ordinary assets.
    EXPECT_TRUE(Mgr().loadBundles.count("scenes.ab"));

    // A name that the manifest does not list is refused at once with an error instead of failing
    // on a later frame.
    EXPECT_FALSE(Eng().LoadSceneAsync("NoSuchScene"));
    EXPECT_EQ(log_.Count(LogType::Error, "not registered"), 1);
}

}  // namespace
