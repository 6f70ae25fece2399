#pragma once
// Multicast notification: listeners are added and removed by the handle Add returned; raising
// calls the listeners present when the raise began, in the order they were added. Raising with
// no listener does nothing.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

using ListenerId = std::uint64_t;

template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    ListenerId Add(Handler handler) {
        const ListenerId id = ++lastId_;
        auto next = Copy();
        next->push_back({id, std::make_shared<Handler>(std::move(handler))});
        listeners_ = std::move(next);
        return id;
    }

    // Removes one listener; unknown ids are ignored.
    void Remove(ListenerId id) {
        if (!listeners_) return;
        auto next = Copy();
        auto it = std::find_if(next->begin(), next->end(), [id](const Entry& e) { return e.id == id; });
        if (it == next->end()) return;
        next->erase(it);
        listeners_ = std::move(next);
    }

    void Clear() { listeners_.reset(); }
    bool HasListeners() const { return listeners_ && !listeners_->empty(); }
    std::size_t Count() const { return listeners_ ? listeners_->size() : 0; }

    void Raise(Args... args) const {
        if (!listeners_) return;
        // A listener that adds or removes listeners replaces the list; this raise keeps its own.
        const auto snapshot = listeners_;
        for (const Entry& e : *snapshot) (*e.handler)(args...);
    }

private:
    struct Entry {
        ListenerId id;
        std::shared_ptr<Handler> handler;
    };
    using List = std::vector<Entry>;

    std::shared_ptr<List> Copy() const {
        return listeners_ ? std::make_shared<List>(*listeners_) : std::make_shared<List>();
    }

    std::shared_ptr<const List> listeners_;
    ListenerId lastId_ = 0;
};

}  // namespace engine
