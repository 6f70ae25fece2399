/*
 * Hands frames to the handler in one of two ways: seen where they lie in the caller's bytes, or
 * assembled in buffer when they span chunks. processBytes tries the first and falls back on
 * readHead, which gathers the prefix and sizes buffer, and readBody, which fills it.
 * processInPlace leaves an unfinished frame to its caller unless it is longer than keepLimit.
 * bufferOffset ties these steps together: it counts the bytes held of the prefix, then of the
 * frame, and is 0 when nothing is pending. Both ways put a length through Accept before using it.
 */
#include "net/frame_cutter.h"

#include <cstring>

FrameCutter::FrameCutter(std::atomic<bool>& closed, std::int32_t frameCap, FrameHandler onFrame,
                         LengthHandler onBadLength)
    : closed_(closed),
      frameCap_(frameCap < MinFrameLength ? MinFrameLength : frameCap),
      messageProcesser(std::move(onFrame)),
      onBadLength_(std::move(onBadLength)) {}

TransportState FrameCutter::State() const {
    return Closed() ? TransportState::closed : phase_.load(std::memory_order_relaxed);
}

void FrameCutter::writeBytes(const std::uint8_t* source, int start, int length, int offset, std::uint8_t* target) {
    if (length < 1) return;
    std::memcpy(target + offset, source + start, static_cast<std::size_t>(length));
}

void FrameCutter::writeBytes(const std::uint8_t* source, int start, int length, std::uint8_t* target) {
    writeBytes(source, start, length, 0, target);
}

bool FrameCutter::Accept(std::int32_t length) {
    if (length >= MinFrameLength && length <= frameCap_) return true;
    // Closed before the handler is told, so a handler that asks State() already sees closed. Big32
    // is signed: a prefix of FF FF FF FF reads as -1 and fails the lower bound above.
    closed_.store(true, std::memory_order_release);
    bufferOffset = 0;
    if (onBadLength_) onBadLength_(length);
    return false;
}

std::vector<std::uint8_t> FrameCutter::Frame::Take() {
    if (!assembled_) return std::vector<std::uint8_t>(bytes_.begin(), bytes_.end());
    // Moving the array out leaves the cutter's buffer to be sized anew by the next readHead. A
    // second Take returns an empty array, since bytes_ no longer views anything.
    std::vector<std::uint8_t> out = std::move(*assembled_);
    assembled_->clear();
    assembled_ = nullptr;
    bytes_ = {};
    return out;
}

void FrameCutter::processBytes(const std::uint8_t* bytes, int offset, int limit) {
    // A loop rather than steps calling each other: a chunk full of small frames would otherwise
    // nest one call per frame.
    while (offset < limit && !Closed()) {
        if (phase_.load(std::memory_order_relaxed) == TransportState::readBody) {
            readBody(bytes, offset, limit);
            continue;
        }
        // The common case, a whole frame inside this chunk, is handed over where it lies.
        if (bufferOffset == 0 && limit - offset >= HeadLength) {
            // Only peeked at: when the frame is not whole, offset has not moved and readHead reads
            // the same prefix again. With 10 bytes here of a 12-byte frame, readHead takes 4,
            // readBody 6, and 2 stay missing.
            const std::int32_t length = Big32(bytes + offset);
            if (!Accept(length)) return;
            if (limit - offset >= length) {
                Frame frame({bytes + offset, static_cast<std::size_t>(length)}, nullptr);
                offset += length;
                // A close that raced with this frame wins: nothing is delivered once closed.
                if (Closed()) return;
                messageProcesser(frame);
                continue;
            }
        }
        if (!readHead(bytes, offset, limit)) return;
    }
}

int FrameCutter::processInPlace(const std::uint8_t* bytes, int offset, int limit, int keepLimit) {
    if (onRun_) {
        Run run(*this, bytes, offset, limit);
        onRun_(run);
        offset = run.offset_;  // what the handler left goes on below, frame by frame
    }
    TransportState phase = TransportState::readHead;
    while (!Closed()) {
        const int available = limit - offset;
        if (available < HeadLength) break;
        const std::int32_t length = Big32(bytes + offset);
        if (!Accept(length)) return limit;
        if (available < length) {
            if (length > keepLimit) {
                // An earlier call may have left readBody here for a frame its caller kept.
                // processBytes would then enter readBody with pkgLength 0 instead of reading this
                // prefix.
                phase_.store(TransportState::readHead, std::memory_order_relaxed);
                processBytes(bytes, offset, limit);
                return limit;
            }
            phase = TransportState::readBody;
            break;
        }
        Frame frame({bytes + offset, static_cast<std::size_t>(length)}, nullptr);
        offset += length;
        // A close that raced with this frame wins: nothing is delivered once closed.
        if (Closed()) return limit;
        messageProcesser(frame);
    }
    if (Closed()) return limit;
    phase_.store(phase, std::memory_order_relaxed);
    return offset;
}

bool FrameCutter::readHead(const std::uint8_t* bytes, int& offset, int limit) {
    const int available = limit - offset;
    const int needed = HeadLength - bufferOffset;
    if (available < needed) {
        writeBytes(bytes, offset, available, bufferOffset, headBuffer);
        bufferOffset += available;
        offset = limit;
        return false;
    }
    writeBytes(bytes, offset, needed, bufferOffset, headBuffer);
    offset += needed;
    const std::int32_t length = Big32(headBuffer);
    if (!Accept(length)) return false;
    pkgLength = length;
    if (buffer.capacity() > kKeptAssemblyBytes && static_cast<std::size_t>(pkgLength) <= kKeptAssemblyBytes)
        buffer = {};  // what a large frame left behind is not held for small ones
    buffer.resize(static_cast<std::size_t>(pkgLength));
    writeBytes(headBuffer, 0, HeadLength, buffer.data());
    // The prefix counts as the first 4 bytes of the frame, so readBody goes on writing at index 4.
    bufferOffset = HeadLength;
    phase_.store(TransportState::readBody, std::memory_order_relaxed);
    return true;
}

void FrameCutter::readBody(const std::uint8_t* bytes, int& offset, int limit) {
    const int needed = pkgLength - bufferOffset;
    if (needed > limit - offset) {
        const int available = limit - offset;
        writeBytes(bytes, offset, available, bufferOffset, buffer.data());
        bufferOffset += available;
        offset = limit;
        return;
    }
    writeBytes(bytes, offset, needed, bufferOffset, buffer.data());
    offset += needed;
    // Reset before the handler runs, so that even if it throws the next bytes start at a prefix.
    // buffer keeps the frame's bytes for the handler's call.
    bufferOffset = 0;
    pkgLength = 0;
    phase_.store(TransportState::readHead, std::memory_order_relaxed);
    // A close that raced with this frame wins: nothing is delivered once closed.
    if (Closed()) return;
    Frame frame({buffer.data(), buffer.size()}, &buffer);
    messageProcesser(frame);
}
