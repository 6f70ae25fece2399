#pragma once
// Texture scrolls on a raw image, one step each frame.
//   RawImageMoveUV  tiles the texture WidthCount × HighCount times and drifts it diagonally,
//                   forth for WidthCount seconds and back again (ping-pong on play time)
//   RawImageUVGo    moves the UV rectangle's x on by Speed per second, wrapping at 1, while
//                   IsStop is clear

#include "engine/core/component.h"

namespace engine {
class RawImage;
}

namespace UIUtil {

class RawImageMoveUV : public engine::Component {
public:
    float Speed = 1;
    float rate = 0.5625f;
    float WidthCount = 16;
    float BigRate = 1;
    float HighCount = 9;

    void Awake() override;
    void Update() override { SetRawImage(); }
    void SetRawImage();

private:
    engine::RawImage* raw_ = nullptr;
};

class RawImageUVGo : public engine::Component {
public:
    float Speed = 0.5f;
    bool IsStop = false;
    float xU = 0;

    void Awake() override { InitComponents(); }
    void Update() override { SetRawImage(); }
    void InitComponents();
    void SetRawImage();

private:
    engine::RawImage* raw_ = nullptr;
};

}  // namespace UIUtil
