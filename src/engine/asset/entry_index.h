#pragma once
// EntryIndex: how a bundle finds an entry by the name an asset path gives it. The name is the
// file name ("bg.png") or the name without extension ("bg"), matched exactly first and then
// regardless of case; of several entries sharing the name ("bg.png", "bg.sprite") the one that
// naturally is of the kind asked for wins over one that can only be turned into it. The packer
// checks references by the same rule.
//
// The index holds each name once and, per way of matching, the entry numbers sorted by the key
// that way gives; keys are derived from the names when compared. A bundle of many small assets
// thus costs a few arrays, not a map node and a list for every name and every way of matching.
// Not safe for concurrent use (a lookup after an Add sorts).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/asset/asset_kind.h"

namespace engine {

class EntryIndex {
public:
    // Entries are numbered in the order they are added.
    void Add(std::string_view name) { Add(name, NaturalKind(name)); }
    // The same when the caller has the name's natural kind at hand.
    void Add(std::string_view name, AssetKind natural);
    std::size_t Size() const { return natural_.size(); }
    // The entry's number, or -1 when no entry of that name can be loaded as `kind`.
    int Find(std::string_view name, AssetKind kind) const;

private:
    // The ways of matching, in the order they are tried.
    enum Form { kExact, kStem, kExactCaseless, kStemCaseless, kForms };

    std::string_view Key(std::uint32_t entry, int form) const;
    void Sort() const;

    std::vector<std::string> names_;
    std::vector<AssetKind> natural_;
    // Per form, the entry numbers by key, then by number.
    mutable std::vector<std::uint32_t> byKey_[kForms];
    mutable bool sorted_ = true;
};

// The file name without its extension (a leading dot is not an extension).
std::string EntryStem(std::string_view name);

}  // namespace engine
