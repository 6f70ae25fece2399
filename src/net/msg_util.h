#pragma once
// In-process listeners for received messages, keyed by message type (the id's decimal text). A
// type with listeners takes its messages before the scripts do. Keys come from one counter
// shared by all types and are never reused. Main thread only.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/luabind/lua_ref.h"

// A listener callback taking one object. Copies are the same delegate: that is what
// addEventListener and removeEventListener compare. A delegate made from a script function is
// equal to every other made from the same function, so a script adding or removing "its"
// function needs no handle.
class funcDelegate {
public:
    using Fn = std::function<void(const std::any& bc)>;

    static funcDelegate FromScript(const engine::lua::LuaFunction& fn);

    funcDelegate() = default;
    funcDelegate(std::nullptr_t) {}
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, funcDelegate> &&
                                                      std::is_invocable_v<F&, const std::any&>>>
    funcDelegate(F&& fn) : fn_(std::make_shared<const Fn>(std::forward<F>(fn))) {}

    explicit operator bool() const { return fn_ && *fn_; }
    void operator()(const std::any& bc) const { (*fn_)(bc); }
    bool operator==(const funcDelegate& other) const;

private:
    std::shared_ptr<const Fn> fn_;
    engine::lua::LuaRef script_;  // the script function, when made from one
};

struct MsgStruct {
    funcDelegate func;
    std::int32_t key = 0;
};

class MsgUtil {
public:
    // The key of `func` for `msg_type`: its existing key when already added, else a new one.
    static std::int32_t addEventListener(const std::string& msg_type, funcDelegate func);
    static void removeEventListener(const std::string& msg_type, std::int32_t key);
    static void removeEventListener(const std::string& msg_type, const funcDelegate& func);
    static void removeEventListener(const std::string& msg_type);
    static void removeAllEventListener();
    // Calls each listener of the type with `bc`, in the order they were added. Listeners added
    // or removed by a callback take effect from the next dispatch.
    static void dispatch(const std::string& msg_type, const std::any& bc);
    // The listeners of a type as they are now (null when it has none), for a receiver with
    // many messages of one type: good until the listeners change (see Changes), and
    // dispatched to as the type's name is.
    using Listeners = const std::vector<MsgStruct>*;
    static Listeners Find(const std::string& msg_type);
    static void dispatch(Listeners listeners, const std::any& bc);
    static bool IsAddListener(const std::string& msg_type);
    // Whether any type has listeners: lets a receiver skip naming the type of every message.
    static bool HasListeners() { return !msg_function.empty(); }
    // Counts every change to the listeners (never reset, wraps around): a receiver that
    // remembers what it found for a type asks again once this has moved.
    static const std::uint32_t& Changes() { return changes; }

    // Back to the start state, the key counter included (a new process, for tests).
    static void Reset();

private:
    // Each type's list is replaced, never changed in place: a dispatch walks the list it
    // started with while its callbacks add or remove listeners. Lists replaced during a
    // dispatch are kept until the outermost one ends.
    using List = std::shared_ptr<const std::vector<MsgStruct>>;
    static void Retire(List list);
    static inline std::unordered_map<std::string, List> msg_function;
    static inline int dispatching = 0;
    static inline std::vector<List> retired;
    static inline std::int32_t count = 0;
    static inline std::uint32_t changes = 0;
};
