// The UI: its components for templates and scenes, and for scripts the rectangle transforms,
// canvases, colour and alpha of every graphic, texts, images, raw images' UV rectangles,
// buttons with their click notification and the event system's selection.
#include "engine/asset/component_registry.h"
#include "engine/asset/sprite.h"
#include "engine/asset/texture_2d.h"
#include "engine/core/rect.h"
#include "engine/core/register_file.h"
#include "engine/luabind/class_builder.h"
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

TORVANE_REGISTER_FILE();

namespace engine {
namespace {

const bool kComponents = [] {
    ComponentRegistry::Register<RectTransform>("RectTransform")
        .Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("anchoredPosition", &RectTransform::anchoredPosition)
        .Field("sizeDelta", &RectTransform::sizeDelta)
        .Field("pivot", &RectTransform::pivot);
    ComponentRegistry::Register<Canvas>("Canvas")
        .Field("sortingOrder", &Canvas::sortingOrder)
        .Field("scaleFactor", &Canvas::scaleFactor);
    ComponentRegistry::Register<CanvasScaler>("CanvasScaler")
        .Field("uiScaleMode", &CanvasScaler::uiScaleMode)
        .Field("scaleFactor", &CanvasScaler::scaleFactor)
        .Field("referenceResolution", &CanvasScaler::referenceResolution)
        .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
    ComponentRegistry::Register<Image>("Image")
        .Field("raycastTarget", &Image::raycastTarget)
        .Field("type", &Image::type)
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillOrigin", &Image::fillOrigin)
        .Field("fillCenter", &Image::fillCenter);
    ComponentRegistry::Register<RawImage>("RawImage").Field("raycastTarget", &RawImage::raycastTarget);
    ComponentRegistry::Register<Text>("Text")
        .Field("raycastTarget", &Text::raycastTarget)
        .Field("fontSize", &Text::fontSize)
        .Field("alignment", &Text::alignment)
        .Field("lineSpacing", &Text::lineSpacing)
        .Field("horizontalOverflow", &Text::horizontalOverflow)
        .Field("verticalOverflow", &Text::verticalOverflow);
    ComponentRegistry::Register<RectMask2D>("RectMask2D");
    ComponentRegistry::Register<Button>("Button");
    ComponentRegistry::Register<EventSystem>("EventSystem")
        .Field("pixelDragThreshold", &EventSystem::pixelDragThreshold)
        .Field("sendNavigationEvents", &EventSystem::sendNavigationEvents);
    return true;
}();

const lua::LuaRegistrar kRegistration([] {
    using lua::Class;
    using lua::Enum;
    Class<Rect>("Rect")
        .Function("New", [](float x, float y, float width, float height) { return Rect{x, y, width, height}; })
        .Field("x", &Rect::x)
        .Field("y", &Rect::y)
        .Field("width", &Rect::width)
        .Field("height", &Rect::height)
        .Property("xMax", &Rect::XMax)
        .Property("yMax", &Rect::YMax)
        .Method("Contains", &Rect::Contains);

    Class<RectTransform>("RectTransform")
        .Base<Component>()
        .Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("anchoredPosition", &RectTransform::anchoredPosition)
        .Field("sizeDelta", &RectTransform::sizeDelta)
        .Field("pivot", &RectTransform::pivot)
        .Property("rect", &RectTransform::GetRect)
        .Method("SetSize", &RectTransform::SetSize)
        .Method("Stretch", &RectTransform::Stretch);
    Class<Canvas>("Canvas")
        .Base<Component>()
        .Field("sortingOrder", &Canvas::sortingOrder)
        .Property("scaleFactor", &Canvas::ScaleFactor, [](Canvas& c, float f) { c.scaleFactor = f; });

    Class<Graphic>("Graphic")
        .Base<Component>()
        .Property("color", &Graphic::GetColor, &Graphic::SetColor)
        .Property("alpha", &Graphic::Alpha, &Graphic::SetAlpha)
        .Property("visible", &Graphic::Visible)
        .Field("raycastTarget", &Graphic::raycastTarget);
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
    Class<Text>("Text")
        .Base<Graphic>()
        .Property("text", &Text::GetText, [](Text& t, std::string s) { t.SetText(std::move(s)); })
        .Field("fontSize", &Text::fontSize)
        .Field("alignment", &Text::alignment)
        .Field("lineSpacing", &Text::lineSpacing);
    Enum<Image::Type>("ImageType")
        .Value("Simple", Image::Type::Simple)
        .Value("Sliced", Image::Type::Sliced)
        .Value("Filled", Image::Type::Filled);
    Class<Image>("Image")
        .Base<Graphic>()
        .Property("fillAmount", &Image::FillAmount, &Image::SetFillAmount)
        .Field("type", &Image::type)
        .Property("sprite", [](const Image& i) { return i.GetSprite().get(); });
    Class<RawImage>("RawImage")
        .Base<Graphic>()
        .Property("uvRect", &RawImage::UvRect, &RawImage::SetUvRect)
        .Property("texture", [](const RawImage& r) { return r.GetTexture().get(); });
    Class<Button>("Button")
        .Base<Component>()
        .Event("onClick", &Button::OnClick)
        .Property("interactable", &Button::Interactable, &Button::SetInteractable)
        .Method("Press", &Button::Press);
    Class<EventSystem>("EventSystem")
        .Base<Component>()
        .StaticProperty("current", &EventSystem::Current)
        .Field("pixelDragThreshold", &EventSystem::pixelDragThreshold)
        .Property("currentSelectedGameObject", &EventSystem::CurrentSelectedGameObject)
        .Method("SetSelectedGameObject", &EventSystem::SetSelectedGameObject)
        .Method("IsPointerOverGameObject", [](const EventSystem& e) { return e.IsPointerOverGameObject(); })
        .Method("IsPointerOverGameObject", &EventSystem::IsPointerOverGameObject);
});

}  // namespace
}  // namespace engine
