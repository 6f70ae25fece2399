/*
 * Places a group's children in a grid and fits an object's rectangle to its content. LayoutNow
 * collects the children, works out preferred sizes, lets an enabled fitter resize the object,
 * measures again and then places. The grid's column and row counts are worked out on each call
 * from the collected list and the present rectangle, so CalculateLayoutInputHorizontal must run
 * before they are used. ContentSizeFitter::Fit calls back into the group's calculations or,
 * without a group, measures the text.
 */
#include "engine/ui/layout_group.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/text_generator.h"

namespace engine {

Vector2 LayoutGroup::RectSize() const {
    const auto* rt = GetComponent<RectTransform>();
    return rt ? rt->Size() : Vector2{};
}

void LayoutGroup::LayoutNow() {
    CalculateLayoutInputHorizontal();
    CalculateLayoutInputVertical();
    if (auto* fitter = GetComponent<ContentSizeFitter>(); fitter && fitter->IsActiveAndEnabled()) {
        fitter->Fit();
        // The fitted size may change what fits.
        CalculateLayoutInputHorizontal();
        CalculateLayoutInputVertical();
    }
    SetLayoutHorizontal();
    SetLayoutVertical();
}

// Rebuilds the list from scratch. It holds plain pointers it does not own, so it must be rebuilt
// before use once children have come or gone.
void LayoutGroup::CalculateLayoutInputHorizontal() {
    children_.clear();
    const SceneObject* o = Owner();
    for (std::size_t i = 0; i < o->ChildCount(); ++i) {
        SceneObject* child = o->Child(i);
        if (!child->ActiveInHierarchy() || child->DestroyPending()) continue;
        if (auto* rt = child->GetComponent<RectTransform>()) children_.push_back(rt);
    }
}

// n cells need n * cell + (n - 1) * gap, so one gap is added to the length before dividing: length
// 320, cell 100, gap 10 gives 330 / 110 = 3. The 0.001 keeps float rounding from losing a cell
// that just fits.
int GridLayoutGroup::FitCount(float length, float cell, float gap) const {
    const float pitch = cell + gap;
    // Written as a negation so that NaN is caught too; all children then go on one line.
    if (!(pitch > 0)) return std::max(1, static_cast<int>(RectChildren().size()));
    return std::max(1, static_cast<int>(std::floor((length + gap + 0.001f) / pitch)));
}

int GridLayoutGroup::Columns() const {
    const int n = static_cast<int>(RectChildren().size());
    const int count = std::max(1, constraintCount);
    if (constraint == Constraint::FixedColumnCount) return count;
    // Integer division rounded up: 7 children in 3 rows need (7 + 2) / 3 = 3 columns.
    if (constraint == Constraint::FixedRowCount) return std::max(1, (n + count - 1) / count);
    if (startAxis == Axis::Horizontal)
        return FitCount(RectSize().x - static_cast<float>(padding.Horizontal()), cellSize.x, spacing.x);
    const int rows = FitCount(RectSize().y - static_cast<float>(padding.Vertical()), cellSize.y, spacing.y);
    return std::max(1, (n + rows - 1) / rows);
}

int GridLayoutGroup::Rows() const {
    const int n = static_cast<int>(RectChildren().size());
    if (constraint == Constraint::FixedRowCount) return std::max(1, constraintCount);
    if (constraint == Constraint::Flexible && startAxis == Axis::Vertical)
        return FitCount(RectSize().y - static_cast<float>(padding.Vertical()), cellSize.y, spacing.y);
    // Columns never calls Rows, so this cannot recurse.
    const int cols = Columns();
    return std::max(1, (n + cols - 1) / cols);
}

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
    // Must come first, since Columns counts the list this fills.
    LayoutGroup::CalculateLayoutInputHorizontal();
    const int cols = Columns();
    // SetPreferred replaces both axes, so the height is passed through. Three columns of 100 with
    // spacing 10 and padding 20 prefer 340.
    SetPreferred(
        {static_cast<float>(padding.Horizontal()) + cols * cellSize.x + (cols - 1) * spacing.x, PreferredHeight()});
}

void GridLayoutGroup::CalculateLayoutInputVertical() {
    const int rows = Rows();
    SetPreferred(
        {PreferredWidth(), static_cast<float>(padding.Vertical()) + rows * cellSize.y + (rows - 1) * spacing.y});
}

// Sets both axes at once, which is why SetLayoutVertical has nothing to do.
void GridLayoutGroup::Place() {
    const int cols = Columns(), rows = Rows();
    const auto& children = RectChildren();
    for (std::size_t i = 0; i < children.size(); ++i) {
        const int k = static_cast<int>(i);
        // With 3 columns and 3 rows, child 1 goes to column 1, row 0 when filling by rows, and to
        // column 0, row 1 when filling by columns.
        const int col = startAxis == Axis::Horizontal ? k % cols : k / rows;
        const int row = startAxis == Axis::Horizontal ? k / cols : k % rows;
        RectTransform* rt = children[i];
        rt->anchorMin = rt->anchorMax = {0, 1};
        rt->pivot = {0, 1};
        rt->sizeDelta = cellSize;
        // Measured from the parent's top-left corner with y upward, hence the minus: row 1 with
        // top padding 5, cell height 100 and spacing 10 lies at -115.
        rt->anchoredPosition = {static_cast<float>(padding.left) + col * (cellSize.x + spacing.x),
                                -(static_cast<float>(padding.top) + row * (cellSize.y + spacing.y))};
    }
}

void ContentSizeFitter::LateUpdate() {
    // An inactive group runs no pass, so the fitter then runs itself; Fit still measures with that
    // group.
    if (auto* group = GetComponent<LayoutGroup>(); group && group->IsActiveAndEnabled()) return;
    Fit();
}

void ContentSizeFitter::Fit() {
    auto* rt = GetComponent<RectTransform>();
    if (!rt || (horizontalFit == FitMode::Unconstrained && verticalFit == FitMode::Unconstrained)) return;
    Vector2 size = rt->Size();
    if (auto* group = GetComponent<LayoutGroup>()) {
        group->CalculateLayoutInputHorizontal();
        if (horizontalFit != FitMode::Unconstrained) {
            size.x = horizontalFit == FitMode::MinSize ? group->MinWidth() : group->PreferredWidth();
            rt->SetSize(size);
            // The new width can change how many columns fit, and so the rows and the preferred
            // height. The width is therefore set before the height is measured.
            group->CalculateLayoutInputHorizontal();
        }
        group->CalculateLayoutInputVertical();
        if (verticalFit != FitMode::Unconstrained)
            size.y = verticalFit == FitMode::MinSize ? group->MinHeight() : group->PreferredHeight();
        rt->SetSize(size);
        return;
    }
    auto* text = GetComponent<Text>();
    if (!text || !text->GetFont()) return;
    TextGenerationSettings st;
    st.font = text->GetFont().get();
    st.fontSize = text->fontSize;
    st.lineSpacing = text->lineSpacing;
    st.verticalOverflow = VerticalWrapMode::Overflow;
    const bool fitWidth = horizontalFit != FitMode::Unconstrained;
    st.horizontalOverflow = fitWidth ? HorizontalWrapMode::Overflow : text->horizontalOverflow;
    // A fitted width is measured without wrapping; otherwise the text keeps its own wrap mode
    // within the present width. The height is left open either way.
    st.generationExtents = {fitWidth ? 100000.0f : size.x, 100000.0f};
    TextGenerator gen;
    // A failed layout leaves the rectangle as it was.
    if (!gen.Populate(text->GetText(), st)) return;
    const Vector2 e = gen.Extents();
    // An unconstrained axis keeps its present size, and the minimum size of a text is 0.
    if (horizontalFit == FitMode::PreferredSize) size.x = e.x;
    else if (horizontalFit == FitMode::MinSize) size.x = 0;
    if (verticalFit == FitMode::PreferredSize) size.y = e.y;
    else if (verticalFit == FitMode::MinSize) size.y = 0;
    rt->SetSize(size);
}

}  // namespace engine
