/*
 * Builds a zip archive beside its target with libzip and renames the finished file into place.
 * Adding an entry only registers it; the data is read and compressed in zip_close. Failures are
 * reported through the error text, and those after opening also remove the temporary file.
 */
#include "bundle_file.h"

#include "engine/asset/asset_kind.h"

#include <zip.h>

#include <algorithm>
#include <ctime>

namespace fs = std::filesystem;

namespace {

// 2000-01-01 00:00:00 UTC: any fixed time; zip stores local DOS times, so avoid the epoch.
constexpr std::time_t kEntryTime = 946684800;

bool Stored(const std::string& name) {
    const engine::AssetKind kind = engine::NaturalKind(name);
    return kind == engine::AssetKind::Texture2D || kind == engine::AssetKind::AudioClip;
}

}  // namespace

bool WriteBundleFile(const fs::path& file, std::vector<BundleEntry> entries, std::string& error) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) {
        error = file.parent_path().string() + ": " + ec.message();
        return false;
    }
    // Sorting here makes the archive independent of the order the caller gathered its entries in.
    std::sort(entries.begin(), entries.end(),
              [](const BundleEntry& a, const BundleEntry& b) { return a.name < b.name; });
    const fs::path temp = file.string() + ".temp";
    int code = 0;
    zip_t* z = zip_open(temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z) {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        error = temp.string() + ": " + zip_error_strerror(&e);
        zip_error_fini(&e);
        return false;
    }
    for (const BundleEntry& entry : entries) {
        // The final 0 leaves the buffer with the caller: libzip neither copies nor frees it, so
        // entries must stay alive and unchanged until zip_close.
        zip_source_t* src = entry.source.empty() ? zip_source_buffer(z, entry.bytes.data(), entry.bytes.size(), 0)
                                                 : zip_source_file(z, entry.source.c_str(), 0, -1);
        const zip_int64_t index = src ? zip_file_add(z, entry.name.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // The archive takes over a source only when adding succeeds, so after a failure it
            // must be freed here.
            if (src) zip_source_free(src);
            error = file.string() + ": cannot add " + entry.name + ": " + zip_strerror(z);
            zip_discard(z);
            fs::remove(temp, ec);
            return false;
        }
        const auto i = static_cast<zip_uint64_t>(index);
        zip_set_file_compression(z, i, Stored(entry.name) ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
        zip_file_set_mtime(z, i, kEntryTime, 0);
    }
    // A failed close leaves the archive open, so the message is read first and zip_discard then
    // frees it.
    if (zip_close(z) != 0) {
        error = file.string() + ": " + zip_strerror(z);
        zip_discard(z);
        fs::remove(temp, ec);
        return false;
    }
    fs::rename(temp, file, ec);
    if (ec) {
        error = file.string() + ": " + ec.message();
        fs::remove(temp, ec);
        return false;
    }
    return true;
}
