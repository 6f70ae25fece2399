#include "launch/down_unit.h"

#include "engine/core/process_reset.h"
#include "engine/crypto/md5.h"
#include "engine/io/read_file.h"
#include "engine/log/log.h"
#include "engine/web/http_client.h"
#include "engine/web/url_path.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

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
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool Refuse(std::string& why, std::string text) {
    why = std::move(text);
    return false;
}

}  // namespace

bool DownUnit::RefuseStore(std::string& why, std::string text) {
    storeFailed_ = true;
    return Refuse(why, std::move(text));
}

namespace {

// Feeds the first `size` bytes of `file` into `md5`; false when they cannot all be read.
bool HashFile(const std::string& file, std::int64_t size, engine::Md5& md5) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.c_str(), "rb"), &std::fclose);
    if (!in) return false;
    std::vector<char> buffer(64 * 1024);
    while (size > 0) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::int64_t>(size, static_cast<std::int64_t>(buffer.size())));
        const std::size_t got = std::fread(buffer.data(), 1, want, in.get());
        if (got != want) return false;
        md5.Update(buffer.data(), got);
        size -= static_cast<std::int64_t>(got);
    }
    return true;
}

// Bytes gathered before they go to the disk.
constexpr std::int64_t kWriteBuffer = 64 * 1024;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// What a server said identifies this version of a file, for If-Range: a strong ETag, else the
// Last-Modified date. "" when there is neither (the file can then only start from zero).
std::string ValidatorOf(const engine::HttpHeaders& headers) {
    const auto etag = headers.find("etag");
    if (etag != headers.end() && !etag->second.empty() && etag->second.rfind("W/", 0) != 0) return etag->second;
    const auto modified = headers.find("last-modified");
    return modified != headers.end() ? modified->second : "";
}

// The bytes a partial file already holds and the validator they came with, when it can go on:
// both are there and the file is shorter than the entry says.
bool Resumable(const std::string& temp, const std::string& info, std::int64_t length, std::int64_t& have,
               std::string& validator) {
    std::error_code ec;
    const auto size = fs::file_size(temp, ec);
    if (ec || size == 0 || static_cast<std::int64_t>(size) >= length) return false;
    if (!engine::ReadWholeFile(info, validator) || validator.empty() ||
        validator.find_first_of("\r\n") != std::string::npos)
        return false;
    have = static_cast<std::int64_t>(size);
    return true;
}

bool WriteValidator(const std::string& info, const std::string& validator) {
    std::FILE* out = std::fopen(info.c_str(), "wb");
    if (!out) return false;
    const bool written = std::fwrite(validator.data(), 1, validator.size(), out) == validator.size();
    return std::fclose(out) == 0 && written;
}

// "bytes <first>-<last>/<total>" must start where the partial file ends.
bool RangeStartsAt(const engine::HttpHeaders& headers, std::int64_t first) {
    const auto range = headers.find("content-range");
    return range != headers.end() && range->second.rfind("bytes " + std::to_string(first) + "-", 0) == 0;
}

}  // namespace

// Fetches the item into `temp` and moves it over `target`; false with the reason. A partial
// file left by an interrupted attempt goes on from its last byte when the server still has the
// same version of the file; otherwise it starts from zero. Leaves the temporary file for the
// caller; `keepPartial` says whether it is worth keeping for the next attempt.
bool DownUnit::Transfer(const ResItemTemplate& item, const std::string& target, const std::string& temp,
                        const std::string& address, std::string& why, bool& keepPartial) {
    const auto aborted = [this] { return abort && abort->load(); };
    const std::string info = temp + kValidatorSuffix;
    keepPartial = false;
    std::error_code ec;
    std::int64_t have = 0;
    std::string validator;
    // A file that fits in the write buffer has no bytes on disk before it is complete when the
    // process is killed, and little to gain from going on after a lost connection: it always
    // starts from zero, keeps no validator, and spares every small file of an update the look-ups
    // for them.
    const bool resumable = Resumes(item);
    const bool resume = resumable && Resumable(temp, info, item.length, have, validator);
    std::unique_ptr<std::FILE, FileCloser> out;
    {
        std::lock_guard lock(gPlacement);
        if (aborted()) return Refuse(why, "aborted");
        // "wb" empties a temporary file that cannot go on: the download starts at 0.
        out.reset(std::fopen(temp.c_str(), resume ? "ab" : "wb"));
    }
    if (!out && !resume) {
        // Most files go to folders that exist already; only a miss pays for making them.
        const fs::path folder = fs::path(target).parent_path();
        fs::create_directories(folder, ec);
        if (ec) return RefuseStore(why, "cannot create the folder " + folder.string() + ": " + ec.message());
        std::lock_guard lock(gPlacement);
        if (aborted()) return Refuse(why, "aborted");
        out.reset(std::fopen(temp.c_str(), "wb"));
    }
    if (!out) return RefuseStore(why, "cannot create " + temp + ": " + std::strerror(errno));
    std::setvbuf(out.get(), nullptr, _IOFBF, static_cast<std::size_t>(kWriteBuffer));

    engine::Md5 md5;
    std::int64_t received = 0;
    if (resume) {
        // The whole-file MD5 is still checked: the bytes on disk go into it first, a piece at a
        // time (a partial file may be most of a large bundle).
        if (!HashFile(temp, have, md5)) return RefuseStore(why, "cannot read the partial file " + temp);
        received = have;
    }

    engine::HttpOptions options;
    options.connectTimeoutMs = timeOutWait;
    options.lowSpeedBytesPerSec = 1;
    options.lowSpeedSeconds = std::max(1, rwTimeOut / 1000);
    if (resume) options.headers = {"Range: bytes=" + std::to_string(have) + "-", "If-Range: " + validator};
    else options.headers = {"Range: bytes=0-"};
    options.abort = abort;
    // Some servers' TLS front ends mishandled persistent HTTP/1.1 downloads; 1.0 is the safe
    // common ground there.
    options.http10 = StartsWithHttps(url);
    bool writeFailed = false;
    int writeErrno = 0;
    bool badRange = false;
    options.onResponse = [&](long status, const engine::HttpHeaders& headers) {
        if (resume && status == 206) {
            if (!RangeStartsAt(headers, have)) return !(badRange = true);
        } else if (received > 0) {
            // 200: no ranges here, or the file changed since the first attempt. From zero.
            out.reset(std::fopen(temp.c_str(), "wb"));
            if (!out) {
                writeErrno = errno;
                return !(writeFailed = true);
            }
            md5.Reset();
            received = 0;
        }
        if (!resumable) return true;
        const std::string seen = ValidatorOf(headers);
        if (seen.empty() || !WriteValidator(info, seen)) fs::remove(info, ec);
        return true;
    };
    const engine::HttpResult result =
        engine::HttpClient::GetStreamed(address, options, [&](const char* data, std::size_t len) {
            if (std::fwrite(data, 1, len, out.get()) != len) {
                writeErrno = errno;
                writeFailed = true;
                return false;
            }
            md5.Update(data, len);
            received += static_cast<std::int64_t>(len);
            if (Progress) Progress(static_cast<std::int64_t>(len));
            return true;
        });
    if (writeFailed) return RefuseStore(why, "cannot write " + temp + ": " + std::strerror(writeErrno));
    if (badRange) return Refuse(why, "the server answered a range that does not start at byte " + std::to_string(have));
    if (!result.ok) {
        // A lost connection or a stall: what arrived is good to go on from next time. An error
        // answer (a 416 say) is no reason to keep it.
        const bool cutOff = result.status == 0 || (result.status >= 200 && result.status < 300);
        keepPartial = cutOff && out && std::fflush(out.get()) == 0 && received > 0;
        return Refuse(why, result.error);
    }
    // A full disk may show only now, when the buffer goes out, or when the file is closed.
    const bool flushed = std::fflush(out.get()) == 0 && !std::ferror(out.get());
    const int flushErrno = errno;
    if (!flushed || std::fclose(out.release()) != 0)
        return RefuseStore(why, "cannot write " + temp + ": " + std::strerror(flushed ? errno : flushErrno));

    const std::string md5Text = md5.HexDigest();
    // A wrong file (a proxy's error page, a stale cache, a cut-off body) never goes in place.
    if (!item.md5.empty() && !SameHex(md5Text, item.md5))
        return Refuse(why, "MD5 " + md5Text + " of " + std::to_string(received) + " bytes, the list says " + item.md5);
    if (Verify && !Verify(temp, why)) return false;

    std::lock_guard lock(gPlacement);
    if (aborted()) return Refuse(why, "aborted");
    // rename replaces the old file in one step: the path never lacks a whole file.
    fs::rename(temp, target, ec);
    if (ec) return RefuseStore(why, "cannot move " + temp + " into place: " + ec.message());
    if (resumable) fs::remove(info, ec);
    return true;
}

bool DownUnit::Resumes(const ResItemTemplate& item) { return item.length > kWriteBuffer; }

bool DownUnit::DowonLoad(const ResItemTemplate& item) {
    const std::string target = saveRoot + item.path;
    const std::string temp = target + ".temp";
    // The stored path stays as listed; only the address is encoded.
    const std::string address = url + engine::EncodeUrlPath(item.path);
    const auto aborted = [this] { return abort && abort->load(); };

    std::string why;
    bool keepPartial = false;
    storeFailed_ = false;
    lastError_.clear();
    const bool failed = !Transfer(item, target, temp, address, why, keepPartial);
    if (failed) {
        {
            std::error_code ec;
            std::lock_guard lock(gPlacement);
            // An aborted download leaves the path alone: a newer run may own that temporary file
            // now, and a killed process would have left it as well. Wrong bytes never stay.
            if (!aborted() && !keepPartial) {
                fs::remove(temp, ec);
                fs::remove(temp + kValidatorSuffix, ec);
            }
        }
        // A stop somebody asked for is no download error.
        lastError_ = why;
        if (aborted()) engine::Log::Info("download stopped: " + address);
        else engine::Log::Error("下载错误" + why + "==" + address);
        if (Error) Error(item);
    }
    if (Finish) Finish(item, failed);
    return !failed;
}
