#include "resload/file_tool.h"

#include "engine/core/process_reset.h"
#include "engine/log/log.h"
#include "engine/paths/paths.h"
#include "engine/web/web_request.h"
#include "resload/res_config.h"

#include <openssl/evp.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

namespace fs = std::filesystem;

namespace {

// Filled by FileAbsolutePath and never emptied in a run. Locked, though only the main thread
// and the script VM (on the main thread) ask: the lock is cheap next to a file-system probe.
std::mutex gPoolMutex;
std::unordered_map<std::string, std::string> gPoolPath;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool FileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

}  // namespace

std::string FileTool::FileAbsolutePath(const std::string& path, bool /*isAsset*/) {
    {
        std::lock_guard lock(gPoolMutex);
        auto it = gPoolPath.find(path);
        if (it != gPoolPath.end()) return it->second;
    }
    std::string candidate = FileCombine(engine::Paths::WritableDataFolder() + "/" + ResConfig::RES_DIC, path);
    if (!FileExists(candidate))
        candidate = FileCombine(engine::Paths::PackagedFolder() + "/" + ResConfig::RES_DIC, path);
    std::lock_guard lock(gPoolMutex);
    return gPoolPath.emplace(path, candidate).first->second;
}

std::string FileTool::FileCombine(const std::string& path1, const std::string& path2) {
    std::string joined;
    if (path2.empty()) {
        joined = path1;
    } else if (path1.empty() || IsSeparator(path2.front())) {
        joined = path2;
    } else if (IsSeparator(path1.back())) {
        joined = path1 + path2;
    } else {
        joined = path1 + "/" + path2;
    }
    for (char& c : joined)
        if (c == '\\') c = '/';
    return joined;
}

std::optional<std::string> FileTool::FileReadFormStream(const std::string& path) {
    const std::string full = FileCombine(engine::Paths::PackagedFolder(), path);
    try {
        engine::WebRequestResult result = engine::WebRequest::GetSync(full);
        if (!result.Ok()) {
            engine::Log::Error("读取streamingAssetsPath下文件失败" + result.error + " " + full);
            return std::nullopt;
        }
        return std::move(result.body);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("读取streamingAssetsPath下文件失败") + e.what());
        return std::nullopt;
    }
}

std::optional<std::string> FileTool::FileReadFormPersistent(const std::string& path) {
    const std::string full = FileCombine(engine::Paths::WritableDataFolder(), path);
    try {
        if (!FileExists(full)) return std::nullopt;
        std::ifstream in(full, std::ios::binary);
        if (!in) throw std::runtime_error("cannot open " + full);
        std::ostringstream text;
        text << in.rdbuf();
        if (in.bad()) throw std::runtime_error("cannot read " + full);
        return text.str();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("读取persistentDataPath下文件失败") + e.what());
        return std::nullopt;
    }
}

std::string FileTool::FileMD5(const std::string& file) {
    try {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.c_str(), "rb"), &std::fclose);
        if (!in) throw std::runtime_error("cannot open " + file);
        std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) throw std::runtime_error("MD5 unavailable");
        unsigned char buffer[64 * 1024];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, in.get())) > 0) EVP_DigestUpdate(ctx.get(), buffer, n);
        if (std::ferror(in.get())) throw std::runtime_error("cannot read " + file);
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(ctx.get(), digest, &length);
        static const char kHex[] = "0123456789abcdef";
        std::string hex;
        hex.reserve(length * 2);
        for (unsigned int i = 0; i < length; ++i) {
            hex += kHex[digest[i] >> 4];
            hex += kHex[digest[i] & 0xF];
        }
        return hex;
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("FileMD5: ") + e.what());
        return "";
    }
}

void FileTool::Reset() {
    std::lock_guard lock(gPoolMutex);
    gPoolPath.clear();
}

namespace {
const engine::ProcessReset kFileToolReset{&FileTool::Reset};
}  // namespace
