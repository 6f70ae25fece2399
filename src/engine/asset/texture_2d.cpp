#include "engine/asset/texture_2d.h"

#include "engine/asset/picture_header.h"

#include <SDL.h>
#include <SDL_image.h>

namespace engine {

Texture2D::Texture2D(int width, int height, std::vector<Color32> pixels)
    : width_(width), height_(height), pixels_(std::move(pixels)) {
    pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
}

std::shared_ptr<Texture2D> Texture2D::Decode(std::span<const std::uint8_t> bytes, std::string& error) {
    // The header decides, before any decoder sees the bytes: the format (only those the
    // content uses; the library's own guessing would reach decoders we never want) and a size
    // within the limits (the decoder allocates whatever the header asks for).
    PictureHeader header;
    if (!PictureHeader::Read(bytes, header, error)) {
        error = "not a picture: " + error;
        return nullptr;
    }
    // SDL_image decodes from memory without any video set-up, so headless runs can load
    // pictures too.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_Surface* loaded = nullptr;
    switch (header.format) {
        case PictureFormat::Png: loaded = IMG_LoadPNG_RW(rw); break;
        case PictureFormat::Jpeg: loaded = IMG_LoadJPG_RW(rw); break;
        case PictureFormat::Bmp: loaded = IMG_LoadBMP_RW(rw); break;
        case PictureFormat::Tga: loaded = IMG_LoadTGA_RW(rw); break;
    }
    SDL_RWclose(rw);
    if (!loaded) {
        error = std::string("not a picture: ") + IMG_GetError();
        return nullptr;
    }
    if (loaded->w != header.width || loaded->h != header.height) {
        error = "the picture decodes to another size than its header gives";
        SDL_FreeSurface(loaded);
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
