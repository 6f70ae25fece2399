/*
 * Keeps a bounded list of text lines stamped with the game time, or with 0 when there is no
 * engine. The single instance is built on first use, which also registers Clear for a process
 * reset.
 */
#include "logsystem/log_manager.h"

#include <charconv>

#include "engine/core/engine.h"
#include "engine/core/process_reset.h"

namespace LogSystem {
namespace {

// Narrowing to float shortens the text: 0.30000000000000004 becomes 0.3.
std::string Seconds(double t) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(t));
    return std::string(buf, r.ptr);
}

}  // namespace

LogManager& LogManager::Instance() {
    static LogManager instance;
    static const bool reset = (engine::OnProcessReset([] { instance.Clear(); }), true);
    (void)reset;
    return instance;
}

void LogManager::showLog(std::string_view str) {
    const engine::Engine* e = engine::Engine::Current();
    std::string line = std::string(str) + " Time: " + Seconds(e ? e->GameTime() : 0.0);
    std::lock_guard lock(mutex_);
    list_.push_back(std::move(line));
    // With 101 lines the erased range is one long, so just the oldest goes.
    if (list_.size() > kMaxLines) list_.erase(list_.begin(), list_.end() - kMaxLines);
}

std::vector<std::string> LogManager::Lines() const {
    std::lock_guard lock(mutex_);
    return list_;
}

void LogManager::Clear() {
    std::lock_guard lock(mutex_);
    list_.clear();
}

}  // namespace LogSystem
