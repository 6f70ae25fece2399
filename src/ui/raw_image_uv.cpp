/*
 * Scrolls a raw image's texture by rewriting its UV rectangle each frame, either back and forth
 * from the game clock or steadily from an accumulated offset.
 */
#include "ui/raw_image_uv.h"

#include <cmath>

#include "engine/core/time.h"
#include "engine/ui/raw_image.h"

namespace UIUtil {
namespace {
// t moved back and forth between 0 and length.
float PingPong(float t, float length) {
    if (length <= 0) return 0;
    float r = std::fmod(t, length * 2);
    if (r < 0) r += length * 2;
    // With length 16, t = 20 leaves r = 20 and gives 12: four units into the way back.
    return length - std::abs(r - length);
}
}  // namespace

void RawImageMoveUV::Awake() {
    raw_ = GetComponent<engine::RawImage>();
    HighCount = WidthCount * rate;
}

void RawImageMoveUV::SetRawImage() {
    if (!raw_) raw_ = GetComponent<engine::RawImage>();
    if (!raw_) return;
    const float t = PingPong(engine::Time::GameTime(), WidthCount);
    raw_->SetUvRect({-t * Speed, t * Speed, WidthCount * BigRate, HighCount * BigRate});
}

void RawImageUVGo::InitComponents() { raw_ = GetComponent<engine::RawImage>(); }

void RawImageUVGo::SetRawImage() {
    if (IsStop) return;
    if (!raw_) InitComponents();
    if (!raw_) return;
    xU += engine::Time::DeltaTime() * Speed;
    engine::Rect r = raw_->UvRect();
    // Only the written x is wrapped, xU itself runs on; a negative Speed gives x between -1 and 0.
    r.x = std::fmod(xU, 1.0f);
    raw_->SetUvRect(r);
}

}  // namespace UIUtil
