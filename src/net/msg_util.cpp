/*
 * Keeps a list of listeners per message type and walks it on dispatch. Adding and removing build a
 * new list and swap it in, while Retire keeps the old one alive if a dispatch may still be walking
 * it. Each change also moves the changes counter, which tells holders of a Find result to ask
 * again.
 */
#include "net/msg_util.h"

#include "engine/core/process_reset.h"
#include "engine/luabind/lua_calls.h"

#include <algorithm>
#include <utility>

funcDelegate funcDelegate::FromScript(const engine::lua::LuaFunction& fn) {
    funcDelegate d;
    if (!fn) return d;
    d.fn_ = std::make_shared<const Fn>([fn](const std::any& bc) { fn.Call(bc); });
    d.script_ = fn;
    return d;
}

bool funcDelegate::operator==(const funcDelegate& other) const {
    // Each FromScript call makes a new fn_, so script delegates are compared by script_. One with
    // a script never equals one without; two empty delegates are equal through their null fn_.
    if (script_ || other.script_) return script_ && other.script_ && script_ == other.script_;
    return fn_ == other.fn_;
}

std::int32_t MsgUtil::addEventListener(const std::string& msg_type, funcDelegate func) {
    // This makes a null entry for a new type; it is filled below, as RemoveFirst dereferences
    // entries without a check.
    List& list = msg_function[msg_type];
    if (list) {
        auto found = std::find_if(list->begin(), list->end(), [&](const MsgStruct& m) { return m.func == func; });
        if (found != list->end()) return found->key;
    }
    auto changed = list ? std::make_shared<std::vector<MsgStruct>>(*list) : std::make_shared<std::vector<MsgStruct>>();
    changed->push_back({std::move(func), count});
    Retire(std::exchange(list, std::move(changed)));
    ++changes;
    return count++;
}

void MsgUtil::Retire(List list) {
    if (dispatching > 0 && list) retired.push_back(std::move(list));
}

namespace {

template <typename Table, typename Match, typename Retire>
bool RemoveFirst(Table& table, const std::string& msg_type, Match match, Retire retire) {
    auto it = table.find(msg_type);
    if (it == table.end()) return false;
    const auto& list = *it->second;
    auto found = std::find_if(list.begin(), list.end(), match);
    if (found == list.end()) return false;
    // A type losing its last listener loses its entry too, since IsAddListener and HasListeners
    // only test for entries.
    if (list.size() == 1) {
        retire(std::move(it->second));
        table.erase(it);
        return true;
    }
    auto changed = std::make_shared<std::vector<MsgStruct>>(list);
    changed->erase(changed->begin() + (found - list.begin()));
    retire(std::exchange(it->second, std::move(changed)));
    return true;
}

}  // namespace

void MsgUtil::removeEventListener(const std::string& msg_type, std::int32_t key) {
    if (RemoveFirst(
            msg_function, msg_type, [key](const MsgStruct& m) { return m.key == key; }, &MsgUtil::Retire))
        ++changes;
}

void MsgUtil::removeEventListener(const std::string& msg_type, const funcDelegate& func) {
    if (RemoveFirst(
            msg_function, msg_type, [&func](const MsgStruct& m) { return m.func == func; }, &MsgUtil::Retire))
        ++changes;
}

void MsgUtil::removeEventListener(const std::string& msg_type) {
    auto it = msg_function.find(msg_type);
    if (it == msg_function.end()) return;
    Retire(std::move(it->second));
    msg_function.erase(it);
    ++changes;
}

void MsgUtil::removeAllEventListener() {
    for (auto& [type, list] : msg_function) Retire(std::move(list));
    msg_function.clear();
    ++changes;
}

void MsgUtil::dispatch(const std::string& msg_type, const std::any& bc) { dispatch(Find(msg_type), bc); }

MsgUtil::Listeners MsgUtil::Find(const std::string& msg_type) {
    auto it = msg_function.find(msg_type);
    return it == msg_function.end() ? nullptr : it->second.get();
}

void MsgUtil::dispatch(Listeners listeners, const std::any& bc) {
    if (!listeners) return;
    struct Walk {
        // Dispatches nest when a callback dispatches. An inner one ending takes the count from 2
        // to 1 and leaves retired alone, as the outer may still walk a list in it; the destructor
        // counts down after a throw as well.
        Walk() { ++dispatching; }
        ~Walk() {
            if (--dispatching == 0) retired.clear();
        }
    } walk;
    for (const MsgStruct& m : *listeners)
        if (m.func) m.func(bc);
}

bool MsgUtil::IsAddListener(const std::string& msg_type) { return msg_function.contains(msg_type); }

void MsgUtil::Reset() {
    for (auto& [type, list] : msg_function) Retire(std::move(list));
    msg_function.clear();
    // Keys start again at 0 here, unlike in removeAllEventListener, after which an old key can't
    // match a later listener.
    count = 0;
    ++changes;
}

namespace {
const engine::ProcessReset kMsgUtilReset{&MsgUtil::Reset};
}  // namespace
