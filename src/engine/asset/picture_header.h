#pragma once
// PictureHeader: what a picture file says about itself in its first bytes, its format and its
// size, read before anything is decoded. A decoder allocates what the header asks for, so a
// few bytes can ask for gigabytes; the header is checked against fixed limits first, and only
// the formats the content uses are recognised (anything else is not a picture here).

#include <cstdint>
#include <span>
#include <string>

namespace engine {

enum class PictureFormat { Png, Jpeg, Bmp, Tga };

struct PictureHeader {
    // Beyond these a picture is refused unread: a side of more than kMaxSide pixels, or more
    // than kMaxPixels in all (64 MiB of RGBA).
    static constexpr int kMaxSide = 8192;
    static constexpr std::int64_t kMaxPixels = 4096ll * 4096ll;

    PictureFormat format = PictureFormat::Png;
    int width = 0;
    int height = 0;

    // The header of a PNG, JPEG, BMP or TGA file within the limits; false with the reason in
    // `error` otherwise (unknown format, a header cut short, a size of 0 or beyond the limits).
    static bool Read(std::span<const std::uint8_t> bytes, PictureHeader& out, std::string& error);
};

const char* PictureFormatName(PictureFormat format);

}  // namespace engine
