/*
 * Turns the content's Lua folder into scrambled scripts in the Res tree plus a manifest bundle.
 * RunLuaStep is the entry: it gets the key from the package configuration, lets PackLuaScripts
 * scramble the files one by one, and adds the manifest to the build context only after all of them
 * succeeded. Failures travel up as false, or as an empty key, with the reason in `error`. Scripts
 * outside the client's search folders do not stop the build; they become printed notes.
 */
#include "lua_step.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include <nlohmann/json.hpp>

#include "content_tree.h"
#include "engine/io/read_file.h"
#include "resload/load_lua_mgr.h"
#include "resload/res_config.h"

namespace fs = std::filesystem;

namespace {

const std::string kConfigFile = "Config/packageConfig.json";

// Through a temporary file renamed into place: a reader (or a release that links the file)
// never sees half a script.
bool WriteBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    std::error_code ec;
    // The result is not looked at here: if the folder could not be made, opening the temporary
    // file fails and the check below catches it.
    fs::create_directories(file.parent_path(), ec);
    // The temporary file sits beside its target, so the rename stays within one file system.
    const fs::path temp = file.string() + ".temp";
    {
        // The inner block closes the stream before the rename.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // One check covers opening, writing and flushing, because a stream that failed earlier
        // stays failed.
        if (!out.flush()) {
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, file, ec);
    if (ec) fs::remove(temp, ec);
    return !ec;
}

// The head must be followed by a slash: for a head "X/Y", the line "X/Y/a.lua" counts, but
// "X/Yz/a.lua" does not. The length is tested first, so the character after the head exists when
// it is read.
bool UnderAHead(const std::string& line) {
    for (const std::string& head : {ResConfig::LUA_PATH_FRAME, ResConfig::LUA_PATH_GAME, ResConfig::LUA_PATH_BINDING}) {
        if (line.size() > head.size() && line.compare(0, head.size(), head) == 0 && line[head.size()] == '/')
            return true;
    }
    return false;
}

}  // namespace

std::string ContentScriptKey(const fs::path& contentDir, std::string& error) {
    const fs::path file = contentDir / ContentTree::kBuiltinFolder / kConfigFile;
    const std::string where = ContentTree::kBuiltinFolder + "/" + kConfigFile;
    std::string text;
    if (!engine::ReadWholeFile(file.string(), text)) {
        error = where + " is missing: it must give \"" + LoadLuaMgr::kLuaKeySetting +
                "\", the key scripts are scrambled with";
        return "";
    }
    // With exceptions turned off, malformed JSON gives a discarded value, which is not an object
    // and so ends in the same error as a missing setting.
    const nlohmann::json config = nlohmann::json::parse(text, nullptr, false);
    const auto it = config.is_object() ? config.find(LoadLuaMgr::kLuaKeySetting) : config.end();
    // The order matters: `it` may be looked into only after the first two tests have shown that it
    // points at a setting.
    if (!config.is_object() || it == config.end() || !it->is_string() || it->get<std::string>().empty()) {
        error = where + " gives no \"" + LoadLuaMgr::kLuaKeySetting +
                "\" text: the scripts cannot be scrambled for the client";
        return "";
    }
    const std::string key = it->get<std::string>();
    // A key can be present and still unusable. Asking LoadLuaMgr keeps the rule for keys in the
    // class that does the scrambling.
    if (const std::string problem = LoadLuaMgr::ScriptKeyProblem(key); !problem.empty()) {
        error = where + ": \"" + LoadLuaMgr::kLuaKeySetting + "\" " + problem +
                ": the client could not unscramble the scripts";
        return "";
    }
    return key;
}

// Gives other files access to the helper, which is local to this one.
bool IsScriptUnderAHead(const std::string& line) { return UnderAHead(line); }

bool ScrambleScript(const fs::path& file, const fs::path& target, const std::string& key, std::string& error) {
    std::string text;
    if (!engine::ReadWholeFile(file.string(), text, &error)) return false;
    // Scrambling works in place on this copy in memory, so the source script is not changed.
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    LoadLuaMgr::EncodeLuaFile(bytes, key);
    if (!WriteBytes(target, bytes)) {
        error = target.string() + ": cannot be written";
        return false;
    }
    return true;
}

std::string ScriptManifestText(const std::vector<std::string>& lines) {
    std::string manifest;
    // The last line gets its line feed too: two scripts give "Lua/a.lua\nLua/b.lua\n", and no
    // scripts give an empty text.
    for (const std::string& line : lines) manifest += line + "\n";
    return manifest;
}

bool PackLuaScripts(const fs::path& luaDir, const fs::path& resDir, const std::string& key, LuaPackResult& result,
                    std::string& error) {
    std::error_code ec;
    std::vector<fs::path> files;
    // A read error ends the loop and is examined right after it, before any script is written, so
    // a partly read folder is never packed as if it were whole.
    for (fs::recursive_directory_iterator it(luaDir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file() && it->path().extension() == LoadLuaMgr::LUA_END) files.push_back(it->path());
    }
    if (ec) {
        error = luaDir.string() + ": " + ec.message();
        return false;
    }
    // The manifest follows this order, so the same scripts give the same text whatever order the
    // file system lists them in.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        // generic_string puts forward slashes in the manifest on every platform.
        const std::string rel = file.lexically_relative(luaDir).generic_string();
        // A manifest line is a whole line, compared exactly by the client.
        if (rel.find_first_of("\n\r\\") != std::string::npos) {
            error = "Lua/" + rel + ": a script path may not hold line breaks or back-slashes";
            return false;
        }
        // The first failure ends the packing; scripts written before it stay in resDir.
        if (!ScrambleScript(file, resDir / "Lua" / rel, key, error)) return false;
        // For luaDir/UI/Shop.lua this is "Lua/UI/Shop.lua", the same path the scrambled file has
        // below resDir.
        const std::string line = "Lua/" + rel;
        // Such a script is still packed and listed; only a note is added.
        if (!UnderAHead(line))
            result.notes.push_back(line + " is outside " + ResConfig::LUA_PATH_FRAME + ", " + ResConfig::LUA_PATH_GAME +
                                   " and " + ResConfig::LUA_PATH_BINDING + ": the client will not find it");
        result.manifest.push_back(line);
    }
    return true;
}

bool RunLuaStep(BuildContext& context, std::string& error) {
    const fs::path luaDir = context.contentDir / ContentTree::kScriptFolder;
    std::error_code ec;
    if (!fs::is_directory(luaDir, ec)) return true;  // a build without scripts
    // The key is read before any output, so a bad configuration leaves resDir untouched. A Lua
    // folder without any scripts needs a key as well.
    const std::string key = ContentScriptKey(context.contentDir, error);
    if (key.empty()) return false;
    LuaPackResult result;
    if (!PackLuaScripts(luaDir, context.resDir, key, result, error)) return false;
    context.bundles.push_back(
        {kScriptManifestFolder, {{kScriptManifestEntry, ScriptManifestText(result.manifest)}}, {}});
    for (const std::string& note : result.notes) printf("note: %s\n", note.c_str());
    printf("scripts: %zu scrambled into Res/Lua, manifest %s/%s\n", result.manifest.size(),
           kScriptManifestFolder.c_str(), kScriptManifestEntry.c_str());
    return true;
}

namespace {
// The folder as a literal: another file's string may not be made yet while statics start.
const BuildStep kScripts{"scripts", "Lua", RunLuaStep};
}  // namespace
