#pragma once
// Layout groups place the children of their object (the active ones with a rectangle, in
// order) inside its rectangle, after the frame's updates (LateUpdate), or at once with
// LayoutNow. The pass goes: CalculateLayoutInputHorizontal, CalculateLayoutInputVertical
// (work out preferred sizes), then SetLayoutHorizontal, SetLayoutVertical (place). A
// ContentSizeFitter on the same object sizes the object between the two halves.
//
// GridLayoutGroup: cells of `cellSize` with `spacing`, inside `padding`, filled row by row
// from the top-left corner (column by column with startAxis Vertical). The number of
// columns is `constraintCount` with FixedColumnCount, follows from `constraintCount` rows
// with FixedRowCount, and otherwise (Flexible) is as many as fit the width (at least 1).

#include <vector>

#include "engine/core/component.h"
#include "engine/core/vector.h"

namespace engine {

class RectTransform;

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    int Horizontal() const { return left + right; }
    int Vertical() const { return top + bottom; }
};

class LayoutGroup : public Component {
public:
    RectOffset padding;

    void LateUpdate() override { LayoutNow(); }
    // The whole pass now (fitter included).
    void LayoutNow();

    virtual void CalculateLayoutInputHorizontal();
    virtual void CalculateLayoutInputVertical() {}
    virtual void SetLayoutHorizontal() {}
    virtual void SetLayoutVertical() {}

    float PreferredWidth() const { return preferred_.x; }
    float PreferredHeight() const { return preferred_.y; }
    // The smallest size that holds the children (the preferred one unless a type says less).
    virtual float MinWidth() const { return preferred_.x; }
    virtual float MinHeight() const { return preferred_.y; }

    // The children the group lays out (from the last CalculateLayoutInputHorizontal).
    const std::vector<RectTransform*>& RectChildren() const { return children_; }
    // The group's own rectangle size.
    Vector2 RectSize() const;

protected:
    void SetPreferred(Vector2 size) { preferred_ = size; }

private:
    std::vector<RectTransform*> children_;
    Vector2 preferred_{};
};

class GridLayoutGroup : public LayoutGroup {
public:
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

    Vector2 cellSize{100, 100};
    Vector2 spacing{};
    Axis startAxis = Axis::Horizontal;
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override { Place(); }
    void SetLayoutVertical() override {}

    // Columns and rows for the current children and width.
    int Columns() const;
    int Rows() const;

private:
    int FitCount(float length, float cell, float gap) const;
    void Place();
};

// ContentSizeFitter: sizes its object to what its content asks for, per axis: the layout
// group's preferred (or minimum) size on the same object, or else a text's size laid out
// without wrapping (preferred) — the text's own width when only the height is fitted.
class ContentSizeFitter : public Component {
public:
    enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    // A fitter beside a layout group is run by the group's pass.
    void LateUpdate() override;
    void OnEnable() override { Fit(); }
    void Fit();
};

}  // namespace engine
