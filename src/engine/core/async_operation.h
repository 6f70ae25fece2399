#pragma once
// The progress of an asynchronous engine operation (a scene load).

#include "engine/core/event.h"

namespace engine {

class AsyncOperation {
public:
    bool IsDone() const { return done_; }
    float Progress() const { return progress_; }
    // Raised once, on the main thread, when the operation finishes.
    Event<>& Completed() { return completed_; }

    void Finish() {
        progress_ = 1.f;
        done_ = true;
        completed_.Raise();
    }

private:
    bool done_ = false;
    float progress_ = 0.f;
    Event<> completed_;
};

}  // namespace engine
