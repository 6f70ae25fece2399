// Received messages reaching listeners and scripts, the silence rule, and every failure the
// manager reports to the scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "net/ipv6_util.h"
#include "net/msg_util.h"
#include "net/net_mgr.h"
#include "net/receive_area.h"
#include "net_test_support.h"

using engine::LogType;
using nettest::Bytes;
using nettest::RawPeer;
using nettest::ServerFrame;

namespace {

class NetMgrDispatchTest : public nettest::NetTest {
protected:
    // Init returns true for a refused connect as well, so it is Accept that proves the connection.
    // Calling it after Init works because the system completes the connect for a listening socket.
    NetMgr* Connect(RawPeer& peer) {
        NetMgr* mgr = NetMgr::Instance();
        EXPECT_TRUE(mgr->Init("127.0.0.1", peer.Port()));
        EXPECT_TRUE(peer.Accept());
        return mgr;
    }
    // Waits, without running a frame, until `n` messages are queued.
    void AwaitQueued(NetMgr* mgr, std::size_t n) {
        ASSERT_TRUE(nettest::WaitFor([&] { return mgr->PendingMsgCount() >= n; }));
    }
    RawPeer peer_;
};

TEST_F(NetMgrDispatchTest, MessagesOfOneFrameReachTheScriptsInArrivalOrderInThatFrame) {
    NetMgr* mgr = Connect(peer_);
    // The negative id checks that ids are read as signed, and the empty body that a message may
    // end right after its id.
    peer_.Write(nettest::Concat({ServerFrame(501, {1, 2}), ServerFrame(-7, {}), ServerFrame(502, {3})}));
    AwaitQueued(mgr, 3);
    Eng().Frame();
    const auto got = Calls("Net.ReceiveMsg");
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].id, 501);
    EXPECT_EQ(got[0].body, (Bytes{1, 2})) << "the reader starts right after the id";
    EXPECT_EQ(got[1].id, -7);
    EXPECT_TRUE(got[1].body.empty());
    EXPECT_EQ(got[2].id, 502);
    EXPECT_EQ(got[0].frame, got[2].frame);
    // None of these three is a heartbeat, so any kind of message renews the time from which
    // silence is measured.
    EXPECT_EQ(mgr->LastHeartbeatTime(), Eng().RealTime());
}

TEST_F(NetMgrDispatchTest, AListenerTakesItsIdsMessagesBeforeTheScripts) {
    NetMgr* mgr = Connect(peer_);
    std::vector<Bytes> heard;
    // Listeners are registered under the id's decimal text, and the value handed to them holds
    // Bytes. Asking for another type would throw std::bad_any_cast.
    MsgUtil::addEventListener("123", [&](const std::any& bc) { heard.push_back(std::any_cast<const Bytes&>(bc)); });
    peer_.Write(nettest::Concat({ServerFrame(123, {7, 8, 9}), ServerFrame(456, {1}), ServerFrame(123, {})}));
    AwaitQueued(mgr, 3);
    Eng().Frame();
    EXPECT_EQ(heard, (std::vector<Bytes>{{7, 8, 9}, {}}));
    const auto scripts = Calls("Net.ReceiveMsg");
    // Messages taken by the listener do not reach the scripts as well.
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0].id, 456);
}

TEST_F(NetMgrDispatchTest, AFailingHandlerLosesItsMessageAndTheRestWaitForTheNextFrame) {
    NetMgr* mgr = Connect(peer_);
    // The exception leaves the listener and must be caught by the engine, so that it costs one
    // message and not the connection.
    MsgUtil::addEventListener("1", [](const std::any&) { throw std::runtime_error("handler broke"); });
    peer_.Write(nettest::Concat({ServerFrame(1), ServerFrame(2), ServerFrame(3)}));
    AwaitQueued(mgr, 3);
    Eng().Frame();
    EXPECT_EQ(Count("Net.ReceiveMsg"), 0);
    EXPECT_EQ(log_.Count(LogType::Error, "handler broke"), 1);
    // Message 1 has already left the queue and is not tried again. Messages 2 and 3 wait and both
    // arrive in the next frame.
    EXPECT_EQ(mgr->PendingMsgCount(), 2u);
    Eng().Frame();
    const auto got = Calls("Net.ReceiveMsg");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].id, 2);
    EXPECT_EQ(got[1].id, 3);
}

// A stream over several of the areas the connection reads into, handled frame by frame while it
// arrives (so that handled areas are lent again): small messages of every size around a read,
// large ones among them, all reach the scripts whole and in order.
TEST_F(NetMgrDispatchTest, AStreamOverManyReadAreasReachesTheScriptsWholeAndInOrder) {
    NetMgr* mgr = Connect(peer_);
    // Bodies range from none through some close to 1 KiB up to 12000 bytes. The eleven sizes
    // repeat in turn, so frames begin at shifting places in the reads.
    const std::size_t bodies[] = {0, 1, 1011, 1012, 1020, 2500, 4092, 4093, 12000, 64, 700};
    std::vector<Bytes> sent;
    Bytes stream;
    while (stream.size() < 4 * ReceiveArea::kBytes) {
        const auto i = static_cast<std::int32_t>(sent.size());
        Bytes body(bodies[sent.size() % std::size(bodies)]);
        // The id is the index, and byte k of message i is i * 31 + k modulo 256: message 2 starts
        // with 62, message 9 with 279 - 256 = 23. Bytes taken from a neighbour would therefore
        // differ.
        for (std::size_t k = 0; k < body.size(); ++k) body[k] = static_cast<std::uint8_t>(i * 31 + k);
        const Bytes frame = ServerFrame(i, body);
        stream.insert(stream.end(), frame.begin(), frame.end());
        sent.push_back(std::move(body));
    }
    // Writing needs its own thread, since a write can block once the network's buffers are full,
    // and they empty while the frames below run. The cuts at 100000 bytes pay no heed to frame
    // borders.
    std::thread writer([&] {
        for (std::size_t at = 0; at < stream.size(); at += 100000) {
            peer_.Write(Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at),
                              stream.begin() + static_cast<std::ptrdiff_t>(std::min(at + 100000, stream.size()))));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const bool all = PumpUntil([&] { return calls_.size() >= sent.size(); });
    // Joined before the ASSERT: a failing one returns from the test, and destroying a thread that
    // is still joinable ends the process.
    writer.join();
    ASSERT_TRUE(all) << calls_.size() << " of " << sent.size();
    // The record holds reports too, so an unexpected NetOutTime would make the count too high.
    ASSERT_EQ(calls_.size(), sent.size()) << "nothing but the messages reached the scripts";
    for (std::size_t i = 0; i < sent.size(); ++i) {
        ASSERT_EQ(calls_[i].id, static_cast<std::int32_t>(i));
        ASSERT_EQ(calls_[i].body, sent[i]) << "message " << i;
    }
    EXPECT_EQ(mgr->PendingMsgCount(), 0u);
}

// A server faster than the scripts (here no frame runs at all for a while) is held back by the
// network once the received bytes waiting for the main thread reach the configured bound; the
// frames after take everything, whole and in order.
class NetMgrReceiveBound : public NetMgrDispatchTest {
protected:
    // SetUp writes this into the configuration as netReceiveCap.
    static constexpr std::size_t kCap = 64 * 1024;
    // With 64000 messages this makes 64 MB of bodies, more than the 36 MiB the two network buffers
    // may hold together.
    static constexpr std::size_t kBody = 1000;
    // Far more than the network's buffers on both sides can hold (a loopback receive buffer
    // may grow to 32 MiB, a send buffer to 4 MiB).
    static constexpr std::int32_t kMessages = 64000;
    // A reader that ignored the bound would take far more than it meanwhile.
    static constexpr auto kTimeToOverrun = std::chrono::milliseconds(300);

    void SetUp() override {
        // Registered ahead of Connect, so that the bound is set by the time Init opens the
        // connection.
        nettest::RegisterConfig("\"netReceiveCap\": " + std::to_string(kCap));
        for (std::int32_t i = 0; i < kMessages; ++i) {
            // The fill byte is i * 7 modulo 256, so message 37 is filled with 259 - 256 = 3. As 7
            // is odd, 256 messages in a row all have different fills.
            const Bytes frame = ServerFrame(i, Bytes(kBody, static_cast<std::uint8_t>(i * 7)));
            stream_.insert(stream_.end(), frame.begin(), frame.end());
        }
    }
    // What may wait: the bound, passed by at most the reads of one turn (64 reads of 1 KiB).
    void ExpectHeldAtTheBound(NetMgr* mgr) {
        // No frame runs during the sleep, so nothing leaves the queue and the bound alone can stop
        // the reading.
        std::this_thread::sleep_for(kTimeToOverrun);
        // A waiting message counts as its body and the 4 bytes of its id. The limit is 65536 +
        // 131072 = 196608 bytes, so at 1004 bytes each up to 195 messages may wait.
        EXPECT_LE(mgr->PendingMsgCount() * (kBody + 4), kCap + 128 * 1024);
        // written_ grows after a chunk's write has returned, so a value below the full size means
        // that the writer is not done.
        EXPECT_LT(written_.load(), stream_.size()) << "the server is held back";
    }
    // Up to 64 KiB from at. The last chunk is cut at the end of the stream.
    Bytes Chunk(std::size_t at) const {
        return Bytes(stream_.begin() + static_cast<std::ptrdiff_t>(at),
                     stream_.begin() + static_cast<std::ptrdiff_t>(std::min(at + 65536, stream_.size())));
    }
    Bytes stream_;
    // Atomic because the writer thread adds to it while the test thread reads it.
    std::atomic<std::size_t> written_{0};
};

TEST_F(NetMgrReceiveBound, HoldsTheServerBackAndLosesNothing) {
    NetMgr* mgr = Connect(peer_);
    // The writer is expected to block in Write until the frames below make room, so it cannot
    // share the test's thread.
    std::thread writer([&] {
        for (std::size_t at = 0; at < stream_.size(); at += 65536) {
            const Bytes chunk = Chunk(at);
            peer_.Write(chunk);
            written_ += chunk.size();
        }
    });
    ExpectHeldAtTheBound(mgr);
    const bool all = PumpUntil([&] { return calls_.size() >= static_cast<std::size_t>(kMessages); });
    // Comes before the ASSERTs for the same reason as in the stream test: a return with the thread
    // unjoined would end the process.
    writer.join();
    ASSERT_TRUE(all) << calls_.size() << " of " << kMessages;
    ASSERT_EQ(calls_.size(), static_cast<std::size_t>(kMessages));
    for (std::int32_t i = 0; i < kMessages; ++i) {
        // Ids must match their place in the record, so a lost, doubled or swapped message fails at
        // the first wrong index.
        ASSERT_EQ(calls_[static_cast<std::size_t>(i)].id, i);
        ASSERT_EQ(calls_[static_cast<std::size_t>(i)].body, Bytes(kBody, static_cast<std::uint8_t>(i * 7))) << i;
    }
}

TEST_F(NetMgrReceiveBound, AConnectionHeldBackStillClosesAtOnce) {
    NetMgr* mgr = Connect(peer_);
    std::thread writer([&] {
        for (std::size_t at = 0; at < stream_.size(); at += 65536) {
            // TryWrite reports the lost connection as false, which is the expected way out of this
            // loop.
            const Bytes chunk = Chunk(at);
            if (!peer_.TryWrite(chunk)) return;  // the client went away
            written_ += chunk.size();
        }
    });
    ExpectHeldAtTheBound(mgr);
    // No frame has taken anything yet, so the connection is still held at its bound. Close must
    // not wait for the queue to empty.
    mgr->Close();
    writer.join();  // ends once the client's end of the connection is gone
    // The writer stopped early, so it was the close that freed it and not a client that read
    // everything.
    EXPECT_LT(written_.load(), stream_.size());
}

TEST_F(NetMgrDispatchTest, SilenceIsReportedOnceAndAgainOnlyAfterStartHeart) {
    NetMgr* mgr = Connect(peer_);
    peer_.Write(ServerFrame(9));
    ASSERT_TRUE(PumpUntil([&] { return Count("Net.ReceiveMsg") == 1; }));
    // 29 s stays under the 30 s limit, and the 3 s that follow pass it.
    RunSeconds(29);
    EXPECT_EQ(Count("Net.NetOutTime"), 0);
    RunSeconds(3);
    ASSERT_EQ(Count("Net.NetOutTime"), 1);
    EXPECT_EQ(Calls("Net.NetOutTime")[0].text, "Net connect out time");
    EXPECT_TRUE(mgr->OffLine());
    RunSeconds(60);
    EXPECT_EQ(Count("Net.NetOutTime"), 1) << "no further report while off line";

    mgr->StartHeart();
    EXPECT_FALSE(mgr->OffLine());
    // StartHeart sends a heartbeat straight away. It has no body, so the request is the 11-byte
    // header.
    EXPECT_EQ(peer_.ReadRequest().size(), 11u);
    // A short wait is enough because the silence is counted from the last message, not from
    // StartHeart.
    RunSeconds(2.1);
    EXPECT_EQ(Count("Net.NetOutTime"), 2) << "the last message is still over 30 s old";
}

TEST_F(NetMgrDispatchTest, NoSilenceIsReportedBeforeTheFirstMessage) {
    NetMgr* mgr = Connect(peer_);
    mgr->StartHeart();
    // More than twice the silence limit, with heartbeats going out and nothing coming back.
    RunSeconds(65);
    EXPECT_EQ(Count("Net.NetOutTime"), 0);
    // -1 stands for no message received so far, and the silence rule does not apply while it
    // holds.
    EXPECT_EQ(mgr->LastHeartbeatTime(), -1);
}

// The mends: a connection that ends or delivers nonsense is reported at the next frame, once,
// instead of after 30 s of silence.
struct Fault {
    // Used as the test's suffix. The function act then does the damage on the accepted peer, and
    // text is a part of the report it should cause.
    const char* name;
    std::function<void(RawPeer&)> act;
    const char* text;
};
void PrintTo(const Fault& c, std::ostream* os) { *os << c.name; }

class NetMgrFault : public NetMgrDispatchTest, public ::testing::WithParamInterface<Fault> {};

// Sends a length, high byte first, and nothing after it: 1025 goes out as 0, 0, 4, 1. The client
// must reject the frame from its prefix, since waiting for the rest would end in the silence
// report.
void Prefix(RawPeer& peer, std::uint32_t length) {
    peer.Write({static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
                static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
}

TEST_P(NetMgrFault, IsReportedAsNetOutTimeOnceWithAClearText) {
    // Has to be registered before Connect. It makes 1025 a length just over the cap.
    nettest::RegisterConfig("\"netFrameCap\": 1024");
    NetMgr* mgr = Connect(peer_);
    mgr->StartHeart();
    ASSERT_EQ(peer_.ReadRequest().size(), 11u);  // read, so that a close sends no reset
    // A message is received first so that the silence rule is active. The 40 s below could then
    // bring a second report if the first one did not stop it.
    peer_.Write(ServerFrame(3, {1}));
    ASSERT_TRUE(PumpUntil([&] { return Count("Net.ReceiveMsg") == 1; }));
    GetParam().act(peer_);
    ASSERT_TRUE(PumpUntil([&] { return Count("Net.NetOutTime") == 1; }));
    EXPECT_NE(Calls("Net.NetOutTime")[0].text.find(GetParam().text), std::string::npos)
        << Calls("Net.NetOutTime")[0].text;
    EXPECT_TRUE(mgr->OffLine());
    EXPECT_EQ(mgr->ConnectionState(), TransportState::closed);
    // Sending on a connection that has ended still returns true and the message goes nowhere.
    // False is the answer before any Init.
    EXPECT_TRUE(mgr->SendMsg(4, Bytes{1, 2}));
    RunSeconds(40);
    EXPECT_EQ(Count("Net.NetOutTime"), 1);
    EXPECT_EQ(Count("Net.ReceiveMsg"), 1);
}

// The frame lengths sit just outside the accepted range: 4 leaves no room for an id, and 1025 is
// one over the cap set in the test.
INSTANTIATE_TEST_SUITE_P(Faults, NetMgrFault,
                         ::testing::Values(Fault{"PeerClosed", [](RawPeer& p) { p.Close(); },
                                                 "Net connection closed by the server"},
                                           Fault{"PeerReset", [](RawPeer& p) { p.Reset(); }, "SocketException"},
                                           Fault{"LengthFour", [](RawPeer& p) { Prefix(p, 4); }, "Net frame length 4 "},
                                           Fault{"LengthOverTheConfiguredCap", [](RawPeer& p) { Prefix(p, 1025); },
                                                 "Net frame length 1025 "}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetMgrDispatchTest, ARefusedConnectIsReportedDuringInitAndLaterSendsSayNothing) {
    int port;
    {
        // Gives up its port at the end of the block, so the connect is refused.
        RawPeer gone;
        port = gone.Port();
    }
    NetMgr* mgr = NetMgr::Instance();
    // True although nothing is connected: a caller learns of a refused connect through
    // Net.NetConnectError, not through the result.
    EXPECT_TRUE(mgr->Init("127.0.0.1", port));
    ASSERT_EQ(Count("Net.NetConnectError"), 1) << "reported inside Init";
    EXPECT_NE(Calls("Net.NetConnectError")[0].text.find("SocketException"), std::string::npos);
    EXPECT_TRUE(mgr->SendMsg(5, Bytes{1}));
    RunSeconds(40);
    // No message ever arrived, so the 40 s do not count as silence, and the send above brings no
    // second connect report.
    EXPECT_EQ(Count("Net.NetOutTime"), 0);
    EXPECT_EQ(Count("Net.NetConnectError"), 1);
}

TEST_F(NetMgrDispatchTest, AConnectThatHangsIsBoundedByTheConfiguredTimeOut) {
    RawPeer stuck("127.0.0.1", 0);
    // With the queue of waiting connections full, a new connect is neither accepted nor refused.
    // It hangs until the client's own limit ends it.
    stuck.FillBacklog();
    NetMgr* mgr = NetMgr::Instance();
    EXPECT_TRUE(mgr->Init("127.0.0.1", stuck.Port()));
    ASSERT_EQ(Count("Net.NetConnectError"), 1);
    EXPECT_NE(Calls("Net.NetConnectError")[0].text.find("no answer within 500 ms"), std::string::npos)
        << Calls("Net.NetConnectError")[0].text;
}

TEST_F(NetMgrDispatchTest, AHostThatDoesNotResolveFailsInitWithoutAConnectReport) {
    NetMgr* mgr = NetMgr::Instance();
    // An unresolved host is the case where Init returns false, unlike a refused or hanging
    // connect.
    EXPECT_FALSE(mgr->Init("no-such-host.invalid", 80));
    EXPECT_EQ(log_.Count(LogType::Error, "==GetIpAddressByHostName err=="), 1);
    // The lookup gives back the name it was asked for, so the result line carries the name and not
    // an address.
    EXPECT_EQ(log_.Count(LogType::Error, "==GetIpAddressByHostName ip==no-such-host.invalid"), 1);
    EXPECT_EQ(log_.Count(LogType::Error, "NetMgr.Init(\"no-such-host.invalid\", 80)"), 1);
    EXPECT_EQ(Count("Net.NetConnectError"), 0);
}

TEST_F(NetMgrDispatchTest, ANameWithSurroundingSpaceIsTrimmedAndResolved) {
    // Listen where this machine's resolver puts the name first (IPv4 or IPv6).
    const std::string address = IPv6Util::GetIpAddressByHostName("localhost");
    RawPeer peer(address);
    NetMgr* mgr = NetMgr::Instance();
    EXPECT_TRUE(mgr->Init("  localhost \t", peer.Port()));
    ASSERT_TRUE(peer.Accept());
    EXPECT_EQ(Count("Net.NetConnectError"), 0);
    // Two lines: one from the lookup at the top of this test and one from Init. The same address
    // in both shows that the spaces and the tab were removed before resolving.
    EXPECT_EQ(log_.Count(LogType::Error, "==GetIpAddressByHostName ip==" + address), 2);
}

TEST_F(NetMgrDispatchTest, SendingBeforeInitIsAnErrorAndEndsTheHeartbeatThread) {
    NetMgr* mgr = NetMgr::Instance();
    EXPECT_FALSE(mgr->SendMsg(1, Bytes{1}));
    EXPECT_EQ(log_.Count(LogType::Error, "before Init"), 1);
    // The heartbeat thread meets the same error in its first send, logs it and ends. The count of
    // one below shows that it did not go on trying.
    mgr->StartHeart();
    EXPECT_TRUE(nettest::WaitFor([&] { return log_.Contains("heartbeat catch error :"); }));
    EXPECT_EQ(log_.Count(LogType::Log, "heartbeat catch error :NetMgr.SendMsg(10010003) before Init"), 1);
}

TEST_F(NetMgrDispatchTest, AfterCloseNothingIsSentAndNothingReported) {
    NetMgr* mgr = Connect(peer_);
    mgr->StartHeart();
    EXPECT_EQ(peer_.ReadRequest().size(), 11u);
    mgr->Close();
    EXPECT_TRUE(mgr->OffLine());
    // Accepted without an error, though the connection is gone.
    EXPECT_TRUE(mgr->SendMsg(8, Bytes{1, 2, 3}));
    EXPECT_TRUE(peer_.SeesEnd());
    RunSeconds(5);
    // A close the client asked for is not a failure, so the scripts hear nothing of it.
    EXPECT_EQ(Count("Net.NetOutTime"), 0);
}

TEST_F(NetMgrDispatchTest, InitReplacesTheConnectionAndGoesOffLine) {
    NetMgr* mgr = Connect(peer_);
    mgr->StartHeart();
    EXPECT_EQ(peer_.ReadRequest().size(), 11u);
    RawPeer second;
    EXPECT_TRUE(mgr->Init("127.0.0.1", second.Port()));
    ASSERT_TRUE(second.Accept());
    EXPECT_TRUE(peer_.SeesEnd()) << "the old connection is closed";
    // Init leaves the manager off line until the next StartHeart, even with the new connection
    // open.
    EXPECT_TRUE(mgr->OffLine());
    // Being off line does not hold back requests. This one is also the first frame on the new
    // connection, so no heartbeat of the old one went ahead of it.
    mgr->SendMsg(77);
    const Bytes frame = second.ReadRequest();
    ASSERT_EQ(frame.size(), 11u);
    EXPECT_EQ(nettest::Big32(&frame[5]), 77);
}

// A handler that reconnects (Init and StartHeart from the message it is handling) must not be
// told of the end of the connection it replaced.
TEST_F(NetMgrDispatchTest, AnErrorOfAReplacedConnectionIsNotReportedOnTheNewOne) {
    NetMgr* mgr = Connect(peer_);
    mgr->StartHeart();
    ASSERT_EQ(peer_.ReadRequest().size(), 11u);
    RawPeer second;
    // The listener runs inside the frame's dispatch, so the old connection is replaced while its
    // own end still waits to be reported.
    MsgUtil::addEventListener("9", [&](const std::any&) {
        EXPECT_TRUE(mgr->Init("127.0.0.1", second.Port()));
        mgr->StartHeart();
    });
    // The message and the end of its connection arrive before the frame that handles them.
    peer_.Write(ServerFrame(9));
    // The heartbeat was read above, so this close is an orderly one and does not destroy message 9
    // on its way.
    peer_.Close();
    AwaitQueued(mgr, 1);
    // Both waits run no frame. That way the message and the end of its connection are there
    // together when the single frame below starts.
    ASSERT_TRUE(nettest::WaitFor([&] { return mgr->ConnectionState() == TransportState::closed; }));
    Eng().Frame();
    // Accepted after the frame, because the connect happens in the listener during it.
    ASSERT_TRUE(second.Accept());
    RunSeconds(6);
    EXPECT_EQ(Count("Net.NetOutTime"), 0);
    EXPECT_FALSE(mgr->OffLine());
    // Two heartbeats, not one: the first comes with StartHeart, and the second shows that the
    // thread keeps running on the new connection.
    for (int beat = 0; beat < 2; ++beat) {
        const Bytes frame = second.ReadRequest();
        ASSERT_EQ(frame.size(), 11u);
        EXPECT_EQ(nettest::Big32(&frame[5]), NetMgr::HeartbeatId);
    }
}

TEST_F(NetMgrDispatchTest, QuittingClosesTheConnection) {
    NetMgr* mgr = Connect(peer_);
    mgr->StartHeart();
    EXPECT_EQ(peer_.ReadRequest().size(), 11u);
    // Ends the engine without a call to Close, so the shutdown itself has to stop the heartbeat
    // thread and let go of the socket.
    ShutdownEngine();
    EXPECT_TRUE(peer_.SeesEnd());
}

}  // namespace
