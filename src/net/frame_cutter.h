#pragma once
// Cuts a byte stream into frames by their 4-byte big-endian length prefix (the prefix counts
// itself). Bytes arrive in chunks of any size; a prefix or a frame may span any number of
// chunks, and several frames may share one. Each complete frame goes to the frame handler
// whole, prefix included, in stream order.
//
// A length below MinFrameLength (no room for the message id the manager reads) or above the
// cap is never allocated: the state becomes closed and the refused length goes to the length
// handler. Closing the state from anywhere (even from inside the frame handler) stops the
// cutting at the next frame boundary; no frame is delivered after that.
//
// One thread feeds it (the I/O completion thread). The closed flag is shared with whoever may
// close the connection, and is never cleared here, so a concurrent close always wins; the
// phase (readHead / readBody) is the cutter's own, readable from any thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "net/transport_state.h"

class FrameCutter {
public:
    static constexpr int HeadLength = 4;
    static constexpr int MinFrameLength = 8;  // the prefix and a 4-byte message id
    static constexpr std::int32_t DefaultFrameCap = 16 * 1024 * 1024;

    using FrameHandler = std::function<void(std::vector<std::uint8_t> frame)>;
    using LengthHandler = std::function<void(std::int32_t refusedLength)>;
    // Hands the cutter used frame arrays to fill again, in bulk (appended to `spare`), so that
    // a steady stream of frames allocates nothing. Called on the cutting thread when its own
    // stock has run out, at most once per chunk of bytes.
    using FrameRefill = std::function<void(std::vector<std::vector<std::uint8_t>>& spare)>;

    FrameCutter(std::atomic<bool>& closed, std::int32_t frameCap, FrameHandler onFrame, LengthHandler onBadLength);

    // Consumes bytes[offset, limit).
    void processBytes(const std::uint8_t* bytes, int offset, int limit);

    // Copies `length` bytes from source[start...] to target[offset...]; nothing when length < 1.
    static void writeBytes(const std::uint8_t* source, int start, int length, int offset, std::uint8_t* target);
    static void writeBytes(const std::uint8_t* source, int start, int length, std::uint8_t* target);

    void SetRefill(FrameRefill refill) { refill_ = std::move(refill); }
    std::int32_t FrameCap() const { return frameCap_; }
    // readHead, readBody or closed.
    TransportState State() const;

private:
    // Each advances `offset` past what it consumed. readHead returns whether a whole prefix
    // was read and accepted.
    bool readHead(const std::uint8_t* bytes, int& offset, int limit);
    void readBody(const std::uint8_t* bytes, int& offset, int limit);
    // Whether a frame of this length may be allocated; refuses (and closes) otherwise.
    bool Accept(std::int32_t length);
    void Deliver(std::vector<std::uint8_t> frame);
    // An array holding a copy of source[0, length), recycled when there is one; with a null
    // source its contents are left to be written.
    std::vector<std::uint8_t> NewFrame(const std::uint8_t* source, std::size_t length);
    bool Closed() const { return closed_.load(std::memory_order_acquire); }

    std::atomic<bool>& closed_;
    std::atomic<TransportState> phase_{TransportState::readHead};
    std::int32_t frameCap_;
    FrameHandler messageProcesser;
    LengthHandler onBadLength_;
    FrameRefill refill_;
    bool mayRefill_ = false;  // not yet asked during this chunk
    std::vector<std::vector<std::uint8_t>> spare_;

    std::uint8_t headBuffer[HeadLength] = {};
    std::vector<std::uint8_t> buffer;
    int bufferOffset = 0;
    int pkgLength = 0;
};
