#pragma once
// PutLogToSvr: zips the log folder and posts it as a multipart form ("logfile" as the file
// "log.zip", "random", "timestamp") to an upload address, reporting through LogDebug. One
// routine is one upload; `complete` (may be empty) runs once the post has finished, well or
// not, or once the zipping failed, but not when there is no address.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/routine.h"

namespace LogSystem {

class PutLogToSvr {
public:
    static engine::Routine PutFileLog(std::string filePath, std::string userId, std::string url,
                                      std::function<void()> complete);

    // Where the archive of `logFolder` goes: every "Log" of the path becomes "Log.zip".
    static std::string ZipPath(const std::string& logFolder);
    // Local date and time as 100-nanosecond ticks since 0001-01-01 00:00.
    static std::int64_t LocalTicks();
};

}  // namespace LogSystem
