/*
 * Calls alternate: NextWindow picks the target, the caller reads into it, and Cut takes the byte
 * count. Both share cut_ and fill_, with cut_ never meant to pass fill_, and the choice of memory
 * made by NextWindow decides how Cut treats the bytes. A fault is permanent: every later call
 * returns false.
 */
#include "net/read_space.h"

#include <algorithm>
#include <cstring>
#include <exception>

bool ReadSpace::NextWindow() {
    if (!fault_.empty()) return false;
    // Lent memory while nothing waits in the cutter's own arrays; those are fed from the own
    // buffer until the frame they assemble is whole.
    readingLent_ = lend && !cutter_.Assembling();
    if (!readingLent_) {
        state_.buffer = state_.own;
        return true;
    }
    // Rewinding comes before Room, since the space it regains can spare a new loan.
    if (cut_ > 0 && released && released()) Rewind();
    if (!Room()) return false;
    state_.buffer = lent_.subspan(static_cast<std::size_t>(fill_), StateObject::BufferSize);
    return true;
}

bool ReadSpace::Room() {
    // Before the first loan lent_ is empty, so this fails and lend gets an empty carry.
    if (lent_.size() - static_cast<std::size_t>(fill_) >= StateObject::BufferSize) return true;
    const std::span<const std::uint8_t> carry =
        lent_.subspan(static_cast<std::size_t>(cut_), static_cast<std::size_t>(fill_ - cut_));
    std::span<std::uint8_t> next;
    try {
        next = lend(carry);
    } catch (const std::exception& e) {
        fault_ = e.what();
    }
    // This also catches an exception with an empty message, as next is then still empty.
    if (fault_.empty() && next.size() < carry.size() + StateObject::BufferSize)
        fault_ = std::to_string(next.size()) + " bytes lent for " + std::to_string(carry.size()) +
                 " kept and a read of " + std::to_string(StateObject::BufferSize);
    if (!fault_.empty()) {
        lent_ = {};
        cut_ = fill_ = 0;
        readingLent_ = false;
        return false;
    }
    lent_ = next;
    // The lender has already copied the carry: with cut_ 70 and fill_ 90, the 20 kept bytes make
    // fill_ 20 and cut_ 0.
    fill_ = static_cast<int>(carry.size());
    cut_ = 0;
    return true;
}

bool ReadSpace::Cut(std::size_t n) {
    if (!fault_.empty()) return false;
    const int got = static_cast<int>(n);
    if (readingLent_) {
        fill_ += got;
        cut_ = cutter_.processInPlace(lent_.data(), cut_, fill_, lentFrameLimit);
        return true;
    }
    const std::uint8_t* own = state_.buffer.data();
    if (!lend) {
        cutter_.processBytes(own, 0, got);
        return true;
    }
    // The rest of a frame too long for lent memory; what follows it goes there.
    int at = 0;
    while (at < got && cutter_.Assembling() && cutter_.State() != TransportState::closed) {
        // Missing bounds each step so the cutter takes no byte of the following frame. With 100
        // bytes read and 30 missing, 70 are left to move to lent memory.
        const int take = std::min(got - at, cutter_.Missing());
        cutter_.processBytes(own, at, at + take);
        at += take;
    }
    // Bytes left after a close are dropped, yet the result is true because false means no memory.
    if (at == got || cutter_.State() == TransportState::closed) return true;
    if (!Room()) return false;
    std::memcpy(lent_.data() + fill_, own + at, static_cast<std::size_t>(got - at));
    fill_ += got - at;
    cut_ = cutter_.processInPlace(lent_.data(), cut_, fill_, lentFrameLimit);
    return true;
}

void ReadSpace::Rewind() {
    // The ranges can overlap, as when 90 bytes move down by 10, so memcpy would not do.
    std::memmove(lent_.data(), lent_.data() + cut_, static_cast<std::size_t>(fill_ - cut_));
    fill_ -= cut_;
    cut_ = 0;
}
