#pragma once
// EntryIndex: how a bundle finds an entry by the name an asset path gives it. The name is the
// file name ("bg.png") or the name without extension ("bg"), matched exactly first and then
// regardless of case; of several entries sharing the name ("bg.png", "bg.sprite") the one that
// naturally is of the kind asked for wins over one that can only be turned into it. The packer
// checks references by the same rule.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/asset/asset_kind.h"

namespace engine {

class EntryIndex {
public:
    // Entries are numbered in the order they are added.
    void Add(std::string_view name);
    std::size_t Size() const { return natural_.size(); }
    // The entry's number, or -1 when no entry of that name can be loaded as `kind`.
    int Find(std::string_view name, AssetKind kind) const;

private:
    // Looked up by string_view without making a string first.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using Map = std::unordered_map<std::string, std::vector<int>, Hash, std::equal_to<>>;

    std::vector<AssetKind> natural_;
    Map exact_, stem_, exactLower_, stemLower_;
};

// The file name without its extension (a leading dot is not an extension).
std::string EntryStem(std::string_view name);

}  // namespace engine
