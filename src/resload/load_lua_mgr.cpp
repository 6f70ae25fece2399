/*
 * Finds Lua scripts by name and returns their bytes, unscrambled when the configuration asks for
 * it. Init sets the search roots and reads the list of packaged scripts through LoadABMgr, whose
 * manifest must be loaded by then. ReadLuaFile gets a path from FindLuaFila, reads it from disk or
 * through a web request, and decodes the bytes with the key from ScriptKey. Resolved paths stay in
 * loadLua, so a script is searched for only until it is found.
 */
#include "resload/load_lua_mgr.h"

#include <filesystem>
#include <memory>

#include "engine/core/process_reset.h"
#include "engine/io/read_file.h"
#include "engine/log/log.h"
#include "engine/web/web_request.h"
#include "resload/file_tool.h"
#include "resload/load_ab_mgr.h"
#include "resload/res_config.h"

namespace {

std::unique_ptr<LoadLuaMgr> gInstance;
// The last key fault logged: said once, not for every script.
std::string gReportedKeyFault;

bool EndsWith(const std::string& s, const std::string& end) {
    // The size test comes first because the unsigned subtraction would wrap around for a string
    // shorter than the ending.
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

bool RegularFileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// An empty file gives an empty vector; nullopt stands for a failed read only.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path) {
    std::string bytes;
    if (!engine::ReadWholeFile(path, bytes)) return std::nullopt;
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace

LoadLuaMgr* LoadLuaMgr::Instance() {
    if (!gInstance) gInstance = std::make_unique<LoadLuaMgr>();
    return gInstance.get();
}

// Pointers handed out by Instance() are dead after this, and the next Instance() starts with empty
// tables until Init runs. Clearing the remembered fault lets it be logged again.
void LoadLuaMgr::ResetInstance() {
    gInstance.reset();
    gReportedKeyFault.clear();
}

void LoadLuaMgr::Init() {
    // The order is the search order: FindLuaFila stops at the first root that has the script.
    luaHeadPath = {ResConfig::RES_LUA_ROOT(), ResConfig::LUA_PATH_FRAME, ResConfig::LUA_PATH_GAME,
                   ResConfig::LUA_PATH_BINDING};
    // A wrong key is said at start-up, before any script comes out as garbage.
    if (ResConfig::IS_ENCRYPT) ScriptKey();
    LoadLuaList();
}

void LoadLuaMgr::LoadLuaList() {
    std::shared_ptr<engine::TextAsset> asset = LoadABMgr::Instance()->LoadTextAssetSync(LUA_LIST);
    if (!asset) {
        engine::Log::Error("加载文件失败: " + LUA_LIST);
        return;
    }
    const std::string& text = asset->Text();
    if (text.empty()) {
        engine::Log::Error("加载文件为空: " + LUA_LIST);
        return;
    }
    std::size_t start = 0;
    // For "a\n\nb" the pieces are [0,1), an empty one at 2 that is skipped, and [3,4). After the
    // last piece start becomes 5, past the size of 4, which ends the loop; a trailing newline adds
    // no entry.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) luaList.insert(text.substr(start, end - start));
        start = end + 1;
    }
}

// Matches a whole list entry, root folder and ending included; unlike FindLuaFila it adds neither.
bool LoadLuaMgr::ExistsLua(const std::string& luaName) const { return luaList.count(luaName) != 0; }

std::string LoadLuaMgr::FindLuaFila(const std::string& luaName) {
    if (luaName.empty()) return "";
    if (auto it = loadLua.find(luaName); it != loadLua.end()) return it->second;
    const std::string name = EndsWith(luaName, LUA_END) ? luaName : luaName + LUA_END;
    // Results are stored under the name with its ending, so a request without the ending is found
    // only by this second lookup.
    if (auto it = loadLua.find(name); it != loadLua.end()) return it->second;

    std::string result;
    if (std::filesystem::path(name).is_absolute()) {
        // An absolute path is taken as it stands, without a look at the list or the disk.
        result = name;
    } else {
        for (const std::string& head : luaHeadPath) {
            const std::string candidate = head + "/" + name;
            // In debug mode the file on disk decides, so a script missing from the list can still
            // be found. Otherwise the list alone decides and the disk is not checked, so a listed
            // but absent file shows up only when it is read.
            if (ResConfig::IS_LUA_DEBUG) {
                const std::string full = FileTool::FileAbsolutePath(candidate);
                if (RegularFileExists(full)) {
                    result = full;
                    break;
                }
            } else if (luaList.count(candidate)) {
                result = FileTool::FileAbsolutePath(candidate);
                break;
            }
        }
    }
    // A miss is not stored, so the next request searches, and logs, again.
    if (result.empty()) {
        engine::Log::Error("没有这个lua文件（请检查大小写）---》：" + name);
        return "";
    }
    loadLua[name] = result;
    return result;
}

std::optional<std::vector<std::uint8_t>> LoadLuaMgr::ReadLuaFile(const std::string& luaName) {
    const std::string path = FindLuaFila(luaName);
    if (path.empty()) {
        engine::Log::Error("没找到这个文件" + luaName);
        return std::nullopt;
    }
    std::optional<std::vector<std::uint8_t>> bytes;
    // These forms appear when the packaged folder is a URL, which ordinary file reading cannot
    // open.
    if (path.starts_with("file://") || path.starts_with("jar:")) {
        engine::WebRequestResult result = engine::WebRequest::GetSync(path);
        if (!result.Ok()) {
            engine::Log::Error("读取streamingAssetsPath下文件失败" + result.error + path);
            return std::nullopt;
        }
        bytes.emplace(result.body.begin(), result.body.end());
    } else {
        bytes = ReadFileBytes(path);
        if (!bytes) {
            engine::Log::Error("读取lua文件失败: " + path);
            return std::nullopt;
        }
    }
    if (ResConfig::IS_ENCRYPT) {
        const std::string key = ScriptKey();
        // Scrambled bytes would reach the machine as garbage: hand over nothing instead.
        if (key.empty()) return std::nullopt;
        DecodeLuaFile(*bytes, key);
    }
    return bytes;
}

// The returned text completes the sentence ScriptKey logs, as in "the script key (...) is not
// set"; "" means the key is usable.
std::string LoadLuaMgr::ScriptKeyProblem(std::string_view key) {
    if (key.empty()) return "is not set";
    if (key.size() != kScriptKeyLength)
        return "must be " + std::to_string(kScriptKeyLength) + " ASCII characters, not " + std::to_string(key.size());
    for (char c : key)
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\0')
            return "must be " + std::to_string(kScriptKeyLength) + " ASCII characters";
    return "";
}

std::string LoadLuaMgr::ScriptKey() {
    std::string key = ResConfig::GetPackageConfigValue<std::string>(kLuaKeySetting);
    const std::string problem = ScriptKeyProblem(key);
    if (problem.empty()) {
        engine::Log::AddSecret(key);  // never in a log line
        return key;
    }
    const std::string line = "the script key (package configuration \"" + kLuaKeySetting + "\") " + problem +
                             ": scripts cannot be unscrambled";
    // The whole line is compared, so the same fault is logged once, while a change from a missing
    // key to one of the wrong length is logged anew.
    if (line != gReportedKeyFault) {
        engine::Log::Error(line);
        gReportedKeyFault = line;
    }
    return "";
}

// Works in place and returns the same vector, so the caller's buffer is changed; the key is
// fetched anew on each call.
std::vector<std::uint8_t>& LoadLuaMgr::DecodeLuaFile(std::vector<std::uint8_t>& bs) {
    DecodeLuaFile(std::span<std::uint8_t>(bs), ScriptKey());
    return bs;
}

std::vector<std::uint8_t>& LoadLuaMgr::EncodeLuaFile(std::vector<std::uint8_t>& bs) {
    EncodeLuaFile(std::span<std::uint8_t>(bs), ScriptKey());
    return bs;
}

namespace {
const engine::ProcessReset kLoadLuaMgrReset{&LoadLuaMgr::ResetInstance};
}  // namespace
