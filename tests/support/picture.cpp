/*
 * Loads an image into one fixed pixel layout so that single pixels can be read by plain byte
 * arithmetic, then counted or compared in assertions. A failed load or conversion leaves the
 * surface null, so Ok() has to hold before the size, At or Count is used.
 */
#include "support/picture.h"

#include <SDL_image.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace testsupport {

Picture::Picture(const std::string& path) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return;
    surface_ = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
}

Picture::~Picture() {
    if (surface_) SDL_FreeSurface(surface_);
}

Pixel Picture::At(int x, int y) const {
    // Rows are pitch bytes apart, which may be more than width * 4. The coordinates are not
    // checked here; Count clips its box first.
    const auto* p = static_cast<const std::uint8_t*>(surface_->pixels) + y * surface_->pitch + x * 4;
    return {p[0], p[1], p[2]};
}

int Picture::Count(int x0, int y0, int x1, int y1, const std::function<bool(Pixel)>& test) const {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(Height(), y1); ++y) {
        for (int x = std::max(0, x0); x < std::min(Width(), x1); ++x) n += test(At(x, y)) ? 1 : 0;
    }
    return n;
}

::testing::AssertionResult Near(Pixel got, Pixel want, int tolerance) {
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << got.r << "," << got.g << "," << got.b << "), expected ("
                                         << want.r << "," << want.g << "," << want.b << ")";
}

}  // namespace testsupport
