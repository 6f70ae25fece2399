// Toggles, scroll views, recycling lists, grid layouts and content-size fitters for script-built and
// file-built screens.
#include "engine/core/register_file.h"
#include "engine/luabind/class_builder.h"
#include "engine/luabind/component_class.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/recycling_list_view.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/toggle.h"

// Describes the scrolling, list, layout and toggle components to the binding layer, in one
// function handed to a Registrar. Each enum is registered just ahead of the component that uses
// it, under a name of its own, since names such as Horizontal and Vertical recur among them.
// GridLayoutGroup builds on LayoutGroup, so the padding that PaddingFields adds to the base is not
// declared again for the grid. The list and the scroll view both build directly on Component, so
// neither takes over the other's members.
TORVANE_REGISTER_FILE();

namespace engine {
namespace {

// Adds the four sides of the padding as separate integer fields. They lie inside the nested
// padding member, which a single member pointer cannot reach, hence the getter and setter pairs.
// Setting paddingLeft to 8 stores that one number and leaves the other sides alone; the setter
// does not itself run a layout.
template <typename B>
void PaddingFields(B& b) {
    b.Field(
         "paddingLeft", [](const LayoutGroup& g) { return g.padding.left; },
         [](LayoutGroup& g, int v) { g.padding.left = v; })
        .Field(
            "paddingRight", [](const LayoutGroup& g) { return g.padding.right; },
            [](LayoutGroup& g, int v) { g.padding.right = v; })
        .Field(
            "paddingTop", [](const LayoutGroup& g) { return g.padding.top; },
            [](LayoutGroup& g, int v) { g.padding.top = v; })
        .Field(
            "paddingBottom", [](const LayoutGroup& g) { return g.padding.bottom; },
            [](LayoutGroup& g, int v) { g.padding.bottom = v; });
}

const Registrar kRegistration([] {
    using lua::Enum;
    Enum<ScrollRect::MovementType>("MovementType")
        .Value("Unrestricted", ScrollRect::MovementType::Unrestricted)
        .Value("Elastic", ScrollRect::MovementType::Elastic)
        .Value("Clamped", ScrollRect::MovementType::Clamped);
    // Velocity and the normalized positions go through accessors because they are private or
    // computed from the current rectangles. Setting a normalized position that really moves the
    // content also clears the velocity, so a script that wants both must set the position first
    // and the velocity after it.
    ComponentClass<ScrollRect>("ScrollRect")
        .Base<Component>()
        .Field("content", &ScrollRect::content)
        .Field("viewport", &ScrollRect::viewport)
        .Field("horizontal", &ScrollRect::horizontal)
        .Field("vertical", &ScrollRect::vertical)
        .Field("movementType", &ScrollRect::movementType)
        .Field("elasticity", &ScrollRect::elasticity)
        .Field("inertia", &ScrollRect::inertia)
        .Field("decelerationRate", &ScrollRect::decelerationRate)
        .Field("scrollSensitivity", &ScrollRect::scrollSensitivity)
        .Property("velocity", &ScrollRect::Velocity, &ScrollRect::SetVelocity)
        .Property("normalizedPosition", &ScrollRect::NormalizedPosition, &ScrollRect::SetNormalizedPosition)
        .Property("horizontalNormalizedPosition", &ScrollRect::HorizontalNormalizedPosition,
                  &ScrollRect::SetHorizontalNormalizedPosition)
        .Property("verticalNormalizedPosition", &ScrollRect::VerticalNormalizedPosition,
                  &ScrollRect::SetVerticalNormalizedPosition)
        .Method("StopMovement", &ScrollRect::StopMovement)
        .Event("onValueChanged", &ScrollRect::OnValueChanged);

    // Both indices are public members in C++, but with getters alone a script can read which row a
    // cell shows and not change it.
    ComponentClass<ListCellView>("ListCellView")
        .Base<Component>()
        .Property("dataIndex", [](const ListCellView& c) { return c.dataIndex; })
        .Property("cellIndex", [](const ListCellView& c) { return c.cellIndex; })
        .Method("RefreshCellView", &ListCellView::RefreshCellView);
    Enum<RecyclingListView::Direction>("ScrollDirection")
        .Value("Vertical", RecyclingListView::Direction::Vertical)
        .Value("Horizontal", RecyclingListView::Direction::Horizontal);
    // The two counts are results of the list and have no setter. The scroll position has one, so a
    // script can save it and put it back.
    ComponentClass<RecyclingListView>("RecyclingListView")
        .Base<Component>()
        .Field("scrollDirection", &RecyclingListView::scrollDirection)
        .Field("spacing", &RecyclingListView::spacing)
        .Field("paddingStart", &RecyclingListView::paddingStart)
        .Field("paddingEnd", &RecyclingListView::paddingEnd)
        .Property("numberOfCells", &RecyclingListView::NumberOfCells)
        .Property("activeCellCount", &RecyclingListView::ActiveCellCount)
        .Property("scrollPosition", &RecyclingListView::ScrollPosition, &RecyclingListView::SetScrollPosition)
        .Method("ReloadData", &RecyclingListView::ReloadData)
        .Method("RefreshActiveCellViews", &RecyclingListView::RefreshActiveCellViews)
        .Method("JumpToDataIndex", &RecyclingListView::JumpToDataIndex);

    // The builder is kept in a variable because PaddingFields takes a non-const reference, which
    // cannot bind to the temporary that the other registrations chain on.
    auto group = ComponentClass<LayoutGroup>("LayoutGroup");
    group.Base<Component>().Method("LayoutNow", &LayoutGroup::LayoutNow);
    PaddingFields(group);
    Enum<GridLayoutGroup::Axis>("GridAxis")
        .Value("Horizontal", GridLayoutGroup::Axis::Horizontal)
        .Value("Vertical", GridLayoutGroup::Axis::Vertical);
    Enum<GridLayoutGroup::Constraint>("GridConstraint")
        .Value("Flexible", GridLayoutGroup::Constraint::Flexible)
        .Value("FixedColumnCount", GridLayoutGroup::Constraint::FixedColumnCount)
        .Value("FixedRowCount", GridLayoutGroup::Constraint::FixedRowCount);
    // The cell settings are plain members, so writing them runs no code of the group; LayoutNow,
    // declared on the base, is there for asking for a layout.
    ComponentClass<GridLayoutGroup>("GridLayoutGroup")
        .Base<LayoutGroup>()
        .Field("cellSize", &GridLayoutGroup::cellSize)
        .Field("spacing", &GridLayoutGroup::spacing)
        .Field("startAxis", &GridLayoutGroup::startAxis)
        .Field("constraint", &GridLayoutGroup::constraint)
        .Field("constraintCount", &GridLayoutGroup::constraintCount);
    Enum<ContentSizeFitter::FitMode>("FitMode")
        .Value("Unconstrained", ContentSizeFitter::FitMode::Unconstrained)
        .Value("MinSize", ContentSizeFitter::FitMode::MinSize)
        .Value("PreferredSize", ContentSizeFitter::FitMode::PreferredSize);
    // Each axis has its own fit mode. The script name SetLayoutNow stands for the C++ method Fit,
    // so a search for one does not find the other.
    ComponentClass<ContentSizeFitter>("ContentSizeFitter")
        .Base<Component>()
        .Field("horizontalFit", &ContentSizeFitter::horizontalFit)
        .Field("verticalFit", &ContentSizeFitter::verticalFit)
        .Method("SetLayoutNow", &ContentSizeFitter::Fit);
    // Writes to isOn and interactable pass through the toggle's setters and not straight into its
    // state, and onValueChanged is the event scripts subscribe to.
    ComponentClass<Toggle>("Toggle")
        .Base<Component>()
        .Field("isOn", &Toggle::IsOn, &Toggle::SetIsOn)
        .Field("interactable", &Toggle::Interactable, &Toggle::SetInteractable)
        .Event("onValueChanged", &Toggle::OnValueChanged)
        .Method("Press", &Toggle::Press);
});

}  // namespace
}  // namespace engine
