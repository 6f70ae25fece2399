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

std::string DateTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[96];
    const std::size_t n = std::strftime(buf, sizeof buf, "%x %X", &local);
    return std::string(buf, n);
}

}  // namespace LogSystem
