// Motion-planning grids: cells, rectangles, instances, the search and its path, the table and
// the conversions to and from ds grids.
#include <queue>
#include <random>

#include "Files/Code/Code_Method.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Motion/Motion_Grid.h"
#include "Files/Support/Support_Data_Structures.h"
#include "runner/Files/Path/TestPaths.h"
#include "runner/Files/Run/CommandFixture.h"

namespace {

class GridTest : public CommandTest {
protected:
    void TearDown() override {
        MotionGrid_FreeAll();
        Path_FreeAll();
        FreeAllDataStructures();
        CommandTest::TearDown();
    }
    int32_t path = -1;
    CPathAsset* Path() {
        if (path < 0) path = Path_Add();
        return Path_GetByIndex(path);
    }
    std::vector<std::pair<float, float>> PathPoints() {
        std::vector<std::pair<float, float>> p;
        for (int32_t i = 0; i < Path()->GetPointCount(); ++i) p.push_back({Path()->GetPoint(i).x, Path()->GetPoint(i).y});
        return p;
    }
    static bool AllZeroOrBlocked(int32_t id) {
        CGrid* g = MpGrid_Get(id);
        for (int32_t i = 0; i < g->cellCount; ++i)
            if (g->cells[i] != 0 && g->cells[i] != -1) return false;
        return true;
    }
};

using Points = std::vector<std::pair<float, float>>;

} // namespace

TEST_F(GridTest, BlockedMiddleOfThreeByOne) {
    int32_t g = MpGrid_Create(0, 0, 3, 1, 10, 10);
    MpGrid_AddCell(g, 1, 0);
    for (bool diag : {false, true}) EXPECT_FALSE(MpGrid_FindPath(g, Path(), 5, 5, 25, 5, diag));
    EXPECT_EQ(Path()->GetPointCount(), 0) << "an unreachable goal leaves the path";
    EXPECT_TRUE(AllZeroOrBlocked(g));
}

TEST_F(GridTest, DiagonalRefusedBesideABlockedCell) {
    int32_t g = MpGrid_Create(0, 0, 2, 2, 10, 10);
    MpGrid_AddCell(g, 1, 0);
    ASSERT_TRUE(MpGrid_FindPath(g, Path(), 2, 3, 17, 18, true));
    EXPECT_EQ(PathPoints(), (Points{{2, 3}, {5, 15}, {17, 18}}));
}

TEST_F(GridTest, WalkBackPrefersLeftThenUp) {
    int32_t g = MpGrid_Create(0, 0, 3, 3, 10, 10);
    ASSERT_TRUE(MpGrid_FindPath(g, Path(), 1, 1, 28, 28, false));
    EXPECT_EQ(PathPoints(), (Points{{1, 1}, {5, 15}, {5, 25}, {15, 25}, {28, 28}}));
    for (int32_t c = 0; c < 3; ++c)
        for (int32_t r = 0; r < 3; ++r) EXPECT_EQ(MpGrid_GetCell(g, c, r), 0) << "reached cells are 0 again";
    CPathAsset* p = Path();
    EXPECT_EQ(p->GetKind(), 0);
    EXPECT_FALSE(p->IsClosed());

    ASSERT_TRUE(MpGrid_FindPath(g, Path(), 12, 12, 18, 14, false));
    EXPECT_EQ(PathPoints(), (Points{{12, 12}, {18, 14}})) << "start and goal in one cell";
}

TEST_F(GridTest, OutsideOrBlockedEndsTouchNothing) {
    int32_t g = MpGrid_Create(10, 10, 3, 3, 10, 10);
    MpGrid_AddCell(g, 2, 2);
    Path()->AddPoint(1, 1, 100);
    EXPECT_FALSE(MpGrid_FindPath(g, Path(), 0, 15, 15, 15, false)) << "start left of the grid";
    EXPECT_FALSE(MpGrid_FindPath(g, Path(), 15, 15, 45, 15, false)) << "goal right of it";
    EXPECT_FALSE(MpGrid_FindPath(g, Path(), 15, 15, 35, 35, false)) << "goal blocked";
    EXPECT_FALSE(MpGrid_FindPath(99, Path(), 15, 15, 25, 25, false)) << "no such grid";
    EXPECT_EQ(PathPoints(), (Points{{1, 1}}));
}

TEST_F(GridTest, CellsAndRectangles) {
    int32_t g = MpGrid_Create(100, 50, 4, 3, 10, 20);
    EXPECT_EQ(MpGrid_GetCell(g, 4, 0), -1) << "outside the grid";
    EXPECT_EQ(MpGrid_GetCell(7, 0, 0), -1) << "no such grid";
    MpGrid_AddCell(g, -1, 0);
    MpGrid_AddCell(g, 4, 0);
    // Swapped corners mark the same cells.
    MpGrid_AddRectangle(g, 125, 75, 111, 50);
    int32_t swapped[4][3];
    for (int32_t c = 0; c < 4; ++c)
        for (int32_t r = 0; r < 3; ++r) swapped[c][r] = MpGrid_GetCell(g, c, r);
    MpGrid_ClearAll(g);
    MpGrid_AddRectangle(g, 111, 50, 125, 75);
    for (int32_t c = 0; c < 4; ++c)
        for (int32_t r = 0; r < 3; ++r) {
            EXPECT_EQ(MpGrid_GetCell(g, c, r), swapped[c][r]);
            EXPECT_EQ(MpGrid_GetCell(g, c, r), (c >= 1 && c <= 2 && r <= 1) ? -1 : 0) << c << "," << r;
        }
    // Far outside in every direction: clamped, and no int32 overflow on the way.
    MpGrid_AddRectangle(g, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    EXPECT_EQ(MpGrid_GetCell(g, 3, 2), -1);
    MpGrid_ClearRectangle(g, 0, 0, 115, 55);
    EXPECT_EQ(MpGrid_GetCell(g, 1, 0), 0);
    EXPECT_EQ(MpGrid_GetCell(g, 2, 0), -1);
    MpGrid_ClearCell(g, 3, 2);
    EXPECT_EQ(MpGrid_GetCell(g, 3, 2), 0);
}

TEST_F(GridTest, TableReusesTheLowestFreeIdAndRefusesBadSizes) {
    int32_t a = MpGrid_Create(0, 0, 2, 2, 8, 8);
    int32_t b = MpGrid_Create(0, 0, 2, 2, 8, 8);
    int32_t c = MpGrid_Create(0, 0, 2, 2, 8, 8);
    MpGrid_Destroy(a);
    MpGrid_Destroy(b);
    EXPECT_EQ(MpGrid_Create(0, 0, 1, 1, 8, 8), a);
    int32_t highest = 0, allocated = 0;
    EXPECT_EQ(MotionGrid_Count(&highest, &allocated), 2);
    EXPECT_EQ(highest, c);
    EXPECT_EQ(allocated, 3);
    struct Case {
        int32_t h, v, w, hgt;
    };
    for (Case k : {Case{2, 2, 0, 8}, Case{2, 2, 8, -1}, Case{-1, 2, 8, 8}, Case{65536, 65536, 1, 1}}) {
        std::string error = ErrorFrom([&] { EXPECT_EQ(MpGrid_Create(0, 0, k.h, k.v, k.w, k.hgt), -1); });
        EXPECT_EQ(error.rfind("mp_grid_create :: ", 0), 0u) << error;
    }
    EXPECT_EQ(MotionGrid_Count(nullptr, nullptr), 2);
    MotionGrid_FreeAll();
    EXPECT_EQ(MotionGrid_Count(&highest, &allocated), 0);
    EXPECT_EQ(highest, -1);
}

TEST_F(GridTest, InstancesMarkTheirBoxWithTheInset) {
    int32_t sprite = DefineSprite(0, 0, 15, 15);
    int32_t obj = DefineObject("o_wall", OBJECT_SOLID, sprite);
    for (bool rounded : {false, true}) {
        CollisionRoundedMode = rounded;
        int32_t g = MpGrid_Create(0, 0, 4, 4, 16, 16);
        CInstance* i = Place(obj, 16, 16);
        i->EnsureBoundingBox(false);
        // Make the box end exactly on the cell borders.
        i->bbox_left = 16, i->bbox_top = 16, i->bbox_right = 32, i->bbox_bottom = 32;
        MpGrid_AddInstance(g, i, false);
        EXPECT_EQ(MpGrid_GetCell(g, 1, 1), -1);
        EXPECT_EQ(MpGrid_GetCell(g, 2, 2), rounded ? -1 : 0) << "rounded " << rounded;
        EXPECT_EQ(MpGrid_GetCell(g, 0, 0), 0);
        // Coordinates far beyond the int range are clamped, not converted.
        i->bbox_left = -1e30f, i->bbox_right = 1e30f;
        MpGrid_AddInstance(g, i, false);
        EXPECT_EQ(MpGrid_GetCell(g, 3, 1), -1);
        MpGrid_Destroy(g);
    }
    CollisionRoundedMode = false;
}

TEST_F(GridTest, ConversionsWithDsGrids) {
    int32_t g = MpGrid_Create(0, 0, 3, 2, 10, 10);
    MpGrid_AddCell(g, 2, 1);
    RValue handle;
    handle.flags = 0;
    RValue_InitUndefined(&handle);
    Fast_ds_grid_create(&handle, 3, 2);
    int32_t ds = static_cast<int32_t>(handle.v64 & 0xFFFFFFFF);
    MpGrid_ToDsGrid(g, ds);
    RValue cell;
    cell.flags = 0;
    RValue_InitUndefined(&cell);
    Fast_ds_grid_get(&cell, ds, 2, 1);
    EXPECT_EQ(cell.real, -1.0);
    Fast_ds_grid_get(&cell, ds, 0, 1);
    EXPECT_EQ(cell.real, 0.0);

    RValue seven;
    seven.flags = 0;
    RValue_InitReal(&seven, 7);
    Fast_ds_grid_set(ds, 0, 0, &seven);
    MpGrid_ClearAll(g);
    MpGrid_FromDsGrid(g, ds, nullptr, nullptr, nullptr);
    EXPECT_EQ(MpGrid_GetCell(g, 0, 0), -1);
    EXPECT_EQ(MpGrid_GetCell(g, 2, 1), -1);
    EXPECT_EQ(MpGrid_GetCell(g, 1, 0), 0);

    int32_t small = MpGrid_Create(0, 0, 2, 2, 10, 10);
    EXPECT_EQ(ErrorFrom([&] { MpGrid_ToDsGrid(small, ds); }), "Error, grid sizes do not match (mp_grid_to_ds_grid) ");
    EXPECT_EQ(ErrorFrom([&] { MpGrid_ToDsGrid(42, ds); }), "Invalid source or destination grid");
    EXPECT_EQ(ErrorFrom([&] { MpGrid_FromDsGrid(g, 42, nullptr, nullptr, nullptr); }),
              "ds_grid_to_mp_grid :: Invalid source or destination grid");
    EXPECT_EQ(ErrorFrom([&] { MpGrid_FromDsGrid(small, ds, nullptr, nullptr, nullptr); }),
              "ds_grid_to_mp_grid :: Error, grid sizes do not match");
}

namespace {
int32_t g_CalledGrid = -1;
int g_Calls = 0;
// ds_grid_to_mp_grid's function: blocks every cell, and destroys the grid at its second call.
RValue& BlockAndDestroy(CInstance*, CInstance*, RValue& result, int, RValue**) {
    if (++g_Calls == 2) MpGrid_Destroy(g_CalledGrid);
    RValue_Release(&result);
    RValue_InitReal(&result, 1);
    return result;
}
} // namespace

TEST_F(GridTest, FromDsGridStopsWhenTheFunctionDestroysTheGrid) {
    g_CalledGrid = MpGrid_Create(0, 0, 2, 2, 10, 10);
    RValue handle;
    handle.flags = 0;
    RValue_InitUndefined(&handle);
    Fast_ds_grid_create(&handle, 2, 2);
    int32_t ds = static_cast<int32_t>(handle.v64 & 0xFFFFFFFF);
    RValue method;
    method.flags = 0;
    RValue_InitUndefined(&method);
    RValue_SetMethod(&method, BlockAndDestroy, nullptr);
    g_Calls = 0;
    MpGrid_FromDsGrid(g_CalledGrid, ds, &method, nullptr, nullptr);
    EXPECT_EQ(g_Calls, 2) << "no call after the grid is gone";
    EXPECT_EQ(MpGrid_Get(g_CalledGrid), nullptr);
    RValue_Release(&method);
}

// The search against a plain breadth-first search of its own on random grids: the same number
// of cell steps, every step a legal move, and the cells clean afterwards.
TEST_F(GridTest, SearchMatchesAnIndependentBreadthFirstSearch) {
    std::mt19937 random(1234);
    constexpr int32_t W = 23, H = 17, S = 8;
    int32_t g = MpGrid_Create(0, 0, W, H, S, S);
    CGrid* grid = MpGrid_Get(g);
    int32_t found = 0;
    for (int round = 0; round < 200; ++round) {
        bool diag = round % 2 == 1;
        MpGrid_ClearAll(g);
        for (int32_t c = 0; c < W; ++c)
            for (int32_t r = 0; r < H; ++r)
                if (random() % 100 < 30) MpGrid_AddCell(g, c, r);
        int32_t sc = random() % W, sr = random() % H, gc = random() % W, gr = random() % H;
        std::vector<int32_t> blocked(grid->cells, grid->cells + grid->cellCount);
        auto free = [&](int32_t c, int32_t r) { return c >= 0 && c < W && r >= 0 && r < H && blocked[c * H + r] == 0; };

        // The reference: distances by a breadth-first search of its own. A diagonal move needs
        // both sides beside it free and not yet reached, and a cell's neighbours are judged
        // before any of them is marked; so with diagonals a side reached first can make a
        // path one step longer than the geometric shortest, and the visiting order matters.
        std::vector<int32_t> dist(static_cast<size_t>(W * H), -1);
        auto unseen = [&](int32_t c, int32_t r) { return free(c, r) && dist[c * H + r] < 0; };
        std::queue<std::pair<int32_t, int32_t>> q;
        if (free(sc, sr)) {
            dist[sc * H + sr] = 0;
            q.push({sc, sr});
        }
        while (!q.empty()) {
            auto [c, r] = q.front();
            q.pop();
            const int32_t moves[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, 1}, {-1, -1}, {1, 1}, {1, -1}};
            bool take[8];
            for (int k = 0; k < 8; ++k) {
                int32_t dc = moves[k][0], dr = moves[k][1];
                take[k] = unseen(c + dc, r + dr) &&
                          (k < 4 || (diag && unseen(c + dc, r) && unseen(c, r + dr)));
            }
            for (int k = 0; k < 8; ++k) {
                if (!take[k]) continue;
                dist[(c + moves[k][0]) * H + r + moves[k][1]] = dist[c * H + r] + 1;
                q.push({c + moves[k][0], r + moves[k][1]});
            }
        }
        int32_t expected = free(gc, gr) ? dist[gc * H + gr] : -1;
        Path()->Clear();
        bool ok = MpGrid_FindPath(g, Path(), sc * S + 1, sr * S + 2, gc * S + 3, gr * S + 4, diag);
        EXPECT_EQ(ok, expected >= 0) << "round " << round;
        EXPECT_TRUE(AllZeroOrBlocked(g)) << "round " << round;
        if (!ok) continue;
        ++found;
        Points p = PathPoints();
        int32_t steps = static_cast<int32_t>(p.size()) - 1;
        if (sc == gc && sr == gr) steps = 0;
        EXPECT_EQ(steps, expected) << "round " << round;
        // Every step goes to a neighbouring free cell, diagonals only past two free sides.
        int32_t c = sc, r = sr;
        for (size_t k = 1; k < p.size() && steps > 0; ++k) {
            int32_t nc = static_cast<int32_t>(p[k].first) / S, nr = static_cast<int32_t>(p[k].second) / S;
            int32_t dc = nc - c, dr = nr - r;
            EXPECT_TRUE(std::abs(dc) <= 1 && std::abs(dr) <= 1 && (dc || dr)) << "round " << round;
            if (dc && dr) {
                EXPECT_TRUE(diag && free(c + dc, r) && free(c, r + dr)) << "round " << round;
            }
            EXPECT_TRUE(free(nc, nr));
            c = nc, r = nr;
        }
    }
    EXPECT_GT(found, 40) << "the random grids must give real paths";
}

TEST_F(GridTest, SearchQueueGrowsOnAGridOfManyCells) {
    // A free 200 x 200 grid queues far more than the first 4,096 entries.
    int32_t g = MpGrid_Create(0, 0, 200, 200, 1, 1);
    ASSERT_TRUE(MpGrid_FindPath(g, Path(), 0, 0, 199, 199, true));
    EXPECT_EQ(Path()->GetPointCount(), 200);
    EXPECT_TRUE(AllZeroOrBlocked(g));
}

TEST_F(GridTest, DrawFillsEachCellRedWhenBlockedElseDarkGreen) {
    // Each cell is a filled rectangle: the second corner takes the primitive offset (1) and, being
    // integral, its hundredth; the draw alpha tops the colour.
    for (bool blocked : {false, true}) {
        int32_t g = MpGrid_Create(10, 20, 1, 1, 8, 4);
        if (blocked) MpGrid_AddCell(g, 0, 0);
        g_Batch.vertexCount = 0;
        MpGrid_Draw(g);
        ASSERT_EQ(g_Batch.vertexCount, 6) << "two triangles a cell";
        const auto* v = reinterpret_cast<const PrimVertex*>(g_Batch.vertexBlock);
        EXPECT_EQ(v[0].x, 10.0f);
        EXPECT_EQ(v[0].y, 20.0f);
        EXPECT_EQ(v[2].x, 19.01f);
        EXPECT_EQ(v[2].y, 25.01f);
        for (int k = 0; k < 6; ++k) EXPECT_EQ(v[k].colour, (blocked ? 0x0000FFu : 0x008000u) | g_DrawAlpha << 24);
        g_Batch.vertexCount = 0;
        MpGrid_Destroy(g);
    }
}
