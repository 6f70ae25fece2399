/*
 * Plays pieces on a shared time line. The building methods choose a start time and Place() files
 * the piece in order; Apply() then walks the list, passing each tween its own local time and
 * firing callbacks once. The sequence drives its tweens itself, so they need no Play() of their
 * own.
 */
#include "engine/tween/sequence.h"

#include <algorithm>

namespace engine {

std::shared_ptr<Sequence> Sequence::Create() { return std::make_shared<Sequence>(); }

void Sequence::Place(float start, Piece piece) {
    start = std::max(0.f, start);
    piece.start = start;
    // The length is read now: a nested sequence extended later does not lengthen this one.
    const float length = piece.tween ? piece.tween->Duration() : 0.f;
    SetDuration(std::max(Duration(), start + length));
    // Inserting after equal starts keeps pieces with the same start in the order they were added.
    const auto at =
        std::upper_bound(pieces_.begin(), pieces_.end(), start, [](float s, const Piece& p) { return s < p.start; });
    pieces_.insert(at, std::move(piece));
}

Sequence& Sequence::Append(std::shared_ptr<Tween> tween) {
    if (!tween) return *this;
    lastStart_ = end_;
    end_ += tween->Duration();
    Place(lastStart_, Piece{0, std::move(tween), {}});
    return *this;
}

Sequence& Sequence::Join(std::shared_ptr<Tween> tween) {
    if (!tween) return *this;
    // After a 1 s and a 2 s Append, joining 3 s starts at 1 and moves the end from 3 to 4.
    end_ = std::max(end_, lastStart_ + tween->Duration());
    Place(lastStart_, Piece{0, std::move(tween), {}});
    return *this;
}

Sequence& Sequence::Insert(float at, std::shared_ptr<Tween> tween) {
    if (!tween) return *this;
    Place(at, Piece{0, std::move(tween), {}});
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    lastStart_ = end_;
    end_ += std::max(0.f, seconds);
    SetDuration(std::max(Duration(), end_));
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> fn) {
    Place(end_, Piece{0, nullptr, std::move(fn)});
    return *this;
}

Sequence& Sequence::InsertCallback(float at, std::function<void()> fn) {
    Place(at, Piece{0, nullptr, std::move(fn)});
    return *this;
}

void Sequence::Apply(float time, float) {
    // Index loop: a callback may kill the sequence, never add pieces while it plays.
    for (std::size_t i = 0; i < pieces_.size() && !IsKilled(); ++i) {
        Piece& p = pieces_[i];
        if (time < p.start) break;  // sorted: nothing later has begun either
        if (p.tween) {
            p.tween->Goto(time - p.start);
        } else if (!p.called) {
            // Set before the call, so a callback that steps the sequence again does not run twice.
            p.called = true;
            if (p.callback) p.callback();
        }
    }
}

}  // namespace engine
