#pragma once
// DownUnit: downloads one content file over HTTP into <saveRoot><path>.temp and moves it over
// <saveRoot><path> only when it arrived whole and its MD5 matches the entry's. Runs on the
// calling (worker) thread and blocks it until the file is done or has failed.
//
// A download cut off (connection lost, process killed) keeps its bytes in <path>.temp and the
// server's ETag or Last-Modified in <path>.temp.info; the next attempt asks for the rest with
// Range and If-Range. Files no larger than the 64 KiB write buffer always start from zero. A server that answers 200 (no ranges, or the file changed) restarts the
// file from zero; a wrong MD5 discards the partial bytes. Neither name is one the loader reads.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "launch/res_item_template.h"

class DownUnit {
public:
    // Time-outs in milliseconds: a read or write that stalls this long, and the wait for the
    // connection. Tests shorten them.
    static inline int rwTimeOut = 5000;
    static inline int timeOutWait = 8000;
    static constexpr int connectionLimit = 100;
    static inline const std::string kPartialSuffix = ".temp";
    static inline const std::string kValidatorSuffix = ".info";  // after kPartialSuffix

    std::function<void(const ResItemTemplate& item)> Error;
    std::function<void(const ResItemTemplate& item, bool isError)> Finish;
    std::function<void(std::int64_t byteCount)> Progress;
    // An extra check of the finished temporary file before it is moved into place; false with
    // the reason fails the download.
    std::function<bool(const std::string& tempFile, std::string& why)> Verify;
    std::string saveRoot;                      // ends with '/'
    std::string url;                           // base address, ends with '/'
    const std::atomic<bool>* abort = nullptr;  // when it turns true the transfer stops soon after

    DownUnit(std::string saveRoot, std::string url) : saveRoot(std::move(saveRoot)), url(std::move(url)) {}

    // Whether an interrupted download of `item` goes on from its partial file (a file larger than
    // the write buffer) rather than from zero.
    static bool Resumes(const ResItemTemplate& item);

    // Downloads the item; true when it is in place. Error (on failure) and then Finish are
    // called before it returns.
    bool DowonLoad(const ResItemTemplate& item);
    // True when the last DowonLoad failed to store the bytes here (a full disk, a folder that
    // cannot be written), not to fetch them: another attempt would fail the same way.
    bool StoreFailed() const { return storeFailed_; }
    // Why the last DowonLoad failed ("" after a success).
    const std::string& LastError() const { return lastError_; }

private:
    bool Transfer(const ResItemTemplate& item, const std::string& target, const std::string& temp,
                  const std::string& address, std::string& why, bool& keepPartial);
    bool RefuseStore(std::string& why, std::string text);

    bool storeFailed_ = false;
    std::string lastError_;
};
