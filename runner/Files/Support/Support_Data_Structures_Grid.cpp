// CDS_Grid: cells of x + y * width, cell operations over cells, rectangles and disks,
// statistics, searches, sorting and shuffling.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Base/GC_Main.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Compare.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Support/Support_DsProxy.h"
#include "Platform/MemoryManager.h"
#include "Win32/Win32_Utilities.h"

namespace {

constexpr const char* kTag = "Files/Support/Support_Data_Structures_Grid";

// An inclusive range of columns or rows; empty when first > last.
struct Span {
    int32_t first, last;
};

Span ClipRect(int32_t a, int32_t b, int32_t size) { return {std::max(0, std::min(a, b)), std::min(size - 1, std::max(a, b))}; }

// The cells of the disk's bounding box, clamped before conversion so that no coordinate
// overflows; NaN or a negative radius give an empty span.
Span ClipDisk(double centre, double r, int32_t size) {
    double lo = std::floor(centre - r), hi = std::ceil(centre + r);
    if (!(r >= 0) || !(lo <= hi) || size <= 0) return {0, -1};
    lo = std::max(0.0, lo);
    hi = std::min(static_cast<double>(size - 1), hi);
    if (lo > hi) return {0, -1};
    return {static_cast<int32_t>(lo), static_cast<int32_t>(hi)};
}

void SetReal(RValue* v, double d) {
    RValue_Release(v);
    RValue_InitReal(v, d);
}

double AsNumber(const RValue* v) { return RValue_Kind(v) == VALUE_REAL ? v->real : RValue_ToReal(v); }

// The longest prefix of at most `limit` bytes that ends on a whole UTF-8 character.
size_t Utf8Prefix(const char* text, size_t length, size_t limit) {
    if (length <= limit) return length;
    size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return n;
}

} // namespace

CDS_Grid::CDS_Grid(int32_t width, int32_t height) { Resize(width, height); }

CDS_Grid::~CDS_Grid() {
    Free();
}

void CDS_Grid::Resize(int32_t w, int32_t h) {
    int64_t used = static_cast<int64_t>(m_width) * m_height;
    for (int64_t i = 0; m_cells && i < used; ++i) RValue_Release(&m_cells[i]);
    w = std::max(w, 0);
    h = std::max(h, 0);
    int64_t wanted = static_cast<int64_t>(w) * h;
    if (wanted > INT32_MAX) {
        RaiseRuntimeError("Memory allocation failed: Attempting to allocate %llu bytes\n",
                          static_cast<unsigned long long>(wanted) * sizeof(RValue));
        w = h = wanted = 0;
    }
    if (wanted == 0) {
        MemoryManager_Free(m_cells);
        m_cells = nullptr;
        m_width = w;
        m_height = h;
        return;
    }
    auto* cells = static_cast<RValue*>(MemoryManager_Realloc(m_cells, static_cast<size_t>(wanted) * sizeof(RValue), kTag, __LINE__, false));
    if (!cells) {
        m_cells = nullptr;
        m_width = m_height = 0;
        return;
    }
    std::memset(cells, 0, static_cast<size_t>(wanted) * sizeof(RValue));
    m_cells = cells;
    m_width = w;
    m_height = h;
}

void CDS_Grid::ResizeKeep(int32_t w, int32_t h) {
    RValue* old = m_cells;
    int32_t oldWidth = m_width, oldHeight = m_height;
    m_cells = nullptr;
    m_width = m_height = 0;
    Resize(w, h);
    for (int32_t x = 0; m_cells && old && x < std::min(oldWidth, m_width); ++x)
        for (int32_t y = 0; y < std::min(oldHeight, m_height); ++y) StoreCell(x, y, &old[x + y * oldWidth]);
    int64_t cells = static_cast<int64_t>(oldWidth) * oldHeight;
    for (int64_t i = 0; i < cells; ++i) RValue_Release(&old[i]);
    MemoryManager_Free(old);
}

void CDS_Grid::Free() {
    int64_t cells = static_cast<int64_t>(m_width) * m_height;
    for (int64_t i = 0; m_cells && i < cells; ++i) RValue_AssignUndefined(&m_cells[i]);
    MemoryManager_Free(m_cells);
    m_cells = nullptr;
    m_width = m_height = 0;
    DS_DetachProxy(m_gcProxy);
}

void CDS_Grid::StoreCell(int32_t x, int32_t y, const RValue* value) {
    DS_StoreValue(m_gcProxy, DS_TYPE_GRID, this, Cell(x, y), value);
}

void CDS_Grid::SetAll(const RValue* value) {
    for (int32_t x = 0; m_cells && x < m_width; ++x)
        for (int32_t y = 0; y < m_height; ++y) StoreCell(x, y, value);
}

void CDS_Grid::Assign(const CDS_Grid* source) {
    if (source == this) return;
    Resize(source->m_width, source->m_height);
    if (!m_gcProxy && source->m_gcProxy) m_gcProxy = new DS_GCProxy(DS_TYPE_GRID, this);
    int64_t cells = static_cast<int64_t>(m_width) * m_height;
    for (int64_t i = 0; i < cells; ++i) DS_StoreValue(m_gcProxy, DS_TYPE_GRID, this, &m_cells[i], &source->m_cells[i]);
}

// ---------------------------------------------------------------------------------------------
// Cell operations

namespace {

void ApplyCellOp(CDS_Grid* grid, RValue* c, int32_t op, const RValue* v) {
    switch (op) {
    case DS_CELL_SET: DS_StoreValue(grid->m_gcProxy, DS_TYPE_GRID, grid, c, v); return;
    case DS_CELL_ADD: {
        if (c->kind == VALUE_STRING && v->kind == VALUE_STRING) {
            const char* a = RValue_StringOrEmpty(c);
            const char* b = RValue_StringOrEmpty(v);
            size_t la = std::strlen(a), lb = std::strlen(b);
            char buffer[1024];
            size_t keepA = Utf8Prefix(a, la, 1023);
            std::memcpy(buffer, a, keepA);
            size_t keepB = keepA < 1023 ? Utf8Prefix(b, lb, 1023 - keepA) : 0;
            std::memcpy(buffer + keepA, b, keepB);
            buffer[keepA + keepB] = 0;
            RValue_SetString(c, buffer);
            return;
        }
        if (RValue_Kind(c) == VALUE_OBJECT || RValue_Kind(v) == VALUE_OBJECT || c->kind == VALUE_STRING ||
            v->kind == VALUE_STRING) {
            DS_StoreValue(grid->m_gcProxy, DS_TYPE_GRID, grid, c, v);
            return;
        }
        double sum = AsNumber(c) + AsNumber(v);
        SetReal(c, sum);
        return;
    }
    case DS_CELL_MULTIPLY: {
        if (c->kind == VALUE_STRING || v->kind == VALUE_STRING) return;
        double product = AsNumber(c) * AsNumber(v);
        SetReal(c, product);
        return;
    }
    default: return;
    }
}

// Scans in the grids' order (x outer, y inner); the visitor answers false to stop.
template <typename Visit>
void ForRect(const CDS_Grid* g, int32_t x1, int32_t y1, int32_t x2, int32_t y2, Visit visit) {
    Span xs = ClipRect(x1, x2, g->m_width), ys = ClipRect(y1, y2, g->m_height);
    if (ys.first > ys.last) return; // no rows: a wide grid must not be walked column by column
    for (int32_t x = xs.first; x <= xs.last; ++x)
        for (int32_t y = ys.first; y <= ys.last; ++y)
            if (!visit(x, y, g->Cell(x, y))) return;
}

template <typename Visit>
void ForDisk(const CDS_Grid* g, double xm, double ym, double r, Visit visit) {
    Span xs = ClipDisk(xm, r, g->m_width), ys = ClipDisk(ym, r, g->m_height);
    if (ys.first > ys.last) return;
    for (int32_t x = xs.first; x <= xs.last; ++x)
        for (int32_t y = ys.first; y <= ys.last; ++y) {
            double dx = x - xm, dy = y - ym;
            if (dx * dx + dy * dy <= r * r && !visit(x, y, g->Cell(x, y))) return;
        }
}

// Maximum (sign 1) or minimum (sign -1) of the scanned cells; the first of equal extremes wins.
template <typename Scan>
void Extreme(RValue* result, bool maximum, const char* name, Scan scan) {
    const RValue* best = nullptr;
    bool mixed = false;
    scan([&](int32_t, int32_t, RValue* cell) {
        if (!best) {
            best = cell;
            return true;
        }
        if (g_RuntimeChecks && ((best->kind == VALUE_STRING) != (cell->kind == VALUE_STRING))) mixed = true;
        int32_t order = RValue_Compare(best, cell, g_DsPrecision, false);
        if (maximum ? (order < 0) : (order > 0 && order != COMPARE_UNORDERED)) best = cell;
        return true;
    });
    if (!best) return;
    if (mixed) g_OutputConsole.Output("Warning:: %s called on grid with mix of strings and numerical values\n", name);
    RValue_Release(result);
    RValue_Copy(result, best);
}

template <typename Scan>
void Search(RValue* result, double start, int which, const RValue* value, Scan scan) {
    SetReal(result, start);
    scan([&](int32_t x, int32_t y, RValue* cell) {
        if (RValue_Compare(cell, value, g_DsPrecision, false) != 0) return true;
        SetReal(result, which == 0 ? 1.0 : which == 1 ? x : y);
        return false;
    });
}

} // namespace

void CDS_Grid::ApplyToCell(int32_t gridIndex, int32_t op, int32_t x, int32_t y, const RValue* value) {
    if (!Inside(x, y)) {
        g_OutputConsole.Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", gridIndex, x, y, m_width,
                               m_height);
        return;
    }
    ApplyCellOp(this, Cell(x, y), op, value);
}

void CDS_Grid::ApplyToRegion(int32_t op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) {
    ForRect(this, x1, y1, x2, y2, [&](int32_t, int32_t, RValue* cell) {
        ApplyCellOp(this, cell, op, value);
        return true;
    });
}

void CDS_Grid::ApplyToDisk(int32_t op, double xm, double ym, double r, const RValue* value) {
    ForDisk(this, xm, ym, r, [&](int32_t, int32_t, RValue* cell) {
        ApplyCellOp(this, cell, op, value);
        return true;
    });
}

void CDS_Grid::ApplyGridRegion(int32_t op, CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                               int32_t xpos, int32_t ypos) {
    // 64-bit throughout: corners and positions may be anywhere in the int32 range.
    int64_t sx0 = std::max<int64_t>(0, std::min(x1, x2)), sx1 = std::min<int64_t>(source->m_width - 1, std::max(x1, x2));
    int64_t sy0 = std::max<int64_t>(0, std::min(y1, y2)), sy1 = std::min<int64_t>(source->m_height - 1, std::max(y1, y2));
    int64_t dx0 = std::max<int64_t>(0, xpos), dy0 = std::max<int64_t>(0, ypos);
    int64_t fx = xpos < 0 ? sx0 - xpos : sx0, fy = ypos < 0 ? sy0 - ypos : sy0;
    if (dx0 + (sx1 - fx) > m_width - 1) sx1 = m_width - 1 - dx0 + fx;
    if (dy0 + (sy1 - fy) > m_height - 1) sy1 = m_height - 1 - dy0 + fy;
    if (fx > sx1 || fy > sy1) return;
    bool pushed = false;
    if (m_gcProxy || source->m_gcProxy) {
        if (!m_gcProxy) m_gcProxy = new DS_GCProxy(DS_TYPE_GRID, this);
        GC_PushContainer(m_gcProxy);
        pushed = true;
    }
    bool forwardX = fx >= dx0, forwardY = fy >= dy0;
    for (int64_t i = 0; i <= sx1 - fx; ++i) {
        int64_t sx = forwardX ? fx + i : sx1 - i;
        for (int64_t j = 0; j <= sy1 - fy; ++j) {
            int64_t sy = forwardY ? fy + j : sy1 - j;
            int64_t dx = dx0 + sx - fx, dy = dy0 + sy - fy;
            if (sx < 0 || sy < 0 || sx >= source->m_width || sy >= source->m_height || dx >= m_width || dy >= m_height)
                continue;
            const RValue* from = source->Cell(static_cast<int32_t>(sx), static_cast<int32_t>(sy));
            RValue* to = Cell(static_cast<int32_t>(dx), static_cast<int32_t>(dy));
            if (op == DS_CELL_SET) RValue_Assign(to, from);
            else ApplyCellOp(this, to, op, from);
        }
    }
    if (pushed) GC_PopContainers(1);
}

// ---------------------------------------------------------------------------------------------
// Statistics and searches

void CDS_Grid::GetMax(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
    Extreme(result, true, "ds_grid_get_max", [&](auto visit) { ForRect(this, x1, y1, x2, y2, visit); });
}
void CDS_Grid::GetMin(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
    Extreme(result, false, "ds_grid_get_min", [&](auto visit) { ForRect(this, x1, y1, x2, y2, visit); });
}
void CDS_Grid::GetDiskMax(RValue* result, double xm, double ym, double r) const {
    Extreme(result, true, "ds_grid_get_disk_max", [&](auto visit) { ForDisk(this, xm, ym, r, visit); });
}
void CDS_Grid::GetDiskMin(RValue* result, double xm, double ym, double r) const {
    Extreme(result, false, "ds_grid_get_disk_min", [&](auto visit) { ForDisk(this, xm, ym, r, visit); });
}

void CDS_Grid::GetSum(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
    double sum = 0;
    ForRect(this, x1, y1, x2, y2, [&](int32_t, int32_t, RValue* cell) {
        sum += Arg_GetReal(cell, 0);
        return true;
    });
    SetReal(result, sum);
}

void CDS_Grid::GetMean(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
    double sum = 0;
    int64_t count = 0;
    ForRect(this, x1, y1, x2, y2, [&](int32_t, int32_t, RValue* cell) {
        sum += Arg_GetReal(cell, 0);
        ++count;
        return true;
    });
    SetReal(result, count > 0 ? sum / static_cast<double>(count) : sum);
}

void CDS_Grid::GetDiskSum(RValue* result, double xm, double ym, double r) const {
    double sum = 0;
    ForDisk(this, xm, ym, r, [&](int32_t, int32_t, RValue* cell) {
        if (cell->kind == VALUE_REAL) sum += cell->real;
        return true;
    });
    SetReal(result, sum);
}

void CDS_Grid::GetDiskMean(RValue* result, double xm, double ym, double r) const {
    double sum = 0;
    int64_t count = 0;
    ForDisk(this, xm, ym, r, [&](int32_t, int32_t, RValue* cell) {
        if (cell->kind == VALUE_REAL) {
            sum += cell->real;
            ++count;
        }
        return true;
    });
    SetReal(result, count > 0 ? sum / static_cast<double>(count) : sum);
}

void CDS_Grid::ValueExists(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const {
    Search(result, 0, 0, value, [&](auto visit) { ForRect(this, x1, y1, x2, y2, visit); });
}
void CDS_Grid::ValueX(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const {
    Search(result, -1, 1, value, [&](auto visit) { ForRect(this, x1, y1, x2, y2, visit); });
}
void CDS_Grid::ValueY(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const {
    Search(result, -1, 2, value, [&](auto visit) { ForRect(this, x1, y1, x2, y2, visit); });
}
void CDS_Grid::ValueDiskExists(RValue* result, double xm, double ym, double r, const RValue* value) const {
    Search(result, 0, 0, value, [&](auto visit) { ForDisk(this, xm, ym, r, visit); });
}
void CDS_Grid::ValueDiskX(RValue* result, double xm, double ym, double r, const RValue* value) const {
    Search(result, -1, 1, value, [&](auto visit) { ForDisk(this, xm, ym, r, visit); });
}
void CDS_Grid::ValueDiskY(RValue* result, double xm, double ym, double r, const RValue* value) const {
    Search(result, -1, 2, value, [&](auto visit) { ForDisk(this, xm, ym, r, visit); });
}

// ---------------------------------------------------------------------------------------------
// Ordering and mixing

namespace {
const CDS_Grid* g_SortGrid = nullptr;
int32_t g_SortColumn = 0;
int32_t g_SortDirection = 1;
int CompareRows(const void* a, const void* b) {
    int32_t ra = *static_cast<const int32_t*>(a), rb = *static_cast<const int32_t*>(b);
    return RValue_Compare(g_SortGrid->Cell(g_SortColumn, ra), g_SortGrid->Cell(g_SortColumn, rb), g_DsPrecision, false) *
           g_SortDirection;
}
} // namespace

void CDS_Grid::SortColumn(int32_t column, int32_t direction) {
    if (column < 0 || column >= m_width || m_height <= 1) return;
    auto* rows = static_cast<int32_t*>(MemoryManager_Alloc(sizeof(int32_t) * static_cast<size_t>(m_height), kTag, __LINE__, false));
    for (int32_t j = 0; j < m_height; ++j) rows[j] = j;
    g_SortGrid = this;
    g_SortColumn = column;
    g_SortDirection = direction;
    std::qsort(rows, static_cast<size_t>(m_height), sizeof(int32_t), CompareRows);
    size_t bytes = static_cast<size_t>(m_width) * m_height * sizeof(RValue);
    auto* copy = static_cast<RValue*>(MemoryManager_Alloc(bytes, kTag, __LINE__, false));
    std::memcpy(copy, m_cells, bytes);
    for (int32_t j = 0; j < m_height; ++j)
        if (rows[j] != j) std::memcpy(&m_cells[j * m_width], &copy[rows[j] * m_width], sizeof(RValue) * m_width);
    MemoryManager_Free(copy);
    MemoryManager_Free(rows);
}

void CDS_Grid::Shuffle() {
    int64_t steps = static_cast<int64_t>(m_width) * m_height * 8;
    for (int64_t step = 0; step < steps; ++step) {
        int32_t x1 = static_cast<int32_t>(Random_IntBelow(m_width));
        int32_t x2 = static_cast<int32_t>(Random_IntBelow(m_width));
        int32_t y1 = static_cast<int32_t>(Random_IntBelow(m_height));
        int32_t y2 = static_cast<int32_t>(Random_IntBelow(m_height));
        if (x1 == x2 && y1 == y2) continue;
        RValue held;
        RValue_CopyInit(&held, Cell(x1, y1));
        StoreCell(x1, y1, Cell(x2, y2));
        StoreCell(x2, y2, &held);
        RValue_Release(&held);
    }
}
