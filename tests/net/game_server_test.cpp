// The client against the game-server peer process: the protocol byte for byte both ways, and
// each way the peer can misbehave.
#include <gtest/gtest.h>

#include "net/net_mgr.h"
#include "net_test_support.h"

using nettest::Bytes;

namespace {

// Messages under this id carry a command to the peer as body text, such as "split", "merge 3" or
// "close". The tests that check the complete list of received ids find no answer under this id.
constexpr std::int32_t kControlId = 10019999;
// The reply to "big 5000" comes back under this id and not under kControlId.
constexpr std::int32_t kBigId = 10019998;

Bytes Of(const std::string& s) { return Bytes(s.begin(), s.end()); }

class GameServerTest : public nettest::NetTest {
protected:
    // The process has to run before Init, which needs its port. Init also returns true when a
    // connect is refused, so the count of NetConnectError is what shows that the connection
    // stands.
    NetMgr* Connect(const std::vector<std::string>& args = {}) {
        server_ = std::make_unique<nettest::GameServerProcess>(args);
        NetMgr* mgr = NetMgr::Instance();
        EXPECT_TRUE(mgr->Init("127.0.0.1", server_->Port()));
        EXPECT_EQ(Count("Net.NetConnectError"), 0);
        return mgr;
    }
    // Counts over the whole record of the test, so messages that arrived before the call count
    // too. The count starts again from zero on each turn.
    bool Received(std::int32_t id, std::size_t n = 1) {
        return PumpUntil([&] {
            std::size_t got = 0;
            for (const auto& c : Calls("Net.ReceiveMsg")) got += c.id == id;
            return got >= n;
        });
    }
    // Keeps arrival order. Indexing the result with [0] needs a successful Received(id) first,
    // since an id without messages gives an empty vector.
    std::vector<nettest::ScriptCall> From(std::int32_t id) {
        std::vector<nettest::ScriptCall> out;
        for (const auto& c : Calls("Net.ReceiveMsg"))
            if (c.id == id) out.push_back(c);
        return out;
    }
    std::unique_ptr<nettest::GameServerProcess> server_;
};

TEST_F(GameServerTest, HeartbeatsAreAnsweredAndBodiesOfEverySizeEchoBackUnscrambled) {
    NetMgr* mgr = Connect();
    mgr->StartHeart();
    ASSERT_TRUE(Received(NetMgr::HeartbeatId));
    // The lengths are 0, 5, 16, 17 and 3000, which covers no block, a part of one 16-byte block,
    // exactly one, one byte over, and many.
    const std::vector<std::string> bodies = {"", "hello", "exactly sixteen!", "seventeen bytes!!",
                                             std::string(3000, 'q')};
    // All five requests, ids 40 to 44, go out before the first wait, so a mix-up between answers
    // under way together would show as a wrong body.
    for (std::size_t i = 0; i < bodies.size(); ++i) mgr->SendMsg(static_cast<std::int32_t>(40 + i), Of(bodies[i]));
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        const auto id = static_cast<std::int32_t>(40 + i);
        ASSERT_TRUE(Received(id)) << id;
        EXPECT_EQ(From(id)[0].body, Of(bodies[i])) << "the server unscrambled it with the out key and the salt";
    }
    EXPECT_FALSE(mgr->OffLine());
    EXPECT_EQ(Count("Net.NetOutTime"), 0);
}

// The notice is pushed once, right after the answer to the first real request: not after a
// heartbeat or a control message, and not again after later requests.
TEST_F(GameServerTest, TheNoticeIsPushedOnceAfterTheFirstRequestsAnswer) {
    constexpr std::int32_t kNoticeId = 10019996;
    NetMgr* mgr = Connect({"--notice", "今日公告"});
    mgr->SendMsg(NetMgr::HeartbeatId, {});
    mgr->SendMsg(kControlId, Of("talk"));
    ASSERT_TRUE(Received(NetMgr::HeartbeatId));
    EXPECT_TRUE(From(kNoticeId).empty());
    mgr->SendMsg(70, Of("login"));
    mgr->SendMsg(71, Of("again"));
    ASSERT_TRUE(Received(71));
    ASSERT_TRUE(Received(kNoticeId));
    const auto calls = Calls("Net.ReceiveMsg");
    std::vector<std::int32_t> order;
    // The heartbeat's answer is left out, and a notice set off by the control message would stand
    // before 70 in this list and fail the comparison.
    for (const auto& c : calls)
        if (c.id != NetMgr::HeartbeatId) order.push_back(c.id);
    EXPECT_EQ(order, (std::vector<std::int32_t>{70, kNoticeId, 71}));
    EXPECT_EQ(From(kNoticeId)[0].body, Of("今日公告"));
}

TEST_F(GameServerTest, SplitWritesAndFramesOverTheReadBufferArriveWhole) {
    NetMgr* mgr = Connect();
    // The command goes ahead of request 61 because it is the answer to 61 that should arrive in
    // pieces.
    mgr->SendMsg(kControlId, Of("split"));
    mgr->SendMsg(61, Of("in pieces"));
    mgr->SendMsg(kControlId, Of("big 5000"));
    ASSERT_TRUE(Received(kBigId));
    ASSERT_TRUE(Received(61));
    EXPECT_EQ(From(61)[0].body, Of("in pieces"));
    const Bytes big = From(kBigId)[0].body;
    ASSERT_EQ(big.size(), 5000u);
    // The period 251 is no divisor of a power of two, so a lost or repeated chunk shows: after a
    // slip of 1024 bytes the values are off by 1024 % 251 = 20.
    for (std::size_t i = 0; i < big.size(); ++i) ASSERT_EQ(big[i], i % 251) << i;
}

TEST_F(GameServerTest, MergedAnswersAreDispatchedInOrderInTheFrameTheyArrive) {
    NetMgr* mgr = Connect();
    // The command asks for three answers to be joined, so it has to precede the requests 71, 72
    // and 73.
    mgr->SendMsg(kControlId, Of("merge 3"));
    for (int id : {71, 72, 73}) mgr->SendMsg(id, Of(std::to_string(id)));
    ASSERT_TRUE(Received(73));
    const auto got = Calls("Net.ReceiveMsg");
    ASSERT_EQ(got.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(got[static_cast<std::size_t>(i)].id, 71 + i);
    EXPECT_EQ(got[0].frame, got[2].frame);
}

// One way for the peer to fail: name becomes the test's suffix, command is the body sent under
// kControlId, and report is a part of the text expected in Net.NetOutTime.
struct Misbehaviour {
    const char* name;
    const char* command;
    const char* report;
};
// GoogleTest finds this by argument-dependent lookup and prints the name for a failing case in
// place of the raw struct.
void PrintTo(const Misbehaviour& c, std::ostream* os) { *os << c.name; }

class GameServerMisbehaviour : public GameServerTest, public ::testing::WithParamInterface<Misbehaviour> {};

TEST_P(GameServerMisbehaviour, IsReportedOnceAsNetOutTime) {
    NetMgr* mgr = Connect();
    mgr->StartHeart();
    // One message must have arrived before the fault, because silence is not reported on a
    // connection that has received nothing. The "silent" case depends on this.
    ASSERT_TRUE(Received(NetMgr::HeartbeatId));
    mgr->SendMsg(kControlId, Of(GetParam().command));
    ASSERT_TRUE(PumpUntil([&] { return Count("Net.NetOutTime") == 1; }));
    EXPECT_NE(Calls("Net.NetOutTime")[0].text.find(GetParam().report), std::string::npos)
        << Calls("Net.NetOutTime")[0].text;
    EXPECT_TRUE(mgr->OffLine());
    // Longer than the 30 s silence limit, so a second report caused by the silence after the fault
    // would be counted.
    RunSeconds(35);
    EXPECT_EQ(Count("Net.NetOutTime"), 1);
}

// The trailing space in the length texts ends the number, so "length 4 " cannot match a report
// about 40. 2147483647 is the largest signed 32-bit value.
INSTANTIATE_TEST_SUITE_P(Commands, GameServerMisbehaviour,
                         ::testing::Values(Misbehaviour{"Close", "close", "Net connection closed by the server"},
                                           Misbehaviour{"Reset", "reset", "SocketException"},
                                           Misbehaviour{"PrefixOnlyFrame", "frame 4", "Net frame length 4 "},
                                           Misbehaviour{"OversizedFrame", "frame 2147483647",
                                                        "Net frame length 2147483647 "},
                                           Misbehaviour{"Silent", "silent", "Net connect out time"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
