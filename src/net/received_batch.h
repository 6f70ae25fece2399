#pragma once
// Received messages on their way from a connection's I/O thread to the main thread, a read's
// worth at a time. A payload is the frame without its length prefix: the message id, then the
// body. A batch sees the payloads of small messages where the transport read them, in a
// ReceiveArea the queue lends to the connection (receive_area.h) and which the batch holds on
// to, or else keeps copies of them side by side in an array of its own; each large one gets an
// array of its own that a reader may take over. Batches and areas go back and forth between
// the two threads, so a steady stream of small messages allocates nothing and copies nothing
// per message on either side.
//
// ReceivedQueue is the hand-over between the threads: the I/O thread appends whole batches,
// the main thread takes all of them at once and gives the handled ones back as spares, and
// with them the areas nothing lies in any more. Its lock is the caller's, so the caller can
// guard more state with it; the *Locked operations expect the caller to hold it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "net/frame_cutter.h"
#include "net/receive_area.h"

// 12 bytes: a fast stream writes one per message.
struct ReceivedMsg {
    std::int32_t id;
    // Small: offset of the payload in the batch's area or in its own bytes; large: index of its
    // array.
    std::uint32_t at;
    std::uint16_t size;  // of a small payload
    bool large;
    bool inArea;  // small, and seen in the area it was read into
};
static_assert(sizeof(ReceivedMsg) == 12);

class ReceivedBatch {
public:
    // Payloads over this many bytes get an array of their own.
    static constexpr std::size_t kLargePayload = 4096;
    static_assert(kLargePayload <= UINT16_MAX, "a small payload's size is kept in 16 bits");

    // Adds the message a frame carries (the cutter delivers nothing shorter than a length and
    // an id). A small frame inside the batch's area is kept where it lies, any other is copied.
    void Add(FrameCutter::Frame& frame) {
        const std::span<const std::uint8_t> bytes = frame.Bytes();
        const std::size_t size = bytes.size() - FrameCutter::HeadLength;
        const std::uint8_t* payload = bytes.data() + FrameCutter::HeadLength;
        if (size <= kLargePayload && area_ && area_->Holds(payload, size) && msgs_.size() < msgs_.capacity()) {
            msgs_.push_back({FrameCutter::Big32(payload), static_cast<std::uint32_t>(payload - area_->Data()),
                             static_cast<std::uint16_t>(size), false, true});
            payloadBytes_ += size;
            return;
        }
        AddOther(frame);
    }

    std::size_t Size() const { return msgs_.size(); }
    // The payload bytes of its messages (handled ones too).
    std::size_t PayloadBytes() const { return payloadBytes_; }
    bool Empty() const { return msgs_.empty(); }
    const ReceivedMsg& operator[](std::size_t i) const { return msgs_[i]; }
    std::span<const ReceivedMsg> Messages() const { return msgs_; }
    // Where the small messages' payloads lie, for loops over many of them (the batch unchanged).
    struct PayloadBases {
        const std::uint8_t* area;
        const std::uint8_t* own;
        std::span<const std::uint8_t> Of(const ReceivedMsg& msg) const {
            return {(msg.inArea ? area : own) + msg.at, msg.size};
        }
    };
    PayloadBases Bases() const { return {area_ ? area_->Data() : nullptr, bytes_.data()}; }
    // A small message's payload, valid until the batch is cleared.
    std::span<const std::uint8_t> Payload(const ReceivedMsg& msg) const { return Bases().Of(msg); }
    // A large message's payload, taken away.
    std::vector<std::uint8_t> TakeLarge(const ReceivedMsg& msg) { return std::move(large_[msg.at]); }

    // Messages before this one have been handled (a batch may be put back half done).
    std::size_t next = 0;
    std::size_t Pending() const { return msgs_.size() - next; }

    // Empty, and the only holder of its area: no message read into it is held anywhere.
    bool Released() const { return msgs_.empty() && area_.use_count() == 1; }

    // Empties the batch, keeping the capacity of its arrays; lets go of its area.
    void Clear();
    // The bytes this batch holds on to when empty.
    std::size_t CapacityBytes() const { return bytes_.capacity() + msgs_.capacity() * sizeof(ReceivedMsg); }

private:
    friend class ReceivedQueue;

    void AddOther(FrameCutter::Frame& frame);
    // A fresh batch takes a whole read turn's bytes at once (the transport reads at most 64
    // times 1,024 bytes before handing over), rather than growing through every size: each
    // growth would copy and touch new memory.
    static constexpr std::size_t kFirstBytes = 64 * 1024;
    static constexpr std::size_t kFirstMessages = 1024;

    std::shared_ptr<ReceiveArea> area_;  // where the connection reads to, shared with its other batches
    std::vector<std::uint8_t> bytes_;
    std::vector<ReceivedMsg> msgs_;
    std::vector<std::vector<std::uint8_t>> large_;
    std::size_t payloadBytes_ = 0;
};

class ReceivedQueue {
public:
    // Handled batches and free areas kept to be filled again: about twice what the last
    // hand-over to the main thread held, within these bounds (the least holds an area).
    static constexpr std::size_t kMinSpareBytes = ReceiveArea::kBytes + (1 << 20);
    static constexpr std::size_t kMaxSpareBytes = 32 << 20;
    // Frames up to this length are kept where they were read (no larger one is small).
    static constexpr int kLentFrameLimit = static_cast<int>(ReceivedBatch::kLargePayload) + FrameCutter::HeadLength;

    explicit ReceivedQueue(std::mutex& lock) : lock_(lock) {}

    // I/O thread, takes the lock: `staged` (when it holds anything) joins the queue, and is
    // replaced by a spare batch, or an empty one, reading on into the same area.
    void HandOver(ReceivedBatch& staged);
    // I/O thread, takes the lock: memory for the connection's next reads (Transporter::lend), a
    // free area with `carry` copied to its front; `staged` reads into it from now on, after
    // joining the queue when it holds anything. Throws std::bad_alloc (nothing changed) when no
    // area can be had.
    std::span<std::uint8_t> Lend(ReceivedBatch& staged, std::span<const std::uint8_t> carry);

    // Main thread, with the lock held: every queued batch, oldest first, moves to the end of
    // `out`.
    void TakeLocked(std::vector<ReceivedBatch>& out);
    // The batches of `handled`, emptied, become spares as far as they are wanted; what is not
    // kept (also spares no longer wanted) is left in `handled`, for the caller to free once it
    // has let go of the lock.
    void RecycleLocked(std::vector<ReceivedBatch>& handled);
    // The bytes the spares (batches and areas) hold.
    std::size_t SpareBytesLocked() const { return spareBytes_; }
    // Puts batches[from...] back at the front of the queue, ahead of what arrived meanwhile.
    void PutBackLocked(std::vector<ReceivedBatch>& batches, std::size_t from);
    std::size_t PendingLocked() const;
    // The payload bytes of the queued batches (not yet taken): what the main thread has still
    // to take.
    std::size_t QueuedBytesLocked() const { return queuedBytes_; }

private:
    // A spare batch, or an empty one.
    ReceivedBatch SpareLocked();
    // Keeps `area` as a spare when nothing else holds it and the spares have room; what is not
    // kept stays in `area`.
    void KeepAreaLocked(std::shared_ptr<ReceiveArea>& area);

    std::mutex& lock_;
    std::vector<ReceivedBatch> queued_;
    std::size_t queuedBytes_ = 0;
    std::vector<ReceivedBatch> spare_;
    std::vector<std::shared_ptr<ReceiveArea>> spareAreas_;
    std::size_t spareBytes_ = 0;
    std::size_t keepBytes_ = kMinSpareBytes;  // what the spares may hold, as set by the last recycling
};
