#pragma once
// How the launch flow was entered; every operation that touches it sets NORMAL.

#include <cstdint>

enum class LAUNCH_TYPE : std::int32_t {
    NONE = 0,
    NORMAL = 1,
};
