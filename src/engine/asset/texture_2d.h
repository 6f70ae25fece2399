#pragma once
// Texture2D: a decoded picture, 8-bit RGBA pixels in rows from the top.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/asset/asset.h"
#include "engine/asset/asset_kind.h"
#include "engine/core/color.h"

namespace engine {

class Texture2D : public Asset {
public:
    static constexpr AssetKind kKind = AssetKind::Texture2D;

    Texture2D(int width, int height, std::vector<Color32> pixels);

    // A picture file's bytes (PNG, JPEG, BMP, TGA) decoded; null with the reason in `error`.
    // The header is read first and a picture beyond PictureHeader's limits is never decoded.
    static std::shared_ptr<Texture2D> Decode(std::span<const std::uint8_t> bytes, std::string& error);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // (0, 0) is the top-left pixel; outside the picture gives a clear colour.
    Color32 GetPixel(int x, int y) const;
    const std::vector<Color32>& Pixels() const { return pixels_; }

    // For textures drawn into while the game runs (the font's glyph atlas): the pixels to
    // write, and a count that goes up with each change, so that whoever keeps a copy of the
    // pixels (the renderer's texture) knows to take them again.
    std::vector<Color32>& MutablePixels() { return pixels_; }
    void MarkChanged() { ++revision_; }
    std::uint64_t Revision() const { return revision_; }

private:
    int width_;
    int height_;
    std::vector<Color32> pixels_;
    std::uint64_t revision_ = 0;
};

}  // namespace engine
