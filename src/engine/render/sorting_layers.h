#pragma once
// Sorting layers: named groups of sprites drawn in a fixed order, back to front. "Default" is
// always there; the game names the others in the order they draw. Within a layer a sprite's
// order in layer decides.

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SortingLayers {
public:
    // Replaces the list (back to front); "Default" is kept where it is named, else first.
    static void Define(std::vector<std::string> names);
    // The drawing rank of a layer; an unknown name ranks as "Default".
    static int Rank(std::string_view name);
    static const std::vector<std::string>& Names();
    static void Reset();
};

}  // namespace engine
