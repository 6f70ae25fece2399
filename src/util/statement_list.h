#pragma once
// StatementList: lets the scripts make the typed containers the engine's operations take.

#include <string>
#include <vector>

#include "engine/core/color.h"

class StatementList {
public:
    static StatementList& Instance() {
        static StatementList instance;
        return instance;
    }
    std::vector<std::string> StatementString() const { return {}; }
    std::vector<engine::Color32> StatementColor32Array(int num) const {
        return std::vector<engine::Color32>(num > 0 ? static_cast<std::size_t>(num) : 0, engine::Color32{0, 0, 0, 0});
    }
};
