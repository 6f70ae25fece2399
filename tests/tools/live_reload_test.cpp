// The live-reload loop as a content author meets it, with the real programs on loopback:
// content packed as 1.0.0 into a client's package, torvane-devserver --watch on the same
// content folder with a release key, and the client running with --dev. Script edits run in
// the running game within its scene, a broken script is reported and survived, a bundle edit
// is taken at the next scene load; a client without --dev takes none of it.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "background_tool.h"
#include "launch/record_json.h"
#include "launch/res_list_template.h"
#include "support/temp_dir.h"
#include "tool_process.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testtools::BackgroundTool;
using testtools::Binary;

namespace {

// The main script greets every 0.2 s of game time through the Greeter module, naming the text
// of a bundle; each scene load is reported.
const char* kGreetingGame = R"(require "Greeter"
function Main()
    coroutine.start(function()
        while true do
            coroutine.wait(0.2)
            Greeter.Say()
        end
    end)
end
function OnLevelWasLoaded(level)
    print("scene loaded: " .. level)
end
)";

std::string GreeterScript(const std::string& word, const std::string& extra = "") {
    return "Greeter = {}\n"
           "function Greeter.Title()\n"
           "    local t = LoadABMgr.Instance:LoadTextAssetSync('Title/title.txt')\n"
           "    return t and t.text or 'none'\n"
           "end\n"
           "function Greeter.Say() print('greeter says: " +
           word + ", title ' .. Greeter.Title()) end\n" + extra + "return Greeter\n";
}

class LiveReloadTest : public ::testing::Test {
protected:
    // The content, the dev server (signing its releases with the key the client trusts, or not
    // at all) and the package built from the content.
    void StartWorld(bool sign = true) {
        const auto keygen =
            testtools::RunTool(Binary("tools/pack/torvane-pack"), {"keygen", (dir_.Path() / "key").string()});
        ASSERT_EQ(keygen.status, 0) << keygen.err;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(keygen.out, m, std::regex("updatePublicKey: (\\S+)")));
        Write("Resources/Config/packageConfig.json",
              R"({"luaKey":"Live-Reload-K15","buglyAppId":"0123456789","localAddressProbe":"127.0.0.1",)"
              R"("updatePublicKey":")" +
                  m[1].str() + R"("})");
        Write("Lua/FrameWork/Game.lua", kGreetingGame);
        Write("Lua/UI/Greeter.lua", GreeterScript("one"));
        Write("Title/title.txt", "hello");

        std::vector<std::string> args{(dir_.Path() / "server").string(), "--port", "0", "--quiet", "--watch",
                                      (dir_.Path() / "content").string()};
        if (sign) args.insert(args.end(), {"--sign-key", (dir_.Path() / "key").string()});
        server_ = std::make_unique<BackgroundTool>(Binary("tools/devserver/torvane-devserver"), args,
                                                   dir_.Path() / "logs", "devserver");
        fs::create_directories(dir_.Path() / "server");
        const int port = server_->FirstLineNumber(20s);
        ASSERT_GT(port, 0) << server_->Err();
        ASSERT_NE(server_->WaitFor("watching ", 20s), std::string::npos) << server_->Err();
        base_ = "http://127.0.0.1:" + std::to_string(port) + "/";

        const auto build =
            testtools::RunTool(Binary("tools/pack/torvane-pack"),
                               {"build", (dir_.Path() / "content").string(), (dir_.Path() / "packaged").string(),
                                "--version", "1.0.0", "--url", base_ + "version.json"});
        ASSERT_EQ(build.status, 0) << build.out << build.err;
    }

    void Write(const std::string& path, const std::string& text) { dir_.Write("content/" + path, text); }

    std::unique_ptr<BackgroundTool> Client(const std::string& name, bool dev) {
        std::vector<std::string> args{
            "--packaged",  (dir_.Path() / "packaged").string(), "--data",     (dir_.Path() / ("data-" + name)).string(),
            "--app-data",  (dir_.Path() / "packaged").string(), "--headless", "--skip-intro",
            "--log-stdout"};
        if (dev) args.push_back("--dev");
        return std::make_unique<BackgroundTool>(Binary("src/app/torvane"), args, dir_.Path() / "logs", name);
    }

    testsupport::TempDir dir_;
    std::unique_ptr<BackgroundTool> server_;
    std::string base_;
};

// Waits for `text` after `at` in the client's output and moves `at` past it.
::testing::AssertionResult Saw(const BackgroundTool& client, const std::string& text, std::size_t& at) {
    const std::size_t found = client.WaitFor(text, 60s, at);
    if (found == std::string::npos)
        return ::testing::AssertionFailure() << "no \"" << text << "\" after position " << at << " in:\n"
                                             << client.Out().substr(std::min(at, client.Out().size())) << client.Err();
    at = found;
    return ::testing::AssertionSuccess();
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

TEST_F(LiveReloadTest, EditsRunInTheRunningClientAndABrokenScriptIsSurvived) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    auto dev = Client("dev", true);
    auto plain = Client("plain", false);
    std::size_t at = 0;
    ASSERT_TRUE(Saw(*dev, "greeter says: one, title hello", at));
    ASSERT_TRUE(Saw(*dev, "dev reload: waiting for releases at " + base_ + ".torvane-dev/release", at = 0));
    ASSERT_TRUE(Saw(*plain, "greeter says: one, title hello", at = 0));

    // A script edit: taken through the update path and run in the scene that is up.
    at = dev->Out().size();
    Write("Lua/UI/Greeter.lua", GreeterScript("two"));
    ASSERT_TRUE(Saw(*dev, "dev reload: release 1 (1.0.1) is out", at));
    ASSERT_TRUE(Saw(*dev, "dev reload: release 1 (1.0.1): 1 file to download", at));
    ASSERT_TRUE(Saw(*dev, "installed in", at));
    ASSERT_TRUE(Saw(*dev, "script reload: Greeter (Lua/UI/Greeter.lua) runs its new code", at));
    ASSERT_TRUE(Saw(*dev, "greeter says: two, title hello", at));
    const auto list = ReadRecord<ResListTemplate>(testsupport::ReadFile(dir_.Path() / "data-dev/Res/res_list_all.txt"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->version, "1.0.1");

    // A syntax error: reported with file and line; the old code keeps greeting.
    Write("Lua/UI/Greeter.lua", "Greeter = {}\nfunction Greeter.Say(\n");
    ASSERT_TRUE(Saw(*dev, "script reload: Lua/UI/Greeter.lua:3:", at));
    ASSERT_TRUE(Saw(*dev, "the running Greeter keeps its old code", at));
    ASSERT_TRUE(Saw(*dev, "greeter says: two, title hello", at));

    // A bundle edit waits for the next scene: the scene that is up keeps what it has.
    Write("Title/title.txt", "hello again");
    ASSERT_TRUE(Saw(*dev, "1 changed bundles are read at the next scene load", at));
    ASSERT_TRUE(Saw(*dev, "greeter says: two, title hello\n", at));

    // The mended script loads the scene again: the new code, then the new bundle.
    Write("Lua/UI/Greeter.lua", GreeterScript("three", "SceneManager.LoadScene('GameScene')\n"));
    ASSERT_TRUE(Saw(*dev, "script reload: Greeter (Lua/UI/Greeter.lua) runs its new code", at));
    ASSERT_TRUE(Saw(*dev, "dev reload: scene GameScene reads 1 updated bundles anew", at));
    ASSERT_TRUE(Saw(*dev, "greeter says: three, title hello again", at));

    EXPECT_EQ(dev->Stop(), 0) << dev->Err();
    // The client without --dev took none of it.
    const std::string quiet = plain->Out();
    EXPECT_EQ(plain->Stop(), 0) << plain->Err();
    EXPECT_EQ(Count(quiet, "dev reload"), 0u);
    EXPECT_EQ(Count(quiet, "greeter says: two"), 0u);
    EXPECT_GT(Count(quiet, "greeter says: one, title hello"), 0u);
    EXPECT_FALSE(fs::exists(dir_.Path() / "data-plain/Res/res_list_all.txt"));
    EXPECT_EQ(server_->Stop(), 0);
}

// Live reload takes nothing the update path would refuse: a client that trusts a release key
// does not run scripts from a dev server that does not sign.
TEST_F(LiveReloadTest, AnUnsignedReleaseIsRefusedAndTheRunningCodeStays) {
    ASSERT_NO_FATAL_FAILURE(StartWorld(false));
    auto dev = Client("dev", true);
    std::size_t at = 0;
    ASSERT_TRUE(Saw(*dev, "greeter says: one, title hello", at));
    ASSERT_TRUE(Saw(*dev, "dev reload: waiting for releases", at = 0));
    at = dev->Out().size();
    Write("Lua/UI/Greeter.lua", GreeterScript("unsigned"));
    ASSERT_TRUE(Saw(*dev, "dev reload: release 1 (1.0.1) is out", at));
    ASSERT_TRUE(Saw(*dev, "res_list_all.txt.sig could not be fetched", at));
    ASSERT_TRUE(Saw(*dev, "dev reload: release 1 was refused; the running content stays", at));
    ASSERT_TRUE(Saw(*dev, "greeter says: one, title hello", at));
    EXPECT_EQ(dev->Stop(), 0) << dev->Err();
    EXPECT_EQ(Count(dev->Out(), "greeter says: unsigned"), 0u);
    EXPECT_FALSE(fs::exists(dir_.Path() / "data-dev/Res/Lua/UI/Greeter.lua"));
}

}  // namespace
