/*
 * Registers a listener that stores each message with its type under a mutex, which the search
 * takes too, so a test can ask what was logged while other threads still write.
 */
#pragma once
// Collects the engine log's messages for the life of the object, from any thread.

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/log/log.h"

class LogCapture {
public:
    LogCapture() {
        id_ = engine::Log::AddListener([this](const std::string& text, const std::string&, engine::LogType type) {
            std::lock_guard lock(mutex_);
            messages_.emplace_back(type, text);
        });
    }
    ~LogCapture() { engine::Log::RemoveListener(id_); }
    // The listener holds this object's address and the destructor removes it by id, so a copy
    // would remove the same id a second time.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool Has(engine::LogType type, const std::string& part) const {
        std::lock_guard lock(mutex_);
        for (const auto& [t, text] : messages_)
            if (t == type && text.find(part) != std::string::npos) return true;
        return false;
    }

private:
    engine::ListenerId id_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::pair<engine::LogType, std::string>> messages_;
};
