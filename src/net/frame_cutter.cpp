#include "net/frame_cutter.h"

#include <cstring>

FrameCutter::FrameCutter(std::atomic<TransportState>& state, std::int32_t frameCap, FrameHandler onFrame,
                         LengthHandler onBadLength)
    : transportState(state),
      frameCap_(frameCap < MinFrameLength ? MinFrameLength : frameCap),
      messageProcesser(std::move(onFrame)),
      onBadLength_(std::move(onBadLength)) {}

void FrameCutter::writeBytes(const std::uint8_t* source, int start, int length, int offset, std::uint8_t* target) {
    if (length < 1) return;
    std::memcpy(target + offset, source + start, static_cast<std::size_t>(length));
}

void FrameCutter::writeBytes(const std::uint8_t* source, int start, int length, std::uint8_t* target) {
    writeBytes(source, start, length, 0, target);
}

bool FrameCutter::Advance(TransportState from, TransportState to) {
    return transportState.compare_exchange_strong(from, to, std::memory_order_acq_rel);
}

void FrameCutter::processBytes(const std::uint8_t* bytes, int offset, int limit) {
    // A loop rather than the step-calls-step recursion: a chunk full of small frames would
    // otherwise nest one call per frame.
    while (offset < limit) {
        switch (transportState.load(std::memory_order_acquire)) {
            case TransportState::readHead:
                if (!readHead(bytes, offset, limit)) return;
                break;
            case TransportState::readBody:
                readBody(bytes, offset, limit);
                break;
            case TransportState::closed:
                return;
        }
    }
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
    const auto length = static_cast<std::int32_t>(
        (std::uint32_t{headBuffer[0]} << 24) | (std::uint32_t{headBuffer[1]} << 16) |
        (std::uint32_t{headBuffer[2]} << 8) | std::uint32_t{headBuffer[3]});
    if (length < MinFrameLength || length > frameCap_) {
        transportState.store(TransportState::closed, std::memory_order_release);
        bufferOffset = 0;
        if (onBadLength_) onBadLength_(length);
        return false;
    }
    pkgLength = length;
    buffer.resize(static_cast<std::size_t>(pkgLength));
    writeBytes(headBuffer, 0, HeadLength, buffer.data());
    bufferOffset = HeadLength;
    return Advance(TransportState::readHead, TransportState::readBody);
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
    bufferOffset = 0;
    pkgLength = 0;
    // A close that raced with this frame wins: nothing is delivered once closed.
    if (transportState.load(std::memory_order_acquire) == TransportState::closed) return;
    messageProcesser(std::move(buffer));
    buffer = {};
    Advance(TransportState::readBody, TransportState::readHead);
}
