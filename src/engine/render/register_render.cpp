// Cameras and sprite renderers, declared once for templates and scripts, and the screen's size
// in design pixels.
#include "engine/asset/sprite.h"
#include "engine/core/register_file.h"
#include "engine/luabind/class_builder.h"
#include "engine/luabind/component_class.h"
#include "engine/render/camera.h"
#include "engine/render/render_texture.h"
#include "engine/render/screen.h"
#include "engine/render/sprite_renderer.h"

// Binds the camera, sprite renderer and screen types to script names inside one lambda handed to a
// file-level Registrar. Stored values are bound by member pointer, while computed or pointer-held
// ones go through getters. Nothing is copied into a separate script-side model here: the frame
// renderer reads the same camera and sprite members when it builds its lists.
TORVANE_REGISTER_FILE();

namespace engine {
namespace {

const Registrar kRegistration([] {
    lua::Enum<CameraClearFlags>("CameraClearFlags")
        .Value("SolidColor", CameraClearFlags::SolidColor)
        .Value("Depth", CameraClearFlags::Depth)
        .Value("Nothing", CameraClearFlags::Nothing);
    // The fields have no setter hooks and need none, since drawing reads them afresh for each
    // camera on every build. The target texture is exposed through a getter as its Texture2D base,
    // and is null when the camera draws to the screen.
    ComponentClass<Camera>("Camera")
        .Base<Component>()
        .StaticProperty("main", &Camera::Main)
        .Field("orthographic", &Camera::orthographic)
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("depth", &Camera::depth)
        .Field("cullingMask", &Camera::cullingMask)
        .Field("rect", &Camera::rect)
        .Field("clearFlags", &Camera::clearFlags)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Property("targetTexture", [](const Camera& c) { return static_cast<Texture2D*>(c.targetTexture.get()); })
        .Property("pixelWidth", &Camera::PixelWidth)
        .Property("pixelHeight", &Camera::PixelHeight)
        .Property("pixelRect", &Camera::PixelRect)
        .Property("aspect", &Camera::Aspect)
        .Method("WorldToScreenPoint", &Camera::WorldToScreenPoint)
        .Method("ScreenToWorldPoint", &Camera::ScreenToWorldPoint)
        .Method("WorldToViewportPoint", &Camera::WorldToViewportPoint)
        .Method("ViewportToWorldPoint", &Camera::ViewportToWorldPoint);
    // `sprite` is declared twice: as content through the shared pointer itself, and as a property
    // giving the raw pointer, null when no sprite is set. Such a renderer is skipped in drawing.
    ComponentClass<SpriteRenderer>("SpriteRenderer")
        .Base<Component>()
        .ContentField("sprite", &SpriteRenderer::sprite)
        .Property("sprite", [](const SpriteRenderer& r) { return r.sprite.get(); })
        .Field("color", &SpriteRenderer::color)
        .Field("flipX", &SpriteRenderer::flipX)
        .Field("flipY", &SpriteRenderer::flipY)
        .Field("sortingLayerName", &SpriteRenderer::sortingLayerName)
        .Field("sortingOrder", &SpriteRenderer::sortingOrder);
    // Static properties only, so scripts read them from the class without an instance.
    lua::Class<Screen>("Screen")
        .StaticProperty("width", &Screen::Width)
        .StaticProperty("height", &Screen::Height)
        .StaticProperty("hasWindow", &Screen::HasWindow);
});

}  // namespace
}  // namespace engine
