// The UI components of the game's screens: text effects, polygons, gradients, texture
// scrolls, layouts, scroll views and lists, buttons and small widgets.
#include "engine/asset/prefab.h"
#include "engine/asset/sprite.h"
#include "engine/asset/texture_2d.h"
#include "engine/core/register_file.h"
#include "engine/core/transform.h"
#include "engine/luabind/class_builder.h"
#include "engine/luabind/component_class.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "ui/auto_grid_layout.h"
#include "ui/button_tween_and_sound.h"
#include "ui/gradient.h"
#include "ui/image_effects.h"
#include "ui/image_load.h"
#include "ui/non_break_space_text.h"
#include "ui/path_fly.h"
#include "ui/polygon_image.h"
#include "ui/raw_image_uv.h"
#include "ui/scroll_rect_plus.h"
#include "ui/scroller_controller.h"
#include "ui/skeleton_figure.h"
#include "ui/slice_animation.h"
#include "ui/small_widgets.h"
#include "ui/soldier_ctrl.h"
#include "ui/turn_anim_mono.h"
#include "ui/ui_3d_model.h"
#include "ui/ui_input_field.h"
#include "ui/ui_polygon.h"
#include "ui/underline.h"
#include "ui/virtical_text.h"

TORVANE_REGISTER_FILE();

namespace {

using engine::ComponentClass;
using namespace UIUtil;

// A constant at namespace scope, so the lambda is handed to the Registrar during static
// initialization, with no call from elsewhere in this file. The quoted names are independent of
// the C++ ones: renaming a member leaves its string as it was, while changing a string changes the
// name that users of the binding have to write. A base that is registered here stands before the
// classes that name it, as FontBase does before FontGreen and PostEffectBase before
// RadialBlurEffect.
const engine::Registrar kRegistration([] {
    // Of these fields only lineHeight goes through a getter and setter, so that a write to it runs
    // SetLineHeight; the others are bound straight to one member each.
    ComponentClass<Underline>("Underline")
        .Base<engine::Component>()
        .Field("useGradientColor", &Underline::useGradientColor)
        .Field("gradientColor1", &Underline::gradientColor1)
        .Field("gradientColor2", &Underline::gradientColor2)
        .Field("gradientColor3", &Underline::gradientColor3)
        .Field("gradientColor4", &Underline::gradientColor4)
        .Field("useAlign", &Underline::useAlign)
        .Field("wordSpace", &Underline::wordSpace)
        .Field("lineSpace", &Underline::lineSpace)
        .Field("useUnderline", &Underline::useUnderline)
        .Field("ignoreBreakSign", &Underline::ignoreBreakSign)
        .Field("lineHeight", &Underline::LineHeight, &Underline::SetLineHeight)
        .Field("lineHeightJustify", &Underline::lineHeightJustify)
        .Field("lineOffset", &Underline::lineOffset)
        .Field("lineColor", &Underline::lineColor)
        .Field("lineAlignToMiddle", &Underline::lineAlignToMiddle)
        .Field("useCustomLineIndexArray", &Underline::useCustomLineIndexArray)
        .Field("customLineIndexArray", &Underline::customLineIndexArray)
        .Method("OnFontMaterialChanged", &Underline::OnFontMaterialChanged);
    // The listening is set up by Awake and needs no binding. ReplText can be called at any time,
    // even repeatedly: it returns at once when there is no text component or no ordinary space
    // left to replace.
    ComponentClass<NonBreakSpaceTextComponent>("NonBreakSpaceTextComponent")
        .Base<engine::Component>()
        .Method("ReplText", &NonBreakSpaceTextComponent::ReplText);

    // DrawPolygon is bound three times under one name, for one, two and three arguments. Each goes
    // through a lambda because a member pointer carries neither default arguments nor a choice
    // among overloads. The distances arrive by value and are moved on, which spares a second copy.
    // The name texture is likewise given twice: as a content field with getter and setter, and as
    // a property that yields a bare pointer, which holds no share in the texture's ownership.
    ComponentClass<UIPolygon>("UIPolygon")
        .Base<engine::Graphic>()
        .Field("fill", &UIPolygon::fill)
        .Field("thickness", &UIPolygon::thickness)
        .Field("sides", &UIPolygon::sides)
        .Field("rotation", &UIPolygon::rotation)
        .Field("VerticesDistances", &UIPolygon::VerticesDistances)
        .Field("size", &UIPolygon::size)
        .ContentField("texture", &UIPolygon::GetTexture, &UIPolygon::SetTexture)
        .Property("texture", [](const UIPolygon& p) { return p.GetTexture().get(); })
        .Method("DrawPolygon", [](UIPolygon& p, int sides) { p.DrawPolygon(sides); })
        .Method("DrawPolygon",
                [](UIPolygon& p, int sides, std::vector<float> d) { p.DrawPolygon(sides, std::move(d)); })
        .Method("DrawPolygon",
                [](UIPolygon& p, int sides, std::vector<float> d, float r) { p.DrawPolygon(sides, std::move(d), r); })
        .Method("SetVerticesDirty", &UIPolygon::SetVerticesDirty);
    // segments is read and written through accessors, while thickness is bound to the member
    // itself. FILL_PERCENT is taken from the class and not from an instance, so it is the same for
    // every polygon.
    ComponentClass<UIRawImgPolygon>("UIRawImgPolygon")
        .Base<engine::RawImage>()
        .Field("segments", &UIRawImgPolygon::Segments, &UIRawImgPolygon::SetSegments)
        .Field("thickness", &UIRawImgPolygon::thickness)
        .Constant("FILL_PERCENT", UIRawImgPolygon::FILL_PERCENT);
    // Nothing to set: DoModify finds the image and the rectangle on the same object by itself, and
    // takes type, sprite and colour from the image each time it runs.
    ComponentClass<PolygonImage>("PolygonImage").Base<engine::Component>();

    // These two colours are plain fields, unlike the equally named ones of Gradient, which are
    // content fields.
    ComponentClass<CustomGradient>("CustomGradient")
        .Base<engine::Component>()
        .Field("topColor", &CustomGradient::topColor)
        .Field("bottomColor", &CustomGradient::bottomColor);
    // Its colours are the layout's only.
    ComponentClass<Gradient>("Gradient")
        .Base<engine::Component>()
        .ContentField("topColor", &Gradient::topColor)
        .ContentField("bottomColor", &Gradient::bottomColor);
    // Awake overwrites HighCount with WidthCount * rate, 16 * 0.5625 = 9 for the defaults, so a
    // HighCount set before Awake is lost. Later changes do not recompute it: raising WidthCount to
    // 32 at run time leaves HighCount at 9 until it is set as well. WidthCount is also the number
    // of seconds the drift takes in one direction, so changing it alters the timing and the reach
    // of the movement along with the tiling.
    ComponentClass<RawImageMoveUV>("RawImageMoveUV")
        .Base<engine::Component>()
        .Field("Speed", &RawImageMoveUV::Speed)
        .Field("rate", &RawImageMoveUV::rate)
        .Field("WidthCount", &RawImageMoveUV::WidthCount)
        .Field("BigRate", &RawImageMoveUV::BigRate)
        .Field("HighCount", &RawImageMoveUV::HighCount);
    // xU is the running offset and not a setting: each Update adds to it unless IsStop is set, so
    // writing it makes the texture jump at the next step, and a stopped scroll resumes from where
    // it stood. At the default Speed of 0.5 the texture comes round once in 2 seconds.
    // InitComponents looks the raw image up anew, which replaces the pointer kept from Awake.
    ComponentClass<RawImageUVGo>("RawImageUVGo")
        .Base<engine::Component>()
        .Field("Speed", &RawImageUVGo::Speed)
        .Field("IsStop", &RawImageUVGo::IsStop)
        .Field("xU", &RawImageUVGo::xU)
        .Method("InitComponents", &RawImageUVGo::InitComponents);

    // Only spacing is a field; lineSpacing and textSpacing are given a getter and no setter.
    ComponentClass<VirticalText>("VirticalText")
        .Base<engine::Component>()
        .Field("spacing", &VirticalText::spacing)
        .Property("lineSpacing", [](const VirticalText& v) { return v.lineSpacing; })
        .Property("textSpacing", [](const VirticalText& v) { return v.textSpacing; });
    ComponentClass<AutoGridLayout>("AutoGridLayout")
        .Base<engine::GridLayoutGroup>()
        .Field("m_IsColumn", &AutoGridLayout::m_IsColumn)
        .Field("m_Column", &AutoGridLayout::m_Column)
        .Field("m_Row", &AutoGridLayout::m_Row);
    // gap has a getter only, so it can be read through this binding but is not set through it.
    ComponentClass<SoldierCtrl>("SoldierCtrl")
        .Base<engine::Component>()
        .Property("gap", [](const SoldierCtrl& s) { return s.gap; })
        .Method("GetChildren", &SoldierCtrl::GetChildren);

    // Registered with a getter alone because the value belongs to the gesture: OnBeginDrag decides
    // it from the first movement and OnEndDrag clears it. It reads true only while a drag is being
    // passed to the parents.
    ComponentClass<ScrollRectPlus>("ScrollRectPlus")
        .Base<engine::ScrollRect>()
        .Property("routeToParent", [](const ScrollRectPlus& s) { return s.routeToParent; });
    // The property calls GetRectTransform at each read and has no setter.
    ComponentClass<CellView>("CellView")
        .Base<engine::ListCellView>()
        .Property("RectTransform", &CellView::GetRectTransform);
    // The calls that take a list receive it as a pointer, which may be null, and differ in how
    // they treat that. GetNumberOfCells and GetCellView need a reference and therefore test the
    // pointer first. GetCellViewSize and CalcSize are two names for the same call and hand the
    // pointer on as it is, null included. CellNum, CellSize and CellSizeList go through setters,
    // so assigning one runs the controller's own code.
    ComponentClass<ScrollerController>("ScrollerController")
        .Base<engine::Component>()
        .Field("scroller", &ScrollerController::scroller)
        .ContentField("cellViewPrefab", &ScrollerController::cellViewPrefab)
        .Field("CellNum", &ScrollerController::CellNum, &ScrollerController::SetCellNum)
        .Field("CellSize", &ScrollerController::CellSize, &ScrollerController::SetCellSize)
        .Property("CellSizeList", &ScrollerController::CellSizeList, &ScrollerController::SetCellSizeList)
        .Method("LoadData", &ScrollerController::LoadData)
        .Method("SetTableAndFunc", &ScrollerController::SetTableAndFunc)
        .Method("GetNumberOfCells",
                [](ScrollerController& c, engine::RecyclingListView* l) {
                    // A null list cannot become a reference, so the controller's own count answers
                    // in its place.
                    return l ? c.GetNumberOfCells(*l) : c.CellNum();
                })
        .Method("GetCellViewSize",
                [](ScrollerController& c, engine::RecyclingListView* l, int i) { return c.CalcSize(l, i); })
        .Method("CalcSize", [](ScrollerController& c, engine::RecyclingListView* l, int i) { return c.CalcSize(l, i); })
        .Method("GetCellView", [](ScrollerController& c, engine::RecyclingListView* l, int d, int i) {
            // Without a list there is no cell to give, and the result is null; callers have to be
            // ready for that.
            return l ? c.GetCellView(*l, d, i) : nullptr;
        });

    // tweenDuration and canButtonBeHeldDown are content fields, in contrast to the four plain
    // fields before them; keep the two kinds apart when adding a setting.
    ComponentClass<ButtonTweenAndSound>("ButtonTweenAndSound")
        .Base<engine::Component>()
        .Field("TweenOpen", &ButtonTweenAndSound::TweenOpen)
        .Field("DelayEnabled", &ButtonTweenAndSound::DelayEnabled)
        .Field("SoundName", &ButtonTweenAndSound::SoundName)
        .Field("ScaleRate", &ButtonTweenAndSound::ScaleRate)
        .ContentField("tweenDuration", &ButtonTweenAndSound::tweenDuration)
        .ContentField("canButtonBeHeldDown", &ButtonTweenAndSound::canButtonBeHeldDown);
    ComponentClass<ButtonCooldown>("ButtonCooldown")
        .Base<engine::Component>()
        .Field("myButton", &ButtonCooldown::myButton)
        .Field("cooldownDuration", &ButtonCooldown::cooldownDuration)
        .Method("OnButtonClick", &ButtonCooldown::OnButtonClick)
        .Method("Cooldown", &ButtonCooldown::Cooldown);
    ComponentClass<ToggleExtend>("ToggleExtend")
        .Base<engine::Component>()
        .Method("SetVisible", &ToggleExtend::SetVisible);
    // ClearPatterns is bound twice: called without an argument it passes an empty value, and with
    // one it goes straight to the member. Writing text runs SetText and writing caretPosition runs
    // SetCaretPosition, whereas the caret's colour, width and blink rate are bound as members.
    // isFocused has no setter; focus is changed through ActivateInputField and
    // DeactivateInputField.
    ComponentClass<UIInputField>("UIInputField")
        .Base<engine::Component>()
        .Field("text", &UIInputField::GetText, [](UIInputField& f, std::string s) { f.SetText(std::move(s)); })
        .Method("Init", &UIInputField::Init)
        .Method("AddPatterns", &UIInputField::AddPatterns)
        .Method("ClearPatterns", [](UIInputField& f) { f.ClearPatterns({}); })
        .Method("ClearPatterns", &UIInputField::ClearPatterns)
        .Method("CheckIsEmoji", &UIInputField::CheckIsEmoji)
        .Method("Type", &UIInputField::Type)
        .Field("textComponent", &UIInputField::textComponent)
        .Field("placeholder", &UIInputField::placeholder)
        .Field("caretColor", &UIInputField::caretColor)
        .Field("caretWidth", &UIInputField::caretWidth)
        .Field("caretBlinkRate", &UIInputField::caretBlinkRate)
        .Field("characterLimit", &UIInputField::characterLimit)
        .Property("isFocused", &UIInputField::IsFocused)
        .Field("caretPosition", &UIInputField::CaretPosition, &UIInputField::SetCaretPosition)
        .Method("DeleteForward", &UIInputField::DeleteForward)
        .Method("ActivateInputField", &UIInputField::ActivateInputField)
        .Method("DeactivateInputField", &UIInputField::DeactivateInputField)
        .Method("Submit", &UIInputField::Submit)
        .Method("Backspace", &UIInputField::Backspace)
        .Event("onValueChanged", &UIInputField::OnValueChanged)
        .Event("onSubmit", &UIInputField::OnSubmit)
        .Event("onEndEdit", &UIInputField::OnEndEdit);
    ComponentClass<ClickRect>("ClickRect").Base<engine::Graphic>().Method("Init", &ClickRect::Init);
    ComponentClass<ReSetContentSizeFitter>("ReSetContentSizeFitter")
        .Base<engine::Component>()
        .Field("sizefit", &ReSetContentSizeFitter::sizefit);
    ComponentClass<WindowAnimScript>("WindowAnimScript").Base<engine::Component>();
    ComponentClass<HorizontalFOVLock>("HorizontalFOVLock")
        .Base<engine::Component>()
        .Field("fixedHorizontalFOV", &HorizontalFOVLock::fixedHorizontalFOV)
        .Field("cam", &HorizontalFOVLock::cam);
    ComponentClass<UIRefRoot>("UIRefRoot").Base<engine::Component>().Field("Objects", &UIRefRoot::Objects);
    // The four members are bound once, here; FontGreen and FontOrange add no fields of their own
    // and name this class as their base.
    ComponentClass<FontBase>("FontBase")
        .Base<engine::Component>()
        .Field("text", &FontBase::text)
        .Field("gradient", &FontBase::gradient)
        .Field("shadow", &FontBase::shadow)
        .Field("outline", &FontBase::outline);
    ComponentClass<FontGreen>("FontGreen").Base<FontBase>();
    ComponentClass<FontOrange>("FontOrange").Base<FontBase>();
    // update and time sit inside the nested rendering member, which a plain member pointer cannot
    // reach, so each is bound through a pair of lambdas. The script sees them as two flat fields,
    // renderingUpdate and renderingTime.
    ComponentClass<SliceAnimation>("SliceAnimation")
        .Base<engine::Component>()
        .Field(
            "renderingUpdate", [](const SliceAnimation& s) { return s.rendering.update; },
            [](SliceAnimation& s, bool on) { s.rendering.update = on; })
        .Field(
            "renderingTime", [](const SliceAnimation& s) { return s.rendering.time; },
            [](SliceAnimation& s, float t) { s.rendering.time = t; })
        .Method("PlayAnimationName", &SliceAnimation::PlayAnimationName)
        .Method("PlayAnimationNamePass", &SliceAnimation::PlayAnimationNamePass)
        .Method("GetPlayAnimationName", &SliceAnimation::GetPlayAnimationName)
        .Method("SetAnimationEven", &SliceAnimation::SetAnimationEven)
        // An animation from a script: name, next name ("" none), loop, seconds per sprite, sprites.
        .Method(
            "AddAnimation",
            [](SliceAnimation& a, std::string name, std::string next, bool loop, float speed,
               std::vector<engine::Sprite*> sprites) {
                // The braces fill the members in their declared order, so this line has to change
                // along with AnimationAssets. The sprite list starts empty and is filled below,
                // and the last member starts without a value.
                AnimationAssets anim{std::move(name), std::move(next), loop, speed, {}, std::nullopt};
                for (engine::Sprite* s : sprites) {
                    // The script hands over bare pointers; shared_from_this turns each into a
                    // handle that shares ownership with the existing holders, so the sprite lives
                    // at least as long as the animation refers to it. It requires that the sprite
                    // is already owned by a shared_ptr. Null entries are dropped, which shortens
                    // the animation: four entries with one null leave three sprites, or 0.3
                    // seconds a pass instead of 0.4 at 0.1 each.
                    if (s) anim.UISpriteList.push_back(std::static_pointer_cast<engine::Sprite>(s->shared_from_this()));
                }
                // Appended without a look at the names already there: adding "idle" twice leaves
                // two entries, and animationCount counts both.
                a.AnimationEditor.push_back(std::move(anim));
            })
        .Property("animationCount", [](const SliceAnimation& a) { return static_cast<int>(a.AnimationEditor.size()); });
    // SetAnimation returns a pointer in C++; the script gets only whether it was non-null, true or
    // false, and never the track entry itself.
    ComponentClass<SkeletonFigure>("SkeletonFigure")
        .Base<engine::Component>()
        .Field("timeScale", &SkeletonFigure::timeScale)
        .Method("SetAnimation", [](SkeletonFigure& f, int track, std::string name,
                                   bool loop) { return f.SetAnimation(track, name, loop) != nullptr; })
        .Method("CurrentName", &SkeletonFigure::CurrentName);
    // EffectPrefab is a content field, while EffectParent and DelTime are plain ones.
    ComponentClass<TurnAnimMono>("TurnAnimMono")
        .Base<engine::Component>()
        .Field("DelTime", &TurnAnimMono::DelTime)
        .Field("EffectParent", &TurnAnimMono::EffectParent)
        .ContentField("EffectPrefab", &TurnAnimMono::EffectPrefab)
        .Method("TurnAnim", &TurnAnimMono::TurnAnim);
    // The flight time is fixed in Start, and the tween kept by PathFly is not bound. The TweenPath
    // has to be on the object, with its waypoints, before Start runs: Fly reads it once and then
    // destroys it, and without one the object stays where it is.
    ComponentClass<GuideFly>("GuideFly").Base<engine::Component>();
    ComponentClass<SwordFly>("SwordFly").Base<engine::Component>();
    ComponentClass<SetFlowTexMaterial>("SetFlowTexMaterial")
        .Base<engine::Component>()
        .Field("tiling", &SetFlowTexMaterial::tiling)
        .Field("amScale", &SetFlowTexMaterial::amScale)
        .Field("width", &SetFlowTexMaterial::width)
        .ContentField("flowTex", &SetFlowTexMaterial::flowTex)
        .Field("tintCol", &SetFlowTexMaterial::tintCol)
        .Field("speed", &SetFlowTexMaterial::speed)
        .Field("widthRate", &SetFlowTexMaterial::widthRate)
        .Field("heightRate", &SetFlowTexMaterial::heightRate)
        .Field("xOffsetRate", &SetFlowTexMaterial::xOffsetRate)
        .Field("yOffsetRate", &SetFlowTexMaterial::yOffsetRate)
        .Method("SetShader", &SetFlowTexMaterial::SetShader);
    // shader is bound on the base, so RadialBlurEffect lists only what it adds.
    ComponentClass<PostEffectBase>("PostEffectBase").Base<engine::Component>().Field("shader", &PostEffectBase::shader);
    ComponentClass<RadialBlurEffect>("RadialBlurEffect")
        .Base<PostEffectBase>()
        .Field("blurFactor", &RadialBlurEffect::blurFactor)
        .Field("lerpFactor", &RadialBlurEffect::lerpFactor)
        .Field("downSampleFactor", &RadialBlurEffect::downSampleFactor)
        .Field("blurCenter", &RadialBlurEffect::blurCenter)
        .Method("DoBlur", [](RadialBlurEffect& e, engine::Texture2D* source, engine::Texture2D* destination) {
            // DoBlur takes references, so both textures are tested first; if either is null the
            // call does nothing and reports nothing.
            if (source && destination) e.DoBlur(*source, *destination);
        });
    // Bound as a function and not as a method: the graphic is an ordinary first argument, and a
    // null one is passed on to SetGray unchanged. The method on Graphic that follows starts from a
    // reference and so always passes an existing object.
    engine::lua::Class<UIExtend>("UIExtend")
        .Function("SetGray",
                  [](engine::Graphic* img, bool isGray, std::string path) { UIExtend::SetGray(img, isGray, path); });
    // The same as an operation of every graphic: image:SetGray(true, "") in a script.
    engine::lua::Class<engine::Graphic>("Graphic").Method(
        "SetGray", [](engine::Graphic& img, bool isGray, std::string path) { UIExtend::SetGray(&img, isGray, path); });
    // Assigning ModelName runs SetModelName, whereas ModelABName and the other fields are bound to
    // their members and run no setter. rectTransform can only be read.
    ComponentClass<UI3DModel>("UI3DModel")
        .Base<engine::Component>()
        .Field("ModelName", &UI3DModel::ModelName, &UI3DModel::SetModelName)
        .Field("ModelABName", &UI3DModel::ModelABName)
        .Field("ModelPos", &UI3DModel::ModelPos)
        .Field("ModelRotation", &UI3DModel::ModelRotation)
        .Field("IsCanDray", &UI3DModel::IsCanDray)
        .Field("IsInitAnim", &UI3DModel::IsInitAnim)
        .Field("IsUIEffect", &UI3DModel::IsUIEffect)
        .Field("CameraSize", &UI3DModel::CameraSize)
        .Property("rectTransform", &UI3DModel::GetRectTransform)
        .Method("InitComponents", &UI3DModel::InitComponents)
        .Method("SetModel", &UI3DModel::SetModel)
        .Method("SetPos", &UI3DModel::SetPos)
        .Method("SetModelObj", &UI3DModel::SetModelObj);
    // No script binding: who fills and registers the table is the screen's own affair.
    ComponentClass<ImageLoad>("ImageLoad").Base<engine::Component>().ContentField("SpriteList", &ImageLoad::SpriteList);
});

}  // namespace
