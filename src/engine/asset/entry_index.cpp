/*
 * Finds bundle entries by name, accepting a name without its extension or in another case. Add
 * appends an entry to one list of positions per name form; the first Find after that sorts the
 * lists, and each search is then a binary search through the forms in order. Sorting and searching
 * share Key and Compare, which must agree for the search to work.
 */
#include "engine/asset/entry_index.h"

#include <algorithm>

namespace engine {

namespace {

std::string_view StemOf(std::string_view name) {
    const auto dot = name.rfind('.');
    // Only the last extension goes: "icon.v2.png" gives "icon.v2". A name whose only dot comes
    // first, such as ".cfg", is kept whole, since its stem would be empty.
    return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// <0, 0, >0 as a is before, equal to or after b; caseless compares the ASCII lowercase forms.
int Compare(std::string_view a, std::string_view b, bool caseless) {
    if (!caseless) return a.compare(b);
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Compared as unsigned char, so bytes above 0x7F sort after ASCII whether or not char is
        // signed.
        const auto x = static_cast<unsigned char>(LowerChar(a[i])), y = static_cast<unsigned char>(LowerChar(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// Relies on the numbering of the form constants: the caseless forms must stay at 2 and above. Find
// thereby tries the case-sensitive forms first.
bool Caseless(int form) { return form >= 2; }

}  // namespace

std::string EntryStem(std::string_view name) { return std::string(StemOf(name)); }

std::string_view EntryIndex::Key(std::uint32_t entry, int form) const {
    const std::string_view name = names_[entry];
    return form == kStem || form == kStemCaseless ? StemOf(name) : name;
}

void EntryIndex::Add(std::string_view name, AssetKind natural) {
    const auto index = static_cast<std::uint32_t>(names_.size());
    names_.emplace_back(name);
    natural_.push_back(natural);
    for (auto& list : byKey_) list.push_back(index);
    sorted_ = false;
}

// Although const, this reorders the lists that Find searches.
void EntryIndex::Sort() const {
    for (int form = 0; form < kForms; ++form) {
        const bool caseless = Caseless(form);
        const auto before = [&](std::uint32_t a, std::uint32_t b) {
            return Compare(Key(a, form), Key(b, form), caseless) < 0;
        };
        // Archives mostly list their entries in order already: a check is cheaper than a sort
        // (which takes a buffer). Stable: entries of the same key stay in the order they were added.
        if (!std::is_sorted(byKey_[form].begin(), byKey_[form].end(), before))
            std::stable_sort(byKey_[form].begin(), byKey_[form].end(), before);
    }
    sorted_ = true;
}

int EntryIndex::Find(std::string_view name, AssetKind kind) const {
    if (!sorted_) Sort();
    for (int form = 0; form < kForms; ++form) {
        const bool caseless = Caseless(form);
        const auto& list = byKey_[form];
        auto it = std::lower_bound(list.begin(), list.end(), name, [&](std::uint32_t e, std::string_view n) {
            return Compare(Key(e, form), n, caseless) < 0;
        });
        // Within one form an entry of the wanted kind beats one that can merely be loaded as it.
        // Asking for "icon" as a Sprite picks icon.sprite over icon.png, but takes icon.png when
        // there is no icon.sprite.
        int fallback = -1;
        for (; it != list.end() && Compare(Key(*it, form), name, caseless) == 0; ++it) {
            const AssetKind natural = natural_[*it];
            if (kind == AssetKind::Any || natural == kind) return static_cast<int>(*it);
            if (fallback < 0 && CanLoadAs(natural, kind)) fallback = static_cast<int>(*it);
        }
        // A usable entry in this form wins over an exact kind in a later, looser form.
        if (fallback >= 0) return fallback;
    }
    return -1;
}

}  // namespace engine
