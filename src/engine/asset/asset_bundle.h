#pragma once
// AssetBundle: one bundle file, a zip archive whose entries are the files of one content
// folder, by file name. An asset is asked for by its file name ("bg.png") or by its name without
// extension ("bg"), and a kind (asset_kind.h); each entry is decoded once per kind and the
// result kept for the bundle's life.
//
// Opening checks the whole archive before anything is read from it: a file that is not a zip
// archive, an entry name that is empty, absolute, holds a backslash or a "." or ".." part, or
// an entry larger than kMaxEntryBytes refuses the bundle (with an error log). Entries are only
// ever read into memory, never written anywhere, so no name can reach outside the archive.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/asset/asset.h"
#include "engine/asset/asset_kind.h"
#include "engine/asset/asset_ref.h"
#include "engine/asset/entry_index.h"

struct zip;

namespace engine {

class AssetBundle {
public:
    static constexpr std::uint64_t kMaxEntryBytes = 256ull << 20;

    // Null, after an error log naming the file and the reason, when the bundle cannot be used.
    static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& file, std::string name);
    static std::shared_ptr<AssetBundle> LoadFromMemory(std::string bytes, std::string name);
    ~AssetBundle();
    AssetBundle(const AssetBundle&) = delete;
    AssetBundle& operator=(const AssetBundle&) = delete;

    const std::string& Name() const { return name_; }
    // The content folder the entries belong to ("UI/Icons"), for the assets' content paths.
    // Set by the loader the first time it knows it.
    const std::string& Folder() const { return folder_; }
    void SetFolder(std::string folder) { folder_ = std::move(folder); }

    std::vector<std::string> GetAllAssetNames() const;
    bool Contains(std::string_view assetName) const;

    // The asset loaded as `kind`. Null when no entry of that name can be loaded as that kind
    // (nothing is logged: the caller knows whether that is an error), or when the entry cannot
    // be decoded (logged, once).
    std::shared_ptr<Asset> LoadAsset(std::string_view assetName, AssetKind kind);
    template <typename T>
    std::shared_ptr<T> LoadAsset(std::string_view assetName) {
        return std::dynamic_pointer_cast<T>(LoadAsset(assetName, KindOf<T>()));
    }

private:
    struct Entry {
        std::string name;
        std::uint64_t index;
        std::uint64_t size;
        AssetKind natural;
        // A plain deflated entry is inflated here from its raw bytes (checked against the
        // directory's size and CRC); any other method or an encrypted one goes through libzip.
        bool inflateHere = false;
        std::uint32_t crc = 0;
        std::uint64_t compressedSize = 0;
    };

    AssetBundle() = default;
    static std::shared_ptr<AssetBundle> Open(std::string bytes, std::string name, const std::string& where);
    bool Read(const Entry& e, std::string& bytes, std::string& error) const;
    bool ReadDeflated(const Entry& e, std::string& bytes, std::string& error) const;
    std::shared_ptr<Asset> Decode(const Entry& e, AssetKind kind, std::string& error);
    std::shared_ptr<Asset> Resolve(const AssetRef& ref);
    bool ResolveAll(const Entry& e, const std::string& text, std::vector<AssetRef>& refs);
    void LogEntryError(const Entry& e, const std::string& message) const;

    std::string name_;
    std::string folder_;
    std::string bytes_;  // the archive, kept for the bundle's life (no file stays open)
    zip* archive_ = nullptr;
    std::vector<Entry> entries_;
    EntryIndex index_;
    // By entry and kind: the decoded asset, or null while it is being decoded (a reference
    // back to it is a cycle) and after it failed (reported once).
    struct Decoded {
        std::shared_ptr<Asset> asset;
        bool failed = false;
        bool started = false;
    };
    // The slot of entry `i` as `kind`: the entry's natural kind (nearly every load) in an array
    // by entry, made with the entries; any other kind in a map. Slots stay where they are.
    Decoded& Slot(std::size_t i, AssetKind kind);
    std::vector<Decoded> naturalDecoded_;
    std::unordered_map<std::uint64_t, Decoded> decoded_;
};

}  // namespace engine
