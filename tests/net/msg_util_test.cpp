// The in-process listener registry.
#include <gtest/gtest.h>

#include "net/msg_util.h"

namespace {

class MsgUtilTest : public ::testing::Test {
protected:
    // The cast throws std::bad_any_cast unless the dispatched value is a std::string, which is why
    // the tests wrap their literals. The callback holds this, so it must not be dispatched once
    // the fixture is gone.
    funcDelegate Recorder(const std::string& name) {
        return funcDelegate(
            [this, name](const std::any& bc) { heard_.push_back(name + ":" + std::any_cast<std::string>(bc)); });
    }
    // One "name:text" entry for each call, in call order.
    std::vector<std::string> heard_;
};

TEST_F(MsgUtilTest, KeysAreSharedAcrossTypesAndTheSameCallbackKeepsItsKey) {
    const funcDelegate a = Recorder("a"), b = Recorder("b");
    const int ka = MsgUtil::addEventListener("100", a);
    EXPECT_EQ(MsgUtil::addEventListener("100", a), ka) << "added twice, one entry, one key";
    const funcDelegate copyOfA = a;
    EXPECT_EQ(MsgUtil::addEventListener("100", copyOfA), ka) << "a copy is the same delegate";
    const int kb = MsgUtil::addEventListener("200", b);
    const int ka2 = MsgUtil::addEventListener("200", a);
    EXPECT_NE(ka, kb);
    EXPECT_NE(ka2, ka) << "the same callback under another type gets its own key";
    EXPECT_NE(ka2, kb);
    MsgUtil::dispatch("100", std::string("x"));
    // A single entry shows two things: the repeated adds did not double the call, and the
    // listeners of "200" were left alone.
    EXPECT_EQ(heard_, std::vector<std::string>{"a:x"});
}

TEST_F(MsgUtilTest, DispatchCallsInRegistrationOrderAndSkipsEmptyCallbacks) {
    MsgUtil::addEventListener("7", Recorder("first"));
    // An empty delegate is accepted here, and calling it would throw or crash, so dispatch has to
    // pass over it.
    MsgUtil::addEventListener("7", funcDelegate());
    MsgUtil::addEventListener("7", Recorder("second"));
    MsgUtil::dispatch("7", std::string("m"));
    MsgUtil::dispatch("unknown", std::string("m"));
    EXPECT_EQ(heard_, (std::vector<std::string>{"first:m", "second:m"}));
}

TEST_F(MsgUtilTest, RemovingTheLastListenerRemovesTheType) {
    const funcDelegate a = Recorder("a"), b = Recorder("b");
    const int ka = MsgUtil::addEventListener("5", a);
    MsgUtil::addEventListener("5", b);
    // Removal is tried in three forms: by key, by delegate, and for a whole type at once.
    MsgUtil::removeEventListener("5", ka);
    EXPECT_TRUE(MsgUtil::IsAddListener("5"));
    MsgUtil::removeEventListener("5", b);
    EXPECT_FALSE(MsgUtil::IsAddListener("5"));

    MsgUtil::addEventListener("6", a);
    MsgUtil::addEventListener("6", b);
    MsgUtil::removeEventListener("6");
    EXPECT_FALSE(MsgUtil::IsAddListener("6"));

    MsgUtil::addEventListener("8", a);
    // Removing from an unknown type must be harmless in each form, even with a key and a delegate
    // known elsewhere.
    MsgUtil::removeEventListener("unknown", ka);
    MsgUtil::removeEventListener("unknown", a);
    MsgUtil::removeEventListener("unknown");
    EXPECT_TRUE(MsgUtil::IsAddListener("8"));
    MsgUtil::removeAllEventListener();
    EXPECT_FALSE(MsgUtil::IsAddListener("8"));
    // The registry is empty at this point, so a counter restarted by removeAllEventListener would
    // hand out a key no greater than ka.
    EXPECT_GT(MsgUtil::addEventListener("8", a), ka) << "keys are never reused";
}

TEST_F(MsgUtilTest, AListenerMayRemoveListenersWhileItIsCalled) {
    funcDelegate second = Recorder("second");
    MsgUtil::addEventListener("9", funcDelegate([&](const std::any&) {
                                  heard_.push_back("first");
                                  // Drops the whole type, the running callback included, so
                                  // dispatch cannot depend on the registry's own list staying in
                                  // place during the loop.
                                  MsgUtil::removeEventListener("9");
                              }));
    MsgUtil::addEventListener("9", second);
    MsgUtil::dispatch("9", std::string("m"));
    EXPECT_EQ(heard_, (std::vector<std::string>{"first", "second:m"})) << "this dispatch runs to its end";
    EXPECT_FALSE(MsgUtil::IsAddListener("9"));
}

}  // namespace
