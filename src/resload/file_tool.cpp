/*
 * Turns content paths into full paths and reads whole files from the packaged or the writable
 * folder. FileAbsolutePath probes the disk once for a path and keeps the answer in gPoolPath,
 * which a mutex guards; ForgetAbsolutePaths and Reset empty that map. The readers build their
 * paths with FileCombine directly and so do not touch the map. Failed reads are logged and
 * reported through the return value.
 */
#include "resload/file_tool.h"

#include "engine/core/process_reset.h"
#include "engine/log/log.h"
#include "engine/paths/paths.h"
#include "engine/web/web_request.h"
#include "resload/res_config.h"

#include "engine/crypto/md5.h"
#include "engine/io/read_file.h"

#include <filesystem>
#include <mutex>
#include <unordered_map>

namespace fs = std::filesystem;

namespace {

// Filled by FileAbsolutePath and never emptied in a run. Locked, though only the main thread
// and the script VM (on the main thread) ask: the lock is cheap next to a file-system probe.
std::mutex gPoolMutex;
std::unordered_map<std::string, std::string> gPoolPath;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool FileExists(const std::string& path) {
    // The error_code overload reports a failed probe as false instead of throwing. A directory
    // counts as missing too.
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

}  // namespace

std::string FileTool::FileAbsolutePath(const std::string& path, bool /*isAsset*/) {
    {
        // The lock covers only the lookup and is released before the disk is probed.
        std::lock_guard lock(gPoolMutex);
        auto it = gPoolPath.find(path);
        if (it != gPoolPath.end()) return it->second;
    }
    // Only the writable copy is probed. The packaged path is the fallback and is returned and kept
    // unchecked, so a result does not prove that the file exists.
    std::string candidate = FileCombine(engine::Paths::WritableDataFolder() + "/" + ResConfig::RES_DIC, path);
    if (!FileExists(candidate))
        candidate = FileCombine(engine::Paths::PackagedFolder() + "/" + ResConfig::RES_DIC, path);
    std::lock_guard lock(gPoolMutex);
    // If another thread stored the same path in the meantime, emplace keeps that entry and both
    // callers get the same answer.
    return gPoolPath.emplace(path, candidate).first->second;
}

void FileTool::ForgetAbsolutePaths() {
    std::lock_guard lock(gPoolMutex);
    gPoolPath.clear();
}

// "a" and "b" give "a/b", "a/" and "b" also give "a/b", "a" and "/b" give "/b", and "a\b" with ""
// gives "a/b".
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
            engine::Log::Error("读取streamingAssetsPath下文件失败" + result.error + full);
            return std::nullopt;
        }
        // The body is a member, which a plain return would copy; the move spares that for large
        // files.
        return std::move(result.body);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("读取streamingAssetsPath下文件失败") + e.what());
        return std::nullopt;
    }
}

std::optional<std::string> FileTool::FileReadFormPersistent(const std::string& path) {
    const std::string full = FileCombine(engine::Paths::WritableDataFolder(), path);
    // A missing file is an ordinary outcome and is not logged; only a file that exists but cannot
    // be read is.
    if (!FileExists(full)) return std::nullopt;
    std::string text;
    std::string why;
    if (!engine::ReadWholeFile(full, text, &why)) {
        engine::Log::Error("读取persistentDataPath下文件失败" + why);
        return std::nullopt;
    }
    return text;
}

// An empty file still has a 32-digit digest, so "" can only mean failure.
std::string FileTool::FileMD5(const std::string& file) {
    std::string hex;
    std::string why;
    if (!engine::FileMd5Hex(file, hex, &why)) {
        engine::Log::Error("FileMD5: " + why);
        return "";
    }
    return hex;
}

void FileTool::Reset() {
    std::lock_guard lock(gPoolMutex);
    gPoolPath.clear();
}

namespace {
const engine::ProcessReset kFileToolReset{&FileTool::Reset};
}  // namespace
