#pragma once
// Writes one bundle file: a zip archive of the given entries, in name order, with a fixed time
// stamp, so the same content always gives the same bytes (and the same MD5 in the resource
// list, so an unchanged bundle is never downloaded again). Pictures and sounds, already
// compressed, are stored; everything else is deflated.

#include <filesystem>
#include <string>
#include <vector>

struct BundleEntry {
    std::string name;
    std::filesystem::path source;  // read from this file, unless it is empty...
    std::string bytes;             // ...then these are the entry
};

// Writes `file` (through a temporary file renamed into place); false with the reason in `error`.
bool WriteBundleFile(const std::filesystem::path& file, std::vector<BundleEntry> entries, std::string& error);
