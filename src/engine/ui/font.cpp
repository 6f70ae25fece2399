/*
 * Opens font files or bytes with FreeType and draws their glyphs, when first asked for, into one
 * atlas texture per pixel size. FromFile and FromMemory both hand a new Font to Open, and Default
 * gets its path from FindFontFile first. The sizes of a font share a single FT_Face, so the size
 * last set on it is shared state: Face and Load both record it, and Load sets its own size again
 * when another one was used in between.
 */
#include "engine/ui/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/asset/texture_2d.h"
#include "engine/log/log.h"

namespace engine {
namespace {

constexpr int kAtlasSize = 1024;
constexpr const char* kDefaultFamily = "WenQuanYi Micro Hei";
// Where Debian puts the CJK fonts, for machines without fontconfig's cache.
constexpr const char* kKnownPaths[] = {
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
    "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
};

// FreeType gives these lengths in 64ths of a pixel: 640 is 10 pixels, 672 is 10.5 and becomes 11.
// Halves round away from zero, so -160 (-2.5) becomes -3.
int Pixels(FT_Pos v26_6) { return static_cast<int>(std::lround(static_cast<double>(v26_6) / 64.0)); }

}  // namespace

struct Font::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The pixel size last set on `face`, 0 before the first. Whoever calls FT_Set_Pixel_Sizes must
    // update it, or Load renders at the wrong size.
    int currentSize = 0;
};

// Also runs on fonts that failed to open, so each part may be null. The face goes before the
// library that owns it, and `bytes_` is released only after this body, when no face reads it any
// more.
Font::~Font() {
    if (!impl_) return;
    if (impl_->face) FT_Done_Face(impl_->face);
    if (impl_->library) FT_Done_FreeType(impl_->library);
}

// Takes the only reference to the new font: on each failing return it is dropped, and the
// destructor frees what had been opened by then.
std::shared_ptr<Font> Font::Open(std::shared_ptr<Font> font, std::string& error) {
    font->impl_ = std::make_unique<Impl>();
    if (FT_Init_FreeType(&font->impl_->library) != 0) {
        error = "FreeType could not start";
        return nullptr;
    }
    // Index 0 takes the first face of a collection such as a .ttc. FreeType reads `bytes_` in
    // place, so the vector must not change after this.
    FT_Error e = font->bytes_.empty()
                     ? FT_New_Face(font->impl_->library, font->path_.c_str(), 0, &font->impl_->face)
                     : FT_New_Memory_Face(font->impl_->library, font->bytes_.data(),
                                          static_cast<FT_Long>(font->bytes_.size()), 0, &font->impl_->face);
    if (e != 0 || !font->impl_->face) {
        error = font->path_.empty() ? "the bytes are no font" : "no font at " + font->path_;
        return nullptr;
    }
    // Face asks for any size from 1 to 512, which a font of fixed bitmaps cannot give.
    if (!FT_IS_SCALABLE(font->impl_->face)) {
        error = "the font has no outlines to scale";
        return nullptr;
    }
    // Load looks glyphs up by Unicode code point, so the face needs its Unicode table selected.
    FT_Select_Charmap(font->impl_->face, FT_ENCODING_UNICODE);
    font->family_ = font->impl_->face->family_name ? font->impl_->face->family_name : "";
    return font;
}

std::shared_ptr<Font> Font::FromFile(const std::string& path, std::string& error) {
    std::shared_ptr<Font> font(new Font());
    font->path_ = path;
    std::error_code ec;
    // With the error code a path that cannot be read counts as no file instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "no font at " + path;
        return nullptr;
    }
    return Open(std::move(font), error);
}

std::shared_ptr<Font> Font::FromMemory(std::vector<std::uint8_t> bytes, std::string& error) {
    if (bytes.empty()) {
        error = "the bytes are no font";
        return nullptr;
    }
    std::shared_ptr<Font> font(new Font());
    font->bytes_ = std::move(bytes);
    return Open(std::move(font), error);
}

std::string Font::FindFontFile(std::string_view family) {
    std::string found;
    // A configuration of our own, let go afterwards: the look-up happens once, and nothing of
    // fontconfig should stay behind in the process.
    if (FcConfig* config = FcInitLoadConfigAndFonts()) {
        FcPattern* pattern = FcPatternCreate();
        // A string_view need not end in a zero byte, which fontconfig's strings must.
        const std::string name(family);
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
        // FcFontMatch expects a pattern that has been through both substitutions, the
        // configuration's and the defaults.
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
            // fontconfig always offers something; only the family asked for will do.
            FcChar8* file = nullptr;
            bool sameFamily = false;
            FcChar8* fam = nullptr;
            // A font can carry several family names, for instance one per language; an exact match
            // with one of them is enough, case included.
            for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &fam) == FcResultMatch; ++i) {
                if (name == reinterpret_cast<const char*>(fam)) sameFamily = true;
            }
            if (sameFamily && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
                // Copied here because `file` points into `match`, which is destroyed next.
                found = reinterpret_cast<const char*>(file);
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
        FcConfigDestroy(config);
    }
    if (!found.empty()) return found;
    // The known paths stand in for the default family only; another family that was not found
    // gives "".
    if (family == kDefaultFamily) {
        std::error_code ec;
        for (const char* path : kKnownPaths) {
            if (std::filesystem::is_regular_file(path, ec)) return path;
        }
    }
    return {};
}

std::shared_ptr<Font> Font::Default() {
    static std::shared_ptr<Font> font;
    static bool tried = false;
    if (tried) return font;
    // Set before the search, so a failure is remembered too: later calls return null without
    // searching or logging again.
    tried = true;
    const std::string path = FindFontFile(kDefaultFamily);
    if (path.empty()) {
        Log::Error(std::string("no font for the UI texts: ") + kDefaultFamily + " is not installed");
        return font;
    }
    std::string error;
    font = FromFile(path, error);
    if (!font) Log::Error("the UI font could not be opened: " + error);
    return font;
}

FontFace& Font::Face(int pixelSize) {
    // 0 becomes 1 and 900 becomes 512. Texts tend to ask for the same size repeatedly, which
    // `lastFace_` answers without the map.
    pixelSize = std::clamp(pixelSize, 1, 512);
    if (lastFace_ && lastFace_->pixelSize_ == pixelSize) return *lastFace_;
    auto& slot = faces_[pixelSize];
    if (!slot) {
        slot = std::make_unique<FontFace>();
        FontFace& f = *slot;
        // A plain pointer back: a FontFace must not be used after its Font is gone.
        f.font_ = this;
        f.pixelSize_ = pixelSize;
        FT_Face face = impl_->face;
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
        // Opening a size changes the shared face; unrecorded, the next Load of another size would
        // skip its own FT_Set_Pixel_Sizes.
        impl_->currentSize = pixelSize;
        f.ascent_ = Pixels(face->size->metrics.ascender);
        f.descent_ = Pixels(face->size->metrics.descender);
        f.lineHeight_ = std::max(1, Pixels(face->size->metrics.height));
        // Unused texels are white with alpha 0, so filtering at a glyph's edge fades its alpha and
        // leaves the colour white.
        f.atlas_ = std::make_shared<Texture2D>(
            kAtlasSize, kAtlasSize,
            std::vector<Color32>(static_cast<std::size_t>(kAtlasSize) * kAtlasSize, Color32{255, 255, 255, 0}));
    }
    lastFace_ = slot.get();
    return *slot;
}

// The entry exists, and an ASCII one is marked ready, before anything can fail. Each early return
// therefore leaves an entry that Glyph finds next time, without ink and not tried again.
// References to it stay good as the map grows, since unordered_map does not move its elements.
const GlyphInfo& FontFace::Load(char32_t code) {
    GlyphInfo& g = code < 128 ? ascii_[code] : glyphs_[code];
    if (code < 128) asciiReady_[code] = true;
    Font::Impl& impl = *font_->impl_;
    FT_Face face = impl.face;
    if (impl.currentSize != pixelSize_) {
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize_));
        impl.currentSize = pixelSize_;
    }
    const FT_UInt index = FT_Get_Char_Index(face, code);
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return g;
    const FT_GlyphSlot slot = face->glyph;
    // Set before the ink and space checks, so a blank or a glyph the full atlas leaves out still
    // moves the pen.
    g.advance = static_cast<float>(Pixels(slot->advance.x));
    const FT_Bitmap& bm = slot->bitmap;
    const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
    if (w <= 0 || h <= 0 || bm.pixel_mode != FT_PIXEL_MODE_GRAY) return g;
    // Shelf packing with a pixel between glyphs, so sampling never bleeds into a neighbour.
    if (shelfX_ + w + 1 > kAtlasSize) {
        // Starts a new shelf below the tallest glyph of this one. With shelfX_ 1010 and a width of
        // 20, 1031 is past 1024; from shelfY_ 1 and a height of 24 the next shelf starts at 26.
        shelfX_ = 1;
        shelfY_ += shelfHeight_ + 1;
        shelfHeight_ = 0;
    }
    // The widest glyph that fits is 1022 pixels, one being kept free on each side. Only this glyph
    // is given up: a lower one may still fit later.
    if (shelfY_ + h + 1 > kAtlasSize || w + 2 > kAtlasSize) {
        if (!atlasFullReported_) {
            Log::Warning("the glyph atlas of " + font_->family_ + " at " + std::to_string(pixelSize_) +
                         " pixels is full; further glyphs are left out");
            atlasFullReported_ = true;
        }
        return g;
    }
    std::vector<Color32>& pixels = atlas_->MutablePixels();
    for (int y = 0; y < h; ++y) {
        // Rows lie `pitch` bytes apart, which can be more than the width.
        const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
        Color32* out = pixels.data() + static_cast<std::size_t>(shelfY_ + y) * kAtlasSize + shelfX_;
        for (int x = 0; x < w; ++x) out[x] = Color32{255, 255, 255, row[x]};
    }
    atlas_->MarkChanged();
    // The box comes from the pen and the baseline: a bitmap_top of 18 with 22 rows gives maxY 18
    // and minY -4, four pixels below the baseline.
    g.minX = slot->bitmap_left;
    g.maxX = slot->bitmap_left + w;
    g.maxY = slot->bitmap_top;
    g.minY = slot->bitmap_top - h;
    const float k = 1.0f / kAtlasSize;
    // The edges of the ink without the gap: a glyph 20 wide at shelfX_ 1 spans 1/1024 to 21/1024.
    g.uvTopLeft = {static_cast<float>(shelfX_) * k, static_cast<float>(shelfY_) * k};
    g.uvBottomRight = {static_cast<float>(shelfX_ + w) * k, static_cast<float>(shelfY_ + h) * k};
    shelfX_ += w + 1;
    shelfHeight_ = std::max(shelfHeight_, h);
    return g;
}

}  // namespace engine
