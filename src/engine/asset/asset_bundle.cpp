/*
 * Turns a zip archive held in memory into shared, decoded assets, on demand. Both loaders end in
 * Open, which checks every entry up front and fills three parallel structures: the entries, the
 * name index and the slots for natural kinds. LoadAsset looks a name up, marks the slot as started
 * and calls Decode, which reads the bytes, parses them by kind and then resolves the references
 * the result holds. Resolving calls LoadAsset again, so loads nest, and the slot states are what
 * stop a cycle from recursing forever. The archive reads straight from the bundle's own byte
 * buffer, so that buffer must stay unchanged until the archive is closed.
 */
#include "engine/asset/asset_bundle.h"

#include "engine/anim/animator_controller.h"
#include "engine/asset/animation_data.h"
#include "engine/asset/asset_bundle_manifest.h"
#include "engine/asset/asset_locator.h"
#include "engine/asset/audio_clip.h"
#include "engine/asset/content_issue.h"
#include "engine/asset/material.h"
#include "engine/asset/prefab.h"
#include "engine/asset/raw_inflate.h"
#include "engine/asset/scene_asset.h"
#include "engine/asset/sprite.h"
#include "engine/asset/text_asset.h"
#include "engine/asset/texture_2d.h"
#include "engine/log/log.h"

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace engine {

namespace {

// Why an entry name could lead outside the archive, or "" when it cannot.
std::string UnsafeName(std::string_view name) {
    if (name.empty()) return "an empty name";
    if (name.front() == '/') return "an absolute path";
    if (name.size() >= 2 && name[1] == ':') return "a drive letter";
    if (name.find('\\') != std::string_view::npos) return "a backslash";
    if (name.find('\0') != std::string_view::npos) return "a NUL byte";
    // Walks the name part by part. "a/../b" is refused at its second part and "a//b" at its empty
    // one, while "..b" passes because only a whole part counts. "dir/" also passes: nothing is
    // left after its slash, so the loop ends before seeing an empty part.
    std::string_view rest = name;
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        if (part == "..") return "a \"..\" part";
        if (part == ".") return "a \".\" part";
        if (part.empty() && slash != std::string_view::npos) return "an empty part";
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return "";
}

}  // namespace

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& file, std::string name) {
    // One read, unbuffered, into the buffer the archive is opened over: no file stays open
    // afterwards, and no stdio buffer is made and filled for a file read once.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Log::Error("Unable to open the bundle file " + file);
        return nullptr;
    }
    std::string bytes;
    struct stat st {};
    // Opening a directory read-only succeeds too, so the type is checked here; the size is only
    // meaningful for a regular file.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t at = 0;
        while (ok && at < bytes.size()) {
            // A read may return fewer bytes than asked, so each one continues at the offset
            // reached so far. An interrupted read is retried without moving the offset.
            const ssize_t n = ::read(fd, bytes.data() + at, bytes.size() - at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ok = false;  // an error, or the file shrank under us
            else at += static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
    if (!ok) {
        Log::Error("Unable to read the bundle file " + file);
        return nullptr;
    }
    return Open(std::move(bytes), std::move(name), file);
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::string bytes, std::string name) {
    // Built before the call because the name is moved away in the next statement.
    const std::string where = "(memory) " + name;
    return Open(std::move(bytes), std::move(name), where);
}

std::shared_ptr<AssetBundle> AssetBundle::Open(std::string bytes, std::string name, const std::string& where) {
    if (bytes.empty()) {
        // libzip would take no bytes as an empty archive; for a bundle it is a failed write.
        Log::Error("The bundle file " + where + " is not a valid bundle (zip archive): the file is empty");
        return nullptr;
    }
    // The constructor is private, so make_shared cannot reach it. From here on every early return
    // destroys the bundle, which also closes an archive already opened.
    std::shared_ptr<AssetBundle> b(new AssetBundle());
    b->name_ = std::move(name);
    // The bytes must be in their final place before the source is made: libzip keeps the pointer,
    // and moving a short string afterwards would change its address.
    b->bytes_ = std::move(bytes);
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer, which stays owned by the bundle.
    zip_source_t* source = zip_source_buffer_create(b->bytes_.data(), b->bytes_.size(), 0, &error);
    if (source) {
        b->archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
        // A successful open hands the source over to the archive; only after a failed one is it
        // still ours to free.
        if (!b->archive_) zip_source_free(source);
    }
    if (!b->archive_) {
        Log::Error("The bundle file " + where + " is not a valid bundle (zip archive): " + zip_error_strerror(&error));
        zip_error_fini(&error);
        return nullptr;
    }
    zip_error_fini(&error);

    const zip_int64_t count = zip_get_num_entries(b->archive_, 0);
    // The count is signed and negative on failure, so it is tested before being cast to a size.
    if (count > 0) {
        b->entries_.reserve(static_cast<std::size_t>(count));
        b->index_.Reserve(static_cast<std::size_t>(count));
    }
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(b->archive_, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
            Log::Error("The bundle " + where + " has an entry that cannot be read: " + zip_strerror(b->archive_));
            return nullptr;
        }
        const std::string entryName = st.name;
        const std::string unsafe = UnsafeName(entryName);
        if (!unsafe.empty()) {
            Log::Error("The bundle " + where + " is refused: its entry \"" + entryName + "\" has " + unsafe);
            return nullptr;
        }
        // Skipping folders makes positions here differ from those in the archive: with "icons/" at
        // 0 and "bg.png" at 1, the picture becomes entries_[0] with index 1. Calls to libzip must
        // use the stored index, never the position.
        if (entryName.back() == '/') continue;  // a folder entry holds nothing
        // An entry whose size is unknown is refused as well, since the stored size later decides
        // how much memory a read allocates.
        if (!(st.valid & ZIP_STAT_SIZE) || st.size > kMaxEntryBytes) {
            Log::Error("The bundle " + where + " is refused: its entry \"" + entryName + "\" is larger than " +
                       std::to_string(kMaxEntryBytes >> 20) + " MiB");
            return nullptr;
        }
        const AssetKind natural = NaturalKind(entryName);
        Entry& e = b->entries_.emplace_back(Entry{entryName, static_cast<std::uint64_t>(i), st.size, natural});
        constexpr zip_uint64_t kDirect =
            ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC;
        // All four fields must be marked valid before they are used. If one is missing the entry
        // keeps inflateHere false and is read through libzip.
        if ((st.valid & kDirect) == kDirect && st.comp_method == ZIP_CM_DEFLATE &&
            st.encryption_method == ZIP_EM_NONE) {
            e.inflateHere = true;
            e.crc = st.crc;
            e.compressedSize = st.comp_size;
        }
        // Added in step with entries_, once per kept entry, because LoadAsset uses what the index
        // finds as a position in entries_.
        b->index_.Add(entryName, natural);
    }
    // Sized once, after the last entry is known. LoadAsset holds a reference to a slot while
    // nested loads run, so this array must not grow later.
    b->naturalDecoded_.resize(b->entries_.size());
    return b;
}

AssetBundle::~AssetBundle() {
    // Closes the archive without writing anything. It runs before the members are destroyed, while
    // the bytes libzip points at still exist.
    if (archive_) zip_discard(archive_);
}

// Names come in archive order, with extensions and without folder entries.
std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> names;
    names.reserve(entries_.size());
    for (const Entry& e : entries_) names.push_back(e.name);
    return names;
}

bool AssetBundle::Contains(std::string_view assetName) const { return index_.Find(assetName, AssetKind::Any) >= 0; }

bool AssetBundle::Read(const Entry& e, std::string& bytes, std::string& error) const {
    if (e.inflateHere) return ReadDeflated(e, bytes, error);
    zip_file_t* f = zip_fopen_index(archive_, e.index, 0);
    if (!f) {
        error = std::string("cannot open the entry: ") + zip_strerror(archive_);
        return false;
    }
    bytes.resize(e.size);
    zip_int64_t got = e.size ? zip_fread(f, bytes.data(), e.size) : 0;
    // Reading to the end is what makes libzip check the entry's CRC.
    char probe;
    // At the end of a good entry this returns 0. A 1 means the entry is longer than its stated
    // size, and a negative value is an error such as a CRC mismatch; both count as damage.
    const zip_int64_t extra = got == static_cast<zip_int64_t>(e.size) ? zip_fread(f, &probe, 1) : 0;
    if (got != static_cast<zip_int64_t>(e.size) || extra != 0) {
        error = std::string("the entry is damaged: ") + zip_file_strerror(f);
        zip_fclose(f);
        return false;
    }
    zip_fclose(f);
    return true;
}

bool AssetBundle::ReadDeflated(const Entry& e, std::string& bytes, std::string& error) const {
    // The raw bytes come through a buffer the thread keeps; only an unusually large entry
    // makes it grow, and it does not keep that much afterwards.
    constexpr std::size_t kKeptScratch = 1u << 20;
    // One buffer per thread is enough: it is used only within this call, and references are
    // resolved after the bytes have been read.
    thread_local std::string scratch;
    // The compressed size comes from the archive's directory, so it is bounded by the real size of
    // the bundle before the buffer is grown to it.
    if (e.compressedSize > bytes_.size()) {
        error = "the entry is damaged: its compressed size is larger than the bundle";
        return false;
    }
    // Asks libzip for the stored bytes as they are, so the inflating and the CRC check are left to
    // InflateRaw below.
    zip_file_t* f = zip_fopen_index(archive_, e.index, ZIP_FL_COMPRESSED);
    if (!f) {
        error = std::string("cannot open the entry: ") + zip_strerror(archive_);
        return false;
    }
    scratch.resize(e.compressedSize);
    const zip_int64_t got = e.compressedSize ? zip_fread(f, scratch.data(), e.compressedSize) : 0;
    if (got != static_cast<zip_int64_t>(e.compressedSize)) {
        error = std::string("the entry is damaged: ") +
                (got < 0 ? zip_file_strerror(f) : "its compressed bytes end before their size");
        zip_fclose(f);
        return false;
    }
    zip_fclose(f);
    bytes.resize(e.size);
    std::string why;
    const bool ok = InflateRaw(scratch, bytes.data(), bytes.size(), e.crc, why);
    // Swapping with an empty string gives the memory back, which resizing would not. It comes
    // before the result is tested so that a damaged entry releases it too.
    if (scratch.capacity() > kKeptScratch) std::string().swap(scratch);
    if (!ok) {
        error = "the entry is damaged: " + why;
        return false;
    }
    return true;
}

void AssetBundle::LogEntryError(const Entry& e, const std::string& message) const {
    Log::Error("bundle " + name_ + ": " + e.name + ": " + message);
}

AssetBundle::Decoded& AssetBundle::Slot(std::size_t i, AssetKind kind) {
    if (kind == entries_[i].natural) return naturalDecoded_[i];
    // The low 8 bits hold the kind and the rest the entry: entry 3 as kind 2 has key 3 * 256 + 2 =
    // 770. Kinds must stay below 256 or keys of different entries would collide. Growing the map
    // does not move its values, so the returned reference stays good during nested loads.
    return decoded_[static_cast<std::uint64_t>(i) << 8 | static_cast<std::uint64_t>(kind)];
}

std::shared_ptr<Asset> AssetBundle::LoadAsset(std::string_view assetName, AssetKind kind) {
    const int i = index_.Find(assetName, kind);
    if (i < 0) return nullptr;
    const Entry& e = entries_[static_cast<std::size_t>(i)];
    // Any is turned into the natural kind first, so asking with or without a kind shares one slot
    // and one object.
    const AssetKind actual = kind == AssetKind::Any ? e.natural : kind;
    Decoded& result = Slot(static_cast<std::size_t>(i), actual);
    // Started with an asset is a finished load, started and failed returns null silently since the
    // error was logged then, and started with neither means the entry is still being decoded
    // further up the call stack.
    if (result.started) {
        if (!result.asset && !result.failed) LogEntryError(e, "refers to itself (through its references)");
        return result.asset;
    }
    // Must be set before Decode, or an entry that refers back to itself would be decoded again
    // without end.
    result.started = true;
    std::string error;
    std::shared_ptr<Asset> asset;
    try {
        asset = Decode(e, actual, error);
    } catch (const std::exception& ex) {
        // Whatever a reader throws, the slot must not stay "being decoded": the entry has
        // failed, and every later load says so instead of reporting a cycle.
        asset = nullptr;
        error = ex.what();
    }
    if (!asset) {
        result.failed = true;
        LogEntryError(e, "cannot be loaded as " + std::string(AssetKindName(actual)) + ": " + error);
        return nullptr;
    }
    asset->SetName(EntryStem(e.name));
    // Without a folder, the bundle's name minus its last three characters stands in: for a bundle
    // "icons.ab", the entry "bg.png" gets the path "icons/bg.png".
    const std::string_view folder = !folder_.empty()
                                        ? std::string_view(folder_)
                                        : std::string_view(name_).substr(0, name_.size() > 3 ? name_.size() - 3 : 0);
    std::string path;
    path.reserve(folder.size() + 1 + e.name.size());
    path.append(folder).append(1, '/').append(e.name);
    asset->SetAssetPath(std::move(path));
    // Stored last, so whoever finds an asset in the slot sees it with its name and path already
    // set.
    result.asset = asset;
    return asset;
}

std::shared_ptr<Asset> AssetBundle::Resolve(const AssetRef& ref) {
    // An entry name alone is a sibling in this bundle; anything else is a content path.
    if (ref.path.find('/') == std::string::npos) return LoadAsset(ref.path, ref.kind);
    return AssetLocator::Find(ref.path, ref.kind);
}

bool AssetBundle::ResolveAll(const Entry& e, const std::string& text, std::vector<AssetRef>& refs) {
    bool all = true;
    for (AssetRef& ref : refs) {
        ref.asset = Resolve(ref);
        // A missing reference stays null and the loop goes on, so one load reports every broken
        // reference of the entry.
        if (ref.asset) continue;
        all = false;
        const ContentIssue issue{ref.pointer, std::string("the ") + AssetKindName(ref.kind) + " \"" + ref.path +
                                                  "\" it refers to cannot be found"};
        Log::Error("bundle " + name_ + ": " + FormatContentIssue(e.name, text, issue));
    }
    return all;
}

std::shared_ptr<Asset> AssetBundle::Decode(const Entry& e, AssetKind kind, std::string& error) {
    // A picture asked for as a sprite has no sprite file to parse. Its texture is loaded through
    // the cache under the same entry name, so the sprite and direct users of the picture share one
    // texture.
    if (kind == AssetKind::Sprite && e.natural == AssetKind::Texture2D) {
        auto texture = LoadAsset<Texture2D>(e.name);
        if (!texture) {
            error = "its picture cannot be read";
            return nullptr;
        }
        return Sprite::Covering(texture);
    }
    std::string bytes;
    if (!Read(e, bytes, error)) return nullptr;
    // Moving the bytes out is fine for text and audio because both return at once; the JSON kinds
    // below need them intact for reporting.
    if (kind == AssetKind::TextAsset) return std::make_shared<TextAsset>(std::move(bytes));
    if (kind == AssetKind::Texture2D) {
        return Texture2D::Decode({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, error);
    }
    if (kind == AssetKind::AudioClip) return AudioClip::Decode(e.name, std::move(bytes), error);

    // The rest are JSON documents; their problems are logged with the entry's line numbers.
    std::vector<ContentIssue> issues;
    // Clears the list after logging, so a second call does not repeat issues. Issues are logged
    // even when the reader returned an asset, since a file can have problems and still be usable.
    auto report = [&] {
        for (const ContentIssue& issue : issues)
            Log::Error("bundle " + name_ + ": " + FormatContentIssue(e.name, bytes, issue));
        issues.clear();
    };
    std::shared_ptr<Asset> asset;
    std::vector<AssetRef>* refs = nullptr;
    switch (kind) {
        case AssetKind::Sprite: {
            SpriteDescription d;
            const bool ok = SpriteDescription::Read(bytes, d, issues);
            report();
            if (!ok) {
                error = "its sprite file is not usable";
                return nullptr;
            }
            // The texture is resolved right here instead of through the reference list, because
            // Sprite::Make needs it to build the sprite. A null result passes through the cast as
            // null.
            auto texture =
                std::dynamic_pointer_cast<Texture2D>(Resolve({d.texture, AssetKind::Texture2D, "/texture", nullptr}));
            if (!texture) {
                error = "its texture \"" + d.texture + "\" cannot be found";
                return nullptr;
            }
            return Sprite::Make(texture, d, error);
        }
        case AssetKind::Material: {
            auto m = Material::Read(bytes, issues);
            // The list lives inside the asset, so the pointer is valid only as long as the asset
            // is held, which it is until the function returns.
            if (m) refs = &m->AssetRefs();
            asset = m;
            break;
        }
        case AssetKind::AnimationData: {
            auto a = AnimationData::Read(bytes, issues);
            if (a) refs = &a->AssetRefs();
            asset = a;
            break;
        }
        case AssetKind::Prefab: {
            auto p = Prefab::Read(bytes, issues);
            if (p) refs = &p->Tree().AssetRefs();
            asset = p;
            break;
        }
        case AssetKind::SceneAsset: {
            auto s = SceneAsset::Read(bytes, issues);
            if (s) refs = &s->Tree().AssetRefs();
            asset = s;
            break;
        }
        // Sets no reference list, so nothing is resolved for a manifest.
        case AssetKind::BundleManifest: asset = AssetBundleManifest::Read(bytes, issues); break;
        case AssetKind::AnimatorController: {
            auto c = AnimatorController::Read(bytes, issues);
            if (c) refs = &c->AssetRefs();
            asset = c;
            break;
        }
        case AssetKind::AnimatorOverrideController: {
            auto o = AnimatorOverrideController::Read(bytes, issues);
            if (o) refs = &o->AssetRefs();
            asset = o;
            break;
        }
        // A kind with no reader leaves the asset null and is reported as unusable content below.
        default: break;
    }
    report();
    if (!asset) {
        error = "its content is not usable (see above)";
        return nullptr;
    }
    // The result is ignored on purpose of the flow here: an asset with missing references still
    // loads, with those references null and already logged.
    if (refs) ResolveAll(e, bytes, *refs);
    return asset;
}

}  // namespace engine
