#pragma once
// Motion-planning grids: a rectangle of the room cut into equal cells, each free (0) or
// blocked (-1), with a breadth-first search for the fewest cell steps between two points
// whose result is written into a path. Cells are stored column by column. During a search the
// reached cells hold their distance from the start plus 1; every one is 0 again on return.
#include <cstdint>

class CInstance;
class CPathAsset;
struct RValue;

class CGrid {
public:
    // The sizes must have passed MpGrid_Create's checks.
    CGrid(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight);
    virtual ~CGrid();
    CGrid(const CGrid&) = delete;
    CGrid& operator=(const CGrid&) = delete;

    int32_t left, top;
    int32_t cellWidth, cellHeight;
    int32_t hcells, vcells;
    int32_t* cells = nullptr; // cell (c, r) at c * vcells + r
    int32_t cellCount = 0;

    bool Inside(int64_t c, int64_t r) const { return c >= 0 && c < hcells && r >= 0 && r < vcells; }
    int32_t& Cell(int32_t c, int32_t r) { return cells[static_cast<int64_t>(c) * vcells + r]; }

    void AddInstance(CInstance* instance, bool prec);
    void ClearAll();
    void SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value);
    bool FindPath(CPathAsset* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, bool diag);
    void Draw();
};

// The new grid's id, or -1 when refused: a cell width or height below 1, a negative cell
// count, or more cells than an int32 counts.
int32_t MpGrid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight);
CGrid* MpGrid_Get(int32_t id);
void MpGrid_Destroy(int32_t id);
void MpGrid_AddCell(int32_t id, int32_t h, int32_t v);
void MpGrid_ClearCell(int32_t id, int32_t h, int32_t v);
int32_t MpGrid_GetCell(int32_t id, int32_t h, int32_t v);
void MpGrid_AddRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void MpGrid_ClearRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void MpGrid_ClearAll(int32_t id);
void MpGrid_AddInstance(int32_t id, CInstance* instance, bool prec);
bool MpGrid_FindPath(int32_t id, CPathAsset* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, bool diag);
void MpGrid_Draw(int32_t id);
void MpGrid_ToDsGrid(int32_t grid, int32_t ds);
void MpGrid_FromDsGrid(int32_t grid, int32_t ds, RValue* func, CInstance* self, CInstance* other);
// Grids in use; the highest index holding one (-1 when none) and the slot count.
int32_t MotionGrid_Count(int32_t* maxIndex, int32_t* allocated);
void MotionGrid_FreeAll();
