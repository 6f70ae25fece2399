// The UI widgets for script-built screens: colour and alpha of every graphic, texts, fill of
// images, raw images' UV rectangles, buttons with their click notification.
#include "engine/asset/sprite.h"
#include "engine/asset/texture_2d.h"
#include "engine/core/rect.h"
#include "engine/core/register_file.h"
#include "engine/luabind/class_builder.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/text.h"

TORVANE_REGISTER_FILE();

namespace engine {
namespace {

const lua::LuaRegistrar kRegistration([] {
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

    Class<Graphic>("Graphic")
        .Base<Component>()
        .Property("color", &Graphic::GetColor, &Graphic::SetColor)
        .Property("alpha", &Graphic::Alpha, &Graphic::SetAlpha)
        .Property("visible", &Graphic::Visible);
    Class<Text>("Text").Base<Graphic>().Property("text", &Text::GetText, [](Text& t, std::string s) { t.SetText(std::move(s)); });
    Class<Image>("Image")
        .Base<Graphic>()
        .Property("fillAmount", &Image::FillAmount, &Image::SetFillAmount)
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
});

}  // namespace
}  // namespace engine
