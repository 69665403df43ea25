// Path assets: the derived list, positions, editing, drawing, the table and the PATH chunk.
#include <cstring>

#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Runner/Runner_Form.h"
#include "datafile/DataFileWriter.h"
#include "runner/Files/Path/TestPaths.h"
#include "runner/RuntimeFixture.h"

namespace {

struct Derived {
    float x, y;
};

std::vector<Derived> DerivedOf(const CPathAsset* p) {
    std::vector<Derived> d;
    for (int32_t i = 0; i < p->derivedCount; ++i) d.push_back({p->derived[i].x, p->derived[i].y});
    return d;
}

bool operator==(const Derived& a, const Derived& b) { return a.x == b.x && a.y == b.y; }
std::ostream& operator<<(std::ostream& o, const Derived& d) { return o << "(" << d.x << ", " << d.y << ")"; }

class PathTest : public RuntimeTest {
protected:
    void TearDown() override {
        Path_FreeAll();
        GameData_SetImage(nullptr, 0);
        RuntimeTest::TearDown();
    }
    static CPathAsset* Make(const std::vector<PathPoint>& points, bool closed, int32_t kind, int32_t precision = 4) {
        return Path_GetByIndex(MakePath(points, closed, kind, precision));
    }

    // Loads a PATH chunk of a whole file image as the loader does.
    std::vector<uint8_t> image;
    bool Load(datafile::Writer& w) {
        image = w.Build();
        return LoadChunk("PATH");
    }
    bool LoadChunk(const char* tag) {
        GameData_SetImage(image.data(), static_cast<uint32_t>(image.size()));
        for (size_t at = 8; at + 8 <= image.size();) {
            uint32_t length = 0;
            std::memcpy(&length, &image[at + 4], 4);
            if (std::memcmp(&image[at], tag, 4) == 0) return Path_LoadChunk(&image[at + 8], length, image.data());
            at += 8 + length;
        }
        return false;
    }
    // Byte position of a chunk's payload.
    size_t PayloadOf(const char* tag) const {
        for (size_t at = 8; at + 8 <= image.size();) {
            uint32_t length = 0;
            std::memcpy(&length, &image[at + 4], 4);
            if (std::memcmp(&image[at], tag, 4) == 0) return at + 8;
            at += 8 + length;
        }
        return 0;
    }
};

} // namespace

TEST_F(PathTest, NewPathIsClosedStraightAndEmpty) {
    CPathAsset* p = Path_GetByIndex(Path_Add());
    EXPECT_TRUE(p->IsClosed());
    EXPECT_EQ(p->GetKind(), 0);
    EXPECT_EQ(p->GetPrecision(), 4);
    float x, y, s;
    p->GetPosition(0.5f, &x, &y, &s);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(s, 100.0f);
    EXPECT_EQ(Path_GetName(0), std::string("__newpath0"));
}

TEST_F(PathTest, DerivedLists) {
    struct Case {
        const char* what;
        std::vector<PathPoint> points;
        bool closed;
        int32_t kind, precision;
        std::vector<Derived> derived;
    };
    const std::vector<Case> cases = {
        {"straight closed two points", {{0, 0, 100}, {10, 0, 100}}, true, 0, 4, {{0, 0}, {10, 0}, {0, 0}}},
        {"smooth open three points at precision 1",
         {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}},
         false,
         1,
         1,
         {{0, 0}, {87.5f, 12.5f}, {100, 100}}},
        {"smooth open one point", {{3, 4, 100}}, false, 1, 4, {{3, 4}, {3, 4}}},
        {"smooth open two points", {{0, 0, 100}, {50, 0, 100}}, false, 1, 4, {{0, 0}, {50, 0}}},
        {"smooth closed one point", {{3, 4, 100}}, true, 1, 2, {{3, 4}, {3, 4}}},
        {"smooth closed at precision 0 is empty", {{0, 0, 100}, {50, 0, 100}, {50, 50, 100}}, true, 1, 0, {}},
        {"kind 5 is straight", {{0, 0, 100}, {5, 5, 100}}, false, 5, 4, {{0, 0}, {5, 5}}},
    };
    for (const Case& c : cases) {
        CPathAsset* p = Make(c.points, c.closed, c.kind, c.precision);
        EXPECT_EQ(DerivedOf(p), c.derived) << c.what;
    }
    CPathAsset* closedLine = Make({{0, 0, 100}, {10, 0, 100}}, true, 0);
    EXPECT_EQ(closedLine->GetLength(), 20.0f);
    EXPECT_EQ(closedLine->GetX(0.75f), 5.0f);
    EXPECT_EQ(closedLine->GetY(0.75f), 0.0f);
}

TEST_F(PathTest, ShortControlPolygonGivesOneCurvePointPerPiece) {
    // Neighbouring points within 4 units: no piece subdivides, whatever the precision.
    for (int32_t precision = 1; precision <= 8; ++precision) {
        CPathAsset* p = Make({{0, 0, 100}, {3, 0, 100}, {3, 3, 100}, {0, 3, 100}}, true, 1, precision);
        EXPECT_EQ(p->derivedCount, 4 + 1) << "four pieces and the closing point, precision " << precision;
    }
    // A long one subdivides up to 2^k - 1 points per piece.
    CPathAsset* p = Make({{0, 0, 100}, {1000, 0, 100}, {1000, 1000, 100}}, false, 1, 3);
    EXPECT_EQ(p->derivedCount, 2 + 7);
}

TEST_F(PathTest, PositionInterpolatesSpeedAndClampsPlace) {
    CPathAsset* p = Make({{0, 0, 100}, {100, 0, 50}}, false, 0);
    float x, y, s;
    p->GetPosition(0.5f, &x, &y, &s);
    EXPECT_EQ(x, 50.0f);
    EXPECT_EQ(s, 75.0f);
    p->GetPosition(-1, &x, &y, &s);
    EXPECT_EQ(x, 0.0f);
    p->GetPosition(7, &x, &y, &s);
    EXPECT_EQ(x, 100.0f);
    // Repeated points make a zero-length segment: its first point.
    CPathAsset* q = Make({{0, 0, 100}, {10, 0, 100}, {10, 0, 100}, {20, 0, 100}}, false, 0);
    EXPECT_EQ(q->GetX(0.5f), 10.0f);
}

TEST_F(PathTest, SettersAndPointBounds) {
    CPathAsset* p = Make({}, false, 0);
    struct Case {
        int32_t given, stored;
    };
    for (Case c : {Case{12, 8}, Case{-1, 0}, Case{3, 3}}) {
        p->SetPrecision(c.given);
        EXPECT_EQ(p->GetPrecision(), c.stored) << c.given;
    }
    for (Case c : {Case{5, 0}, Case{-1, 0}, Case{1, 1}, Case{0, 0}}) {
        p->SetKind(c.given);
        EXPECT_EQ(p->GetKind(), c.stored) << c.given;
    }
    p->SetKind(0);
    EXPECT_EQ(p->AddPoint(0, 0, 100), 0);
    p->InsertPoint(1, 10, 0, 100); // at pointCount: appends
    EXPECT_EQ(p->GetPointCount(), 2);
    p->InsertPoint(3, 99, 0, 100); // past it: nothing
    p->InsertPoint(-1, 99, 0, 100);
    EXPECT_EQ(p->GetPointCount(), 2);
    p->InsertPoint(0, -10, 0, 100);
    EXPECT_EQ(p->GetPoint(0).x, -10.0f);
    EXPECT_EQ(p->GetLength(), 20.0f) << "every edit rebuilds the derived list";
    p->ChangePoint(5, 1, 1, 1);
    p->DeletePoint(-1);
    EXPECT_EQ(p->GetPointCount(), 3);
    EXPECT_EQ(p->GetPoint(7).speed, 1.0f) << "outside the points: the default point";
    p->DeletePoint(0);
    EXPECT_EQ(p->GetPoint(0).x, 0.0f);
}

TEST_F(PathTest, TransformsAboutTheCentre) {
    CPathAsset* p = Make({{0, 0, 100}, {10, 0, 100}, {10, 20, 100}}, false, 0);
    p->Flip();
    EXPECT_EQ(p->GetPoint(0).y, 20.0f);
    p->Mirror();
    EXPECT_EQ(p->GetPoint(0).x, 10.0f);
    p->Rescale(2, 1);
    EXPECT_EQ(p->GetPoint(0).x, 15.0f);
    EXPECT_EQ(p->GetPoint(1).x, -5.0f);
    p->Shift(5, 1);
    EXPECT_EQ(p->GetPoint(1).x, 0.0f);
    EXPECT_EQ(p->GetPoint(1).y, 21.0f);
    p->Reverse();
    EXPECT_EQ(p->GetPoint(2).x, 20.0f);

    CPathAsset* r = Make({{0, 0, 100}, {10, 0, 100}}, false, 0);
    r->Rotate(90);
    // Anticlockwise on screen about (5, 0): the first point goes below the centre (y grows down).
    EXPECT_NEAR(r->GetPoint(0).x, 5.0f, 1e-5);
    EXPECT_NEAR(r->GetPoint(0).y, 5.0f, 1e-5);
}

TEST_F(PathTest, AppendToItselfCopiesThePointsFirst) {
    CPathAsset* p = Make({{0, 0, 100}, {1, 0, 100}, {2, 0, 100}, {3, 0, 100}, {4, 0, 100}, {5, 0, 100}}, false, 0);
    p->Append(p);
    ASSERT_EQ(p->GetPointCount(), 12);
    for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(p->GetPoint(i).x, static_cast<float>(i % 6));
    p->Append(nullptr);
    EXPECT_EQ(p->GetPointCount(), 12);
}

TEST_F(PathTest, TableAddDeleteDuplicateAssignFind) {
    int32_t a = MakePath({{0, 0, 100}, {10, 0, 100}}, true, 1, 2);
    int32_t b = Path_Add();
    EXPECT_TRUE(Path_Delete(b));
    EXPECT_FALSE(Path_Delete(b));
    EXPECT_FALSE(Path_Exists(b));
    EXPECT_EQ(Path_GetName(b), std::string("<undefined>"));
    int32_t c = Path_Add();
    EXPECT_EQ(c, b + 1) << "slots are never reused";
    EXPECT_EQ(Path_Count(), 3);
    EXPECT_EQ(Path_CountExisting(), 2);
    std::vector<int32_t> ids;
    Path_GetIds(&ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{a, c}));
    EXPECT_EQ(Path_Find("__newpath2"), c);
    EXPECT_EQ(Path_Find("__newpath1"), -1) << "a deleted path is not found";

    int32_t d = Path_Duplicate(a);
    EXPECT_EQ(d, 3);
    EXPECT_EQ(Path_GetName(d), std::string("__newpath3"));
    EXPECT_EQ(Path_GetByIndex(d)->GetLength(), Path_GetByIndex(a)->GetLength());
    EXPECT_EQ(Path_GetByIndex(d)->GetPrecision(), 2);
    EXPECT_EQ(Path_Duplicate(b), -1);

    EXPECT_TRUE(Path_Assign(b, a)) << "an empty target slot gets a new path";
    EXPECT_EQ(Path_GetByIndex(b)->GetPointCount(), 2);
    EXPECT_EQ(Path_GetName(b), std::string("<undefined>")) << "with no name";
    EXPECT_FALSE(Path_Assign(99, a));
    EXPECT_FALSE(Path_Assign(a, 99));
    EXPECT_EQ(ErrorFrom([&] { Path_Assign(a, a); }), "ERROR: Can not assign a path to itself!");
}

TEST_F(PathTest, DrawVertexCounts) {
    struct Case {
        const char* what;
        std::vector<PathPoint> points;
        bool closed;
        int32_t vertices;
    };
    const std::vector<Case> cases = {
        {"empty", {}, true, 0},
        {"length 3 open: N = 1 (0.75 rounded)", {{0, 0, 100}, {3, 0, 100}}, false, 1},
        {"length 6 closed: N = 2 (1.5 to even), plus 1", {{0, 0, 100}, {3, 0, 100}}, true, 3},
        {"length 1 closed: N = 0 draws nothing", {{0, 0, 100}, {0.5f, 0, 100}}, true, 0},
        {"length 10 open: N = 2 (2.5 to even)", {{0, 0, 100}, {10, 0, 100}}, false, 2},
    };
    for (const Case& c : cases) {
        CPathAsset* p = Make(c.points, c.closed, 0);
        g_Batch.vertexCount = 0;
        p->Draw(0, 0, true);
        EXPECT_EQ(g_Batch.vertexCount, c.vertices) << c.what;
    }
    // A closed path of length 3: vertices at t = 0 and 0.5, offset so the start is at (100, 50).
    CPathAsset* p = Make({{10, 0, 100}, {11.5f, 0, 100}}, true, 0);
    g_Batch.vertexCount = 0;
    p->Draw(100, 50, false);
    ASSERT_EQ(g_Batch.vertexCount, 2);
    const float* v = reinterpret_cast<const float*>(g_Batch.vertexBlock);
    EXPECT_EQ(v[0], 100.0f);
    EXPECT_EQ(v[1], 50.0f);
    EXPECT_EQ(v[4], 101.5f) << "half way round is the far point";
    g_Batch.vertexCount = 0;
}

TEST_F(PathTest, ChunkLoadsPathsAndEmptySlots) {
    datafile::Writer w;
    w.Paths({{true, "pth_a", 1, true, 2, {{0, 0, 100}, {100, 0, 50}, {100, 100, 100}}},
             {false, "", 0, false, 4, {}},
             {true, "pth_b", 0, false, 99, {{1, 2, 100}, {1, 12, 100}}}});
    ASSERT_TRUE(Load(w));
    EXPECT_EQ(Path_Count(), 3);
    EXPECT_EQ(Path_CountExisting(), 2);
    EXPECT_EQ(Path_Find("pth_b"), 2);
    CPathAsset* a = Path_GetByIndex(0);
    EXPECT_TRUE(a->IsClosed());
    EXPECT_EQ(a->GetKind(), 1);
    EXPECT_EQ(a->GetPoint(1).speed, 50.0f);
    EXPECT_EQ(Path_GetByIndex(2)->GetPrecision(), 99) << "precision as stored";
    EXPECT_EQ(Path_GetByIndex(2)->GetLength(), 10.0f);
}

TEST_F(PathTest, DamagedChunksFailTheLoad) {
    datafile::Writer w;
    w.Paths({{true, "pth", 0, false, 4, {{0, 0, 100}, {10, 0, 100}}}});
    image = w.Build();
    size_t payload = PayloadOf("PATH");
    auto patched = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> saved = image;
        std::memcpy(&image[at], &v, 4);
        bool ok = LoadChunk("PATH");
        image = saved;
        return ok;
    };
    uint32_t record = 0;
    std::memcpy(&record, &image[payload + 4], 4);
    EXPECT_TRUE(LoadChunk("PATH"));
    EXPECT_FALSE(patched(payload, 0x80000000u)) << "negative count";
    EXPECT_FALSE(patched(payload, 1000)) << "offsets past the chunk";
    EXPECT_FALSE(patched(payload + 4, static_cast<uint32_t>(image.size()) - 8)) << "record past the file";
    EXPECT_FALSE(patched(record + 16, 1000000)) << "points past the file";
    EXPECT_FALSE(patched(record + 16, 0xFFFFFFFFu)) << "negative point count";
    EXPECT_FALSE(patched(record, static_cast<uint32_t>(image.size()) + 10)) << "name past the file";
}

TEST_F(PathTest, LargeStoredPrecisionIsRefusedNotSubdividedWithoutBound) {
    datafile::Writer w;
    w.Paths({{true, "huge", 1, true, 60, {{0, 0, 100}, {3e30f, 0, 100}, {3e30f, 3e30f, 100}}}});
    EXPECT_FALSE(Load(w));
    datafile::Writer ok;
    ok.Paths({{true, "deep", 1, true, 60, {{0, 0, 100}, {300, 0, 100}, {300, 300, 100}}}});
    EXPECT_TRUE(Load(ok)) << "a deep precision on a small path stops at 4 units";
}
