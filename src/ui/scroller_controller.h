#pragma once
// ScrollerController: the data source of a recycling list whose cells a Lua table fills:
// CellNum cells, each CellSize long unless CellSizeList (a Lua list, 1-based) gives its size,
// made from cellViewPrefab and handed to table[funcName](table, dataIndex + 1, cellObject).
//
// CellView: the cell component of those lists.

#include <memory>
#include <string>

#include "engine/core/ref.h"
#include "engine/luabind/lua_ref.h"
#include "engine/ui/recycling_list_view.h"

namespace engine {
class Prefab;
}

class CellView : public engine::ListCellView {
public:
    engine::RectTransform* GetRectTransform() const;
    void RefreshCellView() override {}
};

class ScrollerController : public engine::Component, public engine::IListDataSource {
public:
    engine::Ref<engine::RecyclingListView> scroller;
    std::shared_ptr<engine::Prefab> cellViewPrefab;
    engine::lua::LuaTable component;
    std::string _funcName;

    int CellNum() const { return cellNum_; }
    void SetCellNum(int n) { cellNum_ = n < 0 ? 0 : n; }
    float CellSize() const { return cellSize_; }
    void SetCellSize(float s) { cellSize_ = s; }
    const engine::lua::LuaTable& CellSizeList() const { return cellSizeList_; }
    void SetCellSizeList(engine::lua::LuaTable t) { cellSizeList_ = std::move(t); }

    void OnDestroy() override;
    void LoadData();
    void SetTableAndFunc(engine::lua::LuaTable tab, std::string func);
    float CalcSize(engine::RecyclingListView* list, int dataIndex);

    int GetNumberOfCells(engine::RecyclingListView&) override { return cellNum_; }
    float GetCellViewSize(engine::RecyclingListView& list, int dataIndex) override {
        return CalcSize(&list, dataIndex);
    }
    engine::ListCellView* GetCellView(engine::RecyclingListView& list, int dataIndex, int cellIndex) override;

private:
    int cellNum_ = 10;
    float cellSize_ = 10;
    engine::lua::LuaTable cellSizeList_;
};
