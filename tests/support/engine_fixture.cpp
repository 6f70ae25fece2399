/*
 * Records engine log messages through one listener for the lifetime of the object and answers
 * queries by a case-sensitive substring search over the record.
 */
#include "support/engine_fixture.h"

#include <algorithm>

namespace testsupport {

LogCapture::LogCapture() {
    // The listener holds this, so the object must stay at its address until the destructor removes
    // it.
    id_ = engine::Log::AddListener([this](const std::string& text, const std::string&, engine::LogType type) {
        messages_.push_back({type, text});
    });
}

LogCapture::~LogCapture() { engine::Log::RemoveListener(id_); }

int LogCapture::Count(engine::LogType type, const std::string& fragment) const {
    // An empty fragment is found at position 0 of any text, so the default counts every message of
    // the type.
    return static_cast<int>(std::count_if(messages_.begin(), messages_.end(), [&](const LoggedMessage& m) {
        return m.type == type && m.text.find(fragment) != std::string::npos;
    }));
}

bool LogCapture::Contains(const std::string& fragment) const {
    return std::any_of(messages_.begin(), messages_.end(),
                       [&](const LoggedMessage& m) { return m.text.find(fragment) != std::string::npos; });
}

}  // namespace testsupport
