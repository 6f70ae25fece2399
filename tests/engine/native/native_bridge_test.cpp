// The native bridge's messages: delivered on the main thread in the order they fall due, to
// every component of the named object that has the method; those nobody can take are logged
// and dropped. The desktop layer's file: replies, results, failures, and files it refuses.
#include "engine/native/native_bridge.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/native/desktop_activity.h"
#include "support/engine_fixture.h"

namespace {

using engine::LogType;
using engine::NativeBridge;

// Where the listeners write what they hear. It points at the running test's heard_ and is valid
// only between SetUp and TearDown, so no message may reach a Listener outside that span.
std::vector<std::string>* gHeard = nullptr;

// Writes its tag before each argument, so a test can see both which component was called and in
// what order.
class Listener : public engine::Component {
public:
    std::string tag;
    // Returning false means the component does not have the method; when every component says so,
    // the bridge logs the message as dropped.
    bool HandleMessage(std::string_view method, std::string_view argument) override {
        if (method != "OnMessage") return false;
        gHeard->push_back(tag + ":" + std::string(argument));
        return true;
    }
};

class NativeBridgeTest : public testsupport::EngineTest {
protected:
    void SetUp() override { gHeard = &heard_; }
    // The engine is torn down first, then Reset empties the bridge's queue so that no message
    // leaks into the next test. gHeard is cleared last, since a listener called before that point
    // would still write through it.
    void TearDown() override {
        EngineTest::TearDown();
        NativeBridge::Reset();
        gHeard = nullptr;
    }
    std::vector<std::string> heard_;
};

TEST_F(NativeBridgeTest, MessagesArriveOnTheMainThreadInTheOrderTheyFallDue) {
    engine::SceneObject* sdk = engine::SceneObject::Create("SDKInterface");
    sdk->AddComponent<Listener>()->tag = "a";
    sdk->AddComponent<Listener>()->tag = "b";
    // Sent first but due last: the order of delivery follows the due time, not the time of
    // sending.
    NativeBridge::SendMessage("SDKInterface", "OnMessage", "late", 0.5);
    // The join ends both sends before the main thread goes on, so "first" and "second" have a
    // fixed order although they come from another thread.
    std::thread([] {
        NativeBridge::SendMessage("SDKInterface", "OnMessage", "first");
        NativeBridge::SendMessage("SDKInterface", "OnMessage", "second");
    }).join();
    NativeBridge::SendMessage("Nobody", "OnMessage", "lost");
    NativeBridge::SendMessage("SDKInterface", "OnPurchase", "unhandled");
    EXPECT_TRUE(heard_.empty()) << "nothing before a frame";
    Eng().Frame();
    Eng().Frame();
    // One message goes to both listeners, in the order they were added, before the next is
    // delivered.
    EXPECT_EQ(heard_, (std::vector<std::string>{"a:first", "b:first", "a:second", "b:second"}));
    EXPECT_EQ(log_.Count(LogType::Warning, "native message for \"Nobody\".OnMessage dropped: no such object"), 1);
    EXPECT_EQ(log_.Count(LogType::Warning, "\"SDKInterface\".OnPurchase dropped: nobody has the method"), 1);
    // Only "late" still waits; the two messages nobody could take have left the queue as well.
    EXPECT_EQ(NativeBridge::PendingMessages(), 1u);
    // Enough frames to carry the clock past the delay of 0.5 seconds.
    Eng().RunFrames(30);
    EXPECT_EQ(heard_.back(), "b:late");
    EXPECT_EQ(NativeBridge::PendingMessages(), 0u);
}

TEST_F(NativeBridgeTest, TheDesktopLayerRefusesFilesItCannotReadAndAnswersOnlyWhatItLists) {
    // One layer file and the refusal it should cause. The fourth and sixth texts hold the same
    // reply, which names no target: it is refused alone, but read once "replyTo" supplies both the
    // object and the method. The fifth gives only the object, so its "replyTo" is itself refused.
    struct Case {
        const char* text;
        const char* refused;  // nullptr: read
    } cases[] = {
        {"not json", "not a JSON object"},
        {"[1]", "not a JSON object"},
        {R"({"methods": 3})", "\"methods\" is not an object"},
        {R"({"methods": {"Login": {"replies": [{"message": {"functionName": "OnLogin"}}]}}})",
         "a reply of \"Login\" has no object and method to go to"},
        {R"({"replyTo": {"object": "SDK"}, "methods": {}})", "\"replyTo\" is not an object"},
        {R"({"replyTo": {"object": "SDK", "method": "OnMessage"},
             "methods": {"Login": {"replies": [{"message": {"functionName": "OnLogin"}}]}}})",
         nullptr},
        {R"({})", nullptr},
        {R"({"gameCenter": {"signsIn": "yes"}})", "\"gameCenter\".signsIn is not true or false"},
        {R"({"gameCenter": {"friends": ["Fox", 3]}})", "\"gameCenter\".friends is not a list of texts"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the counts of 1 and 0 below speak of this text alone.
        log_.Clear();
        // A refused text still yields a layer, just one without methods, so callers can use the
        // result without a null check; the calls after the branch run on both kinds.
        auto layer = engine::DesktopActivity::FromJson(c.text, "case");
        if (c.refused) {
            EXPECT_EQ(log_.Count(LogType::Error, std::string("desktop native layer case refused: ") + c.refused), 1)
                << c.text;
            EXPECT_TRUE(layer->Methods().empty());
        } else {
            EXPECT_EQ(log_.Count(LogType::Error), 0) << c.text;
        }
        EXPECT_NO_THROW(layer->Call("Unknown", std::string("x"))) << "a method not listed does nothing";
        EXPECT_EQ(layer->CallString("Unknown", {}), std::nullopt);
    }

    // Three ways a listed method can answer: "error" makes the call throw NativeError, "result" is
    // handed back by CallString, and "replies" go out as bridge messages.
    auto layer = engine::DesktopActivity::FromJson(R"({"methods": {
        "Pay": {"error": "no payment here"},
        "GetAppBuildVersion": {"result": "7"},
        "Login": {"replies": [{"object": "Store", "method": "OnMessage", "delay": 0, "message": "plain ${arg}"}]}}})",
                                                   "file");
    EXPECT_FALSE(layer->LocalGameCenterPlayer()) << "no player set up: the stand-in's own";
    EXPECT_THROW(layer->Call("Pay", std::string("order")), engine::NativeError);
    EXPECT_EQ(layer->CallString("GetAppBuildVersion", {}), "7");
    engine::SceneObject::Create("Store")->AddComponent<Listener>()->tag = "store";
    // The integer argument is written as text in place of ${arg}, giving "plain 42". With a delay
    // of 0 the reply is due in the very next frame.
    layer->Call("Login", std::int32_t{42});
    Eng().Frame();
    EXPECT_EQ(heard_, (std::vector<std::string>{"store:plain 42"}));

    auto withPlayer = engine::DesktopActivity::FromJson(
        R"({"gameCenter": {"userName": "Rabbit", "friends": ["Fox", "Owl"], "signsIn": false}})", "player");
    // Asserted, not expected, because the next line dereferences the player.
    ASSERT_TRUE(withPlayer->LocalGameCenterPlayer());
    const engine::GameCenterPlayer& p = *withPlayer->LocalGameCenterPlayer();
    EXPECT_EQ(p.userName, "Rabbit");
    // Compared with a default-constructed player, so the test holds whatever the default id is.
    EXPECT_EQ(p.playerId, engine::GameCenterPlayer{}.playerId) << "members not given keep the defaults";
    EXPECT_EQ(p.friends, (std::vector<std::string>{"Fox", "Owl"}));
    EXPECT_FALSE(p.signsIn);
}

}  // namespace
