/*
 * Pins down the order and identity rules of the EventDispatcher singleton. The tests register
 * labelled delegates on hub, and each one that runs appends its label to calls, so calls shows
 * after a Dispatch who ran and in which order. A dispatch walks the live list: a listener that
 * removes or adds listeners changes the walk under way, and an exception it throws reaches whoever
 * called Dispatch.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/engine_fixture.h"
#include "util/event_dispatcher.h"

using testing::ElementsAre;

namespace {

class Dispatcher : public testsupport::EngineTest {
protected:
    EventDispatcher& hub = *EventDispatcher::Instance();
    std::vector<std::string> calls;
    // The label is captured by value, because the argument may be a temporary that is gone before
    // the first dispatch.
    EventDispatcherDelegate Note(const std::string& label) {
        return EventDispatcherDelegate([this, label](const std::any&) { calls.push_back(label); });
    }
};

TEST_F(Dispatcher, ACallbackIsHeldOncePerNameAndReAddingMovesItToTheEnd) {
    auto a = Note("A"), b = Note("B");
    hub.AddListener("e", a);
    hub.AddListener("e", b);
    hub.AddListener("e", a);
    hub.Dispatch("e");
    EXPECT_THAT(calls, ElementsAre("B", "A"));
    EXPECT_EQ(hub.ListenerCount("e"), 2u);

    hub.RemoveListener("e", a);
    hub.RemoveListener("e", b);
    EXPECT_TRUE(hub.HasEvent("e")) << "the name stays with an empty list";
    calls.clear();
    hub.Dispatch("e");
    hub.Dispatch("nobody");
    EXPECT_TRUE(calls.empty());
}

TEST_F(Dispatcher, RemovingDuringDispatchSkipsTheNextAndAddingCallsTheNewOne) {
    // Declared before it is assigned, so that the lambda can capture it by reference and remove
    // itself.
    EventDispatcherDelegate a;
    auto b = Note("B"), c = Note("C"), d = Note("D");
    a = EventDispatcherDelegate([&](const std::any&) {
        calls.push_back("A");
        hub.RemoveListener("e", a);
    });
    hub.AddListener("e", a);
    hub.AddListener("e", b);
    hub.AddListener("e", c);
    hub.Dispatch("e");
    // A leaves slot 0, B slides into it, and the walk goes on with slot 1, which now holds C.
    EXPECT_THAT(calls, ElementsAre("A", "C"));
    calls.clear();
    hub.Dispatch("e");
    EXPECT_THAT(calls, ElementsAre("B", "C"));

    // Added during a dispatch: called in the same one.
    calls.clear();
    hub.AddListener("f", EventDispatcherDelegate([&](const std::any&) {
                        calls.push_back("F");
                        hub.AddListener("f", d);
                        hub.AddListener("brand new", b);  // a new name while "f" is being walked
                    }));
    hub.Dispatch("f");
    EXPECT_THAT(calls, ElementsAre("F", "D"));
}

TEST_F(Dispatcher, PayloadsArriveAndAnExceptionEndsTheDispatchAtTheCaller) {
    std::string got;
    hub.AddListener("DownLoadText",
                    EventDispatcherDelegate([&](const std::any& evt) { got = std::any_cast<std::string>(evt); }));
    // any_cast needs the exact type: a literal held as const char* would make it throw
    // std::bad_any_cast.
    hub.Dispatch("DownLoadText", std::string("---进入游戏---"));
    EXPECT_EQ(got, "---进入游戏---");

    hub.AddListener("bad",
                    EventDispatcherDelegate([](const std::any&) { throw std::runtime_error("listener failed"); }));
    hub.AddListener("bad", Note("after"));
    EXPECT_THROW(hub.Dispatch("bad"), std::runtime_error);
    EXPECT_TRUE(calls.empty());
}

TEST_F(Dispatcher, KeyedDelegatesMatchByKey) {
    int owner = 0;
    hub.AddListener("k", EventDispatcherDelegate(&owner, 7, [&](const std::any&) { calls.push_back("keyed"); }));
    hub.AddListener("k", EventDispatcherDelegate(&owner, 7, [&](const std::any&) { calls.push_back("keyed again"); }));
    hub.Dispatch("k");
    EXPECT_THAT(calls, ElementsAre("keyed again"));
    // Owner and key decide the match, so a null callback is enough to remove the listener.
    hub.RemoveListener("k", EventDispatcherDelegate(&owner, 7, nullptr));
    EXPECT_EQ(hub.ListenerCount("k"), 0u);
}

}  // namespace
