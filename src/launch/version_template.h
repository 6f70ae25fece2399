#pragma once
// The version record the update server publishes: the white list and the published entries,
// scanned in order by the launch flow.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "launch/version.h"

struct VersionTemplate {
    std::optional<std::string> maxVersion;  // highest published version; not read by the client
    bool open_ip_whitelist = false;
    std::vector<std::string> ip_whitelist;  // exact address texts
    std::vector<Version> versions;

    bool operator==(const VersionTemplate&) const = default;
};

void to_json(nlohmann::ordered_json& j, const VersionTemplate& record);
void from_json(const nlohmann::json& j, VersionTemplate& record);
