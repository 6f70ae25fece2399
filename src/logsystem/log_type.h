#pragma once
// The severities of the file log and the upload state of the logger. Their names appear in the
// log lines ("[LOG_ERROR][...]") and in the scripts' tables.

#include <cstdint>

namespace LogSystem {

enum class LOG_TYPE : std::int32_t { LOG_NORMAL = 0, LOG_ERROR = 1, LOG_EXCEPTION = 2 };

enum class LoggerState : std::int32_t { UpLoading = 1, Normal = 2 };

const char* LogTypeName(LOG_TYPE type);

}  // namespace LogSystem

#include <string>

namespace LogSystem {

// The local date and time in the process's locale: short date, a space, long time.
// The calling thread's copy, valid until its next call.
const std::string& DateTimeText();

}  // namespace LogSystem
