/*
 * Holds the layer names in one process-wide list, where a name's index is its rank. Define() can
 * shift those indices, so a rank kept from before it may be stale.
 */
#include "engine/render/sorting_layers.h"

#include <algorithm>

namespace engine {
namespace {

std::vector<std::string>& Layers() {
    static std::vector<std::string> names{"Default"};
    return names;
}

}  // namespace

void SortingLayers::Define(std::vector<std::string> names) {
    if (std::find(names.begin(), names.end(), "Default") == names.end()) names.insert(names.begin(), "Default");
    Layers() = std::move(names);
}

int SortingLayers::Rank(std::string_view name) {
    const auto& names = Layers();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    // Unknown names land here: with {"Back", "Default"} they rank 1, not 0.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == "Default") return static_cast<int>(i);
    return 0;
}

const std::vector<std::string>& SortingLayers::Names() { return Layers(); }

void SortingLayers::Reset() { Layers() = {"Default"}; }

}  // namespace engine
