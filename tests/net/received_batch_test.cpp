// Received messages between the connection's thread and the main thread: batches keep each
// message's payload (small ones side by side, large ones in their own array), the queue keeps
// batches in arrival order, puts unhandled ones back in front and reuses handled ones.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "net/frame_cutter.h"
#include "net/received_batch.h"
#include "net_test_support.h"

using nettest::Bytes;
using nettest::ServerFrame;

namespace {

// Cuts `stream` in 1,024-byte reads, each frame's message added to `batch`.
void AddAll(ReceivedBatch& batch, const Bytes& stream) {
    std::atomic<bool> closed{false};
    FrameCutter cutter(closed, FrameCutter::DefaultFrameCap, [&](FrameCutter::Frame& f) { batch.Add(f); }, nullptr);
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

}  // namespace
