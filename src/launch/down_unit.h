#pragma once
// DownUnit: downloads one content file over HTTP into <saveRoot><path>.temp and moves it over
// <saveRoot><path> only when it arrived whole and its MD5 matches the entry's. Runs on the
// calling (worker) thread and blocks it until the file is done or has failed.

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

    std::function<void(const ResItemTemplate& item)> Error;
    std::function<void(const ResItemTemplate& item, bool isError)> Finish;
    std::function<void(std::int64_t byteCount)> Progress;
    // An extra check of the finished temporary file before it is moved into place; false with
    // the reason fails the download.
    std::function<bool(const std::string& tempFile, std::string& why)> Verify;
    std::string saveRoot;  // ends with '/'
    std::string url;       // base address, ends with '/'
    const std::atomic<bool>* abort = nullptr;  // when it turns true the transfer stops soon after

    DownUnit(std::string saveRoot, std::string url) : saveRoot(std::move(saveRoot)), url(std::move(url)) {}

    // Downloads the item; true when it is in place. Error (on failure) and then Finish are
    // called before it returns.
    bool DowonLoad(const ResItemTemplate& item);

private:
    bool Transfer(const ResItemTemplate& item, const std::string& target, const std::string& temp,
                  const std::string& address, std::string& why);
};
