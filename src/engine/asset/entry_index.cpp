#include "engine/asset/entry_index.h"

namespace engine {

namespace {
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}
}  // namespace

std::string EntryStem(std::string_view name) {
    const auto dot = name.rfind('.');
    return std::string(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

void EntryIndex::Add(std::string_view name) {
    const int index = static_cast<int>(natural_.size());
    natural_.push_back(NaturalKind(name));
    exact_[std::string(name)].push_back(index);
    stem_[EntryStem(name)].push_back(index);
    exactLower_[Lower(name)].push_back(index);
    stemLower_[Lower(EntryStem(name))].push_back(index);
}

int EntryIndex::Find(std::string_view name, AssetKind kind) const {
    std::string lower;
    for (const auto* map : {&exact_, &stem_, &exactLower_, &stemLower_}) {
        const bool caseless = map == &exactLower_ || map == &stemLower_;
        if (caseless && lower.empty()) lower = Lower(name);
        auto it = caseless ? map->find(std::string_view(lower)) : map->find(name);
        if (it == map->end()) continue;
        int fallback = -1;
        for (int i : it->second) {
            const AssetKind natural = natural_[static_cast<std::size_t>(i)];
            if (kind == AssetKind::Any || natural == kind) return i;
            if (fallback < 0 && CanLoadAs(natural, kind)) fallback = i;
        }
        if (fallback >= 0) return fallback;
    }
    return -1;
}

}  // namespace engine
