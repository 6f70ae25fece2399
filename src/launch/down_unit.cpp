#include "launch/down_unit.h"

#include "engine/core/process_reset.h"
#include "engine/log/log.h"
#include "engine/web/http_client.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>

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

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
struct DigestFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

std::string Hex(const unsigned char* bytes, unsigned int length) {
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[bytes[i] >> 4];
        hex += kHex[bytes[i] & 0xF];
    }
    return hex;
}

}  // namespace

bool DownUnit::DowonLoad(const ResItemTemplate& item) {
    const std::string target = saveRoot + item.path;
    const std::string temp = target + ".temp";
    const std::string address = url + item.path;
    const auto aborted = [this] { return abort && abort->load(); };

    bool failed = false;
    std::string why;
    try {
        std::error_code ec;
        std::unique_ptr<std::FILE, FileCloser> out;
        {
            std::lock_guard lock(gPlacement);
            if (aborted()) throw std::runtime_error("aborted");
            // "wb" empties a temporary file an earlier attempt left: the download starts at 0.
            out.reset(std::fopen(temp.c_str(), "wb"));
        }
        if (!out) {
            // Most files go to folders that exist already; only a miss pays for making them.
            fs::create_directories(fs::path(target).parent_path(), ec);
            std::lock_guard lock(gPlacement);
            if (aborted()) throw std::runtime_error("aborted");
            out.reset(std::fopen(temp.c_str(), "wb"));
        }
        if (!out) throw std::runtime_error("cannot create " + temp);
        std::setvbuf(out.get(), nullptr, _IOFBF, 64 * 1024);

        std::unique_ptr<EVP_MD_CTX, DigestFree> md5(EVP_MD_CTX_new());
        if (!md5 || EVP_DigestInit_ex(md5.get(), EVP_md5(), nullptr) != 1) throw std::runtime_error("MD5 unavailable");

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
        const engine::HttpResult result = engine::HttpClient::GetStreamed(
            address, options, [&](const char* data, std::size_t len) {
                if (std::fwrite(data, 1, len, out.get()) != len) {
                    writeFailed = true;
                    return false;
                }
                EVP_DigestUpdate(md5.get(), data, len);
                received += static_cast<std::int64_t>(len);
                if (Progress) Progress(static_cast<std::int64_t>(len));
                return true;
            });
        if (writeFailed) throw std::runtime_error("cannot write " + temp + " (disk full?)");
        if (!result.ok) throw std::runtime_error(result.error);
        if (std::fflush(out.get()) != 0 || std::ferror(out.get())) throw std::runtime_error("cannot write " + temp);
        out.reset();

        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(md5.get(), digest, &length);
        const std::string md5Text = Hex(digest, length);
        // A wrong file (a proxy's error page, a stale cache, a cut-off body) never goes in place.
        if (!item.md5.empty() && !SameHex(md5Text, item.md5))
            throw std::runtime_error("MD5 " + md5Text + " of " + std::to_string(received) + " bytes, the list says " +
                                     item.md5);
        if (Verify && !Verify(temp, why)) throw std::runtime_error(why);

        std::lock_guard lock(gPlacement);
        if (aborted()) throw std::runtime_error("aborted");
        // rename replaces the old file in one step: the path never lacks a whole file.
        fs::rename(temp, target, ec);
        if (ec) throw std::runtime_error("cannot move " + temp + " into place: " + ec.message());
    } catch (const std::exception& e) {
        failed = true;
        why = e.what();
    }

    if (failed) {
        std::error_code ec;
        std::lock_guard lock(gPlacement);
        // An aborted download leaves the path alone: a newer run may own that temporary file now.
        if (!aborted()) fs::remove(temp, ec);
    }
    if (failed) {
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
