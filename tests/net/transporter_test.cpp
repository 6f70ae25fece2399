// The transport over real loopback connections: connecting, framing as the bytes really arrive,
// ordered writes from several threads, closing, and every way a connection fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <span>
#include <stdexcept>
#include <thread>
#include <utility>

#include "net/transporter.h"
#include "net_test_support.h"

using nettest::Bytes;
using nettest::RawPeer;
using nettest::ServerFrame;
using nettest::WaitFor;

namespace {

// Lends the transport memory for its reads in areas of `bytes` each, the way a receiver that
// keeps frames where they were read does. Areas are kept to the end, so that where each frame
// lay can be checked. Used on the transport's I/O thread only.
struct Lender {
    explicit Lender(std::size_t areaBytes) : bytes(areaBytes) {}
    std::size_t bytes;
    std::deque<Bytes> areas;
    std::vector<std::size_t> carries;  // of each lend after the first

    std::span<std::uint8_t> Lend(std::span<const std::uint8_t> carry) {
        if (!areas.empty()) carries.push_back(carry.size());
        Bytes& area = areas.emplace_back(bytes, 0xEE);
        std::copy(carry.begin(), carry.end(), area.begin());
        return area;
    }
    bool Holds(std::span<const std::uint8_t> frame) const {
        return std::any_of(areas.begin(), areas.end(), [&](const Bytes& a) {
            return frame.data() >= a.data() && frame.data() + frame.size() <= a.data() + a.size();
        });
    }
    void LendTo(Transporter& t, int frameLimit) {
        t.lend = [this](std::span<const std::uint8_t> carry) { return Lend(carry); };
        t.lentFrameLimit = frameLimit;
    }
};

// What the transport told us, filled on its I/O thread.
struct Record {
    mutable std::mutex mutex;
    std::vector<Bytes> frames;
    std::vector<bool> inLent;  // per frame: seen inside memory of `lender`
    const Lender* lender = nullptr;
    std::vector<std::string> errors;  // connect errors
    std::vector<std::string> faults;  // receive errors, send failures, "disconnect"

    Transporter::MessageProcesser Processor() {
        return [this](FrameCutter::Frame& frame) {
            std::lock_guard lock(mutex);
            inLent.push_back(lender && lender->Holds(frame.Bytes()));
            frames.push_back(frame.Take());
        };
    }
    Transporter::ErrorCallBack Errors() {
        return [this](const std::string& text) {
            std::lock_guard lock(mutex);
            errors.push_back(text);
        };
    }
    Transporter::ErrorCallBack Faults() {
        return [this](const std::string& text) {
            std::lock_guard lock(mutex);
            faults.push_back(text);
        };
    }
    void Watch(Transporter& t) {
        t.onDisconnect = [this] { Faults()("disconnect"); };
        t.onReceiveError = Faults();
    }
    std::size_t FrameCount() const {
        std::lock_guard lock(mutex);
        return frames.size();
    }
    std::size_t FaultCount() const {
        std::lock_guard lock(mutex);
        return faults.size();
    }
};

class TransporterTest : public ::testing::Test {
protected:
    nettest::SafeLog log_;
    Record rec_;
};

TEST_F(TransporterTest, ConnectsToIPv4AndIPv6AndLogsTheAddressFamily) {
    for (const std::string address : {"127.0.0.1", "::1"}) {
        RawPeer peer(address);
        Transporter t(address, peer.Port(), rec_.Processor(), rec_.Errors());
        t.start();
        ASSERT_TRUE(peer.Accept()) << address;
        peer.Write(ServerFrame(9, {1, 2}));
        EXPECT_TRUE(WaitFor([&] { return rec_.FrameCount() == 1; })) << address;
        rec_.frames.clear();
    }
    EXPECT_TRUE(log_.Contains("127.0.0.1 -- InterNetwork"));
    EXPECT_TRUE(log_.Contains("::1 -- InterNetworkV6"));
    EXPECT_TRUE(rec_.errors.empty());
}

struct Delivery {
    const char* name;
    std::vector<Bytes> writes;  // each its own write, with a pause so that reads see them apart
    std::vector<Bytes> frames;
};
void PrintTo(const Delivery& c, std::ostream* os) { *os << c.name; }

class TransporterDelivery : public TransporterTest, public ::testing::WithParamInterface<Delivery> {};

// Into the transport's own buffer, and into lent memory barely larger than a read (so that an
// unfinished frame moves to a new area at nearly every read), frames up to 100 bytes kept where
// they were read.
TEST_P(TransporterDelivery, FramesArriveWholeInStreamOrder) {
    for (const bool lent : {false, true}) {
        SCOPED_TRACE(lent ? "into lent memory" : "into the own buffer");
        Record rec;
        Lender lender(100 + StateObject::BufferSize);
        RawPeer peer;
        Transporter t("127.0.0.1", peer.Port(), rec.Processor(), rec.Errors());
        rec.Watch(t);
        if (lent) {
            rec.lender = &lender;
            lender.LendTo(t, 100);
        }
        t.start();
        ASSERT_TRUE(peer.Accept());
        for (const Bytes& w : GetParam().writes) {
            peer.Write(w);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(WaitFor([&] { return rec.FrameCount() >= GetParam().frames.size(); }));
        std::lock_guard lock(rec.mutex);
        EXPECT_EQ(rec.frames, GetParam().frames);
        for (std::size_t i = 0; i < rec.frames.size(); ++i)
            EXPECT_EQ(rec.inLent[i], lent && rec.frames[i].size() <= 100) << "frame " << i;
        EXPECT_TRUE(rec.faults.empty());
    }
}

const Bytes kA = ServerFrame(100, {1, 2, 3}), kB = ServerFrame(200, {4}), kBig = ServerFrame(300, Bytes(5000, 0x42));

INSTANTIATE_TEST_SUITE_P(
    Reads, TransporterDelivery,
    ::testing::Values(Delivery{"TwoFramesInOneRead", {nettest::Concat({kA, kB})}, {kA, kB}},
                      Delivery{"PrefixSplitAcrossReads", {{kA[0]}, Bytes(kA.begin() + 1, kA.end())}, {kA}},
                      Delivery{"PrefixSplitThenRestWithNextFrame",
                               {Bytes(kA.begin(), kA.begin() + 2), Bytes(kA.begin() + 2, kA.end() - 1),
                                nettest::Concat({{kA.back()}, kB})},
                               {kA, kB}},
                      Delivery{"FrameOverTheReadBuffer", {kBig}, {kBig}},
                      Delivery{"FrameOverTheReadBufferInPieces",
                               {Bytes(kBig.begin(), kBig.begin() + 1500), Bytes(kBig.begin() + 1500, kBig.end())},
                               {kBig}}),
    [](const auto& info) { return std::string(info.param.name); });

// A long stream of frames of every size around the read buffer and the kept-frame limit, with
// large ones among them: into lent areas of a few reads each, every frame arrives whole and in
// order, those up to the limit seen where they were read (the start of one cut off by the end
// of an area carried to the next), the longer ones assembled apart. The same when the receiver
// holds on to nothing (it copies each frame), so that the reads start over at the front of the
// area before each read.
TEST_F(TransporterTest, IntoLentMemorySmallFramesAreSeenWhereTheyWereReadAndLargeOnesAssembled) {
    constexpr int kLimit = 3000;
    std::vector<Bytes> sent;
    const std::size_t bodies[] = {0, 1, 57, 1011, 1012, 1016, 2000, kLimit - 8, kLimit - 7, 9000, 3, 5000, 200};
    for (int i = 0; i < 400; ++i) {
        Bytes body(bodies[static_cast<std::size_t>(i) % std::size(bodies)]);
        for (std::size_t k = 0; k < body.size(); ++k) body[k] = static_cast<std::uint8_t>(i + k);
        sent.push_back(ServerFrame(i, body));
    }
    Bytes stream;
    for (const Bytes& f : sent) stream.insert(stream.end(), f.begin(), f.end());

    for (const bool released : {false, true}) {
        SCOPED_TRACE(released ? "started over before each read" : "kept");
        Record rec;
        Lender lender(4 * 1024 + kLimit);
        rec.lender = &lender;
        RawPeer peer;
        Transporter t("127.0.0.1", peer.Port(), rec.Processor(), rec.Errors());
        rec.Watch(t);
        lender.LendTo(t, kLimit);
        if (released) t.lentReleased = [] { return true; };
        t.start();
        ASSERT_TRUE(peer.Accept());
        // Uneven writes, so that reads end at ever other places in the frames.
        for (std::size_t at = 0, n = 1; at < stream.size(); at += n, n = n * 7 % 4999 + 1)
            peer.Write(Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at),
                             stream.begin() + static_cast<std::ptrdiff_t>(std::min(at + n, stream.size()))));
        ASSERT_TRUE(WaitFor([&] { return rec.FrameCount() >= sent.size(); }));
        std::lock_guard lock(rec.mutex);
        ASSERT_EQ(rec.frames.size(), sent.size());
        for (std::size_t i = 0; i < sent.size(); ++i) {
            ASSERT_EQ(rec.frames[i], sent[i]) << "frame " << i;
            EXPECT_EQ(rec.inLent[i], sent[i].size() <= static_cast<std::size_t>(kLimit)) << "frame " << i;
        }
        if (!released) {
            EXPECT_GT(lender.areas.size(), 10u);
            EXPECT_TRUE(std::any_of(lender.carries.begin(), lender.carries.end(), [](std::size_t n) { return n > 0; }))
                << "some frame was cut off by the end of an area";
        } else {
            EXPECT_LT(lender.areas.size(), 10u) << "the reads went on in the same memory";
        }
        EXPECT_TRUE(rec.faults.empty());
    }
}

// Memory that cannot be lent ends the connection with one report, after the frames before.
struct LendFault {
    const char* name;
    std::function<std::span<std::uint8_t>(std::span<const std::uint8_t>)> lend;
    const char* report;
};
void PrintTo(const LendFault& c, std::ostream* os) { *os << c.name; }

class TransporterLendFault : public TransporterTest, public ::testing::WithParamInterface<LendFault> {};

TEST_P(TransporterLendFault, ClosesTheConnectionWithOneReport) {
    Lender first(2 * StateObject::BufferSize);
    RawPeer peer;
    Transporter t("127.0.0.1", peer.Port(), rec_.Processor(), rec_.Errors());
    rec_.Watch(t);
    bool lentOnce = false;
    t.lend = [&](std::span<const std::uint8_t> carry) {
        if (!std::exchange(lentOnce, true)) return first.Lend(carry);
        return GetParam().lend(carry);
    };
    t.lentFrameLimit = 100;
    t.start();
    ASSERT_TRUE(peer.Accept());
    peer.Write(kA);
    ASSERT_TRUE(WaitFor([&] { return rec_.FrameCount() == 1; }));
    // More than the first area holds: the next one is asked for.
    Bytes many;
    for (int i = 0; i < 300; ++i) many.insert(many.end(), kB.begin(), kB.end());
    peer.Write(many);
    ASSERT_TRUE(WaitFor([&] { return rec_.FaultCount() > 0; }));
    EXPECT_TRUE(peer.SeesEnd());
    EXPECT_EQ(t.State(), TransportState::closed);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard lock(rec_.mutex);
    ASSERT_EQ(rec_.faults.size(), 1u);
    EXPECT_NE(rec_.faults[0].find(GetParam().report), std::string::npos) << rec_.faults[0];
    EXPECT_NE(rec_.faults[0].find("no memory for the reads"), std::string::npos) << rec_.faults[0];
    EXPECT_EQ(log_.Count(engine::LogType::Error, "no memory for the reads"), 1);
    ASSERT_GT(rec_.frames.size(), 1u) << "the frames read before are delivered";
    ASSERT_LT(rec_.frames.size(), 301u);
    EXPECT_EQ(rec_.frames[0], kA);
    for (std::size_t i = 1; i < rec_.frames.size(); ++i) EXPECT_EQ(rec_.frames[i], kB) << "frame " << i;
}

INSTANTIATE_TEST_SUITE_P(Faults, TransporterLendFault,
                         ::testing::Values(LendFault{"Throws",
                                                     [](std::span<const std::uint8_t>) -> std::span<std::uint8_t> {
                                                         throw std::bad_alloc();
                                                     },
                                                     "bad_alloc"},
                                           LendFault{"TooLittle",
                                                     [](std::span<const std::uint8_t>) -> std::span<std::uint8_t> {
                                                         static std::uint8_t few[10];
                                                         return few;
                                                     },
                                                     "10 bytes lent"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransporterTest, WritesFromTwoThreadsGoOutWholeAndInTheOrderEachStarted) {
    RawPeer peer;
    Transporter t("127.0.0.1", peer.Port(), rec_.Processor(), rec_.Errors());
    t.start();
    ASSERT_TRUE(peer.Accept());
    constexpr int kPerThread = 300;
    // [marker thread][length 4][sequence 4][filler], sizes vary so that writes cross buffers
    auto sender = [&t](std::uint8_t thread) {
        for (int i = 0; i < kPerThread; ++i) {
            const std::uint32_t size = 9 + static_cast<std::uint32_t>((i * 37) % 3000);
            Bytes frame(size, thread);
            for (int k = 0; k < 4; ++k) frame[1 + k] = static_cast<std::uint8_t>(size >> (24 - 8 * k));
            for (int k = 0; k < 4; ++k) frame[5 + k] = static_cast<std::uint8_t>(i >> (24 - 8 * k));
            t.send(std::move(frame), nullptr);
        }
    };
    std::thread one(sender, 1), two(sender, 2);
    int next[3] = {0, 0, 0};
    for (int n = 0; n < 2 * kPerThread; ++n) {
        Bytes head = peer.Read(5);
        ASSERT_EQ(head.size(), 5u);
        const std::uint8_t thread = head[0];
        ASSERT_TRUE(thread == 1 || thread == 2) << "frame " << n << " starts inside another frame";
        const auto size = static_cast<std::size_t>(nettest::Big32(head.data() + 1));
        Bytes rest = peer.Read(size - 5);
        ASSERT_EQ(rest.size(), size - 5);
        EXPECT_EQ(nettest::Big32(rest.data()), next[thread]++) << "thread " << int(thread);
        for (std::size_t k = 4; k < rest.size(); ++k) ASSERT_EQ(rest[k], thread) << "bytes of two frames interleave";
    }
    one.join();
    two.join();
}

TEST_F(TransporterTest, SendAfterCloseWritesAndReportsNothing) {
    RawPeer peer;
    Transporter t("127.0.0.1", peer.Port(), rec_.Processor(), rec_.Errors());
    rec_.Watch(t);
    t.start();
    ASSERT_TRUE(peer.Accept());
    t.send({1, 2, 3}, rec_.Faults());
    EXPECT_EQ(peer.Read(3), (Bytes{1, 2, 3}));
    t.close();
    EXPECT_EQ(t.State(), TransportState::closed);
    t.send({4, 5, 6}, rec_.Faults());
    EXPECT_TRUE(peer.SeesEnd()) << "the peer sees the end of the stream and no further bytes";
    EXPECT_EQ(rec_.FaultCount(), 0u);
}

TEST_F(TransporterTest, ClosingFromTheProcessorDropsTheRestOfTheReadAndReadsNoMore) {
    RawPeer peer;
    std::unique_ptr<Transporter> t;
    std::atomic<int> delivered{0};
    t = std::make_unique<Transporter>(
        "127.0.0.1", peer.Port(),
        [&](FrameCutter::Frame&) {
            ++delivered;
            t->close();
        },
        rec_.Errors());
    rec_.Watch(*t);
    t->start();
    ASSERT_TRUE(peer.Accept());
    peer.Write(nettest::Concat({kA, kB, kA}));
    EXPECT_TRUE(peer.SeesEnd());
    peer.Close();
    EXPECT_EQ(delivered.load(), 1);
    EXPECT_EQ(rec_.FaultCount(), 0u) << "an own close is no fault";
}

TEST_F(TransporterTest, ARefusedConnectIsReportedOnceAndLeavesAClosedTransport) {
    int port;
    {
        RawPeer gone;  // a port that was just free and has nobody listening now
        port = gone.Port();
    }
    Transporter t("127.0.0.1", port, rec_.Processor(), rec_.Errors());
    ASSERT_EQ(rec_.errors.size(), 1u);
    EXPECT_NE(rec_.errors[0].find("SocketException"), std::string::npos) << rec_.errors[0];
    EXPECT_NE(rec_.errors[0].find("127.0.0.1:" + std::to_string(port)), std::string::npos) << rec_.errors[0];
    EXPECT_EQ(t.State(), TransportState::closed);
    t.start();  // does nothing
    t.send({1}, rec_.Faults());
    t.close();
    EXPECT_EQ(rec_.FaultCount(), 0u);
}

TEST_F(TransporterTest, AConnectWithoutAnswerTimesOutAsAConnectFailure) {
    RawPeer peer("127.0.0.1", 0);
    peer.FillBacklog();
    TransportOptions options;
    options.connectTimeout = std::chrono::milliseconds(200);
    Transporter t("127.0.0.1", peer.Port(), rec_.Processor(), rec_.Errors(), options);
    ASSERT_EQ(rec_.errors.size(), 1u);
    EXPECT_NE(rec_.errors[0].find("no answer within 200 ms"), std::string::npos) << rec_.errors[0];
    EXPECT_EQ(t.State(), TransportState::closed);
}

TEST_F(TransporterTest, AHostThatIsNoAddressThrowsAndReportsNothing) {
    for (const std::string host : {"localhost", "", "256.1.1.1", "1.2.3.4 "}) {
        EXPECT_THROW(Transporter(host, 80, rec_.Processor(), rec_.Errors()), std::invalid_argument) << host;
    }
    EXPECT_THROW(Transporter("127.0.0.1", 70000, rec_.Processor(), rec_.Errors()), std::invalid_argument);
    EXPECT_TRUE(rec_.errors.empty());
}

// Each way the connection can end from the other side is reported once, the transport closes,
// and later sends are dropped without a second report.
struct PeerEnd {
    const char* name;
    std::function<void(RawPeer&)> act;
    const char* fault;  // a fragment of the report
};
void PrintTo(const PeerEnd& c, std::ostream* os) { *os << c.name; }

class TransporterPeerEnd : public TransporterTest, public ::testing::WithParamInterface<PeerEnd> {};

TEST_P(TransporterPeerEnd, IsReportedOnceAndClosesTheTransport) {
    RawPeer peer;
    TransportOptions options;
    options.frameCap = 4096;
    Transporter t("127.0.0.1", peer.Port(), rec_.Processor(), rec_.Errors(), options);
    rec_.Watch(t);
    t.start();
    ASSERT_TRUE(peer.Accept());
    peer.Write(kA);
    GetParam().act(peer);
    ASSERT_TRUE(WaitFor([&] { return rec_.FaultCount() > 0; }));
    EXPECT_EQ(t.State(), TransportState::closed);
    for (int i = 0; i < 3; ++i) t.send(Bytes(100, 1), rec_.Faults());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard lock(rec_.mutex);
    EXPECT_EQ(rec_.frames, std::vector<Bytes>{kA}) << "what came before the end is delivered";
    ASSERT_EQ(rec_.faults.size(), 1u);
    EXPECT_NE(rec_.faults[0].find(GetParam().fault), std::string::npos) << rec_.faults[0];
}

void WritePrefix(RawPeer& peer, std::uint32_t length) {
    peer.Write({static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
                static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), 0, 0, 0, 0});
}

INSTANTIATE_TEST_SUITE_P(
    Ends, TransporterPeerEnd,
    ::testing::Values(PeerEnd{"PeerClosed", [](RawPeer& p) { p.Close(); }, "disconnect"},
                      PeerEnd{"PeerReset", [](RawPeer& p) { p.Reset(); }, "SocketException"},
                      PeerEnd{"LengthFour", [](RawPeer& p) { WritePrefix(p, 4); }, "frame length 4 "},
                      PeerEnd{"LengthOverCap", [](RawPeer& p) { WritePrefix(p, 4097); }, "frame length 4097 "},
                      PeerEnd{"NegativeLength", [](RawPeer& p) { WritePrefix(p, 0x80000000u); },
                              "frame length -2147483648 "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransporterTest, ARefusedFrameClosesTheConnectionForThePeerToo) {
    RawPeer peer;
    Transporter t("127.0.0.1", peer.Port(), rec_.Processor(), rec_.Errors());
    rec_.Watch(t);
    t.start();
    ASSERT_TRUE(peer.Accept());
    WritePrefix(peer, 0x7FFFFFFF);
    EXPECT_TRUE(peer.SeesEnd());
    EXPECT_EQ(log_.Count(engine::LogType::Error, "refused a frame of length 2147483647"), 1);
}

}  // namespace
