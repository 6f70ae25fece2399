#pragma once
// ScriptCallback: a function a script hands to a loader, called with what the load found (null
// for nothing). The Lua host makes one from a Lua function; an absent function makes an empty
// callback, which is never called.

#include <functional>
#include <memory>
#include <utility>

#include "engine/core/object.h"

class ScriptCallback {
public:
    using Function = std::function<void(std::shared_ptr<engine::Object>)>;

    ScriptCallback() = default;
    explicit ScriptCallback(Function fn) : fn_(std::move(fn)) {}

    explicit operator bool() const { return static_cast<bool>(fn_); }
    void operator()(std::shared_ptr<engine::Object> value) const {
        if (fn_) fn_(std::move(value));
    }

private:
    Function fn_;
};
