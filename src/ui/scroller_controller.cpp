/*
 * Acts as the delegate of a recycling list: LoadData registers this object and reloads, and the
 * list then asks back for the count, the size at an index and a filled cell. The setters only
 * store values, so table, function name, prefab and sizes belong in place before LoadData. Sizes
 * and cell contents both come from Lua, with indices shifted from 0-based to 1-based.
 */
#include "ui/scroller_controller.h"

#include <cstdlib>

#include "engine/asset/prefab.h"
#include "engine/log/log.h"
#include "engine/luabind/convert.h"
#include "engine/luabind/lua_error.h"
#include "engine/ui/rect_transform.h"

engine::RectTransform* CellView::GetRectTransform() const { return GetComponent<engine::RectTransform>(); }

void ScrollerController::OnDestroy() {
    // Another data source may have taken the list over since, and that one must stay registered.
    if (scroller && scroller->Delegate() == this) scroller->SetDelegate(nullptr);
}

void ScrollerController::LoadData() {
    if (!scroller) {
        engine::Log::Error("ScrollerController " + Owner()->Name() + ": no scroller");
        return;
    }
    scroller->SetDelegate(this);
    scroller->ReloadData();
}

void ScrollerController::SetTableAndFunc(engine::lua::LuaTable tab, std::string func) {
    component = std::move(tab);
    _funcName = std::move(func);
}

float ScrollerController::CalcSize(engine::RecyclingListView*, int dataIndex) {
    lua_State* L = cellSizeList_.State();
    if (!L) return cellSize_;
    engine::lua::detail::StackGuard guard(L);
    cellSizeList_.Push(L);
    lua_rawgeti(L, -1, dataIndex + 1);
    std::string text;
    if (lua_type(L, -1) == LUA_TNUMBER || lua_type(L, -1) == LUA_TSTRING) {
        // lua_tostring converts a number in its stack slot, so it is given a copy.
        lua_pushvalue(L, -1);
        text = lua_tostring(L, -1);
    } else if (lua_type(L, -1) == LUA_TBOOLEAN) {
        text = lua_toboolean(L, -1) ? "true" : "false";
    } else if (lua_isnil(L, -1)) {
        text = "nil";
    }
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    // The whole text must parse: "12.5" gives 12.5, while "12px" stops at the p and falls back. A
    // list shorter than the cell count yields "nil" here, so the extra cells get the common size.
    if (text.empty() || end == text.c_str() || *end != '\0') {
        // Not a number: the cell keeps the common size rather than a size of nothing.
        engine::Log::Error("ScrollerController CellSizeList[" + std::to_string(dataIndex + 1) + "] is not a number: " +
                           (text.empty() ? std::string("(") + lua_typename(L, lua_type(L, -1)) + ")" : text));
        return cellSize_;
    }
    return v;
}

engine::ListCellView* ScrollerController::GetCellView(engine::RecyclingListView& list, int dataIndex, int) {
    engine::ListCellView* cell = list.GetCellView(cellViewPrefab);
    if (!cell) return nullptr;
    // A missing table, a missing function or a Lua error is only logged; the cell still goes back
    // to the list, just not filled by the script.
    if (component && !_funcName.empty()) {
        try {
            engine::lua::LuaFunction fn = component.GetMethod(_funcName);
            if (!fn) {
                engine::Log::Error("ScrollController script function " + _funcName + " is not a function");
            } else {
                fn.Call(component, dataIndex + 1, cell->Owner());
            }
        } catch (const engine::lua::LuaException& e) {
            engine::Log::Exception("ScrollController " + _funcName + ": " + e.what());
        }
    } else {
        engine::Log::Error("ScrollController script,'component' or 'funcName' is a null value");
    }
    return cell;
}
