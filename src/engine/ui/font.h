#pragma once
// Font: a TrueType / OpenType face (FreeType) and, per pixel size, a glyph atlas: a texture
// the glyphs are drawn into as they are first asked for, white with the glyph's coverage as
// alpha, so a text's colour tints it. The game's texts are Chinese, so the default font is
// a CJK one found by name ("WenQuanYi Micro Hei" through fontconfig, then known paths).
//
// Metrics are whole pixels at the asked size, y up from the baseline. Main thread only.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/vector.h"

namespace engine {

class Texture2D;
class Font;

struct GlyphInfo {
    float advance = 0;                     // pen movement to the next character
    int minX = 0, maxX = 0;                // ink box from the pen position
    int minY = 0, maxY = 0;                // ink box from the baseline, y up
    Vector2 uvTopLeft{}, uvBottomRight{};  // in the atlas, (0, 0) its top-left corner
    bool hasInk() const { return maxX > minX && maxY > minY; }
};

// One pixel size of a font: its line metrics, atlas and glyphs.
class FontFace {
public:
    int PixelSize() const { return pixelSize_; }
    int Ascent() const { return ascent_; }
    int Descent() const { return descent_; }  // below the baseline, negative
    int LineHeight() const { return lineHeight_; }
    const std::shared_ptr<Texture2D>& Atlas() const { return atlas_; }
    // The glyph of a code point, put into the atlas on first use. A code point the font has
    // no glyph for gets the font's missing-glyph box.
    const GlyphInfo& Glyph(char32_t code) {
        if (code < 128) return asciiReady_[code] ? ascii_[code] : Load(code);
        if (auto it = glyphs_.find(code); it != glyphs_.end()) return it->second;
        return Load(code);
    }

private:
    friend class Font;
    const GlyphInfo& Load(char32_t code);

    Font* font_ = nullptr;
    int pixelSize_ = 0, ascent_ = 0, descent_ = 0, lineHeight_ = 0;
    std::shared_ptr<Texture2D> atlas_;
    int shelfX_ = 1, shelfY_ = 1, shelfHeight_ = 0;
    bool atlasFullReported_ = false;
    GlyphInfo ascii_[128];
    bool asciiReady_[128] = {};
    std::unordered_map<char32_t, GlyphInfo> glyphs_;
};

class Font {
public:
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Null with the reason in `error` when the file is missing or no font.
    static std::shared_ptr<Font> FromFile(const std::string& path, std::string& error);
    static std::shared_ptr<Font> FromMemory(std::vector<std::uint8_t> bytes, std::string& error);
    // The default CJK font, loaded once; null (logged once) when the machine has none.
    static std::shared_ptr<Font> Default();
    // The file of an installed font family, or "" when none is found.
    static std::string FindFontFile(std::string_view family);

    // The face at a pixel size (1..512; other sizes are clamped).
    FontFace& Face(int pixelSize);
    const std::string& FamilyName() const { return family_; }

private:
    friend class FontFace;
    Font() = default;
    static std::shared_ptr<Font> Open(std::shared_ptr<Font> font, std::string& error);

    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::vector<std::uint8_t> bytes_;  // a face opened from memory reads them while it lives
    std::string path_;
    std::string family_;
    std::unordered_map<int, std::unique_ptr<FontFace>> faces_;
    FontFace* lastFace_ = nullptr;
};

}  // namespace engine
