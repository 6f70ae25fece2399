#include "net/msg_util.h"

#include "engine/core/process_reset.h"
#include "engine/luabind/lua_calls.h"

#include <algorithm>

funcDelegate funcDelegate::FromScript(const engine::lua::LuaFunction& fn) {
    funcDelegate d;
    if (!fn) return d;
    d.fn_ = std::make_shared<const Fn>([fn](const std::any& bc) { fn.Call(bc); });
    d.script_ = fn;
    return d;
}

bool funcDelegate::operator==(const funcDelegate& other) const {
    if (script_ || other.script_) return script_ && other.script_ && script_ == other.script_;
    return fn_ == other.fn_;
}

std::int32_t MsgUtil::addEventListener(const std::string& msg_type, funcDelegate func) {
    std::vector<MsgStruct>& list = msg_function[msg_type];
    auto found = std::find_if(list.begin(), list.end(), [&](const MsgStruct& m) { return m.func == func; });
    if (found != list.end()) return found->key;
    list.push_back({std::move(func), count});
    return count++;
}

namespace {

template <typename Match>
void RemoveFirst(std::unordered_map<std::string, std::vector<MsgStruct>>& table, const std::string& msg_type,
                 Match match) {
    auto it = table.find(msg_type);
    if (it == table.end()) return;
    auto& list = it->second;
    auto found = std::find_if(list.begin(), list.end(), match);
    if (found != list.end()) list.erase(found);
    if (list.empty()) table.erase(it);
}

}  // namespace

void MsgUtil::removeEventListener(const std::string& msg_type, std::int32_t key) {
    RemoveFirst(msg_function, msg_type, [key](const MsgStruct& m) { return m.key == key; });
}

void MsgUtil::removeEventListener(const std::string& msg_type, const funcDelegate& func) {
    RemoveFirst(msg_function, msg_type, [&func](const MsgStruct& m) { return m.func == func; });
}

void MsgUtil::removeEventListener(const std::string& msg_type) { msg_function.erase(msg_type); }

void MsgUtil::removeAllEventListener() { msg_function.clear(); }

void MsgUtil::dispatch(const std::string& msg_type, const std::any& bc) {
    auto it = msg_function.find(msg_type);
    if (it == msg_function.end()) return;
    // A copy: a callback may add or remove listeners, which would move the list under us.
    const std::vector<MsgStruct> list = it->second;
    for (const MsgStruct& m : list)
        if (m.func) m.func(bc);
}

bool MsgUtil::IsAddListener(const std::string& msg_type) { return msg_function.contains(msg_type); }

void MsgUtil::Reset() {
    msg_function.clear();
    count = 0;
}

namespace {
const engine::ProcessReset kMsgUtilReset{&MsgUtil::Reset};
}  // namespace
