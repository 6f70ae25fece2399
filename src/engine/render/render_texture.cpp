/*
 * Makes a blank texture to draw into, raising width, height and anti-aliasing to at least 1.
 */
#include "engine/render/render_texture.h"

#include <algorithm>

namespace engine {

RenderTexture::RenderTexture(int width, int height, int depthBits, int antiAliasing)
    : Texture2D(std::max(width, 1), std::max(height, 1), {}),
      depthBits_(depthBits),
      antiAliasing_(std::max(antiAliasing, 1)) {}

}  // namespace engine
