#pragma once
// A packaged content tree holding Lua scripts the way the client ships them: each script
// scrambled with the package's Lua key below Res/, listed in the lua_list.ab bundle's
// manifest, with a bundle index naming that bundle.

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/asset/asset_bundle_manifest.h"
#include "resload/load_lua_mgr.h"

namespace bench {

inline const std::string kLuaKey = "Bench-Key-00015";

inline void WriteZip(const std::filesystem::path& file,
                     const std::vector<std::pair<std::string, std::string>>& entries) {
    std::filesystem::create_directories(file.parent_path());
    int error = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) throw std::runtime_error("cannot write " + file.string());
    for (const auto& [name, bytes] : entries) {
        zip_source_t* src = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
        if (!src || zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE) < 0) throw std::runtime_error("zip_file_add");
    }
    if (zip_close(z) != 0) throw std::runtime_error("cannot write " + file.string());
}

inline void WriteScript(const std::filesystem::path& res, const std::string& path, const std::string& text) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    LoadLuaMgr::EncodeLuaFile(bytes, kLuaKey);
    std::filesystem::create_directories((res / path).parent_path());
    std::ofstream out(res / path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + (res / path).string());
}

// `scripts`: path below Res ("Lua/FrameWork/Game.lua") and text.
inline void WritePackagedScripts(const std::filesystem::path& res,
                                 const std::vector<std::pair<std::string, std::string>>& scripts) {
    std::string manifest;
    for (const auto& [path, text] : scripts) {
        WriteScript(res, path, text);
        manifest += path + "\n";
    }
    WriteZip(res / "ab" / "lua_list.ab", {{"lua_manifest.txt", manifest}});
    const engine::AssetBundleManifest index({{"lua_list.ab", {}}}, {});
    WriteZip(res / "ab" / "ab", {{"assetbundlemanifest", index.Write()}});
}

}  // namespace bench
