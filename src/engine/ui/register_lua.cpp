// The UI widgets for script-built and file-built screens: colour and alpha of every graphic,
// texts, fill and sprite of images, raw images' texture and UV rectangle, buttons with their
// click notification.
#include "engine/asset/sprite.h"
#include "engine/asset/texture_2d.h"
#include "engine/core/rect.h"
#include "engine/core/register_file.h"
#include "engine/luabind/class_builder.h"
#include "engine/luabind/component_class.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/text.h"

TORVANE_REGISTER_FILE();

namespace engine {
namespace {

const Registrar kRegistration([] {
    using lua::Class;
    Class<Rect>("Rect")
        .Function("New", [](float x, float y, float width, float height) { return Rect{x, y, width, height}; })
        .Field("x", &Rect::x)
        .Field("y", &Rect::y)
        .Field("width", &Rect::width)
        .Field("height", &Rect::height)
        .Property("xMax", &Rect::XMax)
        .Property("yMax", &Rect::YMax)
        .Method("Contains", &Rect::Contains);

    ComponentClass<Graphic>("Graphic")
        .Base<Component>()
        .Field("color", &Graphic::GetColor, &Graphic::SetColor)
        .Property("alpha", &Graphic::Alpha, &Graphic::SetAlpha)
        .Property("visible", &Graphic::Visible);
    ComponentClass<Text>("Text")
        .Base<Graphic>()
        .Field("text", &Text::GetText, [](Text& t, std::string s) { t.SetText(std::move(s)); });
    ComponentClass<Image>("Image")
        .Base<Graphic>()
        .Field("fillAmount", &Image::FillAmount, &Image::SetFillAmount)
        .ContentField("sprite", &Image::GetSprite, &Image::SetSprite)
        .Property("sprite", [](const Image& i) { return i.GetSprite().get(); });
    ComponentClass<RawImage>("RawImage")
        .Base<Graphic>()
        .Field("uvRect", &RawImage::UvRect, &RawImage::SetUvRect)
        .ContentField("texture", &RawImage::GetTexture, &RawImage::SetTexture)
        .Property("texture", [](const RawImage& r) { return r.GetTexture().get(); });
    ComponentClass<Button>("Button")
        .Base<Component>()
        .Field("interactable", &Button::Interactable, &Button::SetInteractable)
        .Event("onClick", &Button::OnClick)
        .Method("Press", &Button::Press);
});

}  // namespace
}  // namespace engine
