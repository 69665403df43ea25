// load_csv: files of the save area (or the bundle) read into a new ds_grid of strings, one row per
// non-empty line, fields split at commas outside double quotes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/Code_RefTypes.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Support/Support_CSV.h"
#include "Files/Support/Support_Data_Structures.h"
#include "runner/Files/Function/FileFixture.h"

namespace {

class CsvTest : public filetest::FileTest {
protected:
    // The grid load_csv makes of a save-area file with these bytes, row by row ("=0" for a cell
    // still holding its initial real 0); the grid index in *index.
    std::vector<std::vector<std::string>> Load(const std::string& bytes, int32_t* index = nullptr) {
        gamefolder::WriteBytes(save / "data.csv", bytes);
        Value out;
        Str name("data.csv");
        Call("load_csv", out, {&name.v});
        EXPECT_EQ(RValue_Kind(&out.v), VALUE_REF);
        EXPECT_EQ(Ref_Tag(out.v.v64), DS_TAG_GRID);
        int32_t grid = Ref_Index(out.v.v64);
        if (index) *index = grid;
        std::vector<std::vector<std::string>> rows;
        CDS_Grid* g = g_DsGrids.Get(grid);
        for (int32_t y = 0; g && y < g->m_height; ++y) {
            rows.emplace_back();
            for (int32_t x = 0; x < g->m_width; ++x) {
                const RValue* cell = g->Cell(x, y);
                rows.back().push_back(RValue_Kind(cell) == VALUE_STRING ? RValue_StringOrEmpty(cell)
                                                                         : "=" + std::to_string(int(cell->real)));
            }
        }
        return rows;
    }
};

using Rows = std::vector<std::vector<std::string>>;

TEST_F(CsvTest, FilesBecomeGridsOfStrings) {
    struct Case {
        const char* what;
        std::string bytes;
        Rows want;
    } cases[] = {
        {"CR LF rows", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"a byte-order mark is skipped", "\xEF\xBB\xBF" "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"blank lines make no rows", "\r\n\na,b\r\n\r\n\n\rc,d", {{"a", "b"}, {"c", "d"}}},
        {"LF and lone CR end lines", "a\nb\rc", {{"a"}, {"b"}, {"c"}}},
        {"a quoted comma and a doubled quote", "\"x, \"\"y\"\"\",z\n", {{"x, \"y\"", "z"}}},
        {"a field spanning two lines", "\"one\r\ntwo\",3\nx,y\n", {{"one\r\ntwo", "3"}, {"x", "y"}}},
        {"longer rows lose fields, shorter ones keep 0", "a,b\nc,d,e\nf\n", {{"a", "b"}, {"c", "d"}, {"f", "=0"}}},
        {"quotes anywhere in a field", "ab\"c,d\"e,f\n", {{"abc,de", "f"}}},
        {"empty fields", ",\n,x", {{"", ""}, {"", "x"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Load(c.bytes), c.want);
    }
}

TEST_F(CsvTest, NothingToReadGivesGridMinusOne) {
    int32_t grids = g_DsGrids.count, index = 0;
    for (const char* bytes : {"", "\r\n\n\r", "\xEF\xBB\xBF"}) {
        EXPECT_TRUE(Load(bytes, &index).empty());
        EXPECT_EQ(index, -1);
    }
    Value out;
    Str missing("nowhere.csv");
    Call("load_csv", out, {&missing.v});
    EXPECT_EQ(Ref_Index(out.v.v64), -1);
    EXPECT_EQ(g_DsGrids.count, grids) << "no grid made";
    Real number(3);
    EXPECT_EQ(Error("load_csv", {&number.v}), "load_csv - parameter should be a filename");
}

// A first line of many commas over many lines is refused before the grid is made.
TEST_F(CsvTest, TooManyCellsAreRefused) {
    std::string bytes(1 << 12, ',');
    for (int i = 0; i < (1 << 12) + 8; ++i) bytes += "x\n";
    int32_t index = 0;
    EXPECT_TRUE(Load(bytes, &index).empty());
    EXPECT_EQ(index, -1);
    EXPECT_NE(filetest::g_Log.find("more than 16777216"), std::string::npos) << filetest::g_Log;
}

} // namespace
