#pragma once
// One published entry of the version record.

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

struct Version {
    std::string versionCode;      // the content version this entry leads to
    std::int32_t updateType = 0;  // an UPDATE_STATE value
    // Update types: the resource folder address (ends with '/'). Package types: the page to open.
    std::string url;
    std::string description;  // free text, only logged

    bool operator==(const Version&) const = default;
};

void to_json(nlohmann::ordered_json& j, const Version& version);
void from_json(const nlohmann::json& j, Version& version);
