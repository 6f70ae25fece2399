#include "engine/asset/texture_2d.h"

#include <SDL.h>
#include <SDL_image.h>

namespace engine {

Texture2D::Texture2D(int width, int height, std::vector<Color32> pixels)
    : width_(width), height_(height), pixels_(std::move(pixels)) {
    pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
}

std::shared_ptr<Texture2D> Texture2D::Decode(std::span<const std::uint8_t> bytes, std::string& error) {
    // SDL_image decodes from memory without any video set-up, so headless runs can load
    // pictures too.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_Surface* loaded = IMG_Load_RW(rw, 1);
    if (!loaded) {
        error = std::string("not a picture: ") + IMG_GetError();
        return nullptr;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        error = std::string("cannot convert the picture: ") + SDL_GetError();
        return nullptr;
    }
    const int w = rgba->w, h = rgba->h;
    std::vector<Color32> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    SDL_LockSurface(rgba);
    for (int y = 0; y < h; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch;
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = row + 4 * x;
            pixels[static_cast<std::size_t>(y) * w + x] = Color32{p[0], p[1], p[2], p[3]};
        }
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return std::make_shared<Texture2D>(w, h, std::move(pixels));
}

Color32 Texture2D::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color32{0, 0, 0, 0};
    return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

}  // namespace engine
