#pragma once
// Zip archives written with libzip, for tests of bundles: real files in temporary folders.

#include <filesystem>

#include <string>
#include <utility>
#include <vector>
#include "support/temp_dir.h"  // ReadFile

namespace testsupport {

struct ZipEntry {
    std::string name;  // written as given, unsafe names included
    std::string bytes;
    bool store = false;    // uncompressed, so a test can find and damage the bytes in the file
    bool deflate = false;  // deflated whatever libzip would choose (an empty entry too)
};

// Where an entry sits in an archive's bytes, read from its central directory (no zip64).
struct ZipEntryLayout {
    int method = -1;                      // 0 stored, 8 deflated
    std::size_t dataOffset = 0;           // of the entry's (compressed) bytes
    std::size_t dataSize = 0;             // their count
    std::size_t directoryCrcOffset = 0;   // of the CRC-32 in the entry's central directory record
    std::size_t directorySizeOffset = 0;  // of the uncompressed size there
};

// The entry's layout; throws std::runtime_error when the bytes hold no such entry.
ZipEntryLayout LayoutOf(const std::string& archive, const std::string& name);

// Writes the archive (parents created); throws std::runtime_error when libzip refuses.
void WriteZip(const std::filesystem::path& file, const std::vector<ZipEntry>& entries);

// A small PNG picture of `width` x `height` pixels; pixel (x, y) is (x*16, y*16, 200, 255).
std::string PngBytes(int width, int height);

// A PCM WAV file: `frames` frames of 16-bit samples at `rate` Hz with `channels` channels.
std::string WavBytes(int rate, int channels, int frames);

}  // namespace testsupport
