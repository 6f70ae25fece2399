// Picture headers are read before anything is decoded: the size each format gives, the limits,
// and formats the content does not use never reaching a decoder.
#include "engine/asset/picture_header.h"

#include "engine/asset/texture_2d.h"
#include "support/zip_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using engine::PictureFormat;
using engine::PictureHeader;

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

void Le16(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8 & 0xFF);
}
void Le32(std::string& s, std::uint32_t v) {
    Le16(s, v & 0xFFFF);
    Le16(s, v >> 16);
}

// A BMP file header and an info header of `infoSize` bytes giving the size (no pixels).
std::string BmpHeader(std::uint32_t infoSize, std::int32_t w, std::int32_t h) {
    std::string s = "BM";
    Le32(s, 0);
    Le32(s, 0);
    Le32(s, 14 + infoSize);
    Le32(s, infoSize);
    if (infoSize == 12) {
        Le16(s, static_cast<std::uint32_t>(w));
        Le16(s, static_cast<std::uint32_t>(h));
        Le16(s, 1);
        Le16(s, 24);
    } else {
        Le32(s, static_cast<std::uint32_t>(w));
        Le32(s, static_cast<std::uint32_t>(h));
        Le16(s, 1);
        Le16(s, 24);
        s += std::string(infoSize - 12, '\0');
    }
    return s;
}

std::string TgaHeader(int w, int h, int depth = 32) {
    std::string s("\0\0\x02\0\0\0\0\0\0\0\0\0", 12);
    Le16(s, static_cast<std::uint32_t>(w));
    Le16(s, static_cast<std::uint32_t>(h));
    s += static_cast<char>(depth);
    s += '\x08';
    return s;
}

std::string JpegHeader(int w, int h) {
    std::string s("\xFF\xD8\xFF\xE0\x00\x04\x00\x00", 8);  // an APP0 segment before the frame
    s += std::string("\xFF\xC2\x00\x0B\x08", 5);           // progressive frame, 8-bit
    s += static_cast<char>(h >> 8);
    s += static_cast<char>(h & 0xFF);
    s += static_cast<char>(w >> 8);
    s += static_cast<char>(w & 0xFF);
    s += std::string("\x01\x01\x11\x00", 4);
    return s;
}

TEST(PictureHeaderTest, ReadsEachFormatsSizeAndRefusesWhatIsBeyondTheLimits) {
    const std::string png = testsupport::PngBytes(7, 5);
    std::string hugePng = png;
    hugePng[16] = '\x7F';  // the IHDR width's top byte
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
        PictureFormat format;
        int width, height;
        const char* error;
    };
    const Case cases[] = {
        {"png", png, true, PictureFormat::Png, 7, 5, ""},
        {"bmp", BmpHeader(40, 9, 4), true, PictureFormat::Bmp, 9, 4, ""},
        {"top-down bmp", BmpHeader(124, 3, -6), true, PictureFormat::Bmp, 3, 6, ""},
        {"os/2 bmp", BmpHeader(12, 2, 8), true, PictureFormat::Bmp, 2, 8, ""},
        {"tga", TgaHeader(640, 480), true, PictureFormat::Tga, 640, 480, ""},
        {"jpeg", JpegHeader(1024, 768), true, PictureFormat::Jpeg, 1024, 768, ""},
        {"largest", TgaHeader(8192, 2048), true, PictureFormat::Tga, 8192, 2048, ""},
        // A 29-byte BMP that would ask for billions of pixels.
        {"huge os/2 bmp", BmpHeader(12, 0xFFFF, 0xFFFF) + "\0\0\0", false, PictureFormat::Bmp, 0, 0,
         "65535 x 65535 pixels"},
        {"huge png", hugePng, false, PictureFormat::Png, 0, 0, "larger than the 8192-pixel side"},
        {"too many pixels", TgaHeader(8192, 2049), false, PictureFormat::Tga, 0, 0, "16777216-pixel limit"},
        {"empty bmp", BmpHeader(40, 0, 5), false, PictureFormat::Bmp, 0, 0, "a size of 0 x 5"},
        {"cut png", png.substr(0, 20), false, PictureFormat::Png, 0, 0, "cut short"},
        {"jpeg without frame", std::string("\xFF\xD8\xFF\xDA\x00\x02", 6), false, PictureFormat::Jpeg, 0, 0,
         "no readable frame"},
        {"svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>", false, PictureFormat::Png, 0,
         0, "no PNG, JPEG, BMP or TGA"},
        {"gif", "GIF89a\x0A\x00\x0A\x00", false, PictureFormat::Png, 0, 0, "no PNG, JPEG, BMP or TGA"},
        {"nothing", "", false, PictureFormat::Png, 0, 0, "no PNG, JPEG, BMP or TGA"},
    };
    for (const Case& c : cases) {
        PictureHeader h;
        std::string error;
        const auto bytes = Bytes(c.bytes);
        EXPECT_EQ(PictureHeader::Read(bytes, h, error), c.ok) << c.what << ": " << error;
        if (c.ok) {
            EXPECT_EQ(h.format, c.format) << c.what;
            EXPECT_EQ(h.width, c.width) << c.what;
            EXPECT_EQ(h.height, c.height) << c.what;
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        }
    }
}

// Decoding goes through the header: a refused header is the decode's error, and formats the
// content does not use are no pictures, however well-formed.
TEST(PictureHeaderTest, DecodingRefusesWhatTheHeaderRefusesAndDecodesTheRest) {
    std::string error;
    auto png = engine::Texture2D::Decode(Bytes(testsupport::PngBytes(3, 2)), error);
    ASSERT_TRUE(png) << error;
    EXPECT_EQ(png->Width(), 3);
    EXPECT_EQ(png->Height(), 2);

    const std::string refused[] = {
        BmpHeader(12, 0xFFFF, 0xFFFF) + "\0\0\0",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"><rect width=\"4\" height=\"4\"/></svg>",
        "P3\n1 1\n255\n0 0 0\n",  // a PPM picture: a format the content never uses
    };
    for (const std::string& bytes : refused) {
        error.clear();
        EXPECT_FALSE(engine::Texture2D::Decode(Bytes(bytes), error)) << bytes.substr(0, 8);
        EXPECT_EQ(error.rfind("not a picture: ", 0), 0u) << error;
    }
}

}  // namespace
