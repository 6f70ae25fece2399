#pragma once
// Cuts a byte stream into frames by their 4-byte big-endian length prefix (the prefix counts
// itself). Bytes arrive in chunks of any size; a prefix or a frame may span any number of
// chunks, and several frames may share one. Each complete frame goes to the frame handler
// whole, prefix included, in stream order. A frame inside one chunk costs no allocation: the
// handler sees it in the chunk and copies what it keeps.
//
// A length below MinFrameLength (no room for the message id the manager reads) or above the
// cap is never allocated: the state becomes closed and the refused length goes to the length
// handler. Closing the state from anywhere (even from inside the frame handler) stops the
// cutting at the next frame boundary; no frame is delivered after that.
//
// Bytes that stay where they were read (memory lent to the transport) can be cut in place
// instead (processInPlace): whole frames are seen where they lie, and the start of an unfinished
// frame is left to the caller, who offers it again in front of the bytes that follow, so a frame
// spanning reads is never copied here either; only a frame too long to be kept that way is
// assembled in the cutter's array.
//
// One thread feeds it (the I/O completion thread). The closed flag is shared with whoever may
// close the connection, and is never cleared here, so a concurrent close always wins; the
// phase (readHead / readBody) is the cutter's own, readable from any thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "net/transport_state.h"

class FrameCutter {
public:
    static constexpr int HeadLength = 4;
    static constexpr int MinFrameLength = 8;  // the prefix and a 4-byte message id
    static constexpr std::int32_t DefaultFrameCap = 16 * 1024 * 1024;
    // An assembly array larger than this is not kept for the next frame that spans chunks.
    static constexpr std::size_t kKeptAssemblyBytes = 64 * 1024;

    // One complete frame, prefix included, for the length of the handler's call. A frame that
    // lay whole inside the chunk being cut is seen in place (nothing is copied for it); one that
    // spanned chunks was assembled in an array of the cutter's, which Take hands over.
    class Frame {
    public:
        std::span<const std::uint8_t> Bytes() const { return bytes_; }
        std::size_t Size() const { return bytes_.size(); }
        // The frame as an array of its own: the assembled array itself when there is one,
        // else a copy of the bytes.
        std::vector<std::uint8_t> Take();

    private:
        friend class FrameCutter;
        friend class Run;
        Frame(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>* assembled)
            : bytes_(bytes), assembled_(assembled) {}
        std::span<const std::uint8_t> bytes_;
        std::vector<std::uint8_t>* assembled_;
    };

    using FrameHandler = std::function<void(Frame& frame)>;
    using LengthHandler = std::function<void(std::int32_t refusedLength)>;

    // The whole frames of one in-place cut, for a run handler (SetRunHandler) to take in one
    // call: each Next cuts the next frame where it lies, exactly as the frame handler would be
    // given it, and returns null at the first one that is not whole in the bytes, whose length
    // is refused, or once the state is closed (a close from anywhere, even from the handler,
    // stops the run at the next frame boundary). What the handler leaves is cut as without it.
    class Run {
    public:
        Frame* Next() {
            const int available = limit_ - offset_;
            if (available < HeadLength) return Stop();
            const std::int32_t length = Big32(bytes_ + offset_);
            if (length < MinFrameLength || length > cap_ || available < length) return Stop();
            // Nothing is delivered once closed, however late the close came.
            if (closed_.load(std::memory_order_acquire)) return Stop();
            frame_.bytes_ = {bytes_ + offset_, static_cast<std::size_t>(length)};
            offset_ += length;
            return &frame_;
        }

    private:
        friend class FrameCutter;
        Run(const FrameCutter& cutter, const std::uint8_t* bytes, int offset, int limit)
            : closed_(cutter.closed_), cap_(cutter.frameCap_), bytes_(bytes), offset_(offset), limit_(limit) {}
        // Every later Next stops too.
        Frame* Stop() {
            limit_ = offset_;
            return nullptr;
        }
        const std::atomic<bool>& closed_;
        std::int32_t cap_;
        const std::uint8_t* bytes_;
        int offset_;
        int limit_;
        Frame frame_{{}, nullptr};
    };
    using RunHandler = std::function<void(Run& run)>;

    FrameCutter(std::atomic<bool>& closed, std::int32_t frameCap, FrameHandler onFrame, LengthHandler onBadLength);
    // Optional (empty: none): processInPlace first offers the frames it cuts to this handler, a
    // call per cut instead of one per frame. Set before the first bytes are cut.
    void SetRunHandler(RunHandler onRun) { onRun_ = std::move(onRun); }

    // Consumes bytes[offset, limit).
    void processBytes(const std::uint8_t* bytes, int offset, int limit);

    // Hands each whole frame of bytes[offset, limit) to the frame handler where it lies and
    // returns the offset of the first byte not consumed: the start of an unfinished frame (its
    // length checked as soon as its prefix is there), or `limit`. The caller keeps those bytes and
    // offers them again at the front of what follows, in the same place or another. An unfinished
    // frame longer than `keepLimit` bytes is instead taken into the cutter's array at once (as
    // processBytes would take it) and `limit` is returned; while Assembling(), only processBytes
    // may be fed. Also returns `limit` once closed.
    int processInPlace(const std::uint8_t* bytes, int offset, int limit, int keepLimit);
    // Whether part of a frame (or of its prefix) waits in the cutter's arrays for more bytes.
    bool Assembling() const { return bufferOffset != 0; }
    // While Assembling(): the bytes still missing from that frame (or from its prefix).
    int Missing() const {
        return phase_.load(std::memory_order_relaxed) == TransportState::readBody ? pkgLength - bufferOffset
                                                                                  : HeadLength - bufferOffset;
    }

    // Copies `length` bytes from source[start...] to target[offset...]; nothing when length < 1.
    static void writeBytes(const std::uint8_t* source, int start, int length, int offset, std::uint8_t* target);
    static void writeBytes(const std::uint8_t* source, int start, int length, std::uint8_t* target);

    // The 32-bit big-endian number at `p`: a frame's length prefix, or the message id after it.
    static std::int32_t Big32(const std::uint8_t* p) {
        return static_cast<std::int32_t>((std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                                         (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]});
    }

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
    bool Closed() const { return closed_.load(std::memory_order_acquire); }

    std::atomic<bool>& closed_;
    std::atomic<TransportState> phase_{TransportState::readHead};
    std::int32_t frameCap_;
    FrameHandler messageProcesser;
    RunHandler onRun_;
    LengthHandler onBadLength_;

    std::uint8_t headBuffer[HeadLength] = {};
    // The frame being assembled across chunks; its size is the frame's length.
    std::vector<std::uint8_t> buffer;
    int bufferOffset = 0;
    int pkgLength = 0;
};
