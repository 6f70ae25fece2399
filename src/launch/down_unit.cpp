#include "launch/down_unit.h"

#include "engine/core/process_reset.h"
#include "engine/crypto/md5.h"
#include "engine/log/log.h"
#include "engine/web/http_client.h"
#include "engine/web/url_path.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>

namespace fs = std::filesystem;

namespace {

// Held while a temporary file is created or moved into place. A download left over from an
// aborted run may still be busy with the same path as a new one; under this lock it sees its
// abort before it touches the path, so it can never move the new run's half file into place.
std::mutex gPlacement;

// The time-outs are settings a test may shorten; they go back to what the program starts with.
const engine::ProcessReset kDownUnitReset{[rw = DownUnit::rwTimeOut, wait = DownUnit::timeOutWait] {
    DownUnit::rwTimeOut = rw;
    DownUnit::timeOutWait = wait;
}};

bool StartsWithHttps(const std::string& url) {
    if (url.size() < 5) return false;
    static const char kHttps[] = "https";
    for (int i = 0; i < 5; ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != kHttps[i]) return false;
    return true;
}

bool SameHex(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

bool Refuse(std::string& why, std::string text) {
    why = std::move(text);
    return false;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

// Fetches the item into `temp` and moves it over `target`; false with the reason. Leaves the
// temporary file for the caller to clean up.
bool DownUnit::Transfer(const ResItemTemplate& item, const std::string& target, const std::string& temp,
                        const std::string& address, std::string& why) {
    const auto aborted = [this] { return abort && abort->load(); };
    std::error_code ec;
    std::unique_ptr<std::FILE, FileCloser> out;
    {
        std::lock_guard lock(gPlacement);
        if (aborted()) return Refuse(why, "aborted");
        // "wb" empties a temporary file an earlier attempt left: the download starts at 0.
        out.reset(std::fopen(temp.c_str(), "wb"));
    }
    if (!out) {
        // Most files go to folders that exist already; only a miss pays for making them.
        fs::create_directories(fs::path(target).parent_path(), ec);
        std::lock_guard lock(gPlacement);
        if (aborted()) return Refuse(why, "aborted");
        out.reset(std::fopen(temp.c_str(), "wb"));
    }
    if (!out) return Refuse(why, "cannot create " + temp);
    std::setvbuf(out.get(), nullptr, _IOFBF, 64 * 1024);

    engine::Md5 md5;
    engine::HttpOptions options;
    options.connectTimeoutMs = timeOutWait;
    options.lowSpeedBytesPerSec = 1;
    options.lowSpeedSeconds = std::max(1, rwTimeOut / 1000);
    options.headers = {"Range: bytes=0-"};
    options.abort = abort;
    // Some servers' TLS front ends mishandled persistent HTTP/1.1 downloads; 1.0 is the safe
    // common ground there.
    options.http10 = StartsWithHttps(url);
    std::int64_t received = 0;
    bool writeFailed = false;
    const engine::HttpResult result =
        engine::HttpClient::GetStreamed(address, options, [&](const char* data, std::size_t len) {
            if (std::fwrite(data, 1, len, out.get()) != len) {
                writeFailed = true;
                return false;
            }
            md5.Update(data, len);
            received += static_cast<std::int64_t>(len);
            if (Progress) Progress(static_cast<std::int64_t>(len));
            return true;
        });
    if (writeFailed) return Refuse(why, "cannot write " + temp + " (disk full?)");
    if (!result.ok) return Refuse(why, result.error);
    if (std::fflush(out.get()) != 0 || std::ferror(out.get())) return Refuse(why, "cannot write " + temp);
    out.reset();

    const std::string md5Text = md5.HexDigest();
    // A wrong file (a proxy's error page, a stale cache, a cut-off body) never goes in place.
    if (!item.md5.empty() && !SameHex(md5Text, item.md5))
        return Refuse(why, "MD5 " + md5Text + " of " + std::to_string(received) + " bytes, the list says " + item.md5);
    if (Verify && !Verify(temp, why)) return false;

    std::lock_guard lock(gPlacement);
    if (aborted()) return Refuse(why, "aborted");
    // rename replaces the old file in one step: the path never lacks a whole file.
    fs::rename(temp, target, ec);
    if (ec) return Refuse(why, "cannot move " + temp + " into place: " + ec.message());
    return true;
}

bool DownUnit::DowonLoad(const ResItemTemplate& item) {
    const std::string target = saveRoot + item.path;
    const std::string temp = target + ".temp";
    // The stored path stays as listed; only the address is encoded.
    const std::string address = url + engine::EncodeUrlPath(item.path);
    const auto aborted = [this] { return abort && abort->load(); };

    std::string why;
    const bool failed = !Transfer(item, target, temp, address, why);
    if (failed) {
        {
            std::error_code ec;
            std::lock_guard lock(gPlacement);
            // An aborted download leaves the path alone: a newer run may own that temporary file now.
            if (!aborted()) fs::remove(temp, ec);
        }
        // A stop somebody asked for is no download error.
        if (aborted())
            engine::Log::Info("download stopped: " + address);
        else
            engine::Log::Error("下载错误" + why + "==" + address);
        if (Error) Error(item);
    }
    if (Finish) Finish(item, failed);
    return !failed;
}
