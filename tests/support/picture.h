#pragma once
// A PNG's pixels read back through SDL_image, for the tests that check what a window showed.

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace testsupport {

struct Pixel {
    int r = 0, g = 0, b = 0;
    int Brightness() const { return (r + g + b) / 3; }
};

class Picture {
public:
    explicit Picture(const std::string& path);
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    bool Ok() const { return surface_ != nullptr; }
    int Width() const { return surface_->w; }
    int Height() const { return surface_->h; }
    Pixel At(int x, int y) const;
    // How many pixels of the box [x0, x1) x [y0, y1) (clipped to the picture) `test` accepts.
    int Count(int x0, int y0, int x1, int y1, const std::function<bool(Pixel)>& test) const;

private:
    SDL_Surface* surface_ = nullptr;
};

// Each channel within `tolerance` of the wanted one.
::testing::AssertionResult Near(Pixel got, Pixel want, int tolerance = 8);

}  // namespace testsupport
