#pragma once
// Writes res_list_all.txt for a Res tree, the list the client compares with the server's to
// decide what to download. Every regular file below the tree is listed (the list itself left
// out) with its '/'-path relative to the tree, its file name, the lowercase hex MD5 of its
// bytes, its length and its modification time (UTC, "YYYY-MM-DD HH:MM:SS"), sorted by path.
//
//   ResListInfo info{"1.0.3", "http://cdn.example/game/version.json", "demo"};
//   std::string error;
//   if (!WriteResList(resDir, info, error)) { std::cerr << error << "\n"; return 1; }
//
// A tree the client could not use is refused as a whole rather than listed in part: a file
// name holding a backslash or bytes that are not UTF-8, an unreadable file, a version that is
// not dot-separated whole numbers, an empty version record address.

#include <filesystem>
#include <string>

#include "launch/res_list_template.h"

struct ResListInfo {
    std::string version;  // content version, e.g. "1.0.3"
    std::string url;      // address of the version record the client fetches
    std::string channel;  // distribution channel (not read by the client)
};

// The list of the tree, without writing anything. false with the reason in `error`.
bool BuildResList(const std::filesystem::path& resDir, const ResListInfo& info, ResListTemplate& list,
                  std::string& error);

// Builds the list and writes it to <resDir>/res_list_all.txt (through a temporary file renamed
// into place, so a reader never sees half a list).
bool WriteResList(const std::filesystem::path& resDir, const ResListInfo& info, std::string& error);

// Writes `text` to `file` through `file`.temp and a rename; false with the reason in `error`.
bool WriteFileAtomically(const std::filesystem::path& file, const std::string& text, std::string& error);

// True when `version` is one or more dot-separated whole numbers that fit 32 bits.
bool IsVersionText(const std::string& version);

// The UTC time in the list's format.
std::string ListTimeText(std::filesystem::file_time_type time);
