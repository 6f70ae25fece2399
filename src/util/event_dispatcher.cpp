/*
 * Keeps an ordered list of callbacks per event name and calls them in turn, inside the Dispatch
 * call itself. Adding and removing both find an entry through the delegate's equality, which
 * compares owner and key when either side has one and otherwise the shared function object.
 */
#include "util/event_dispatcher.h"

#include <algorithm>

// Copies share one function object, so storing a delegate in a list does not copy what the
// function captured.
EventDispatcherDelegate::EventDispatcherDelegate(Fn fn) : fn_(std::make_shared<const Fn>(std::move(fn))) {}

EventDispatcherDelegate::EventDispatcherDelegate(const void* owner, std::uintptr_t key, Fn fn)
    : fn_(std::make_shared<const Fn>(std::move(fn))), owner_(owner), key_(key) {}

void EventDispatcherDelegate::operator()(const std::any& evtData) const {
    // A default-made delegate and one wrapping an empty function both do nothing.
    if (fn_ && *fn_) (*fn_)(evtData);
}

bool EventDispatcherDelegate::operator==(const EventDispatcherDelegate& o) const {
    if (owner_ || key_ || o.owner_ || o.key_) return owner_ == o.owner_ && key_ == o.key_;
    // Without keys, copies of one delegate match, but two delegates built separately from the same
    // lambda do not.
    return fn_ == o.fn_;
}

void EventDispatcher::AddListener(const std::string& evtName, const EventDispatcherDelegate& callback) {
    auto it = m_listeners.find(evtName);
    if (it == m_listeners.end()) {
        m_listeners.emplace(evtName, std::vector<EventDispatcherDelegate>{callback});
        return;
    }
    auto& list = it->second;
    auto found = std::find(list.begin(), list.end(), callback);
    if (found != list.end()) list.erase(found);
    list.push_back(callback);
}

void EventDispatcher::RemoveListener(const std::string& evtName, const EventDispatcherDelegate& callback) {
    auto it = m_listeners.find(evtName);
    if (it == m_listeners.end()) return;
    auto& list = it->second;
    auto found = std::find(list.begin(), list.end(), callback);
    if (found != list.end()) list.erase(found);
}

void EventDispatcher::Dispatch(const std::string& evtName, const std::any& evt) {
    auto it = m_listeners.find(evtName);
    if (it == m_listeners.end()) return;
    auto& list = it->second;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const EventDispatcherDelegate callback = list[i];  // the call may remove it from the list
        callback(evt);
    }
}

std::size_t EventDispatcher::ListenerCount(const std::string& evtName) const {
    auto it = m_listeners.find(evtName);
    return it == m_listeners.end() ? 0 : it->second.size();
}
