#pragma once
// The resource list of one content version: the file res_list_all.txt, packaged, downloaded
// and on the update server.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "launch/res_item_template.h"

struct ResListTemplate {
    std::string version;      // dot-separated decimal parts
    std::string channel;      // not read by the client
    std::string url;          // address of the version record
    std::string modify_time;  // when the list was made; not read by the client
    // Absent when the document has no "res_list": a server list without one is refused rather
    // than read as "every file is gone".
    std::optional<std::vector<ResItemTemplate>> res_list;

    // The entries, or none when absent.
    const std::vector<ResItemTemplate>& Items() const;

    bool operator==(const ResListTemplate&) const = default;
};

void to_json(nlohmann::ordered_json& j, const ResListTemplate& list);
void from_json(const nlohmann::json& j, ResListTemplate& list);
