// The UI for script-built and file-built screens: rectangle transforms, canvases and their
// scaler, colour and alpha of every graphic, texts, fill and sprite of images, raw images'
// texture and UV rectangle, rect masks, buttons with their click notification and the event
// system's selection.
#include "engine/asset/sprite.h"
#include "engine/asset/texture_2d.h"
#include "engine/core/rect.h"
#include "engine/core/register_file.h"
#include "engine/luabind/class_builder.h"
#include "engine/luabind/component_class.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_mask_2d.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

// Describes the basic UI types to the binding layer, in one function handed to a Registrar. Each
// component names its base, and Text, Image and RawImage build on Graphic, so colour, alpha and
// raycast settings are declared once there. Values bound by member pointer are stored directly,
// while those bound by a getter and setter run the component's own code on each write. Where a
// name is given both as ContentField and as Property, files and scripts reach the value by
// different routes.
TORVANE_REGISTER_FILE();

namespace engine {
namespace {

const Registrar kRegistration([] {
    using lua::Class;
    using lua::Enum;
    // A plain value class, not a component, so scripts build it with New. The last two arguments
    // are a size and not a corner: New(10, 20, 100, 50) has its far edges at 110 and 70. Those
    // edges have no setter; a script moves them through width and height.
    Class<Rect>("Rect")
        .Function("New",
                  [](float x, float y, float width, float height) {
                      return Rect{x, y, width, height};
                  })
        .Field("x", &Rect::x)
        .Field("y", &Rect::y)
        .Field("width", &Rect::width)
        .Field("height", &Rect::height)
        .Property("xMax", &Rect::XMax)
        .Property("yMax", &Rect::YMax)
        .Method("Contains", &Rect::Contains);

    // The computed rect is read-only here. A script changes it through the anchors, sizeDelta and
    // pivot it derives from, or by calling SetSize or Stretch.
    ComponentClass<RectTransform>("RectTransform")
        .Base<Component>()
        .Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("anchoredPosition", &RectTransform::anchoredPosition)
        .Field("sizeDelta", &RectTransform::sizeDelta)
        .Field("pivot", &RectTransform::pivot)
        .Property("rect", &RectTransform::GetRect)
        .Method("SetSize", &RectTransform::SetSize)
        .Method("Stretch", &RectTransform::Stretch);
    // A file sets the canvas's own factor; scripts read the factor in effect (a scaler's, when
    // there is one) and write the canvas's own.
    ComponentClass<Canvas>("Canvas")
        .Base<Component>()
        .Field("sortingOrder", &Canvas::sortingOrder)
        .ContentField("scaleFactor", &Canvas::scaleFactor)
        .Property("scaleFactor", &Canvas::ScaleFactor, [](Canvas& c, float f) { c.scaleFactor = f; });
    Enum<CanvasScaler::ScaleMode>("ScaleMode")
        .Value("ConstantPixelSize", CanvasScaler::ScaleMode::ConstantPixelSize)
        .Value("ScaleWithScreenSize", CanvasScaler::ScaleMode::ScaleWithScreenSize);
    // This scaleFactor is the scaler's own setting, a different value from the one of the same
    // name on Canvas.
    ComponentClass<CanvasScaler>("CanvasScaler")
        .Base<Component>()
        .Field("uiScaleMode", &CanvasScaler::uiScaleMode)
        .Field("scaleFactor", &CanvasScaler::scaleFactor)
        .Field("referenceResolution", &CanvasScaler::referenceResolution)
        .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);

    // Colour and alpha are written through setters, so Graphic's own code runs on each change,
    // while raycastTarget is a bare member. Visible can be read but not assigned.
    ComponentClass<Graphic>("Graphic")
        .Base<Component>()
        .Field("color", &Graphic::GetColor, &Graphic::SetColor)
        .Field("raycastTarget", &Graphic::raycastTarget)
        .Property("alpha", &Graphic::Alpha, &Graphic::SetAlpha)
        .Property("visible", &Graphic::Visible);
    Enum<TextAnchor>("TextAnchor")
        .Value("UpperLeft", TextAnchor::UpperLeft)
        .Value("UpperCenter", TextAnchor::UpperCenter)
        .Value("UpperRight", TextAnchor::UpperRight)
        .Value("MiddleLeft", TextAnchor::MiddleLeft)
        .Value("MiddleCenter", TextAnchor::MiddleCenter)
        .Value("MiddleRight", TextAnchor::MiddleRight)
        .Value("LowerLeft", TextAnchor::LowerLeft)
        .Value("LowerCenter", TextAnchor::LowerCenter)
        .Value("LowerRight", TextAnchor::LowerRight);
    // Overflow is a value of this enum and of VerticalWrapMode below; they are separate C++ types,
    // so each is registered under its own name.
    Enum<HorizontalWrapMode>("HorizontalWrapMode")
        .Value("Wrap", HorizontalWrapMode::Wrap)
        .Value("Overflow", HorizontalWrapMode::Overflow);
    Enum<VerticalWrapMode>("VerticalWrapMode")
        .Value("Truncate", VerticalWrapMode::Truncate)
        .Value("Overflow", VerticalWrapMode::Overflow);
    // The lambda takes its own copy of the string so that it can be moved into SetText. The other
    // fields are plain members: writing them runs no code of Text's.
    ComponentClass<Text>("Text")
        .Base<Graphic>()
        .Field("text", &Text::GetText, [](Text& t, std::string s) { t.SetText(std::move(s)); })
        .Field("fontSize", &Text::fontSize)
        .Field("alignment", &Text::alignment)
        .Field("lineSpacing", &Text::lineSpacing)
        .Field("horizontalOverflow", &Text::horizontalOverflow)
        .Field("verticalOverflow", &Text::verticalOverflow);
    // Enum names here are not nested in their class, so Image::Type is known to scripts as
    // ImageType. Files and scripts depend on the string, not on the C++ name.
    Enum<Image::Type>("ImageType")
        .Value("Simple", Image::Type::Simple)
        .Value("Sliced", Image::Type::Sliced)
        .Value("Filled", Image::Type::Filled);
    Enum<Image::FillMethod>("FillMethod")
        .Value("Horizontal", Image::FillMethod::Horizontal)
        .Value("Vertical", Image::FillMethod::Vertical);
    // The sprite has two routes. ContentField assigns it through SetSprite, while the script's
    // Property unwraps the handle to a raw pointer and has no setter, so scripts can read the
    // sprite here but not replace it. The raw pointer itself holds no ownership.
    ComponentClass<Image>("Image")
        .Base<Graphic>()
        .Field("type", &Image::GetType, &Image::SetType)
        .Field("fillMethod", &Image::GetFillMethod, &Image::SetFillMethod)
        .Field("fillOrigin", &Image::GetFillOrigin, &Image::SetFillOrigin)
        .Field("fillCenter", &Image::GetFillCenter, &Image::SetFillCenter)
        .Field("fillAmount", &Image::FillAmount, &Image::SetFillAmount)
        .ContentField("sprite", &Image::GetSprite, &Image::SetSprite)
        .Property("sprite", [](const Image& i) { return i.GetSprite().get(); });
    // The texture follows the same split as an image's sprite: assignable as content, read-only as
    // a script property.
    ComponentClass<RawImage>("RawImage")
        .Base<Graphic>()
        .Field("uvRect", &RawImage::UvRect, &RawImage::SetUvRect)
        .ContentField("texture", &RawImage::GetTexture, &RawImage::SetTexture)
        .Property("texture", [](const RawImage& r) { return r.GetTexture().get(); });
    ComponentClass<RectMask2D>("RectMask2D").Base<Component>();
    ComponentClass<Button>("Button")
        .Base<Component>()
        .Field("interactable", &Button::Interactable, &Button::SetInteractable)
        .Event("onClick", &Button::OnClick)
        .Method("Press", &Button::Press);
    // The static property current is read from the class, without an instance.
    // IsPointerOverGameObject is registered twice because a member pointer carries no default
    // argument: the lambda serves the call without arguments, the member pointer the one that
    // names a pointer.
    ComponentClass<EventSystem>("EventSystem")
        .Base<Component>()
        .StaticProperty("current", &EventSystem::Current)
        .Field("pixelDragThreshold", &EventSystem::pixelDragThreshold)
        .Field("sendNavigationEvents", &EventSystem::sendNavigationEvents)
        .Property("currentSelectedGameObject", &EventSystem::CurrentSelectedGameObject)
        .Method("SetSelectedGameObject", &EventSystem::SetSelectedGameObject)
        .Method("IsPointerOverGameObject", [](const EventSystem& e) { return e.IsPointerOverGameObject(); })
        .Method("IsPointerOverGameObject", &EventSystem::IsPointerOverGameObject);
});

}  // namespace
}  // namespace engine
