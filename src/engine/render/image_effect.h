#pragma once
// IImageEffect: a component on a camera's object that works on the whole picture the camera
// drew before it is shown (a blur, a colour grade). With any enabled on it, the camera draws
// into a picture of its own; the effects run in component order, each from the previous one's
// result, and the last result is drawn where the camera would have drawn, with what earlier
// cameras drew below it. The UI drawn over the cameras is not part of the picture.
//
// The effects run where the picture's pixels exist: the player reads them back from the GPU
// each frame. Headless there are no pixels, and cameras draw straight to their target.

namespace engine {

class Texture2D;

struct IImageEffect {
    virtual ~IImageEffect() = default;
    // `destination` is sized like `source`; whatever it holds is replaced.
    virtual void OnRenderImage(const Texture2D& source, Texture2D& destination) = 0;
};

}  // namespace engine
