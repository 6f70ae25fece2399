#pragma once
// RenderTexture: a texture a camera draws into instead of the screen, shown elsewhere like any
// texture (a raw image in the UI, a sprite). It is a Texture2D, so draw lists refer to it the
// same way; what the cameras drew into it this frame is its own draw list, which the player's
// back-end renders into a GPU target before the screen. Headless, the pixels stay clear and
// the draw list is what there is to read.

#include <cstdint>
#include <memory>

#include "engine/asset/texture_2d.h"
#include "engine/render/draw_list.h"

namespace engine {

class RenderTexture : public Texture2D {
public:
    // Sizes below 1 become 1: a zero-sized target would make nothing but errors downstream.
    RenderTexture(int width, int height, int depthBits = 24, int antiAliasing = 1);

    int DepthBits() const { return depthBits_; }
    int AntiAliasing() const { return antiAliasing_; }

    // What the cameras targeting this texture drew in the last frame.
    DrawList& Contents() { return contents_; }
    const DrawList& Contents() const { return contents_; }
    // The frame whose drawing Contents() holds (0 = never drawn).
    int DrawnFrame() const { return drawnFrame_; }
    void SetDrawnFrame(int frame) { drawnFrame_ = frame; }

private:
    int depthBits_;
    int antiAliasing_;
    DrawList contents_;
    int drawnFrame_ = 0;
};

}  // namespace engine
