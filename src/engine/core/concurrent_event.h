#pragma once
// A multicast notification that any thread may raise, add to and remove from: Event's rules
// (listeners present when the raise began, in the order added; no listener, nothing happens)
// with a lock around the listener list. The listeners run on the raising thread, outside the
// lock, so a listener may add or remove listeners or raise again.

#include <mutex>
#include <utility>

#include "engine/core/event.h"

namespace engine {

template <typename... Args>
class ConcurrentEvent {
public:
    using Handler = typename Event<Args...>::Handler;

    ListenerId Add(Handler handler) {
        std::lock_guard lock(mutex_);
        return event_.Add(std::move(handler));
    }
    void Remove(ListenerId id) {
        std::lock_guard lock(mutex_);
        event_.Remove(id);
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        event_.Clear();
    }
    bool HasListeners() const {
        std::lock_guard lock(mutex_);
        return event_.HasListeners();
    }
    std::size_t Count() const {
        std::lock_guard lock(mutex_);
        return event_.Count();
    }
    void Raise(Args... args) const {
        Event<Args...> snapshot;
        {
            std::lock_guard lock(mutex_);
            snapshot = event_;  // shares the listener list; Add and Remove replace it
        }
        snapshot.Raise(args...);
    }

private:
    mutable std::mutex mutex_;
    Event<Args...> event_;
};

}  // namespace engine
