/*
 * Derives the cell size from the rectangle and the child count, then pins the base grid to the
 * computed number of columns, even when it is the row count that is fixed.
 */
#include "ui/auto_grid_layout.h"

#include <algorithm>

void AutoGridLayout::CalculateLayoutInputHorizontal() {
    engine::GridLayoutGroup::CalculateLayoutInputHorizontal();
    const int n = static_cast<int>(RectChildren().size());
    int columns = 1, rows = 1;
    if (m_IsColumn) {
        columns = std::max(m_Column, 1);
        // Rounds up: 7 children in 3 columns give (7 + 2) / 3 = 3 rows. No children give 0 rows,
        // which the height calculation below has to guard against.
        rows = (n + columns - 1) / columns;
    } else {
        rows = std::max(m_Row, 1);
        columns = (n + rows - 1) / rows;
    }
    const engine::Vector2 size = RectSize();
    const float w = columns > 0 ? (size.x - static_cast<float>(columns - 1) * spacing.x -
                                   static_cast<float>(padding.left + padding.right)) /
                                      static_cast<float>(columns)
                                : 0;
    const float h =
        rows > 0
            ? (size.y - static_cast<float>(rows - 1) * spacing.y - static_cast<float>(padding.top + padding.bottom)) /
                  static_cast<float>(rows)
            : 0;
    cellSize = {w, h};
    // The cells are placed in exactly those columns.
    constraint = Constraint::FixedColumnCount;
    constraintCount = std::max(columns, 1);
    startAxis = Axis::Horizontal;
}
