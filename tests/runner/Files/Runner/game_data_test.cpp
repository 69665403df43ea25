// The pre-scan, the header, the chunk dispatcher and malformed data files.
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "datafile/RoomWriter.h"
#include "runner/Files/Runner/LoadFixture.h"

using datafile::Writer;

namespace {
class GameDataTest : public LoadTest {};
} // namespace

TEST_F(GameDataTest, HeaderIsReadByThePreScanAndTheDispatcher) {
    Writer w;
    w.header.gameName = "Demo";
    w.header.displayName = "Demo Caption";
    w.header.windowWidth = 1280;
    w.header.windowHeight = 720;
    w.header.windowFlags = 1;
    w.header.gameId = 77;
    w.header.roomOrder = {2, 0, 1};
    w.header.fps = 30.0f;
    w.header.noDebug = 1;
    Use(w);
    EXPECT_EQ(PreScan(), "<no error>");
    EXPECT_STREQ(g_GameName, "Demo");
    EXPECT_STREQ(g_DisplayName, "Demo Caption");
    EXPECT_STREQ(g_ConfigName, "Default");
    EXPECT_EQ(g_WindowWidth, 1280);
    EXPECT_EQ(g_WindowHeight, 720);
    EXPECT_EQ(g_WindowFlags, 1u);
    EXPECT_TRUE(g_NoDebug);
    EXPECT_TRUE(g_NewReferenceFormat);
    EXPECT_TRUE(Logged("Get Header Information\nInitKWLFunctions\nGame..Math..") && Logged("Multiplayer..Fini\n"));
    EXPECT_TRUE(Load());
    EXPECT_EQ(g_RoomOrder, (std::vector<int32_t>{2, 0, 1}));
    EXPECT_EQ(GameSpeed_GetFPS(), 30.0);
    EXPECT_EQ(g_GameId, 77);
    EXPECT_TRUE(Logged("Process Chunk: GEN8   "));
    EXPECT_TRUE(Logged("VXC lookup took "));
}

TEST_F(GameDataTest, InAWindowClearsTheFullScreenBit) {
    Writer w;
    w.header.windowFlags = 0x2001;
    Use(w);
    g_InAWindow = true;
    EXPECT_EQ(PreScan(), "<no error>");
    g_InAWindow = false;
    EXPECT_EQ(g_WindowFlags, 0x2000u);
}

TEST_F(GameDataTest, OldHeaderKeepsTheDefaultWindowAndReadsTheRoomOrderAt0x2C) {
    Writer w;
    w.writeHeader = false;
    auto& h = w.Chunk("GEN8");
    h.U8(1).U8(7).U16(0).U32(0).U32(0).U32(0).U32(0).U32(5).Zeros(16).String("Old");
    h.U32(2).U32(1).U32(0); // room order at 0x2C
    Use(w);
    EXPECT_EQ(PreScan(), "<no error>");
    EXPECT_EQ(g_WindowWidth, 800);
    EXPECT_EQ(g_WindowHeight, 480);
    EXPECT_TRUE(Load());
    EXPECT_EQ(g_RoomOrder, (std::vector<int32_t>{1, 0}));
    EXPECT_FALSE(g_NewReferenceFormat);
}

TEST_F(GameDataTest, SizeMismatchIsAScriptErrorAndSkipsEveryChunk) {
    Writer w;
    w.Features({"x"});
    Use(w);
    image.push_back(0);
    std::string expected = "Error attempting to load wad file with unexpected size " + std::to_string(image.size()) +
                           " szFORM " + std::to_string(image.size() - 9) + "\n";
    EXPECT_EQ(PreScan(), expected);
    EXPECT_TRUE(Load());
    EXPECT_TRUE(g_FeatureNames.empty());
}

TEST_F(GameDataTest, UnknownChunkFailsTheLoadAfterTheWalk) {
    Writer w;
    w.Chunk("ZZZZ").U32(1);
    w.Features({"after"});
    w.Chunk("NINE").U32(0);
    Use(w);
    EXPECT_EQ(PreScan(), "<no error>");
    EXPECT_FALSE(Load());
    EXPECT_TRUE(Logged("unknown Chunk ZZZZ:1515870810\n"));
    EXPECT_EQ(g_FeatureNames.size(), 1u) << "the walk goes on";
    EXPECT_TRUE(Logged("Nine-slice resource type not handled yet\n"));
}

TEST_F(GameDataTest, Gen7HeaderPassesThePreScanButNotTheDispatcher) {
    Writer w;
    w.header.tag = "GEN7";
    w.header.gameName = "Seven";
    Use(w);
    EXPECT_EQ(PreScan(), "<no error>");
    EXPECT_STREQ(g_GameName, "Seven");
    EXPECT_FALSE(Load());
    EXPECT_TRUE(Logged("unknown Chunk GEN7:"));
}

TEST_F(GameDataTest, RunnerChunksAreKept) {
    Writer w;
    w.CodeList("GLOB", {3, 4});
    w.CodeList("KWEN", {9});
    w.Features({"a", "b"});
    w.Chunk("ROOM").U32(0); // read by a later subsystem: accepted and skipped
    Use(w);
    EXPECT_EQ(PreScan(), "<no error>");
    EXPECT_TRUE(Load());
    EXPECT_EQ(g_GlobalScripts, (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(g_GameEndScripts, (std::vector<int32_t>{9}));
    ASSERT_EQ(g_FeatureNames.size(), 2u);
    EXPECT_STREQ(g_FeatureNames[1], "b");
}

TEST_F(GameDataTest, TexturePageItemsGetTheirTextureIds) {
    GR_Texture_FreeAll();
    Writer w;
    datafile::Label item0 = w.NewLabel(), item1 = w.NewLabel(), tex0 = w.NewLabel(), tex1 = w.NewLabel();
    auto& tpag = w.Chunk("TPAG");
    tpag.U32(2).Ref(item0).Ref(item1);
    tpag.Place(item0).Zeros(20).U16(1);
    tpag.Place(item1).Zeros(20).U16(5); // no such TXTR entry
    auto& txtr = w.Chunk("TXTR");
    txtr.U32(2).Ref(tex0).Ref(tex1);
    txtr.Place(tex0).U32(0).U32(0).U32(0).U32(16).U32(16).U32(0).U32(0);
    txtr.Place(tex1).U32(0).U32(0).U32(0).U32(8).U32(8).U32(0).U32(0);
    Use(w);
    EXPECT_EQ(PreScan(), "<no error>");
    EXPECT_TRUE(Load());
    size_t items = ChunkAt("TPAG") + 8 + 12;
    EXPECT_EQ(image[items + 20] | image[items + 21] << 8, g_TextureIds[1]);
    EXPECT_EQ(image[items + 22 + 20], 5) << "an index out of range is kept";
    EXPECT_TRUE(Logged("what!!!!\n"));
}

// Every offset, count and string read from the file is checked: each damaged file fails the
// load cleanly.
TEST_F(GameDataTest, DamagedFilesFailCleanly) {
    struct Case {
        const char* name;
        void (*damage)(LoadTest& t);
        bool preScanFails;
    };
    auto build = [](LoadTest& t) {
        Writer w;
        w.header.roomOrder = {0};
        w.Features({"feature"});
        w.Chunk("TPAG").U32(0);
        w.Chunk("TXTR").U32(0);
        w.CodeList("GLOB", {1});
        t.image = w.Build();
    };
    const Case cases[] = {
        {"chunk length past the end", [](LoadTest& t) { t.PutU32(t.ChunkAt("FEAT") + 4, 1000000); }, true},
        {"string table count too large", [](LoadTest& t) { t.PutU32(t.ChunkAt("STRG") + 8, 0x40000000); }, true},
        {"header string outside the file", [](LoadTest& t) { t.PutU32(t.ChunkAt("GEN8") + 8 + 0x28, 0xFFFFFFF0); }, true},
        {"feature count too large", [](LoadTest& t) { t.PutU32(t.ChunkAt("FEAT") + 8, 0x3FFFFFFF); }, false},
        {"feature string outside", [](LoadTest& t) { t.PutU32(t.ChunkAt("FEAT") + 12, 0x7FFFFFFF); }, false},
        {"code list count too large", [](LoadTest& t) { t.PutU32(t.ChunkAt("GLOB") + 8, 2); }, false},
        {"header cut short", [](LoadTest& t) { t.PutU32(t.ChunkAt("GEN8") + 4, 0x20); }, true},
        {"room order count too large", [](LoadTest& t) { t.PutU32(t.ChunkAt("GEN8") + 8 + 0x80, 0x40000000); }, false},
        {"texture count too large", [](LoadTest& t) { t.PutU32(t.ChunkAt("TXTR") + 8, 0x40000000); }, false},
        {"texture page count too large", [](LoadTest& t) { t.PutU32(t.ChunkAt("TPAG") + 8, 0x40000000); }, false},
    };
    for (const Case& c : cases) {
        GameData_ResetLoadState();
        build(*this);
        c.damage(*this);
        // Keep the container length right so that only the damaged field is wrong.
        PutU32(4, static_cast<uint32_t>(image.size() - 8));
        std::string error = PreScan();
        EXPECT_EQ(error != "<no error>", c.preScanFails) << c.name << ": " << error;
        if (!c.preScanFails) {
            EXPECT_FALSE(Load()) << c.name;
        }
    }
    // A string that runs to the end of the file without its zero.
    GameData_ResetLoadState();
    build(*this);
    image.push_back('x');
    PutU32(4, static_cast<uint32_t>(image.size() - 8));
    size_t glob = ChunkAt("GLOB");
    PutU32(glob + 4, GetU32(glob + 4) + 1); // the last chunk now ends with the stray byte
    PutU32(ChunkAt("FEAT") + 12, static_cast<uint32_t>(image.size() - 1));
    EXPECT_EQ(PreScan(), "<no error>");
    EXPECT_FALSE(Load());
}

TEST_F(GameDataTest, RoomsComeFromTheRoomChunkAndADamagedOneFailsTheLoad) {
    Writer w;
    w.header.roomOrder = {1, 0};
    datafile::RoomEntry a, b;
    a.name = "rm_a";
    b.name = "rm_b";
    b.instances.resize(1);
    datafile::WriteRooms(w, {a, b});
    Use(w);
    PreScan();
    ASSERT_TRUE(Load());
    EXPECT_EQ(Room_Find("rm_b"), 1);
    EXPECT_EQ(Room_First(), 1);

    size_t room = ChunkAt("ROOM");
    uint32_t record = GetU32(room + 8 + 8);
    PutU32(GetU32(record + 48) + 4, 0xFFFFFF00u); // the placed instance leaves the file
    PreScan();
    EXPECT_FALSE(Load());
    EXPECT_TRUE(Logged("ROOM: room 1 (rm_b): placed instance lies outside the file\n")) << Log();
    EXPECT_TRUE(Logged("Chunk ROOM is damaged\n"));
}
