#pragma once
// One file of the content, as listed in res_list_all.txt.

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

struct ResItemTemplate {
    std::string path;         // relative to the Res folder, '/'-separated; also the path on the server
    std::string name;         // file name; with md5 it identifies a file already downloaded
    std::string md5;          // 32 lowercase hex digits of the file's bytes; compared only as text
    std::int64_t length = 0;  // size in bytes: progress and the size texts
    std::string time;         // file time; not read by the client

    bool operator==(const ResItemTemplate&) const = default;
};

void to_json(nlohmann::ordered_json& j, const ResItemTemplate& item);
void from_json(const nlohmann::json& j, ResItemTemplate& item);
