/*
 * Runs one upload as a coroutine: it zips the folder that holds the log file, waits for the
 * archive, reads it into memory, posts it and waits for the answer. The two helpers supply the
 * archive's path and the form's time stamp.
 */
#include "logsystem/put_log_to_svr.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

#include "engine/log/log.h"
#include "engine/web/web_request.h"
#include "logsystem/async_zip.h"
#include "logsystem/log_debug.h"

namespace LogSystem {

// "/data/Log" gives "/data/Log.zip". The scan moves on in the input, so added text is not matched
// again.
std::string PutLogToSvr::ZipPath(const std::string& logFolder) {
    std::string out;
    for (std::size_t i = 0; i < logFolder.size();) {
        if (logFolder.compare(i, 3, "Log") == 0) {
            out += "Log.zip";
            i += 3;
        } else {
            out += logFolder[i++];
        }
    }
    return out;
}

std::int64_t PutLogToSvr::LocalTicks() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    constexpr std::int64_t kUnixEpochTicks = 621355968000000000LL;  // 1970-01-01 in ticks from year 1
    // One microsecond is ten ticks. The zone offset is in seconds, so UTC+8 adds 28800 * 10000000
    // ticks.
    const std::int64_t sinceEpoch = duration_cast<microseconds>(now.time_since_epoch()).count() * 10;
    return kUnixEpochTicks + sinceEpoch + static_cast<std::int64_t>(local.tm_gmtoff) * 10000000LL;
}

// The strings are taken by value because the coroutine goes on after the caller's arguments may be
// gone.
engine::Routine PutLogToSvr::PutFileLog(std::string filePath, std::string userId, std::string url,
                                        std::function<void()> complete) {
    if (url.empty()) {
        engine::Log::Error("=========上传失败url为空======");
        co_return;
    }
    LogDebug::Print("userId " + userId + "  url " + url);

    // For "/data/Log/a.txt" this is "/data/Log", so the whole folder is packed.
    const std::string folder = std::filesystem::path(filePath).parent_path().string();
    const std::string zipPath = ZipPath(folder);
    auto zip = std::make_unique<AsyncZip>(folder, zipPath);
    // zip lives in the coroutine's frame, so it outlasts the wait and its error can be read
    // afterwards.
    co_await engine::Until{zip->Waiter()};
    if (!zip->error().empty()) {
        engine::Log::Error("日志压缩失败 :" + zip->error());
        if (complete) complete();
        co_return;
    }

    std::ifstream in(zipPath, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Seeded once per thread; both ends of the range, -1000 and 999, can be drawn.
    static thread_local std::mt19937 rng{std::random_device{}()};
    std::uniform_int_distribution<int> draw(-1000, 999);
    std::vector<engine::MultipartField> form;
    form.push_back({"logfile", std::move(bytes), std::string("log.zip"), std::string("application/octet-stream")});
    form.push_back({"random", std::to_string(draw(rng)), std::nullopt, std::nullopt});
    form.push_back({"timestamp", std::to_string(LocalTicks()), std::nullopt, std::nullopt});

    LogDebug::Print("log url:" + url + "  fileName:" + "log.zip");
    std::shared_ptr<engine::WebRequest> request = engine::WebRequest::PostMultipart(url, std::move(form));
    // The lambda shares ownership of the request, so the request lives as long as it is polled.
    std::function<bool()> posted = [request] { return request->IsDone(); };
    co_await engine::Until{std::move(posted)};

    if (complete) complete();
    if (request->Error().empty()) {
        LogDebug::Print("上传成功");
    } else {
        LogDebug::PrintError("上传失败" + request->Error());
    }
}

}  // namespace LogSystem
