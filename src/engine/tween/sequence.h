#pragma once
// Sequence: tweens and callbacks placed on one time line and played as one tween.
//
//   auto s = engine::Sequence::Create();
//   s->Append(a);            // after everything so far
//   s->Join(b);              // alongside the last appended
//   s->AppendInterval(2.f);  // a pause
//   s->Insert(3.f, c);       // at 3 s, whatever else runs
//   s->AppendCallback(fn);   // at the current end
//   s->Play();
//
// At each step the pieces are brought to the sequence's time in the order of their start
// times, so a later piece starts from the values an earlier one left, even after a long frame.
// A sequence is linear: the pieces ease on their own.

#include <functional>
#include <memory>
#include <vector>

#include "engine/tween/tween.h"

namespace engine {

class Sequence : public Tween {
public:
    static std::shared_ptr<Sequence> Create();

    Sequence& Append(std::shared_ptr<Tween> tween);
    Sequence& Join(std::shared_ptr<Tween> tween);
    Sequence& Insert(float at, std::shared_ptr<Tween> tween);
    Sequence& AppendInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> fn);
    Sequence& InsertCallback(float at, std::function<void()> fn);

    Sequence() : Tween(0) { SetEase(Ease::Linear); }

protected:
    void Apply(float time, float eased) override;

private:
    struct Piece {
        float start;
        std::shared_ptr<Tween> tween;  // null for a callback
        std::function<void()> callback;
        bool called = false;
    };
    void Place(float start, Piece piece);

    std::vector<Piece> pieces_;  // kept sorted by start, stable for equal starts
    float end_ = 0;              // where Append puts the next piece
    float lastStart_ = 0;        // where Join puts it
};

}  // namespace engine
