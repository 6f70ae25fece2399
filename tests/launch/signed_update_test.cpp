// Signed releases: with "updatePublicKey" in the package configuration the client installs only
// a list signed by the matching key, of a release no older than the one it has.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "engine/crypto/signature.h"
#include "engine/paths/builtin_resources.h"
#include "engine/prefs/pref_store.h"
#include "launch/down_load_manager.h"
#include "launch/launch_manager.h"
#include "launch/record_json.h"
#include "launch/release_signature.h"
#include "launch_fixture.h"
#include "resload/res_config.h"

namespace fs = std::filesystem;
using launchtest::ContentFile;
using launchtest::ListOf;
using S = LAUNCH_STYLE;

namespace {

// The pair is made on the first call and kept for the whole process, so the public key in the
// configuration and the private key that signs by default belong together. A fresh pair per call
// would make the good signatures fail too.
const engine::SigningKeyPair& Keys() {
    static const engine::SigningKeyPair pair = [] {
        engine::SigningKeyPair p;
        engine::GenerateSigningKeyPair(p);
        return p;
    }();
    return pair;
}

struct SignedEnv : launchtest::LaunchEnv {
    // The base is built first, because the configuration text needs the running server's address.
    // The key is a parameter so that a case can configure a bad one. old.txt is the witness: it
    // must survive a refused update.
    explicit SignedEnv(const std::string& publicKey = Keys().publicBase64) {
        engine::BuiltinResources::Register(
            "Config/packageConfig",
            R"({"versionCode":"1.0.0","channel":"test","addressEchoPage":")" + server_.Url("/ip") +
                R"(","localAddressProbe":"127.0.0.1","updatePublicKey":")" + publicKey + R"("})");
        ResConfig::Reset();
        WritePackagedList(ListOf("1.0.0", RecordUrl(), launchtest::kReleaseOne));
        WriteWritableFile("old.txt", "old");
    }
    // Publishes launchtest::kReleaseTwo as 1.0.1 with its list signed as `release` by `privatePem`.
    void PublishSigned(std::int64_t release, const std::string& privatePem = Keys().privatePem) {
        const std::string url = Publish("1.0.1", launchtest::kReleaseTwo);
        // The list is turned into text once, and the same bytes are signed, served and later
        // compared with the installed file. Writing it out again for one of these steps could
        // change a byte and break the match.
        listText = WriteRecord(ListOf("1.0.1", RecordUrl(), launchtest::kReleaseTwo));
        ReleaseSignature signature;
        signature.release = release;
        // The signature is made over a message built from the release number and the list
        // together, so neither can be exchanged alone.
        engine::Sign(privatePem, SignedReleaseMessage(release, listText), signature.signature);
        WriteServerFile("1.0.1/res_list_all.txt", listText);
        WriteServerFile("1.0.1/res_list_all.txt.sig", WriteReleaseSignature(signature));
        VersionTemplate r;
        r.versions = {Version{"1.0.1", 1, url, ""}};
        ServeRecord(r);
    }
    std::vector<S> Launch() {
        LaunchManager::Instance()->StartLaunch();
        // Waits for the first screen after WAIT. This is EXPECT and not ASSERT because gtest's
        // ASSERT macros need a function that returns void.
        EXPECT_TRUE(Pump([this] { return !Shown().empty() && Shown().back() != S::WAIT; }));
        return Shown();
    }
    std::string listText;
};

class SignedUpdateTest : public ::testing::Test, public SignedEnv {};

TEST_F(SignedUpdateTest, AListSignedByTheKeyIsInstalledAsSignedAndItsReleaseRemembered) {
    PublishSigned(7);
    ASSERT_EQ(Launch(), (std::vector<S>{S::WAIT, S::UPDATE}));
    EXPECT_EQ(server_.RequestsTo("/1.0.1/res_list_all.txt.sig").size(), 1u);
    LaunchManager::Instance()->StartUpdate();
    // Waiting for a failure as well ends the wait as soon as the update is decided either way; the
    // next line then tells which it was.
    ASSERT_TRUE(Pump([this] { return successes_ > 0 || failures_ > 0; }));
    EXPECT_EQ(successes_, 1);
    EXPECT_EQ(ReadFile(DataRes() + "res_list_all.txt"), listText);
    EXPECT_EQ(ReadFile(DataRes() + "new.txt"), "new");
    EXPECT_EQ(LaunchManager::InstalledRelease(), 7);
    // The verified bytes went in: the list was not fetched a second time.
    EXPECT_EQ(server_.RequestsTo("/1.0.1/res_list_all.txt").size(), 1u);
}

// Whatever is wrong with the signature, the update fails before anything is compared,
// deleted or downloaded, and the screen offers RETRY.
TEST(SignedUpdate, AListThatIsNotProperlySignedIsRefusedWithRetry) {
    const engine::SigningKeyPair& keys = Keys();
    engine::SigningKeyPair stranger;
    engine::GenerateSigningKeyPair(stranger);
    // A case gives the key the client is configured with, how the release is published, and a
    // fragment of the one log line that must name the reason.
    const struct {
        const char* name;
        std::string publicKey;
        std::function<void(SignedEnv&)> publish;
        const char* logged;
    } cases[] = {
        {"tampered list", keys.publicBase64,
         [](SignedEnv& t) {
             t.PublishSigned(3);
             // The list is changed after signing: one entry is added and the file served again,
             // while the .sig still covers the text without that entry.
             ResListTemplate list = *ReadRecord<ResListTemplate>(t.listText);
             list.res_list->push_back({"evil.lua", "evil.lua", "0123456789abcdef0123456789abcdef", 4, ""});
             t.WriteServerFile("1.0.1/res_list_all.txt", WriteRecord(list));
         },
         "does not match"},
        {"missing signature", keys.publicBase64,
         [](SignedEnv& t) {
             t.PublishSigned(3);
             fs::remove(t.dir_.Path() / "server/1.0.1/res_list_all.txt.sig");
         },
         "could not be fetched"},
        {"signed by another key", keys.publicBase64, [&](SignedEnv& t) { t.PublishSigned(3, stranger.privatePem); },
         "does not match"},
        {"signature file not readable", keys.publicBase64,
         [](SignedEnv& t) {
             t.PublishSigned(3);
             t.WriteServerFile("1.0.1/res_list_all.txt.sig", "<html>404</html>");
         },
         "signature file"},
        {"older release replayed", keys.publicBase64,
         [](SignedEnv& t) {
             // The signature here is good and only the number is refused: 8 is offered where 9 is
             // installed. The number is stored as a string.
             engine::PrefStore::Shared().SetString(kInstalledReleaseKey, "9");
             t.PublishSigned(8);
         },
         "older than the installed release 9"},
        {"key setting not a key", "bm90IGEga2V5", [](SignedEnv& t) { t.PublishSigned(3); }, "updatePublicKey"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new environment per case registers that case's key and starts again from the packaged
        // 1.0.0 list and old.txt.
        SignedEnv t(c.publicKey);
        c.publish(t);
        EXPECT_EQ(t.Launch(), (std::vector<S>{S::WAIT, S::RETRY}));
        // Exactly one line may carry the reason, so a check that ran or reported twice would fail
        // here.
        EXPECT_EQ(t.logs_.Count(c.logged), 1);
        EXPECT_TRUE(LaunchManager::Instance()->updateList.empty());
        EXPECT_EQ(t.ReadFile(t.DataRes() + "old.txt"), "old");  // nothing deleted on its word
        EXPECT_FALSE(fs::exists(t.DataRes() + "res_list_all.txt"));
        // A download started by mistake might reach the server some frames later, so a few frames
        // pass before its requests are looked at.
        t.Eng().RunFrames(5);
        EXPECT_TRUE(t.server_.RequestsTo("/1.0.1/new.txt").empty());
    }
}

TEST_F(SignedUpdateTest, RetryChecksAgainAndTheSameReleaseIsNotOlder) {
    // The installed and the offered release are both 4: equal passes, while 8 against 9 in the
    // table above does not.
    engine::PrefStore::Shared().SetString(kInstalledReleaseKey, "4");
    PublishSigned(4);
    fs::remove(dir_.Path() / "server/1.0.1/res_list_all.txt.sig");
    ASSERT_EQ(Launch(), (std::vector<S>{S::WAIT, S::RETRY}));
    // Publishing again writes the list and its .sig anew, which puts back the file removed above.
    PublishSigned(4);                          // the signature is there now
    LaunchManager::Instance()->StartUpdate();  // what the RETRY button calls
    ASSERT_TRUE(Pump([this] { return Shown().back() == S::UPDATE; }));
    // The same call now means something else: on the RETRY screen it ran the check again, on the
    // UPDATE screen it starts the installation.
    LaunchManager::Instance()->StartUpdate();
    ASSERT_TRUE(Pump([this] { return successes_ > 0; }));
    EXPECT_EQ(ReadFile(DataRes() + "res_list_all.txt"), listText);
    EXPECT_EQ(LaunchManager::InstalledRelease(), 4);
}

TEST_F(SignedUpdateTest, AFileWhoseBytesDoNotMatchTheSignedListNeverGoesInPlace) {
    PublishSigned(2);
    // The list and its signature stay good, so the launch still offers UPDATE. The changed body
    // can only be noticed once the file itself is downloaded.
    server_.SetBody("/1.0.1/new.txt", "tampered");
    ASSERT_EQ(Launch(), (std::vector<S>{S::WAIT, S::UPDATE}));
    LaunchManager::Instance()->StartUpdate();
    ASSERT_TRUE(Pump([this] { return logs_.Count("下载错误") > 0; }));
    Eng().RunFrames(5);
    EXPECT_FALSE(fs::exists(DataRes() + "new.txt"));
    // The list stays out as well, and the remembered release stays 0: an update that lacks one
    // file leaves no trace of being installed.
    EXPECT_FALSE(fs::exists(DataRes() + "res_list_all.txt"));
    EXPECT_EQ(successes_, 0);
    EXPECT_EQ(LaunchManager::InstalledRelease(), 0);
}

}  // namespace
