#include "Files/Motion/Motion_Grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "Files/Base/Instance_Bounds.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Method.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Path/Path_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_Data_Structures.h"

namespace {

std::vector<CGrid*> g_Grids;

// The search queue, shared by every grid: a ring of cell indices whose capacity is a power
// of two, made at the first insertion and doubled when full (one entry always stays unused).
struct SearchQueue {
    int32_t* items = nullptr;
    int32_t capacity = 0;
    int32_t head = 0, tail = 0, count = 0;

    void Reset() { head = tail = count = 0; }
    void Push(int32_t cell) {
        if (!items) {
            capacity = 4096;
            items = new int32_t[static_cast<size_t>(capacity)];
        } else if (((tail + 1) & (capacity - 1)) == head) {
            auto* grown = new int32_t[static_cast<size_t>(capacity) * 2];
            for (int32_t k = 0; k < count; ++k) grown[k] = items[(head + k) & (capacity - 1)];
            delete[] items;
            items = grown;
            capacity *= 2;
            head = 0;
            tail = count;
        }
        items[tail] = cell;
        tail = (tail + 1) & (capacity - 1);
        ++count;
    }
    int32_t Pop() {
        int32_t cell = items[head];
        head = (head + 1) & (capacity - 1);
        --count;
        return cell;
    }
};
SearchQueue g_Queue;

// A coordinate in cells, clamped to lo..hi before the conversion (truncating toward zero)
// so that no float outside the int range is converted.
int32_t CellOf(float v, int32_t lo, int32_t hi) {
    if (!(v >= static_cast<float>(lo))) return lo;
    if (v > static_cast<float>(hi)) return hi;
    return static_cast<int32_t>(v);
}

} // namespace

// ---- CGrid ----

CGrid::CGrid(int32_t l, int32_t t, int32_t h, int32_t v, int32_t cw, int32_t ch)
    : left(l), top(t), cellWidth(cw), cellHeight(ch), hcells(h), vcells(v), cellCount(h * v) {
    cells = new (std::nothrow) int32_t[static_cast<size_t>(cellCount > 0 ? cellCount : 1)]();
}

CGrid::~CGrid() { delete[] cells; }

void CGrid::ClearAll() { std::fill(cells, cells + cellCount, 0); }

void CGrid::SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value) {
    int64_t c0 = (static_cast<int64_t>(std::min(x1, x2)) - left) / cellWidth;
    int64_t c1 = (static_cast<int64_t>(std::max(x1, x2)) - left) / cellWidth;
    int64_t r0 = (static_cast<int64_t>(std::min(y1, y2)) - top) / cellHeight;
    int64_t r1 = (static_cast<int64_t>(std::max(y1, y2)) - top) / cellHeight;
    c0 = std::max<int64_t>(c0, 0), r0 = std::max<int64_t>(r0, 0);
    c1 = std::min<int64_t>(c1, hcells - 1), r1 = std::min<int64_t>(r1, vcells - 1);
    for (int64_t c = c0; c <= c1; ++c)
        for (int64_t r = r0; r <= r1; ++r) cells[c * vcells + r] = value;
}

void CGrid::AddInstance(CInstance* instance, bool prec) {
    float e = CollisionRoundedMode ? 0.0f : 0.0001f;
    instance->EnsureBoundingBox(true);
    float fl = static_cast<float>(left), ft = static_cast<float>(top);
    float fw = static_cast<float>(cellWidth), fh = static_cast<float>(cellHeight);
    int32_t c0 = CellOf((e + instance->bbox_left - fl) / fw, 0, hcells);
    int32_t c1 = CellOf((instance->bbox_right - e - fl) / fw, -1, hcells - 1);
    int32_t r0 = CellOf((e + instance->bbox_top - ft) / fh, 0, vcells);
    int32_t r1 = CellOf((instance->bbox_bottom - e - ft) / fh, -1, vcells - 1);
    const CSprite* sprite = Sprite_GetByIndex(instance->sprite_index);
    bool exact = prec || (instance->mask_index < 0 && sprite && sprite->collisionKind == 2);
    for (int32_t c = c0; c <= c1; ++c) {
        for (int32_t r = r0; r <= r1; ++r) {
            int32_t& cell = Cell(c, r);
            if (!exact) {
                cell = -1;
                continue;
            }
            if (cell < 0) continue;
            float x1 = static_cast<float>(static_cast<int64_t>(left) + static_cast<int64_t>(c) * cellWidth);
            float y1 = static_cast<float>(static_cast<int64_t>(top) + static_cast<int64_t>(r) * cellHeight);
            float x2 = static_cast<float>(static_cast<int64_t>(left) + static_cast<int64_t>(c + 1) * cellWidth - 1);
            float y2 = static_cast<float>(static_cast<int64_t>(top) + static_cast<int64_t>(r + 1) * cellHeight - 1);
            if (instance->CollisionRectangle(x1, y1, x2, y2, prec)) cell = -1;
        }
    }
}

bool CGrid::FindPath(CPathAsset* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, bool diag) {
    int64_t sc = (static_cast<int64_t>(xs) - left) / cellWidth, sr = (static_cast<int64_t>(ys) - top) / cellHeight;
    int64_t gc = (static_cast<int64_t>(xg) - left) / cellWidth, gr = (static_cast<int64_t>(yg) - top) / cellHeight;
    if (!Inside(sc, sr) || !Inside(gc, gr)) return false;
    int32_t start = static_cast<int32_t>(sc * vcells + sr), goal = static_cast<int32_t>(gc * vcells + gr);
    if (cells[start] == -1 || cells[goal] == -1) return false;

    cells[start] = 1;
    g_Queue.Reset();
    g_Queue.Push(start);
    bool found = false;
    auto open = [&](int32_t c, int32_t r) { return Inside(c, r) && cells[c * vcells + r] == 0; };
    while (g_Queue.count > 0) {
        int32_t b = g_Queue.Pop();
        if (b == goal) {
            found = true;
            break;
        }
        int32_t bc = b / vcells, br = b % vcells;
        int32_t next = cells[b] + 1;
        bool l = open(bc - 1, br), r = open(bc + 1, br), u = open(bc, br - 1), d = open(bc, br + 1);
        bool dl = false, ul = false, dr = false, ur = false;
        if (diag) {
            dl = d && l && open(bc - 1, br + 1);
            ul = u && l && open(bc - 1, br - 1);
            dr = d && r && open(bc + 1, br + 1);
            ur = u && r && open(bc + 1, br - 1);
        }
        auto take = [&](bool yes, int32_t c, int32_t rr) {
            if (!yes) return;
            cells[c * vcells + rr] = next;
            g_Queue.Push(c * vcells + rr);
        };
        take(l, bc - 1, br);
        take(r, bc + 1, br);
        take(u, bc, br - 1);
        take(d, bc, br + 1);
        take(dl, bc - 1, br + 1);
        take(ul, bc - 1, br - 1);
        take(dr, bc + 1, br + 1);
        take(ur, bc + 1, br - 1);
    }

    if (found) {
        // Walked back from the goal, then reversed; the path gets the list in one piece.
        std::vector<PathPoint> walk{{static_cast<float>(xg), static_cast<float>(yg), 100}};
        int32_t c = static_cast<int32_t>(gc), r = static_cast<int32_t>(gr);
        auto holds = [&](int32_t cc, int32_t rr, int32_t value) {
            return Inside(cc, rr) && cells[cc * vcells + rr] == value;
        };
        auto blocked = [&](int32_t cc, int32_t rr) { return Inside(cc, rr) && cells[cc * vcells + rr] == -1; };
        const int32_t moves[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
        const int32_t tried = diag ? 8 : 4;
        while (c * vcells + r != start) {
            int32_t want = cells[c * vcells + r] - 1;
            int32_t k = 0;
            for (; k < tried; ++k) {
                int32_t nc = c + moves[k][0], nr = r + moves[k][1];
                if (!holds(nc, nr, want)) continue;
                if (k >= 4 && (blocked(nc, r) || blocked(c, nr))) continue;
                break;
            }
            if (k == tried) break; // cannot happen: every reached cell has a neighbour one nearer
            c += moves[k][0];
            r += moves[k][1];
            if (c * vcells + r != start)
                walk.push_back({static_cast<float>(static_cast<int64_t>(left) + static_cast<int64_t>(c) * cellWidth +
                                                   cellWidth / 2),
                                static_cast<float>(static_cast<int64_t>(top) + static_cast<int64_t>(r) * cellHeight +
                                                   cellHeight / 2),
                                100});
        }
        walk.push_back({static_cast<float>(xs), static_cast<float>(ys), 100});
        std::reverse(walk.begin(), walk.end());
        path->Clear();
        path->SetKind(0);
        path->SetClosed(false);
        path->SetPoints(walk.data(), static_cast<int32_t>(walk.size()));
    }
    for (int32_t i = 0; i < cellCount; ++i)
        if (cells[i] > 0) cells[i] = 0;
    return found;
}

void CGrid::Draw() {
    constexpr uint32_t kRed = 0x0000FF, kDarkGreen = 0x008000;
    for (int32_t c = 0; c < hcells; ++c) {
        for (int32_t r = 0; r < vcells; ++r) {
            uint32_t colour = Cell(c, r) < 0 ? kRed : kDarkGreen;
            float x1 = static_cast<float>(static_cast<int64_t>(left) + static_cast<int64_t>(c) * cellWidth);
            float y1 = static_cast<float>(static_cast<int64_t>(top) + static_cast<int64_t>(r) * cellHeight);
            float x2 = static_cast<float>(static_cast<int64_t>(left) + static_cast<int64_t>(c + 1) * cellWidth);
            float y2 = static_cast<float>(static_cast<int64_t>(top) + static_cast<int64_t>(r + 1) * cellHeight);
            Draw_RectangleColour(x1, y1, x2, y2, colour, colour, colour, colour, false);
        }
    }
}

// ---- The grid table ----

int32_t MpGrid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth,
                      int32_t cellHeight) {
    if (cellWidth < 1 || cellHeight < 1 || hcells < 0 || vcells < 0 ||
        static_cast<int64_t>(hcells) * vcells > INT32_MAX) {
        RaiseRuntimeError("mp_grid_create :: invalid grid size (%d x %d cells of %d x %d)", hcells, vcells, cellWidth,
                          cellHeight);
        return -1;
    }
    auto* grid = new CGrid(left, top, hcells, vcells, cellWidth, cellHeight);
    if (!grid->cells) {
        delete grid;
        RaiseRuntimeError("mp_grid_create :: out of memory for %d x %d cells", hcells, vcells);
        return -1;
    }
    for (size_t i = 0; i < g_Grids.size(); ++i) {
        if (!g_Grids[i]) {
            g_Grids[i] = grid;
            return static_cast<int32_t>(i);
        }
    }
    g_Grids.push_back(grid);
    return static_cast<int32_t>(g_Grids.size()) - 1;
}

CGrid* MpGrid_Get(int32_t id) {
    if (id < 0 || id >= static_cast<int32_t>(g_Grids.size())) return nullptr;
    return g_Grids[static_cast<size_t>(id)];
}

void MpGrid_Destroy(int32_t id) {
    if (!MpGrid_Get(id)) return;
    delete g_Grids[static_cast<size_t>(id)];
    g_Grids[static_cast<size_t>(id)] = nullptr;
}

void MpGrid_AddCell(int32_t id, int32_t h, int32_t v) {
    CGrid* g = MpGrid_Get(id);
    if (g && g->Inside(h, v)) g->Cell(h, v) = -1;
}

void MpGrid_ClearCell(int32_t id, int32_t h, int32_t v) {
    CGrid* g = MpGrid_Get(id);
    if (g && g->Inside(h, v)) g->Cell(h, v) = 0;
}

int32_t MpGrid_GetCell(int32_t id, int32_t h, int32_t v) {
    CGrid* g = MpGrid_Get(id);
    return g && g->Inside(h, v) ? g->Cell(h, v) : -1;
}

void MpGrid_AddRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (CGrid* g = MpGrid_Get(id)) g->SetRectangle(x1, y1, x2, y2, -1);
}

void MpGrid_ClearRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (CGrid* g = MpGrid_Get(id)) g->SetRectangle(x1, y1, x2, y2, 0);
}

void MpGrid_ClearAll(int32_t id) {
    if (CGrid* g = MpGrid_Get(id)) g->ClearAll();
}

void MpGrid_AddInstance(int32_t id, CInstance* instance, bool prec) {
    if (CGrid* g = MpGrid_Get(id)) g->AddInstance(instance, prec);
}

bool MpGrid_FindPath(int32_t id, CPathAsset* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, bool diag) {
    CGrid* g = MpGrid_Get(id);
    return g && path && g->FindPath(path, xs, ys, xg, yg, diag);
}

void MpGrid_Draw(int32_t id) {
    if (CGrid* g = MpGrid_Get(id)) g->Draw();
}

namespace {
// Both grids, of the same size; else the matching message is raised.
bool GridPair(int32_t grid, int32_t ds, CGrid** g, CDS_Grid** d, const char* invalid, const char* mismatch) {
    *g = MpGrid_Get(grid);
    *d = g_DsGrids.Get(ds);
    if (!*g || !*d) {
        RaiseRuntimeError("%s", invalid);
        return false;
    }
    if ((*g)->hcells != (*d)->m_width || (*g)->vcells != (*d)->m_height) {
        RaiseRuntimeError("%s", mismatch);
        return false;
    }
    return true;
}
} // namespace

void MpGrid_ToDsGrid(int32_t grid, int32_t ds) {
    CGrid* g;
    CDS_Grid* d;
    if (!GridPair(grid, ds, &g, &d, "Invalid source or destination grid",
                  "Error, grid sizes do not match (mp_grid_to_ds_grid) "))
        return;
    RValue value;
    value.flags = 0;
    for (int32_t y = 0; y < g->vcells; ++y) {
        for (int32_t x = 0; x < g->hcells; ++x) {
            RValue_InitReal(&value, g->Cell(x, y));
            d->StoreCell(x, y, &value);
        }
    }
}

void MpGrid_FromDsGrid(int32_t grid, int32_t ds, RValue* func, CInstance*, CInstance*) {
    CGrid* g;
    CDS_Grid* d;
    if (!GridPair(grid, ds, &g, &d, "ds_grid_to_mp_grid :: Invalid source or destination grid",
                  "ds_grid_to_mp_grid :: Error, grid sizes do not match"))
        return;
    int32_t width = d->m_width, height = d->m_height;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const RValue* v = d->Cell(x, y);
            if (!func) {
                g->Cell(x, y) = RValue_AsReal(v) != 0 ? -1 : 0;
                continue;
            }
            RValue args[3];
            for (RValue& a : args) a.flags = 0;
            RValue_CopyInit(&args[0], v);
            RValue_InitReal(&args[1], x);
            RValue_InitReal(&args[2], y);
            RValue result;
            result.flags = 0;
            RValue_InitUndefined(&result);
            Method_Call(nullptr, nullptr, &result, func, 3, args);
            bool hit = RValue_ToBool(&result);
            RValue_Release(&result);
            for (RValue& a : args) RValue_Release(&a);
            // The function may have destroyed or resized either grid.
            if (MpGrid_Get(grid) != g || g_DsGrids.Get(ds) != d || d->m_width != width || d->m_height != height) return;
            g->Cell(x, y) = hit ? -1 : 0;
        }
    }
}

int32_t MotionGrid_Count(int32_t* maxIndex, int32_t* allocated) {
    int32_t count = 0, highest = -1;
    for (size_t i = 0; i < g_Grids.size(); ++i) {
        if (!g_Grids[i]) continue;
        ++count;
        highest = static_cast<int32_t>(i);
    }
    if (maxIndex) *maxIndex = highest;
    if (allocated) *allocated = static_cast<int32_t>(g_Grids.size());
    return count;
}

void MotionGrid_FreeAll() {
    for (CGrid* g : g_Grids) delete g;
    g_Grids.clear();
    g_Grids.shrink_to_fit();
}
