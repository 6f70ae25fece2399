#pragma once
// The kind of a published version entry (Version::updateType). The values above 10 are the
// white-list variants of 1..3.

#include <cstdint>

enum class UPDATE_STATE : std::int32_t {
    NONE = 0,       // nothing published (never acts)
    USABLE = 1,     // hot update available
    FORCE = 2,      // a new package must be installed
    OPTIONS = 3,    // a new package may be installed
    WABLE = 11,     // hot update, white-list variant
    WFORCE = 12,    // forced package, white-list variant
    WOPTIONS = 13,  // optional package, white-list variant
};
