/*
 * Finds the format and pixel size of a picture from its header, without decoding the picture.
 * PictureHeader::Read recognises the format, has the size fetched in that format's layout, and
 * applies one set of limits to the result. Sizes travel as 64-bit numbers until they have passed,
 * so that negative or huge values from the file are still seen as such. The byte helpers do no
 * bounds checks, so their callers compare the length first.
 */
#include "engine/asset/picture_header.h"

namespace engine {

namespace {

std::uint32_t Be16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) << 8 | b[at + 1];
}
std::uint32_t Be32(std::span<const std::uint8_t> b, std::size_t at) { return Be16(b, at) << 16 | Be16(b, at + 2); }
// For the bytes 01 02 this gives 513, where Be16 gives 258.
std::uint32_t Le16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at + 1]) << 8 | b[at];
}
std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at) { return Le16(b, at + 2) << 16 | Le16(b, at); }

bool IsPng(std::span<const std::uint8_t> b) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (b.size() < 8) return false;
    for (int i = 0; i < 8; ++i)
        if (b[i] != kSignature[i]) return false;
    return true;
}

bool IsJpeg(std::span<const std::uint8_t> b) { return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }

bool IsBmp(std::span<const std::uint8_t> b) { return b.size() >= 2 && b[0] == 'B' && b[1] == 'M'; }

// TGA has no signature; a header whose colour-map type, image type and pixel depth are all
// ones the format defines is taken for one.
bool IsTga(std::span<const std::uint8_t> b) {
    // 18 bytes are the whole fixed header, which also lets Read take the size from offsets 12 to
    // 15.
    if (b.size() < 18) return false;
    const std::uint8_t mapType = b[1], imageType = b[2], depth = b[16];
    const bool typeOk =
        imageType == 1 || imageType == 2 || imageType == 3 || imageType == 9 || imageType == 10 || imageType == 11;
    const bool depthOk = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
    return mapType <= 1 && typeOk && depthOk;
}

// PNG: the IHDR chunk must come first and holds the size.
bool ReadPng(std::span<const std::uint8_t> b, std::int64_t& w, std::int64_t& h, std::string& error) {
    // 24 bytes cover the signature (8), the chunk's length and type (4 each) and width and height
    // (4 each). The size test stands first because the others read those bytes.
    if (b.size() < 24 || Be32(b, 8) < 8 || b[12] != 'I' || b[13] != 'H' || b[14] != 'D' || b[15] != 'R') {
        error = "the PNG header is cut short or has no IHDR chunk first";
        return false;
    }
    w = Be32(b, 16);
    h = Be32(b, 20);
    return true;
}

// JPEG: the size is in the first start-of-frame segment, after any number of others.
bool ReadJpeg(std::span<const std::uint8_t> b, std::int64_t& w, std::int64_t& h, std::string& error) {
    std::size_t at = 2;
    while (at < b.size()) {
        if (b[at] != 0xFF) break;
        while (at < b.size() && b[at] == 0xFF) ++at;  // fill bytes
        if (at >= b.size()) break;
        const std::uint8_t marker = b[at++];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        if (marker == 0xD9 || marker == 0xDA) break;  // end of image, or scan data before any frame
        if (at + 2 > b.size()) break;
        // The length counts its own two bytes but not the marker, so adding it to `at` lands on
        // the next marker; a value below 2 is invalid.
        const std::uint32_t length = Be16(b, at);
        if (length < 2) break;
        // C4, C8 and CC lie in the range of the frame markers but are not frame headers, so no
        // size is taken from them.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Length (2), precision (1), height (2) and width (2) make up the 7 bytes needed;
            // height comes before width.
            if (length < 7 || at + 7 > b.size()) break;
            h = Be16(b, at + 3);
            w = Be16(b, at + 5);
            return true;
        }
        at += length;
    }
    error = "the JPEG file has no readable frame header";
    return false;
}

// BMP: the size follows the 14-byte file header, 16-bit in the old OS/2 form, 32-bit signed
// (a negative height is a top-down picture) in the others.
bool ReadBmp(std::span<const std::uint8_t> b, std::int64_t& w, std::int64_t& h, std::string& error) {
    if (b.size() < 18) {
        error = "the BMP header is cut short";
        return false;
    }
    const std::uint32_t infoSize = Le32(b, 14);
    if (infoSize == 12 && b.size() >= 22) {
        w = Le16(b, 18);
        h = Le16(b, 20);
        return true;
    }
    if (infoSize >= 40 && b.size() >= 26) {
        // The cast through 32 bits keeps the sign, so a negative width reaches Read and is refused
        // there. Height is negated in 64 bits, where even the lowest 32-bit value has a positive
        // counterpart.
        w = static_cast<std::int32_t>(Le32(b, 18));
        h = static_cast<std::int32_t>(Le32(b, 22));
        if (h < 0) h = -h;
        return true;
    }
    error = "the BMP header is cut short or of an unknown kind";
    return false;
}

}  // namespace

const char* PictureFormatName(PictureFormat format) {
    switch (format) {
        case PictureFormat::Png: return "PNG";
        case PictureFormat::Jpeg: return "JPEG";
        case PictureFormat::Bmp: return "BMP";
        case PictureFormat::Tga: return "TGA";
    }
    return "?";
}

// On failure `error` holds the reason and out.format may already be set; width and height are
// written on success alone.
bool PictureHeader::Read(std::span<const std::uint8_t> bytes, PictureHeader& out, std::string& error) {
    std::int64_t w = 0, h = 0;
    bool ok = false;
    // At most one test can match: TGA needs a second byte of 0 or 1, where the others have 'P',
    // 0xD8 or 'M'.
    if (IsPng(bytes)) {
        out.format = PictureFormat::Png;
        ok = ReadPng(bytes, w, h, error);
    } else if (IsJpeg(bytes)) {
        out.format = PictureFormat::Jpeg;
        ok = ReadJpeg(bytes, w, h, error);
    } else if (IsBmp(bytes)) {
        out.format = PictureFormat::Bmp;
        ok = ReadBmp(bytes, w, h, error);
    } else if (IsTga(bytes)) {
        out.format = PictureFormat::Tga;
        w = Le16(bytes, 12);
        h = Le16(bytes, 14);
        ok = true;
    } else {
        error = "its first bytes are those of no PNG, JPEG, BMP or TGA file";
        return false;
    }
    if (!ok) return false;
    if (w <= 0 || h <= 0) {
        error = std::string("the ") + PictureFormatName(out.format) + " header gives a size of " + std::to_string(w) +
                " x " + std::to_string(h);
        return false;
    }
    // The sides are tested before the product: two PNG sides near 4294967295 would overflow even
    // 64 bits.
    if (w > kMaxSide || h > kMaxSide || w * h > kMaxPixels) {
        error = std::string("the ") + PictureFormatName(out.format) + " picture is " + std::to_string(w) + " x " +
                std::to_string(h) + " pixels, larger than the " + std::to_string(kMaxSide) + "-pixel side or " +
                std::to_string(kMaxPixels) + "-pixel limit";
        return false;
    }
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    return true;
}

}  // namespace engine
