// Received messages between the connection's thread and the main thread: batches keep each
// message's payload (small ones side by side, large ones in their own array), the queue keeps
// batches in arrival order, puts unhandled ones back in front and reuses handled ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <span>

#include "net/frame_cutter.h"
#include "net/received_batch.h"
#include "net/state_object.h"
#include "net_test_support.h"

using nettest::Bytes;
using nettest::ServerFrame;

namespace {

// Cuts `stream` in 1,024-byte reads, each frame's message added to `batch`.
void AddAll(ReceivedBatch& batch, const Bytes& stream) {
    std::atomic<bool> closed{false};
    FrameCutter cutter(
        closed, FrameCutter::DefaultFrameCap, [&](FrameCutter::Frame& f) { batch.Add(f); }, nullptr);
    for (std::size_t at = 0; at < stream.size(); at += 1024)
        cutter.processBytes(stream.data(), static_cast<int>(at), static_cast<int>(std::min(at + 1024, stream.size())));
}

Bytes Payload(std::int32_t id, const Bytes& body) {
    Bytes frame = ServerFrame(id, body);
    return Bytes(frame.begin() + 4, frame.end());
}

TEST(ReceivedBatch, KeepsEachPayloadWithItsIdSmallOnesTogetherLargeOnesApart) {
    const Bytes large(ReceivedBatch::kLargePayload + 1, 0x5A);
    ReceivedBatch batch;
    AddAll(batch, nettest::Concat({ServerFrame(-3, {1, 2}), ServerFrame(7, large), ServerFrame(9)}));
    ASSERT_EQ(batch.Size(), 3u);
    EXPECT_EQ(batch[0].id, -3);
    EXPECT_FALSE(batch[0].large);
    const auto first = batch.Payload(batch[0]);
    EXPECT_EQ(Bytes(first.begin(), first.end()), Payload(-3, {1, 2}));
    EXPECT_EQ(batch[1].id, 7);
    ASSERT_TRUE(batch[1].large);
    EXPECT_EQ(batch.TakeLarge(batch[1]), Payload(7, large)) << "the large one's array, without its length";
    const auto last = batch.Payload(batch[2]);
    EXPECT_EQ(Bytes(last.begin(), last.end()), Payload(9, {}));
}

TEST(ReceivedQueue, HandsOverInOrderPutsBackInFrontAndReusesHandledBatches) {
    std::mutex lock;
    ReceivedQueue queue(lock);
    ReceivedBatch staged;
    std::vector<ReceivedBatch> taken;
    for (std::int32_t id : {1, 2, 3}) {
        AddAll(staged, ServerFrame(id));
        queue.HandOver(staged);
        EXPECT_TRUE(staged.Empty());
    }
    queue.HandOver(staged);  // nothing staged: nothing queued
    {
        std::lock_guard guard(lock);
        EXPECT_EQ(queue.PendingLocked(), 3u);
        queue.TakeLocked(taken);
        EXPECT_EQ(queue.PendingLocked(), 0u);
    }
    ASSERT_EQ(taken.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(taken[i][0].id, static_cast<std::int32_t>(i + 1));

    // One arrives while the first is handled; the last two go back ahead of it.
    AddAll(staged, ServerFrame(4));
    queue.HandOver(staged);
    taken[0].next = 1;
    {
        std::lock_guard guard(lock);
        queue.PutBackLocked(taken, 1);
        EXPECT_EQ(queue.PendingLocked(), 3u);
        queue.RecycleLocked(taken);
    }
    EXPECT_TRUE(taken.empty()) << "a handled batch is kept as a spare";
    // The spare comes back on the next hand-over, ready to be filled without growing.
    AddAll(staged, ServerFrame(5));
    queue.HandOver(staged);
    EXPECT_GT(staged.CapacityBytes(), 0u);
    {
        std::lock_guard guard(lock);
        queue.TakeLocked(taken);
    }
    std::vector<std::int32_t> order;
    for (const ReceivedBatch& batch : taken)
        for (std::size_t i = batch.next; i < batch.Size(); ++i) order.push_back(batch[i].id);
    EXPECT_EQ(order, (std::vector<std::int32_t>{2, 3, 4, 5}));
}

// A queue lending its areas to a cutter that stages what it cuts, as the connection uses them.
class ReceivedQueueLending : public ::testing::Test {
protected:
    std::mutex lock;
    ReceivedQueue queue{lock};
    ReceivedBatch staged;
    std::atomic<bool> closed{false};
    FrameCutter cutter{closed, FrameCutter::DefaultFrameCap, [this](FrameCutter::Frame& f) { staged.Add(f); }, nullptr};
};

// Frames cut where the connection read them: a lent area holds a frame seen inside it without a
// copy; when it is full the next one starts with the unfinished frame carried over, and the
// messages in the old area go on as a batch of their own.
TEST_F(ReceivedQueueLending, LentAreasKeepFramesWhereTheyWereReadAndCarryAnUnfinishedOne) {
    const Bytes a = ServerFrame(1, {1, 2, 3}), b = ServerFrame(2, Bytes(100, 7));
    const int limit = ReceivedQueue::kLentFrameLimit;

    const std::span<std::uint8_t> first = queue.Lend(staged, {});
    ASSERT_GE(first.size(), static_cast<std::size_t>(limit) + StateObject::BufferSize);
    const Bytes stream = nettest::Concat({a, b});
    const int read = static_cast<int>(a.size()) + 10;  // a whole, b cut off
    std::copy(stream.begin(), stream.begin() + read, first.begin());
    const int cut = cutter.processInPlace(first.data(), 0, read, limit);
    EXPECT_EQ(cut, static_cast<int>(a.size()));
    ASSERT_EQ(staged.Size(), 1u);
    EXPECT_EQ(staged.Payload(staged[0]).data(), first.data() + 4) << "seen where it was read";

    const std::span<std::uint8_t> second = queue.Lend(staged, first.subspan(static_cast<std::size_t>(cut), 10));
    EXPECT_NE(second.data(), first.data());
    EXPECT_TRUE(staged.Empty()) << "the message in the old area is queued on its own";
    EXPECT_TRUE(std::equal(b.begin(), b.begin() + 10, second.begin())) << "the unfinished frame is carried";
    std::copy(b.begin() + 10, b.end(), second.begin() + 10);
    EXPECT_EQ(cutter.processInPlace(second.data(), 0, static_cast<int>(b.size()), limit), static_cast<int>(b.size()));
    queue.HandOver(staged);

    std::vector<ReceivedBatch> taken;
    {
        std::lock_guard guard(lock);
        queue.TakeLocked(taken);
    }
    ASSERT_EQ(taken.size(), 2u);
    const auto pa = taken[0].Payload(taken[0][0]), pb = taken[1].Payload(taken[1][0]);
    EXPECT_EQ(Bytes(pa.begin(), pa.end()), Payload(1, {1, 2, 3}));
    EXPECT_EQ(Bytes(pb.begin(), pb.end()), Payload(2, Bytes(100, 7)));
    EXPECT_EQ(pb.data(), second.data() + 4);
}

// A burst over more areas than the spares may keep: once handled, the spares stay within the
// byte cap, what is over it is left to be freed outside the lock, the area still being read
// into is neither kept nor freed, a kept area is lent again, and after a quiet hand-over the
// spares shrink back.
TEST_F(ReceivedQueueLending, HandledAreasAreLentAgainWithinTheByteCap) {
    auto readInto = [&](std::span<std::uint8_t> area, std::int32_t id) {
        const Bytes f = ServerFrame(id, {9, 9});
        std::copy(f.begin(), f.end(), area.begin());
        cutter.processInPlace(area.data(), 0, static_cast<int>(f.size()), ReceivedQueue::kLentFrameLimit);
    };
    constexpr std::size_t kAreas = ReceivedQueue::kMaxSpareBytes / ReceiveArea::kBytes + 8;
    std::set<const std::uint8_t*> areas;
    std::span<std::uint8_t> last;
    for (std::size_t i = 0; i < kAreas; ++i) {
        last = queue.Lend(staged, {});
        areas.insert(last.data());
        readInto(last, static_cast<std::int32_t>(i));
    }
    queue.HandOver(staged);
    std::vector<ReceivedBatch> taken;
    {
        std::lock_guard guard(lock);
        queue.TakeLocked(taken);
        ASSERT_EQ(taken.size(), kAreas);
        queue.RecycleLocked(taken);
        EXPECT_LE(queue.SpareBytesLocked(), ReceivedQueue::kMaxSpareBytes);
        EXPECT_GT(queue.SpareBytesLocked(), ReceivedQueue::kMaxSpareBytes / 2);
    }
    EXPECT_FALSE(taken.empty()) << "what the spares do not keep is left to be freed";
    taken.clear();

    // The last area is still being read into: it is carried from, and is not among the spares.
    readInto(last.subspan(100), 77);
    const std::span<std::uint8_t> again = queue.Lend(staged, last.subspan(100, 12));
    EXPECT_NE(again.data(), last.data());
    EXPECT_TRUE(areas.count(again.data())) << "a spare area is lent again";
    EXPECT_TRUE(std::equal(again.begin(), again.begin() + 12, last.begin() + 100));

    readInto(again.subspan(12), 78);
    queue.HandOver(staged);
    {
        std::lock_guard guard(lock);
        queue.TakeLocked(taken);
        ASSERT_EQ(taken.size(), 2u);
        EXPECT_EQ(taken[0][0].id, 77);
        EXPECT_EQ(taken[1][0].id, 78);
        queue.RecycleLocked(taken);
        EXPECT_LE(queue.SpareBytesLocked(), 2 * (2 * ReceiveArea::kBytes + (1 << 20)))
            << "after a quiet hand-over the spares shrink to about twice it";
    }
}

}  // namespace
