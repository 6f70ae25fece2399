#pragma once
// AutoGridLayout: a grid whose cells are sized so that a fixed number of columns (m_IsColumn)
// or of rows fills the rectangle, with the grid's padding and spacing.

#include "engine/ui/layout_group.h"

class AutoGridLayout : public engine::GridLayoutGroup {
public:
    bool m_IsColumn = false;
    int m_Column = 1;
    int m_Row = 1;

    void CalculateLayoutInputHorizontal() override;
};
