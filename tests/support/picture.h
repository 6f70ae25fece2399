#pragma once
// A PNG's pixels read back through SDL_image, for tests that check what a window showed.

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace testsupport {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

class Picture {
public:
    explicit Picture(const std::string& path) {
        SDL_Surface* loaded = IMG_Load(path.c_str());
        if (!loaded) return;
        surface_ = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
    }
    ~Picture() {
        if (surface_) SDL_FreeSurface(surface_);
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    bool Ok() const { return surface_ != nullptr; }
    int Width() const { return surface_->w; }
    int Height() const { return surface_->h; }
    // (x, y) from the top-left corner.
    Rgb At(int x, int y) const {
        const auto* p = static_cast<const std::uint8_t*>(surface_->pixels) + y * surface_->pitch + x * 4;
        return {p[0], p[1], p[2]};
    }

private:
    SDL_Surface* surface_ = nullptr;
};

inline ::testing::AssertionResult NearColour(Rgb got, Rgb want, int tolerance = 8) {
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << got.r << "," << got.g << "," << got.b << "), expected ("
                                         << want.r << "," << want.g << "," << want.b << ")";
}

}  // namespace testsupport
