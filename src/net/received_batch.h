#pragma once
// Received messages on their way from a connection's I/O thread to the main thread, a read's
// worth at a time. A batch keeps the payloads of small messages (a payload is the frame without
// its length prefix: the message id, then the body) side by side in one array, and each large
// one in an array of its own that a reader may take over. Batches go back and forth between
// the two threads keeping their capacity, so a steady stream of small messages allocates
// nothing per message on either side.
//
// ReceivedQueue is the hand-over between the threads: the I/O thread appends whole batches,
// the main thread takes all of them at once and gives the handled ones back as spares. Its
// lock is the caller's, so the caller can guard more state with it; the *Locked operations
// expect the caller to hold it.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "net/frame_cutter.h"

struct ReceivedMsg {
    std::int32_t id;
    std::uint32_t at;    // small: offset of the payload in the batch's bytes; large: index of its array
    std::uint32_t size;  // of the payload
    bool large;
};

class ReceivedBatch {
public:
    // Payloads over this many bytes get an array of their own.
    static constexpr std::size_t kLargePayload = 4096;

    // Adds the message a frame carries (the cutter delivers nothing shorter than a length and
    // an id).
    void Add(FrameCutter::Frame& frame);

    std::size_t Size() const { return msgs_.size(); }
    bool Empty() const { return msgs_.empty(); }
    const ReceivedMsg& operator[](std::size_t i) const { return msgs_[i]; }
    // A small message's payload, valid until the batch is cleared.
    std::span<const std::uint8_t> Payload(const ReceivedMsg& msg) const { return {bytes_.data() + msg.at, msg.size}; }
    // A large message's payload, taken away.
    std::vector<std::uint8_t> TakeLarge(const ReceivedMsg& msg) { return std::move(large_[msg.at]); }

    // Messages before this one have been handled (a batch may be put back half done).
    std::size_t next = 0;
    std::size_t Pending() const { return msgs_.size() - next; }

    // Empties the batch, keeping the capacity of its arrays.
    void Clear();
    // The bytes this batch holds on to when empty.
    std::size_t CapacityBytes() const { return bytes_.capacity() + msgs_.capacity() * sizeof(ReceivedMsg); }

private:
    // A fresh batch takes a whole read turn's bytes at once (the transport reads at most 64
    // times 1,024 bytes before handing over), rather than growing through every size: each
    // growth would copy and touch new memory.
    static constexpr std::size_t kFirstBytes = 64 * 1024;
    static constexpr std::size_t kFirstMessages = 1024;

    std::vector<std::uint8_t> bytes_;
    std::vector<ReceivedMsg> msgs_;
    std::vector<std::vector<std::uint8_t>> large_;
};

class ReceivedQueue {
public:
    // Handled batches kept to be filled again: about twice what the last hand-over to the
    // main thread held, within these bounds.
    static constexpr std::size_t kMinSpareBytes = 1 << 20;
    static constexpr std::size_t kMaxSpareBytes = 32 << 20;

    explicit ReceivedQueue(std::mutex& lock) : lock_(lock) {}

    // I/O thread, takes the lock: `staged` (when it holds anything) joins the queue, and is
    // replaced by a spare batch, or an empty one.
    void HandOver(ReceivedBatch& staged);

    // Main thread, with the lock held: every queued batch, oldest first, moves to the end of
    // `out`.
    void TakeLocked(std::vector<ReceivedBatch>& out);
    // The batches of `handled`, emptied, become spares as far as they are wanted; what is not
    // kept (also spares no longer wanted) is left in `handled`, for the caller to free once it
    // has let go of the lock.
    void RecycleLocked(std::vector<ReceivedBatch>& handled);
    // Puts batches[from...] back at the front of the queue, ahead of what arrived meanwhile.
    void PutBackLocked(std::vector<ReceivedBatch>& batches, std::size_t from);
    std::size_t PendingLocked() const;

private:
    std::mutex& lock_;
    std::vector<ReceivedBatch> queued_;
    std::vector<ReceivedBatch> spare_;
    std::size_t spareBytes_ = 0;
};
