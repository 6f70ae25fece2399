#include "logsystem/log_type.h"

#include <ctime>

namespace LogSystem {

const char* LogTypeName(LOG_TYPE type) {
    switch (type) {
        case LOG_TYPE::LOG_NORMAL: return "LOG_NORMAL";
        case LOG_TYPE::LOG_ERROR: return "LOG_ERROR";
        case LOG_TYPE::LOG_EXCEPTION: return "LOG_EXCEPTION";
    }
    return "LOG_NORMAL";
}

const std::string& DateTimeText() {
    // Formatting the date is most of a log line's cost; it changes once a second.
    thread_local std::time_t cachedSecond = -1;
    thread_local std::string cachedText;
    const std::time_t now = std::time(nullptr);
    if (now != cachedSecond) {
        std::tm local{};
        localtime_r(&now, &local);
        char buf[96];
        const std::size_t n = std::strftime(buf, sizeof buf, "%x %X", &local);
        cachedText.assign(buf, n);
        cachedSecond = now;
    }
    return cachedText;
}

}  // namespace LogSystem
