// The frame cutter on its own, fed a known stream in every way a socket may chunk it.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <numeric>

#include "net/frame_cutter.h"
#include "net_test_support.h"

using nettest::Bytes;
using nettest::ServerFrame;

namespace {

// How the frame handler keeps a frame: by taking it, or by copying what it sees (so that the
// cutter keeps its assembly array for the next frame).
enum class Keep { Take, Copy };

struct Cut {
    std::atomic<bool> closed{false};
    std::vector<Bytes> frames;
    std::vector<std::int32_t> refused;
    FrameCutter cutter;

    explicit Cut(std::int32_t cap = FrameCutter::DefaultFrameCap, Keep keep = Keep::Take)
        : cutter(
              closed, cap,
              [this, keep](FrameCutter::Frame& frame) {
                  if (keep == Keep::Take) {
                      frames.push_back(frame.Take());
                  } else {
                      frames.emplace_back(frame.Bytes().begin(), frame.Bytes().end());
                  }
              },
              [this](std::int32_t length) { refused.push_back(length); }) {}

    void Feed(const Bytes& stream, const std::vector<int>& chunks) {
        int at = 0;
        for (int size : chunks) {
            const int end = std::min<int>(at + size, static_cast<int>(stream.size()));
            cutter.processBytes(stream.data(), at, end);
            at = end;
        }
        cutter.processBytes(stream.data(), at, static_cast<int>(stream.size()));
    }
};

Bytes Body(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7);
    return b;
}

// Frames of the sizes a connection meets: id only, a small body, one over the 1024-byte read,
// one over two reads.
const std::vector<Bytes> kFrames = {ServerFrame(1), ServerFrame(2, Body(10, 1)), ServerFrame(3, Body(1100, 2)),
                                    ServerFrame(4, Body(1, 3)), ServerFrame(5, Body(2500, 4))};

Bytes Stream() {
    Bytes s;
    for (const Bytes& f : kFrames) s.insert(s.end(), f.begin(), f.end());
    return s;
}

struct Chunking {
    const char* name;
    std::vector<int> chunks;  // sizes fed one after the other; the rest goes in one piece
};
void PrintTo(const Chunking& c, std::ostream* os) { *os << c.name; }

class FrameCutterChunking : public ::testing::TestWithParam<Chunking> {};

TEST_P(FrameCutterChunking, DeliversEveryFrameWholeAndInOrder) {
    for (const Keep keep : {Keep::Take, Keep::Copy}) {
        Cut cut(FrameCutter::DefaultFrameCap, keep);
        cut.Feed(Stream(), GetParam().chunks);
        EXPECT_EQ(cut.frames, kFrames) << (keep == Keep::Take ? "taken" : "copied");
        EXPECT_TRUE(cut.refused.empty());
        EXPECT_EQ(cut.cutter.State(), TransportState::readHead);
    }
}

std::vector<int> Repeat(int size, int times) { return std::vector<int>(static_cast<std::size_t>(times), size); }

INSTANTIATE_TEST_SUITE_P(Chunks, FrameCutterChunking,
                         ::testing::Values(Chunking{"AllAtOnce", {}}, Chunking{"SocketReads", Repeat(1024, 10)},
                                           Chunking{"OneByteEach", Repeat(1, 4000)},
                                           // 1 byte of the first prefix, then its other 3 with the body and more
                                           Chunking{"PrefixSplitOneThenThree", {1, 3 + 4, 1}},
                                           Chunking{"PrefixSplitTwoTwo", {2, 2, 3}},
                                           Chunking{"OddSizes", Repeat(7, 600)},
                                           Chunking{"EndsOnPrefixBoundaries", {8, 4, 14, 4, 1104}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FrameCutter, AFrameInsideOneChunkIsSeenInPlaceAndTakingItCopies) {
    const Bytes chunk = nettest::Concat({ServerFrame(1, Body(6, 1)), ServerFrame(2, Body(3, 2))});
    std::atomic<bool> closed{false};
    std::vector<const std::uint8_t*> seenAt;
    Bytes taken;
    FrameCutter cutter(
        closed, 1 << 20,
        [&](FrameCutter::Frame& frame) {
            seenAt.push_back(frame.Bytes().data());
            if (seenAt.size() == 1) taken = frame.Take();
        },
        nullptr);
    cutter.processBytes(chunk.data(), 0, static_cast<int>(chunk.size()));
    EXPECT_EQ(seenAt, (std::vector<const std::uint8_t*>{chunk.data(), chunk.data() + 14}));
    EXPECT_EQ(taken, ServerFrame(1, Body(6, 1)));
}

TEST(FrameCutter, SmallFramesAfterALargeOneAreAssembledWhole) {
    // The assembly array of a large frame that was only looked at is not reused for small
    // ones: each still comes out at its own length with its own bytes.
    const std::vector<Bytes> frames = {ServerFrame(1, Body(70 * 1024, 3)), ServerFrame(2, Body(30, 4)),
                                       ServerFrame(3, Body(5, 5))};
    Cut cut(FrameCutter::DefaultFrameCap, Keep::Copy);
    cut.Feed(nettest::Concat({frames[0], frames[1], frames[2]}), Repeat(1024, 80));
    EXPECT_EQ(cut.frames, frames);
}

TEST(FrameCutter, EverySplitPointOfTwoFramesGivesTheSameTwoFrames) {
    const Bytes a = ServerFrame(7, Body(3, 9)), b = ServerFrame(8, Body(20, 5));
    const Bytes stream = nettest::Concat({a, b});
    for (int split = 0; split <= static_cast<int>(stream.size()); ++split) {
        Cut cut;
        cut.Feed(stream, {split});
        EXPECT_EQ(cut.frames, (std::vector<Bytes>{a, b})) << "split at " << split;
    }
}

struct BadLength {
    const char* name;
    std::int32_t length;
};
void PrintTo(const BadLength& c, std::ostream* os) { *os << c.name; }

class FrameCutterBadLength : public ::testing::TestWithParam<BadLength> {};

TEST_P(FrameCutterBadLength, IsRefusedUnallocatedAndClosesTheStream) {
    Cut cut(4096);
    const std::uint32_t l = static_cast<std::uint32_t>(GetParam().length);
    const Bytes stream = nettest::Concat({ServerFrame(1, Body(4, 0)),
                                          {static_cast<std::uint8_t>(l >> 24), static_cast<std::uint8_t>(l >> 16),
                                           static_cast<std::uint8_t>(l >> 8), static_cast<std::uint8_t>(l)},
                                          ServerFrame(2),
                                          ServerFrame(3)});
    cut.Feed(stream, {});
    ASSERT_EQ(cut.frames.size(), 1u) << "the frame before is delivered, nothing after";
    EXPECT_EQ(cut.refused, std::vector<std::int32_t>{GetParam().length});
    EXPECT_EQ(cut.cutter.State(), TransportState::closed);
    cut.cutter.processBytes(stream.data(), 0, static_cast<int>(stream.size()));
    EXPECT_EQ(cut.frames.size(), 1u) << "a closed cutter reads nothing more";
}

INSTANTIATE_TEST_SUITE_P(Lengths, FrameCutterBadLength,
                         ::testing::Values(BadLength{"Zero", 0}, BadLength{"PrefixOnly", 4},
                                           BadLength{"NoRoomForId", 7}, BadLength{"Negative", -1},
                                           BadLength{"Min", INT_MIN}, BadLength{"OneOverCap", 4097},
                                           BadLength{"Max", INT_MAX}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FrameCutter, TheSmallestAndTheLargestAllowedFramesPass) {
    Cut cut(64);
    const Bytes smallest = ServerFrame(1), largest = ServerFrame(2, Body(56, 1));
    cut.Feed(nettest::Concat({smallest, largest}), {3});
    EXPECT_EQ(cut.frames, (std::vector<Bytes>{smallest, largest}));
    EXPECT_TRUE(cut.refused.empty());
}

TEST(FrameCutter, AFrameHandlerThatClosesStopsTheFramesAfterIt) {
    std::atomic<bool> closed{false};
    int delivered = 0;
    FrameCutter cutter(
        closed, 1 << 20,
        [&](FrameCutter::Frame&) {
            ++delivered;
            closed = true;
        },
        nullptr);
    // Whole frames in one chunk, and the same with the last frame arriving in pieces.
    const Bytes stream = nettest::Concat({ServerFrame(1), ServerFrame(2), ServerFrame(3, Body(30, 1))});
    cutter.processBytes(stream.data(), 0, static_cast<int>(stream.size()));
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(cutter.State(), TransportState::closed) << "the close is not undone by the cutter";

    std::atomic<bool> closed2{false};
    FrameCutter pieces(
        closed2, 1 << 20,
        [&](FrameCutter::Frame&) {
            closed2 = true;
            ++delivered;
        },
        nullptr);
    for (int at = 0; at < static_cast<int>(stream.size()); ++at) pieces.processBytes(stream.data(), at, at + 1);
    EXPECT_EQ(delivered, 2);
}

TEST(FrameCutter, AFrameSpanningChunksShowsTheBodyPhaseUntilItIsWhole) {
    Cut cut;
    const Bytes frame = ServerFrame(4, Body(40, 2));
    cut.cutter.processBytes(frame.data(), 0, 2);
    EXPECT_EQ(cut.cutter.State(), TransportState::readHead) << "half a prefix";
    cut.cutter.processBytes(frame.data(), 2, 10);
    EXPECT_EQ(cut.cutter.State(), TransportState::readBody);
    cut.cutter.processBytes(frame.data(), 10, static_cast<int>(frame.size()));
    EXPECT_EQ(cut.cutter.State(), TransportState::readHead);
    EXPECT_EQ(cut.frames, std::vector<Bytes>{frame});
}

// Cutting where the bytes lie, as the transport does with lent memory: each chunk is appended
// behind the unfinished frame the last cut left, and a frame longer than the keep limit is fed
// to the cutter's own assembly until it is whole. A run handler, when there is one, takes the
// first `runTakes` frames of each cut (-1: all) and leaves the rest to the frame handler.
struct InPlace {
    static constexpr int kAll = -1;
    std::atomic<bool> closed{false};
    std::vector<Bytes> frames;
    std::vector<std::int32_t> refused;
    int byRun = 0, byHandler = 0;
    int closeAfter = -1;  // the run handler closes after this many frames in all (-1: never)
    FrameCutter cutter;

    explicit InPlace(bool withRun, int runTakes = kAll)
        : cutter(
              closed, FrameCutter::DefaultFrameCap,
              [this](FrameCutter::Frame& frame) {
                  ++byHandler;
                  frames.push_back(frame.Take());
              },
              [this](std::int32_t length) { refused.push_back(length); }) {
        if (!withRun) return;
        cutter.SetRunHandler([this, runTakes](FrameCutter::Run& run) {
            for (int taken = 0; runTakes == kAll || taken < runTakes; ++taken) {
                FrameCutter::Frame* frame = run.Next();
                if (!frame) break;
                ++byRun;
                frames.emplace_back(frame->Bytes().begin(), frame->Bytes().end());
                if (static_cast<int>(frames.size()) == closeAfter) closed = true;
            }
        });
    }

    void Feed(const Bytes& stream, const std::vector<int>& chunks, int keepLimit) {
        Bytes kept;
        int at = 0;
        std::size_t next = 0;
        while (at < static_cast<int>(stream.size()) && cutter.State() != TransportState::closed) {
            const int size = next < chunks.size() ? chunks[next++] : static_cast<int>(stream.size());
            int end = std::min<int>(at + size, static_cast<int>(stream.size()));
            while (cutter.Assembling() && at < end) {
                const int take = std::min(end - at, cutter.Missing());
                cutter.processBytes(stream.data(), at, at + take);
                at += take;
            }
            if (cutter.Assembling()) continue;  // only processBytes may be fed meanwhile
            kept.insert(kept.end(), stream.begin() + at, stream.begin() + end);
            at = end;
            const int cut = cutter.processInPlace(kept.data(), 0, static_cast<int>(kept.size()), keepLimit);
            kept.erase(kept.begin(), kept.begin() + cut);
        }
    }
};

TEST(FrameCutterRun, EveryFrameOnceInOrderHoweverTheRunHandlerSharesThem) {
    struct Case {
        const char* name;
        bool withRun;
        int runTakes;
    };
    const Case cases[] = {{"frame handler only", false, InPlace::kAll},
                          {"run takes all", true, InPlace::kAll},
                          {"run takes one a cut", true, 1},
                          {"run takes none", true, 0}};
    const std::vector<std::vector<int>> chunkings = {
        {}, Repeat(1024, 10), Repeat(7, 600), Repeat(1, 4000), {8, 4, 14, 4, 1104}};
    // The 2,500-byte body is over the keep limit: when it comes in pieces it is assembled, and
    // the frame handler gets it.
    constexpr int kKeepLimit = 2000;
    for (const Case& c : cases) {
        for (std::size_t k = 0; k < chunkings.size(); ++k) {
            InPlace cut(c.withRun, c.runTakes);
            cut.Feed(Stream(), chunkings[k], kKeepLimit);
            const std::string where = std::string(c.name) + ", chunking " + std::to_string(k);
            EXPECT_EQ(cut.frames, kFrames) << where;
            EXPECT_EQ(cut.byRun + cut.byHandler, static_cast<int>(kFrames.size())) << where;
            // At most the one too long to wait where it lies, when it came in pieces.
            if (c.withRun && c.runTakes == InPlace::kAll) {
                EXPECT_LE(cut.byHandler, 1) << where;
            }
            if (!c.withRun || c.runTakes == 0) {
                EXPECT_EQ(cut.byRun, 0) << where;
            }
            EXPECT_TRUE(cut.refused.empty()) << where;
            EXPECT_EQ(cut.cutter.State(), TransportState::readHead) << where;
        }
    }
}

TEST(FrameCutterRun, ACloseFromTheRunHandlerStopsAtTheNextFrameBoundary) {
    const Bytes stream = nettest::Concat({ServerFrame(1), ServerFrame(2), ServerFrame(3, Body(30, 1)), ServerFrame(4)});
    InPlace cut(true);
    cut.closeAfter = 2;
    cut.Feed(stream, {}, 4096);
    EXPECT_EQ(cut.frames, (std::vector<Bytes>{ServerFrame(1), ServerFrame(2)}));
    EXPECT_EQ(cut.byHandler, 0) << "the frame handler gets nothing after the close either";
    EXPECT_EQ(cut.cutter.State(), TransportState::closed);
}

TEST(FrameCutterRun, ARefusedLengthInsideARunEndsItAfterTheFramesBeforeIt) {
    Bytes bad = ServerFrame(9);
    bad[3] = 3;  // a length below the least frame
    const Bytes stream = nettest::Concat({ServerFrame(1), ServerFrame(2, Body(5, 1)), bad, ServerFrame(4)});
    InPlace cut(true);
    cut.Feed(stream, {}, 4096);
    EXPECT_EQ(cut.frames, (std::vector<Bytes>{ServerFrame(1), ServerFrame(2, Body(5, 1))}));
    EXPECT_EQ(cut.refused, std::vector<std::int32_t>{3}) << "reported once";
    EXPECT_EQ(cut.cutter.State(), TransportState::closed);
}

}  // namespace
