// The ds_grid_* built-ins, the checked and unchecked cell accessors and the direct entries of
// compiled code.
//
// The unchecked forms (release mode) skip the warnings, not the bounds: a coordinate outside
// the grid, or a grid index that names no grid, is ignored silently, so that it can never reach
// memory outside the cells.
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Data_Structures_Internal.h"
#include "Files/Motion/Motion_Grid.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Win32/Win32_Utilities.h"

namespace {

CDS_Grid* GridArg(RValue* args, int32_t i, int32_t* index = nullptr) { return DsArg(g_DsGrids, DS_TAG_GRID, args, i, index); }

int32_t CreateGrid(RValue& result, int32_t width, int32_t height) {
    DsSetHandle(result, DS_TAG_GRID, -1);
    if (width < 0 || height < 0) {
        RaiseRuntimeError("ds_grid_create :: invalid ds_grid size (%d, %d)", width, height);
        return -1;
    }
    int32_t index = g_DsGrids.Alloc();
    auto* grid = new CDS_Grid(width, height);
    g_DsGrids.items[index] = grid;
    DsSetHandle(result, DS_TAG_GRID, index);
    return index;
}

// The cell argument (x at i, y at i + 1) when inside the grid, else null.
RValue* CellArgs(CDS_Grid* grid, RValue* args, int32_t i, int32_t* x, int32_t* y) {
    *x = Arg_GetInt32(args, i);
    *y = Arg_GetInt32(args, i + 1);
    return grid && grid->Inside(*x, *y) ? grid->Cell(*x, *y) : nullptr;
}

void WarnOutside(const char* verb, int32_t index, int32_t x, int32_t y, const CDS_Grid* grid) {
    ReportWarning("Grid %d, index out of bounds %s [%d,%d] - size is [%d,%d]\n", index, verb, x, y, grid->m_width,
                  grid->m_height);
}

DS_BUILTIN(ds_grid_create) {
    int32_t width = Arg_GetInt32(args, 0);
    int32_t height = Arg_GetInt32(args, 1);
    CreateGrid(result, width, height);
}

DS_BUILTIN(ds_grid_destroy) {
    int32_t index = -1;
    CDS_Grid* grid = GridArg(args, 0, &index);
    if (!grid) return;
    g_DsGrids.items[index] = nullptr;
    grid->Free();
    delete grid;
}

DS_BUILTIN(ds_grid_copy) {
    CDS_Grid* to = GridArg(args, 0);
    CDS_Grid* from = GridArg(args, 1);
    if (to && from) to->Assign(from);
}

DS_BUILTIN(ds_grid_resize) {
    CDS_Grid* grid = GridArg(args, 0);
    int32_t width = Arg_GetInt32(args, 1);
    int32_t height = Arg_GetInt32(args, 2);
    if (grid) grid->ResizeKeep(width, height);
}

DS_BUILTIN(ds_grid_width) {
    if (CDS_Grid* grid = GridArg(args, 0)) RValue_AssignReal(&result, grid->m_width);
}

DS_BUILTIN(ds_grid_height) {
    if (CDS_Grid* grid = GridArg(args, 0)) RValue_AssignReal(&result, grid->m_height);
}

DS_BUILTIN(ds_grid_clear) {
    if (CDS_Grid* grid = GridArg(args, 0)) grid->SetAll(&args[1]);
}

DS_BUILTIN(ds_grid_get) {
    int32_t index = -1, x = 0, y = 0;
    CDS_Grid* grid = GridArg(args, 0, &index);
    RValue* cell = CellArgs(grid, args, 1, &x, &y);
    if (cell) {
        RValue_Release(&result);
        RValue_Copy(&result, cell);
    } else if (grid) {
        WarnOutside("reading", index, x, y, grid);
    }
}

DS_BUILTIN(ds_grid_get_unchecked) {
    int32_t x = 0, y = 0;
    if (RValue* cell = CellArgs(GridArg(args, 0), args, 1, &x, &y)) {
        RValue_Release(&result);
        RValue_Copy(&result, cell);
    }
}

// Stores argument 3 in the cell of arguments 1 and 2; false (after the warning) outside.
bool SetCell(RValue* args, RValue* old) {
    int32_t index = -1, x = 0, y = 0;
    CDS_Grid* grid = GridArg(args, 0, &index);
    RValue* cell = CellArgs(grid, args, 1, &x, &y);
    if (!cell) {
        if (grid) WarnOutside("writing", index, x, y, grid);
        return false;
    }
    if (old) {
        RValue_Release(old);
        RValue_Copy(old, cell);
    }
    grid->StoreCell(x, y, &args[3]);
    return true;
}

DS_BUILTIN(ds_grid_set) { SetCell(args, nullptr); }

DS_BUILTIN(ds_grid_set_unchecked) {
    int32_t x = 0, y = 0;
    CDS_Grid* grid = GridArg(args, 0);
    if (CellArgs(grid, args, 1, &x, &y)) grid->StoreCell(x, y, &args[3]);
}

DS_BUILTIN(ds_grid_set_pre) {
    if (SetCell(args, nullptr)) {
        RValue_Release(&result);
        RValue_Copy(&result, &args[3]);
    }
}

DS_BUILTIN(ds_grid_set_post) { SetCell(args, &result); }

void ApplyCell(RValue* args, int32_t op) {
    int32_t index = -1;
    CDS_Grid* grid = GridArg(args, 0, &index);
    int32_t x = Arg_GetInt32(args, 1);
    int32_t y = Arg_GetInt32(args, 2);
    if (grid) grid->ApplyToCell(index, op, x, y, &args[3]);
}

DS_BUILTIN(ds_grid_add) { ApplyCell(args, DS_CELL_ADD); }
DS_BUILTIN(ds_grid_multiply) { ApplyCell(args, DS_CELL_MULTIPLY); }

DS_BUILTIN(ds_grid_shuffle) {
    if (CDS_Grid* grid = GridArg(args, 0)) grid->Shuffle();
}

DS_BUILTIN(ds_grid_sort) {
    CDS_Grid* grid = GridArg(args, 0);
    int32_t column = Arg_GetInt32(args, 1);
    bool ascending = Arg_GetBool(args, 2);
    if (grid) grid->SortColumn(column, ascending ? 1 : -1);
}

DS_BUILTIN(ds_grid_write) {
    if (CDS_Grid* grid = GridArg(args, 0)) DsSetText(result, grid->WriteToString());
}

DS_BUILTIN(ds_grid_read) {
    CDS_Grid* grid = GridArg(args, 0);
    const char* text = Arg_GetString(args, 1);
    bool legacy = argc == 3 && Arg_GetInt32(args, 2) > 0;
    if (grid) grid->ReadFromString(text, legacy);
}

DS_BUILTIN(ds_grid_to_mp_grid) {
    int32_t dsGrid = Arg_GetInt32(args, 0);
    int32_t mpGrid = Arg_GetInt32(args, 1);
    RValue* callable = argc >= 3 ? Arg_GetCallable(args, 2, self, other) : nullptr;
    MpGrid_FromDsGrid(mpGrid, dsGrid, callable, self, other);
}

// --- Regions, disks, statistics and searches -------------------------------------------------

struct Rect {
    int32_t x1, y1, x2, y2;
};
Rect RectArgs(RValue* args, int32_t i) {
    int32_t x1 = Arg_GetInt32(args, i), y1 = Arg_GetInt32(args, i + 1);
    int32_t x2 = Arg_GetInt32(args, i + 2), y2 = Arg_GetInt32(args, i + 3);
    return {x1, y1, x2, y2};
}
struct Disk {
    double x, y, r;
};
Disk DiskArgs(RValue* args, int32_t i) {
    double x = Arg_GetReal(args, i), y = Arg_GetReal(args, i + 1), r = Arg_GetReal(args, i + 2);
    return {x, y, r};
}

void Region(RValue* args, int32_t op) {
    CDS_Grid* grid = GridArg(args, 0);
    Rect r = RectArgs(args, 1);
    if (grid) grid->ApplyToRegion(op, r.x1, r.y1, r.x2, r.y2, &args[5]);
}
DS_BUILTIN(ds_grid_set_region) { Region(args, DS_CELL_SET); }
DS_BUILTIN(ds_grid_add_region) { Region(args, DS_CELL_ADD); }
DS_BUILTIN(ds_grid_multiply_region) { Region(args, DS_CELL_MULTIPLY); }

void DiskOp(RValue* args, int32_t op) {
    CDS_Grid* grid = GridArg(args, 0);
    Disk d = DiskArgs(args, 1);
    if (grid) grid->ApplyToDisk(op, d.x, d.y, d.r, &args[4]);
}
DS_BUILTIN(ds_grid_set_disk) { DiskOp(args, DS_CELL_SET); }
DS_BUILTIN(ds_grid_add_disk) { DiskOp(args, DS_CELL_ADD); }
DS_BUILTIN(ds_grid_multiply_disk) { DiskOp(args, DS_CELL_MULTIPLY); }

void GridRegion(RValue* args, int32_t op) {
    CDS_Grid* to = GridArg(args, 0);
    CDS_Grid* from = GridArg(args, 1);
    Rect r = RectArgs(args, 2);
    int32_t xpos = Arg_GetInt32(args, 6), ypos = Arg_GetInt32(args, 7);
    if (to && from) to->ApplyGridRegion(op, from, r.x1, r.y1, r.x2, r.y2, xpos, ypos);
}
DS_BUILTIN(ds_grid_set_grid_region) { GridRegion(args, DS_CELL_SET); }
DS_BUILTIN(ds_grid_add_grid_region) { GridRegion(args, DS_CELL_ADD); }
DS_BUILTIN(ds_grid_multiply_grid_region) { GridRegion(args, DS_CELL_MULTIPLY); }

using RectStat = void (CDS_Grid::*)(RValue*, int32_t, int32_t, int32_t, int32_t) const;
void RectStatistic(RValue& result, RValue* args, RectStat stat) {
    CDS_Grid* grid = GridArg(args, 0);
    Rect r = RectArgs(args, 1);
    if (grid) (grid->*stat)(&result, r.x1, r.y1, r.x2, r.y2);
}
DS_BUILTIN(ds_grid_get_sum) { RectStatistic(result, args, &CDS_Grid::GetSum); }
DS_BUILTIN(ds_grid_get_max) { RectStatistic(result, args, &CDS_Grid::GetMax); }
DS_BUILTIN(ds_grid_get_min) { RectStatistic(result, args, &CDS_Grid::GetMin); }
DS_BUILTIN(ds_grid_get_mean) { RectStatistic(result, args, &CDS_Grid::GetMean); }

using DiskStat = void (CDS_Grid::*)(RValue*, double, double, double) const;
void DiskStatistic(RValue& result, RValue* args, DiskStat stat) {
    CDS_Grid* grid = GridArg(args, 0);
    Disk d = DiskArgs(args, 1);
    if (grid) (grid->*stat)(&result, d.x, d.y, d.r);
}
DS_BUILTIN(ds_grid_get_disk_sum) { DiskStatistic(result, args, &CDS_Grid::GetDiskSum); }
DS_BUILTIN(ds_grid_get_disk_max) { DiskStatistic(result, args, &CDS_Grid::GetDiskMax); }
DS_BUILTIN(ds_grid_get_disk_min) { DiskStatistic(result, args, &CDS_Grid::GetDiskMin); }
DS_BUILTIN(ds_grid_get_disk_mean) { DiskStatistic(result, args, &CDS_Grid::GetDiskMean); }

using RectSearch = void (CDS_Grid::*)(RValue*, int32_t, int32_t, int32_t, int32_t, const RValue*) const;
void RectFind(RValue& result, RValue* args, RectSearch search) {
    CDS_Grid* grid = GridArg(args, 0);
    Rect r = RectArgs(args, 1);
    if (grid) (grid->*search)(&result, r.x1, r.y1, r.x2, r.y2, &args[5]);
}
DS_BUILTIN(ds_grid_value_exists) { RectFind(result, args, &CDS_Grid::ValueExists); }
DS_BUILTIN(ds_grid_value_x) { RectFind(result, args, &CDS_Grid::ValueX); }
DS_BUILTIN(ds_grid_value_y) { RectFind(result, args, &CDS_Grid::ValueY); }

using DiskSearch = void (CDS_Grid::*)(RValue*, double, double, double, const RValue*) const;
void DiskFind(RValue& result, RValue* args, DiskSearch search) {
    CDS_Grid* grid = GridArg(args, 0);
    Disk d = DiskArgs(args, 1);
    if (grid) (grid->*search)(&result, d.x, d.y, d.r, &args[4]);
}
DS_BUILTIN(ds_grid_value_disk_exists) { DiskFind(result, args, &CDS_Grid::ValueDiskExists); }
DS_BUILTIN(ds_grid_value_disk_x) { DiskFind(result, args, &CDS_Grid::ValueDiskX); }
DS_BUILTIN(ds_grid_value_disk_y) { DiskFind(result, args, &CDS_Grid::ValueDiskY); }

} // namespace

RValue* Fast_ds_grid_create(RValue* result, int32_t width, int32_t height) {
    CreateGrid(*result, width, height);
    return result;
}

RValue* Fast_ds_grid_get(RValue* result, int32_t grid, int32_t x, int32_t y) {
    CDS_Grid* target = g_DsGrids.Get(grid);
    RValue_AssignUndefined(result);
    if (!target) {
        if (g_RuntimeChecks) RaiseRuntimeError("Data structure with index does not exist.");
        return result;
    }
    if (!target->Inside(x, y)) {
        if (g_RuntimeChecks) WarnOutside("reading", grid, x, y, target);
        return result;
    }
    RValue_Release(result);
    RValue_Copy(result, target->Cell(x, y));
    return result;
}

void Fast_ds_grid_set(int32_t grid, int32_t x, int32_t y, const RValue* value) {
    CDS_Grid* target = g_DsGrids.Get(grid);
    if (!target) {
        if (g_RuntimeChecks) RaiseRuntimeError("Data structure with index does not exist.");
        return;
    }
    if (!target->Inside(x, y)) {
        if (g_RuntimeChecks) WarnOutside("writing", grid, x, y, target);
        return;
    }
    target->StoreCell(x, y, value);
}

void DsGrid_SelectAccessors(bool checks) {
    Function_Replace("ds_grid_set", checks ? F_ds_grid_set : F_ds_grid_set_unchecked);
    Function_Replace("ds_grid_get", checks ? F_ds_grid_get : F_ds_grid_get_unchecked);
}

void DS_RegisterGridBuiltins() {
    Function_Add("ds_grid_create", F_ds_grid_create, 2, false);
    Function_Add("ds_grid_destroy", F_ds_grid_destroy, 1, false);
    Function_Add("ds_grid_copy", F_ds_grid_copy, 2, false);
    Function_Add("ds_grid_resize", F_ds_grid_resize, 3, false);
    Function_Add("ds_grid_width", F_ds_grid_width, 1, false);
    Function_Add("ds_grid_height", F_ds_grid_height, 1, false);
    Function_Add("ds_grid_clear", F_ds_grid_clear, 2, false);
    Function_Add("ds_grid_get", g_RuntimeChecks ? F_ds_grid_get : F_ds_grid_get_unchecked, 3, false);
    Function_Add("ds_grid_set", g_RuntimeChecks ? F_ds_grid_set : F_ds_grid_set_unchecked, 4, false);
    Function_Add("ds_grid_set_pre", F_ds_grid_set_pre, 4, false);
    Function_Add("ds_grid_set_post", F_ds_grid_set_post, 4, false);
    Function_Add("ds_grid_add", F_ds_grid_add, 4, false);
    Function_Add("ds_grid_multiply", F_ds_grid_multiply, 4, false);
    Function_Add("ds_grid_shuffle", F_ds_grid_shuffle, 1, false);
    Function_Add("ds_grid_sort", F_ds_grid_sort, 3, false);
    Function_Add("ds_grid_write", F_ds_grid_write, 1, false);
    Function_Add("ds_grid_read", F_ds_grid_read, 2, false);
    Function_Add("ds_grid_to_mp_grid", F_ds_grid_to_mp_grid, -1, false);

    Function_Add("ds_grid_set_region", F_ds_grid_set_region, 6, false);
    Function_Add("ds_grid_add_region", F_ds_grid_add_region, 6, false);
    Function_Add("ds_grid_multiply_region", F_ds_grid_multiply_region, 6, false);
    Function_Add("ds_grid_set_disk", F_ds_grid_set_disk, 5, false);
    Function_Add("ds_grid_add_disk", F_ds_grid_add_disk, 5, false);
    Function_Add("ds_grid_multiply_disk", F_ds_grid_multiply_disk, 5, false);
    Function_Add("ds_grid_set_grid_region", F_ds_grid_set_grid_region, 8, false);
    Function_Add("ds_grid_add_grid_region", F_ds_grid_add_grid_region, 8, false);
    Function_Add("ds_grid_multiply_grid_region", F_ds_grid_multiply_grid_region, 8, false);
    Function_Add("ds_grid_get_sum", F_ds_grid_get_sum, 5, false);
    Function_Add("ds_grid_get_max", F_ds_grid_get_max, 5, false);
    Function_Add("ds_grid_get_min", F_ds_grid_get_min, 5, false);
    Function_Add("ds_grid_get_mean", F_ds_grid_get_mean, 5, false);
    Function_Add("ds_grid_get_disk_sum", F_ds_grid_get_disk_sum, 4, false);
    Function_Add("ds_grid_get_disk_max", F_ds_grid_get_disk_max, 4, false);
    Function_Add("ds_grid_get_disk_min", F_ds_grid_get_disk_min, 4, false);
    Function_Add("ds_grid_get_disk_mean", F_ds_grid_get_disk_mean, 4, false);
    Function_Add("ds_grid_value_exists", F_ds_grid_value_exists, 6, false);
    Function_Add("ds_grid_value_x", F_ds_grid_value_x, 6, false);
    Function_Add("ds_grid_value_y", F_ds_grid_value_y, 6, false);
    Function_Add("ds_grid_value_disk_exists", F_ds_grid_value_disk_exists, 5, false);
    Function_Add("ds_grid_value_disk_x", F_ds_grid_value_disk_x, 5, false);
    Function_Add("ds_grid_value_disk_y", F_ds_grid_value_disk_y, 5, false);
}
