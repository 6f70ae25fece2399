#pragma once
// EventDispatcher: the process-wide publish-subscribe hub keyed by event name. Callbacks take
// one payload object. A callback is held at most once per name; adding it again moves it to
// the end of the call order.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "util/singleton.h"

// A callback with an identity, so that the same callback can be removed again. Copies share
// the identity; a delegate made with a key (an owner and a name, or a script function's
// reference) equals every other delegate made with the same key.
class EventDispatcherDelegate {
public:
    using Fn = std::function<void(const std::any& evtData)>;

    EventDispatcherDelegate() = default;
    explicit EventDispatcherDelegate(Fn fn);
    EventDispatcherDelegate(const void* owner, std::uintptr_t key, Fn fn);

    void operator()(const std::any& evtData) const;
    bool operator==(const EventDispatcherDelegate& o) const;
    explicit operator bool() const { return static_cast<bool>(fn_); }

private:
    std::shared_ptr<const Fn> fn_;
    const void* owner_ = nullptr;
    std::uintptr_t key_ = 0;
};

class IEventDispatcher {
public:
    virtual ~IEventDispatcher() = default;
    virtual void AddListener(const std::string& evtName, const EventDispatcherDelegate& callback) = 0;
    virtual void RemoveListener(const std::string& evtName, const EventDispatcherDelegate& callback) = 0;
    virtual void Dispatch(const std::string& evtName, const std::any& evt = {}) = 0;
};

class EventDispatcher : public Singleton<EventDispatcher>, public IEventDispatcher {
public:
    void AddListener(const std::string& evtName, const EventDispatcherDelegate& callback) override;
    void RemoveListener(const std::string& evtName, const EventDispatcherDelegate& callback) override;
    // Calls the name's callbacks from the first, re-reading the list's length before each call:
    // one removed during the dispatch shifts the later ones forward (the next is skipped this
    // time), one added is called in the same dispatch. An exception from a callback ends the
    // dispatch and reaches the caller.
    void Dispatch(const std::string& evtName, const std::any& evt = {}) override;

    // Names stay once added, even with an empty list.
    bool HasEvent(const std::string& evtName) const { return m_listeners.count(evtName) != 0; }
    std::size_t ListenerCount(const std::string& evtName) const;

private:
    // Elements of an unordered_map keep their address when it grows, so a dispatch can hold
    // on to its list while callbacks add new names.
    std::unordered_map<std::string, std::vector<EventDispatcherDelegate>> m_listeners;
};
