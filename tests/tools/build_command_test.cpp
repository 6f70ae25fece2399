// torvane-pack build, run as the program, and the client's loaders over what it made.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/asset/asset_locator.h"
#include "engine/asset/material.h"
#include "engine/asset/object_tree.h"
#include "engine/asset/sprite.h"
#include "engine/core/process_reset.h"
#include "engine/core/transform.h"
#include "engine/paths/builtin_resources.h"
#include "engine/paths/paths.h"
#include "platform/platform_info.h"
#include "platform/torvane_behaviour.h"
#include "resload/file_tool.h"
#include "resload/load_ab_mgr.h"
#include "resload/res_config.h"
#include "resload/res_mgr.h"
#include "support/engine_fixture.h"
#include "support/temp_dir.h"
#include "support/zip_file.h"
#include "tool_process.h"

namespace fs = std::filesystem;
using testtools::Binary;
using testtools::RunTool;

namespace {

// Each test runs the tool as a child process from dir_/content to dir_/out, then judges the files
// it left, its messages, or what the loaders in this process make of the result.
class BuildCommandTest : public testsupport::EngineTest {
protected:
    // The first test sets static paths and uses the singleton loader, so process-wide state is
    // reset after each test. The base class is torn down first, while that state is still there.
    void TearDown() override {
        EngineTest::TearDown();
        engine::ResetProcessState();
    }

    // Refusals come back as a status and messages, not as a test failure, so the caller must check
    // status. The version and channel here are what the first test later expects to read from the
    // packed configuration.
    testtools::ToolRun Build() {
        return RunTool(Binary("tools/pack/torvane-pack"),
                       {"build", Content().string(), Out().string(), "--version", "1.2.0", "--url",
                        "http://127.0.0.1:1/version.json", "--channel", "demo"});
    }
    fs::path Content() const { return dir_.Path() / "content"; }
    fs::path Out() const { return dir_.Path() / "out"; }
    // The path is relative to the content folder. Tests call it again on a file of SmallGame to
    // replace that file's text.
    void Put(const std::string& relative, const std::string& bytes) const { dir_.Write("content/" + relative, bytes); }

    // A small game: a panel template made from live objects, art in another folder, the
    // platform resource, a scene, a built-in picture and the deployment settings.
    void SmallGame() {
        // Made below an inactive shelf, so that no creation step runs before the paths are set.
        engine::SceneObject* shelf = engine::SceneObject::Create("Shelf");
        shelf->SetActive(false);
        engine::SceneObject* panel = engine::SceneObject::Create("Panel", shelf);
        panel->SetTag("UI");
        panel->AddComponent<TorvaneBehaviour>();
        engine::SceneObject* title = engine::SceneObject::Create("Title", panel);
        title->GetTransform()->SetLocalPosition({0, 40, 0});
        title->AddComponent<PlatformInfo>();
        engine::SceneObject::Create("Hidden", panel)->SetActive(false);
        // Problems in writing the template are collected here instead of stopping the write, so
        // the list has to be checked afterwards.
        std::vector<std::string> errors;
        Put("UI/Panel.prefab", engine::ObjectTree::WriteTemplate(*panel, errors).dump(2));
        // A failed ASSERT returns from this helper alone; the calling test is marked as failed but
        // its body goes on.
        ASSERT_TRUE(errors.empty());
        // The live originals leave the scene here, so what the tests find later was made from the
        // packed template.
        engine::DestroyImmediate(shelf);

        // The texture is named by its path from the content root and lies in another folder, which
        // is what makes ui.ab depend on art.ab.
        Put("UI/glow.mat", R"({"shader": "UI/Glow", "properties": {"_MainTex": {"asset": "Art/atlas.png"}}})");
        // Nothing in UI refers to a file of Common, so this list alone makes ui.ab depend on
        // common.ab. The # line is skipped.
        Put("UI/.depends", "# words used by the panel\nCommon\n");
        Put("Art/atlas.png", testsupport::PngBytes(4, 4));
        // Here the texture is named relative to the sprite's own folder. The 2x2 rectangle fits in
        // the 4x4 picture, and its width differs from the picture's so that a test can tell them
        // apart.
        Put("Art/star.sprite", R"({"texture": "atlas.png", "rect": [0, 0, 2, 2]})");
        Put("Common/words.txt", "hello");
        Put("GameInfo/PlatformInfo.prefab", R"({"name": "Device"})");
        Put("Scenes/Game.scene", R"({"objects": [{"name": "World"}, {"name": "Hud"}]})");
        // The version is deliberately not the one given to the build: 0.0.1 must be replaced by
        // 1.2.0, while luaKey must come through unchanged.
        Put("Resources/Config/packageConfig.json", R"({"versionCode": "0.0.1", "luaKey": "Build-Key-00015"})");
        Put("Resources/UI/bg_denglu.png", testsupport::PngBytes(2, 2));
        Put("Lua/Main.lua", "print('main')");
        // Dot files are not packed: with this one Art holds three files, yet the build reports 2
        // for art.ab.
        Put("Art/.gitkeep", "");
    }

    // Counts root objects of exactly this name in the active scene; each comparison adds 1 or 0.
    int Roots(const std::string& name) {
        int n = 0;
        for (engine::SceneObject* o : Eng().ActiveScene()->GetRootObjects()) n += o->Name() == name;
        return n;
    }

    testsupport::TempDir dir_;
};

TEST_F(BuildCommandTest, AContentFolderPacksIntoBundlesTheClientLoadsByAssetPath) {
    SmallGame();
    const auto run = Build();
    ASSERT_EQ(run.status, 0) << run.err;
    // The bundle name is the folder name in lower case. Art counts as 2 files (atlas.png,
    // star.sprite), and UI as 2 (Panel.prefab, glow.mat) because .depends is not counted.
    EXPECT_NE(run.out.find("[1/6] art.ab (2 files)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("[6/6] ui.ab (2 files)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("step scripts"), std::string::npos) << "the script step packed Lua/";
    for (const char* f :
         {"Res/ab/ab", "Res/ab/art.ab", "Res/ab/common.ab", "Res/ab/gameinfo.ab", "Res/ab/scenes.ab", "Res/ab/ui.ab",
          "Res/res_list_all.txt", "Resources/Config/packageConfig.json", "Resources/UI/bg_denglu.png"})
        EXPECT_TRUE(fs::is_regular_file(Out() / f)) << f;
    const std::string list = testsupport::ReadFile(Out() / "Res/res_list_all.txt");
    EXPECT_NE(list.find("1.2.0"), std::string::npos);
    // The list must carry the checksum of the bundle as it lies on disk, so the sum is taken from
    // the finished file.
    EXPECT_NE(list.find(FileTool::FileMD5((Out() / "Res/ab/ui.ab").string())), std::string::npos);

    // The client's view of it.
    engine::Paths::SetPackagedFolder(Out().string());
    // Both folders are the build output, since it holds Res for the bundles and Resources for the
    // built-in files. The paths must be set before InitSync looks for the manifest.
    engine::Paths::SetAppDataFolder(Out().string());
    // A folder apart from the output keeps what the client writes out of the build under test.
    engine::Paths::SetWritableDataFolder((dir_.Path() / "data").string());
    LoadABMgr& mgr = *LoadABMgr::Instance();
    mgr.InitSync();
    ASSERT_TRUE(mgr.abManifest);
    EXPECT_EQ(mgr.abManifest->GetDirectDependencies("ui.ab"), (std::vector<std::string>{"art.ab", "common.ab"}));
    // The star sprite and its picture are in the same folder, so no dependency arises.
    EXPECT_TRUE(mgr.abManifest->GetDirectDependencies("art.ab").empty());

    // Loading the same template twice shows that each call makes its own object, while the bundle
    // behind them is shared.
    engine::SceneObject* a = mgr.LoadGameObjectSync("UI/Panel");
    engine::SceneObject* b = mgr.LoadGameObjectSync("UI/Panel");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    for (engine::SceneObject* copy : {a, b}) {
        EXPECT_EQ(copy->Tag(), "UI");
        EXPECT_TRUE(copy->GetComponent<TorvaneBehaviour>());
        ASSERT_TRUE(copy->FindChild("Title"));
        EXPECT_EQ(copy->FindChild("Title")->GetTransform()->LocalPosition(), (engine::Vector3{0, 40, 0}));
        EXPECT_FALSE(copy->FindChild("Hidden")->ActiveSelf());
    }
    // Both copies have a Title with PlatformInfo, and each brings in one object from
    // GameInfo/PlatformInfo.prefab, whose name is Device: 2 copies, 2 roots.
    EXPECT_EQ(Roots("Device"), 2) << "each copy's PlatformInfo ran its creation step";
    // This has to come before the loads below, which ask for assets of Art and Common by name and
    // would bring those bundles in themselves.
    EXPECT_TRUE(mgr.loadBundles["common.ab"] && mgr.loadBundles["art.ab"]) << "dependencies came with ui.ab";

    auto glow = mgr.LoadAssetFormABSync<engine::Material>("UI/glow");
    ASSERT_TRUE(glow && glow->GetTexture("_MainTex"));
    EXPECT_EQ(glow->GetTexture("_MainTex")->Width(), 4);
    // The pointers are compared, not the contents: the material and a direct load must share one
    // texture object.
    EXPECT_EQ(glow->GetTexture("_MainTex"), mgr.LoadAssetFormABSync<engine::Texture2D>("Art/atlas"));
    // The width is that of the rectangle, 2, not of the whole picture, 4.
    EXPECT_EQ(mgr.LoadAssetFormABSync<engine::Sprite>("Art/star")->TextureRect().width, 2);
    EXPECT_EQ(mgr.LoadTextAssetSync("Common/words")->Text(), "hello");

    EXPECT_EQ(ResConfig::GetPackageConfigValue<std::string>("versionCode"), "1.2.0");
    EXPECT_EQ(ResConfig::GetPackageConfigValue<std::string>("channel"), "demo");
    EXPECT_EQ(ResConfig::GetPackageConfigValue<std::string>("luaKey"), "Build-Key-00015");
    EXPECT_TRUE(engine::BuiltinResources::FindPath("UI/bg_denglu"));

    // The load is only requested here; the frame that follows lets it finish before the roots are
    // counted.
    ASSERT_TRUE(Eng().LoadSceneAsync("Game"));
    Eng().Frame();
    EXPECT_EQ(Eng().ActiveScene()->RootCount(), 2u);
    // The log is checked last so that it covers all the loads above, including those that returned
    // something usable but complained.
    EXPECT_EQ(log_.Count(engine::LogType::Error) + log_.Count(engine::LogType::Warning), 0);
}

TEST_F(BuildCommandTest, TheSameContentGivesTheSameBytesAndARebuildReplacesTheTree) {
    SmallGame();
    ASSERT_EQ(Build().status, 0);
    const std::string ui = FileTool::FileMD5((Out() / "Res/ab/ui.ab").string());
    const std::string art = FileTool::FileMD5((Out() / "Res/ab/art.ab").string());
    // The folder and the line naming it must go together, because a dependency on a missing folder
    // makes the build fail.
    fs::remove_all(Content() / "Common");
    Put("UI/.depends", "");
    // A newer file time with the same bytes must not change the bundle.
    fs::last_write_time(Content() / "UI/glow.mat", fs::file_time_type::clock::now() + std::chrono::hours(1));
    const auto run = Build();
    ASSERT_EQ(run.status, 0) << run.err;
    // ui.ab no longer depends on common.ab, yet its checksum stays: dependencies are not part of
    // the bundle's own bytes.
    EXPECT_EQ(FileTool::FileMD5((Out() / "Res/ab/ui.ab").string()), ui) << "no change, no new download";
    EXPECT_EQ(FileTool::FileMD5((Out() / "Res/ab/art.ab").string()), art);
    EXPECT_FALSE(fs::exists(Out() / "Res/ab/common.ab")) << "a folder gone is a bundle gone";
    // Nothing but the two result folders may remain, so working files of the build would show up
    // here.
    for (const auto& e : fs::directory_iterator(Out()))
        EXPECT_TRUE(e.path().filename() == "Res" || e.path().filename() == "Resources") << e.path();
}

TEST_F(BuildCommandTest, BadInputIsRefusedWithTheFileAndLineAndNothingIsWritten) {
    // A case names itself for failure messages, damages a good content folder in one way, and
    // gives a part of the error text to look for.
    struct Case {
        const char* what;
        std::function<void()> spoil;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"a template that does not parse",
         [&] { Put("UI/Bad.prefab", "{\"name\": \"Bad\",\n \"children\": [\n  {\"name\": }]}"); },
         "UI/Bad.prefab:3: not valid JSON"},
        {"an unknown component",
         [&] { Put("UI/Bad.prefab", "{\"name\": \"Bad\",\n \"components\": [{\"type\": \"Nope\"}]}"); },
         "UI/Bad.prefab:2: the object 'Bad': unknown component type \"Nope\""},
        {"a sprite of a missing picture", [&] { Put("Art/lost.sprite", "{\n \"texture\": \"Art/none.png\"\n}"); },
         "Art/lost.sprite:2: the Texture2D \"Art/none.png\" it refers to is not in the content"},
        {"a material of a missing texture",
         [&] {
             Put("UI/dim.mat", "{\"shader\": \"S\",\n \"properties\": {\n  \"_T\": {\"asset\": \"Nowhere/t.png\"}}}");
         },
         "UI/dim.mat:3: the Texture2D \"Nowhere/t.png\""},
        {"a sprite leaving its picture",
         [&] { Put("Art/wide.sprite", "{\"texture\": \"atlas.png\",\n \"rect\": [0, 0, 9, 9]}"); },
         "Art/wide.sprite:2: the rectangle leaves the 4x4 texture"},
        {"a dependency on a missing folder", [&] { Put("UI/.depends", "Common\n\nFonts/Big\n"); },
         "UI/.depends:3: no content folder \"Fonts/Big\""},
        {"a broken picture", [&] { Put("Art/broken.png", "PNG?"); }, "Art/broken.png: not a picture"},
        {"a file outside any folder", [&] { Put("loose.txt", "x"); }, "loose.txt: a file at the top"},
        {"two folders that are one bundle", [&] { Put("ui/other.txt", "x"); }, "would both be the bundle ui.ab"},
        {"a broken package configuration", [&] { Put("Resources/Config/packageConfig.json", "{\n\"a\": }"); },
         "Resources/Config/packageConfig.json:2: not valid JSON"},
        {"a layer the client cannot have",
         [&] { Put("Resources/Config/ProjectSettings.json", "{\"layers\": {\n \"32\": \"Far\"}}"); },
         "Resources/Config/ProjectSettings.json:2: a layer number is 0 to 31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Content is made afresh for each case, as a damaged file left from the one before would
        // fail the build for the wrong reason. The output goes too, so the check for Res speaks of
        // this run.
        fs::remove_all(Content());
        fs::remove_all(Out());
        SmallGame();
        c.spoil();
        const auto run = Build();
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.expected), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("nothing was written"), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(Out() / "Res"));
    }
}

TEST_F(BuildCommandTest, RefusedArgumentsAndOutputsLeaveWhatIsThereAlone) {
    SmallGame();
    // The arguments are otherwise valid, so the missing folder is the reason for the refusal.
    auto run = RunTool(Binary("tools/pack/torvane-pack"), {"build", (dir_.Path() / "nowhere").string(), Out().string(),
                                                           "--version", "1.0.0", "--url", "u"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("no such content folder"), std::string::npos) << run.err;

    run = RunTool(Binary("tools/pack/torvane-pack"),
                  {"build", Content().string(), Out().string(), "--version", "1.x", "--url", "u"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("is not dot-separated whole numbers"), std::string::npos) << run.err;

    // Someone else's Res folder is not replaced.
    dir_.Write("out/Res/precious.txt", "mine");
    run = Build();
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("is not an earlier build"), std::string::npos) << run.err;
    EXPECT_EQ(testsupport::ReadFile(Out() / "Res/precious.txt"), "mine");
    // The foreign folder must go, or the build below would be refused as well.
    fs::remove_all(Out());

    // A refused rebuild keeps the earlier build whole.
    ASSERT_EQ(Build().status, 0);
    // The list holds version and checksums, so comparing its text before and after shows whether
    // the refused build touched it.
    const std::string list = testsupport::ReadFile(Out() / "Res/res_list_all.txt");
    Put("UI/Bad.prefab", "{");
    EXPECT_EQ(Build().status, 1);
    EXPECT_EQ(testsupport::ReadFile(Out() / "Res/res_list_all.txt"), list);
    EXPECT_TRUE(fs::exists(Out() / "Res/ab/ui.ab"));

    // An output inside the content would be input to the next build. UI/Bad.prefab is still broken
    // here, so status 1 alone proves nothing; the message shows that the place was the reason.
    run = RunTool(Binary("tools/pack/torvane-pack"), {"build", Content().string(), (Content() / "UI" / "out").string(),
                                                      "--version", "1.0.0", "--url", "u"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot lie inside the content folder"), std::string::npos) << run.err;
}

}  // namespace
