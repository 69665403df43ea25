// The placeholder world: the data file the generator makes from the manifest and the game's
// rows, read back field by field and loaded by the runner.
#include <algorithm>
#include <cmath>
#include <tuple>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <fstream>
#include <iterator>

#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Unit.h"
#include "Files/Object/Object_Main.h"
#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Script/Script_Main.h"
#include "Game_Registry.h"
#include "GlyphTable.h"
#include "Lettering.h"
#include "Manifest.h"
#include "Sprites.h"
#include "Sounds.h"
#include "Subset.h"
#include "Terrain.h"
#include "VXAL/src/VorbisStream.h"
#include "WorldGen.h"
#include "datafile/RoomWriter.h"
#include "runner/Files/Runner/LoadFixture.h"

namespace worldgen {
// Pictures compare by size and texels (found by argument lookup).
bool operator==(const Picture& a, const Picture& b) {
    return a.width == b.width && a.height == b.height && a.texels == b.texels;
}
} // namespace worldgen

namespace {

using worldgen::Manifest;

std::vector<std::string> g_Calls;

void ProbeEvent(CInstance*, CInstance*) { g_Calls.emplace_back("event"); }
RValue& ProbeScript(CInstance*, CInstance*, RValue& result, int, RValue**) {
    g_Calls.emplace_back("script");
    return result;
}
RValue& ProbeGlobalA(CInstance*, CInstance*, RValue& result, int, RValue**) {
    g_Calls.emplace_back("global a");
    return result;
}
RValue& ProbeGlobalB(CInstance*, CInstance*, RValue& result, int, RValue**) {
    g_Calls.emplace_back("global b");
    return result;
}

KwlRow EventRow(const char* name, const char* object, int32_t type, int32_t subtype, const char* with = nullptr) {
    return KwlRow{name, name, KwlRowKind::Event, ProbeEvent, nullptr, object, type, subtype, with,
                  nullptr, -1, KwlGlobalGroup::Game, 0, false};
}
KwlRow RoomRow(const char* name, KwlRowKind kind, const char* room, int32_t n) {
    return KwlRow{name, name, kind, ProbeEvent, nullptr, nullptr, -1, -1, nullptr, room, n, KwlGlobalGroup::Game, 0, false};
}
KwlRow ScriptRow(const char* name, KwlRowKind kind, CompiledScriptFunction f) {
    return KwlRow{name, name, kind, nullptr, f, nullptr, -1, -1, nullptr, nullptr, -1, KwlGlobalGroup::Game, 0, false};
}

// Rows as the game registers them: sorted by name, so row i is code id i.
const std::vector<KwlRow>& ProbeRows() {
    static const std::vector<KwlRow> rows = [] {
        std::vector<KwlRow> r = {
            EventRow("kwl_Object_menu_title_Step_0", "menu_title", kwl_event::Step, 0),
            EventRow("kwl_Object_system_Collision_par_solid", "system", kwl_event::Collision, -1, "par_solid"),
            EventRow("kwl_Object_system_Create_0", "system", kwl_event::Create, 0),
            EventRow("kwl_Object_system_Other_10", "system", kwl_event::Other, 10),
            ScriptRow("kwl_GlobalScript_wg_a", KwlRowKind::GlobalScript, ProbeGlobalA),
            ScriptRow("kwl_GlobalScript_wg_b", KwlRowKind::GlobalScript, ProbeGlobalB),
            RoomRow("kwl_RoomCC_room_314_0_Create", KwlRowKind::RoomInstanceCreate, "room_314", 0),
            RoomRow("kwl_RoomCC_room_314_0_PreCreate", KwlRowKind::RoomPreCreate, "room_314", 0),
            RoomRow("kwl_Room_room_306_Create", KwlRowKind::RoomCreate, "room_306", -1),
            ScriptRow("kwl_Script_wg_probe", KwlRowKind::Script, ProbeScript),
            ScriptRow("kwl_Script_wg_second", KwlRowKind::Script, ProbeScript),
        };
        std::sort(r.begin(), r.end(), [](const KwlRow& a, const KwlRow& b) { return std::strcmp(a.name, b.name) < 0; });
        return r;
    }();
    return rows;
}

int32_t RowOf(const std::vector<KwlRow>& rows, const char* name) {
    for (size_t i = 0; i < rows.size(); ++i)
        if (!std::strcmp(rows[i].name, name)) return static_cast<int32_t>(i);
    return -1;
}

// The probe rows' global scripts, b before a, so that the order is the given one, not the names'.
worldgen::CodeRows ProbeCode() {
    const std::vector<KwlRow>& rows = ProbeRows();
    return {&rows, {&rows[static_cast<size_t>(RowOf(rows, "kwl_GlobalScript_wg_b"))],
                    &rows[static_cast<size_t>(RowOf(rows, "kwl_GlobalScript_wg_a"))]}};
}

const Manifest& GameManifest() {
    static const Manifest m = [] {
        Manifest out;
        std::string error;
        EXPECT_TRUE(worldgen::LoadManifest(KW_GAME_ASSETS, out, &error)) << error;
        return out;
    }();
    return m;
}

// The game manifest with one coded placement (n = 0) in the title room.
Manifest ProbeManifest() {
    Manifest m = GameManifest();
    m.placements.rows.push_back({"room_314", "0", "obj_game", "48", "64", "2", "90"});
    return m;
}

// Encodes each track once per test run with oggenc: the tracks are the same in every file
// generated here.
bool CachedEncode(const std::vector<worldgen::Track>& tracks, std::vector<std::vector<uint8_t>>* streams, std::string* error) {
    static std::map<std::tuple<std::string, double, uint32_t>, std::vector<uint8_t>> cache;
    std::vector<worldgen::Track> missing;
    for (const worldgen::Track& t : tracks)
        if (!cache.count({t.name, t.seconds, t.serial})) missing.push_back(t);
    std::vector<std::vector<uint8_t>> encoded;
    if (!worldgen::EncodeWithOggenc(missing, &encoded, error)) return false;
    for (size_t i = 0; i < missing.size(); ++i)
        cache[{missing[i].name, missing[i].seconds, missing[i].serial}] = std::move(encoded[i]);
    streams->clear();
    for (const worldgen::Track& t : tracks) streams->push_back(cache[{t.name, t.seconds, t.serial}]);
    return true;
}

std::vector<uint8_t> Generate(const Manifest& m, const worldgen::CodeRows& code, std::string* error = nullptr,
                              const worldgen::MusicEncoder& encode = CachedEncode) {
    datafile::Writer w;
    std::string message;
    bool ok = worldgen::BuildWorld(m, code, w, &message, nullptr, encode);
    if (error) *error = message;
    EXPECT_TRUE(ok || error) << message;
    return ok ? w.Build() : std::vector<uint8_t>{};
}

// Reads the fields of a generated file.
struct Reader {
    const std::vector<uint8_t>& b;
    uint32_t U32(size_t at) const {
        uint32_t v = 0;
        if (at + 4 <= b.size()) std::memcpy(&v, &b[at], 4);
        return v;
    }
    int32_t I32(size_t at) const { return static_cast<int32_t>(U32(at)); }
    float F32(size_t at) const {
        float f;
        uint32_t v = U32(at);
        std::memcpy(&f, &v, 4);
        return f;
    }
    std::string Text(size_t at) const {
        uint32_t o = U32(at);
        return o ? std::string(reinterpret_cast<const char*>(&b[o])) : std::string();
    }
    size_t Chunk(const char* tag) const {
        for (size_t at = 8; at + 8 <= b.size(); at += 8 + U32(at + 4))
            if (!std::memcmp(&b[at], tag, 4)) return at + 8;
        return 0;
    }
    std::vector<std::string> Tags() const {
        std::vector<std::string> tags;
        for (size_t at = 8; at + 8 <= b.size(); at += 8 + U32(at + 4)) tags.emplace_back(reinterpret_cast<const char*>(&b[at]), 4);
        return tags;
    }
    // The offsets of a pointer list.
    std::vector<uint32_t> List(size_t at) const {
        std::vector<uint32_t> out(U32(at));
        for (size_t k = 0; k < out.size(); ++k) out[k] = U32(at + 4 + 4 * k);
        return out;
    }
    std::vector<uint32_t> Room(size_t index) const { return {U32(Chunk("ROOM") + 4 + 4 * index)}; }
    uint16_t U16(size_t at) const { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
    // The picture a texture page item shows, cut from its "RAW " page.
    worldgen::Picture Item(size_t item) const {
        const uint32_t x = U16(item), y = U16(item + 2), w = U16(item + 4), h = U16(item + 6);
        const size_t entry = List(Chunk("TXTR")).at(U16(item + 20));
        const size_t page = U32(entry + 24);
        worldgen::Picture p{w, h, {}};
        if (std::memcmp(&b[page], "RAW ", 4) != 0 || U32(page + 12) != 0) return p;
        const uint32_t pageWidth = U32(page + 4), pageHeight = U32(page + 8);
        if (x + w > pageWidth || y + h > pageHeight) return p;
        for (uint32_t row = 0; row < h; ++row)
            for (uint32_t col = 0; col < w; ++col) p.texels.push_back(U32(page + 16 + 4 * ((y + row) * pageWidth + x + col)));
        return p;
    }
};



// Tilemap cells from their run-length form, as the layer reader takes them; `used` bytes read.
std::vector<uint32_t> DecodeCells(const uint8_t* data, size_t size, size_t count, size_t* used) {
    std::vector<uint32_t> out;
    size_t at = 0;
    while (out.size() < count && at < size) {
        uint8_t h = data[at++];
        uint32_t v;
        if (h & 0x80) {
            std::memcpy(&v, &data[at], 4);
            at += 4;
            out.insert(out.end(), (h & 0x7F) + 1u, v);
        } else {
            for (int k = 0; k < (h & 0x7F); ++k, at += 4) out.push_back((std::memcpy(&v, &data[at], 4), v));
        }
    }
    *used = at;
    return out;
}

class WorldgenTest : public LoadTest {
protected:
    void TearDown() override {
        Code_FreeTable();
        g_GlobalScripts.clear();
        LoadTest::TearDown();
    }
};

TEST(WorldgenFile, TheBuildTreeFileIsTheGeneratorsOutputForTheGameRows) {
    std::ifstream in(KW_WORLD_FILE, std::ios::binary);
    ASSERT_TRUE(in) << KW_WORLD_FILE;
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    worldgen::CodeRows game{&Kwl_FunctionRows(), Kwl_GlobalScriptOrder()};
    // The build's run and this one, each encoding the music afresh: same manifest, same bytes.
    EXPECT_EQ(file, Generate(GameManifest(), game, nullptr, worldgen::EncodeWithOggenc));
    EXPECT_EQ(Reader{file}.Tags(), (std::vector<std::string>{"GEN8", "STRG", "OPTN", "OBJT", "SCPT", "GLOB", "BGND", "PATH",
                                                              "ROOM", "SPRT", "FONT", "SHDR", "TPAG", "TXTR", "SOND", "AGRP",
                                                              "AUDO"}));
    testing::Test::RecordProperty("world_file_bytes", std::to_string(file.size()));
}

TEST(WorldgenFile, TheHeaderStartsTheFrontEndAndKeepsArraysShared) {
    std::vector<uint8_t> file = Generate(GameManifest(), ProbeCode());
    Reader r{file};
    size_t gen8 = r.Chunk("GEN8");
    EXPECT_EQ(file[gen8 + 1], 17);
    EXPECT_EQ(r.Text(gen8 + 0x28), worldgen::kGameName);
    EXPECT_EQ(r.U32(gen8 + 0x3C), 320u);
    EXPECT_EQ(r.U32(gen8 + 0x40), 240u);
    uint32_t n = r.U32(gen8 + 0x80);
    EXPECT_EQ(n, GameManifest().rooms.rows.size());
    EXPECT_EQ(r.F32(gen8 + 0xAC + 4 * n), 60.0f);
    std::vector<uint32_t> order = r.List(gen8 + 0x80);
    EXPECT_EQ(std::vector<uint32_t>(order.begin(), order.begin() + 5), (std::vector<uint32_t>{306, 303, 313, 314, 0}));
    std::vector<uint32_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(sorted[i], i) << "every room once";
    EXPECT_TRUE(std::is_sorted(order.begin() + 4, order.end()));
    // The front end in room order: `system`, the warning, the logo (whose title music runs on into
    // the title room), the title menu; each the first instance of its room.
    std::vector<uint32_t> rooms = r.List(r.Chunk("ROOM"));
    const char* front[] = {"system", "obj_seizure_screen", "obj_emberline_logo", "menu_title"};
    for (size_t k = 0; k < std::size(front); ++k) {
        std::vector<uint32_t> instances = r.List(r.U32(rooms.at(order[k]) + 48));
        ASSERT_FALSE(instances.empty()) << front[k];
        EXPECT_EQ(r.I32(instances[0] + 8), GameManifest().objects.Find(front[k])) << front[k];
        EXPECT_GE(GameManifest().objects.Find(front[k]), 0) << front[k];
    }
    size_t placed = 0;
    for (uint32_t room : rooms) placed += r.U32(r.U32(room + 48));
    EXPECT_EQ(r.U32(gen8 + 0x0C), 100000u + placed - 1) << "the last placed id";

    size_t optn = r.Chunk("OPTN");
    EXPECT_EQ(r.I32(optn), -1);
    EXPECT_EQ(r.I32(optn + 4), 2);
    uint64_t flags = r.U32(optn + 8) | static_cast<uint64_t>(r.U32(optn + 12)) << 32;
    EXPECT_EQ(flags >> 29 & 1, 0u) << "copy-on-write off";
    EXPECT_EQ(flags >> 34 & 1, 1u);
}

// Every room as the manifest and the rows say: size, creation code, layers, placed instances
// in creation order with their code ids.
TEST(WorldgenFile, EveryRoomHasItsSizeLayersAndPlacements) {
    const Manifest m = ProbeManifest();
    const worldgen::CodeRows code = ProbeCode();
    const std::vector<KwlRow>& rows = *code.rows;
    std::vector<uint8_t> file = Generate(m, code);
    Reader r{file};
    std::vector<uint32_t> records = r.List(r.Chunk("ROOM"));
    ASSERT_EQ(records.size(), m.rooms.rows.size());
    uint32_t nextId = 100000;
    std::set<int32_t> layerIds;
    for (size_t i = 0; i < records.size(); ++i) {
        const std::string name = m.rooms.Cell(i, "name");
        SCOPED_TRACE(name);
        size_t q = records[i];
        ASSERT_NE(q, 0u);
        EXPECT_EQ(r.Text(q), name);
        EXPECT_EQ(r.I32(q + 8), std::stoi(m.rooms.Cell(i, "width")));
        EXPECT_EQ(r.I32(q + 12), std::stoi(m.rooms.Cell(i, "height")));
        EXPECT_EQ(r.I32(q + 32), RowOf(rows, ("kwl_Room_" + name + "_Create").c_str()));
        EXPECT_EQ(static_cast<int16_t>(r.U32(q + 36) >> 16), 4) << "creation order is read";
        EXPECT_EQ(r.U32(r.U32(q + 40)), 0u) << "no backgrounds";
        EXPECT_EQ(r.U32(r.U32(q + 52)), 0u) << "no old-style tiles";

        // Placements of this room, in the manifest's order.
        std::vector<size_t> mine;
        for (size_t k = 0; k < m.placements.rows.size(); ++k)
            if (m.placements.Cell(k, "room") == name) mine.push_back(k);
        std::vector<uint32_t> placed = r.List(r.U32(q + 48));
        std::vector<uint32_t> creation = r.List(r.U32(q + 56)); // a value list reads the same way
        ASSERT_GE(placed.size(), mine.size());
        ASSERT_EQ(creation.size(), placed.size());
        std::vector<uint32_t> ids;
        for (size_t k = 0; k < placed.size(); ++k) {
            if (k >= mine.size()) { // the terrain's blocks follow, without code
                size_t p = placed[k];
                EXPECT_EQ(r.I32(p + 8), 69);
                EXPECT_EQ(r.U32(p + 12), nextId);
                EXPECT_EQ(creation[k], nextId);
                EXPECT_EQ(r.I32(p + 16), -1);
                EXPECT_EQ(r.I32(p + 44), -1);
                ids.push_back(nextId++);
                continue;
            }
            size_t p = placed[k];
            const std::string& n = m.placements.Cell(mine[k], "n");
            EXPECT_EQ(r.I32(p), std::stoi(m.placements.Cell(mine[k], "x")));
            EXPECT_EQ(r.I32(p + 4), std::stoi(m.placements.Cell(mine[k], "y")));
            EXPECT_EQ(r.I32(p + 8), m.objects.Find(m.placements.Cell(mine[k], "object")));
            EXPECT_EQ(r.U32(p + 12), nextId) << "ids from 100000 in creation order";
            EXPECT_EQ(creation[k], nextId);
            ids.push_back(nextId++);
            std::string stem = "kwl_RoomCC_" + name + "_" + n + "_";
            EXPECT_EQ(r.I32(p + 16), n.empty() ? -1 : RowOf(rows, (stem + "Create").c_str()));
            EXPECT_EQ(r.I32(p + 44), n.empty() ? -1 : RowOf(rows, (stem + "PreCreate").c_str()));
            EXPECT_EQ(r.F32(p + 20), std::stof(m.placements.Cell(mine[k], "scale")));
            EXPECT_EQ(r.F32(p + 40), std::stof(m.placements.Cell(mine[k], "angle")));
        }

        struct Expected {
            const char* name;
            int32_t kind;
        } expected[] = {{"fg_tiles", 4}, {"Instances", 2}, {"Collision", 4}, {"Tiles", 4}, {"Background", 1}};
        std::vector<uint32_t> layers = r.List(r.U32(q + 92));
        ASSERT_EQ(layers.size(), std::size(expected));
        int32_t lastDepth = INT32_MIN;
        for (size_t k = 0; k < layers.size(); ++k) {
            size_t l = layers[k];
            EXPECT_EQ(r.Text(l), expected[k].name);
            EXPECT_EQ(r.I32(l + 8), expected[k].kind);
            EXPECT_TRUE(layerIds.insert(r.I32(l + 4)).second) << "layer ids are unique";
            EXPECT_GT(r.I32(l + 12), lastDepth) << "front to back";
            lastDepth = r.I32(l + 12);
            EXPECT_EQ(r.I32(l + 44), 0) << "no effect properties";
            if (expected[k].kind == 2) {
                EXPECT_EQ(r.I32(l + 12), 0) << "instances at depth 0";
                std::vector<uint32_t> onLayer = r.List(l + 48);
                EXPECT_EQ(onLayer, ids);
            } else if (expected[k].kind == 4) {
                int cols = r.I32(l + 52), rows = r.I32(l + 56);
                EXPECT_EQ(cols, (std::stoi(m.rooms.Cell(i, "width")) + 15) / 16);
                EXPECT_EQ(rows, (std::stoi(m.rooms.Cell(i, "height")) + 15) / 16);
                EXPECT_EQ(r.I32(l + 48), 0) << "the world's tile set";
                if (r.Text(l) != "Collision") continue;
                // The "Collision" tiles mirror the blocks, cell for cell.
                std::vector<uint32_t> blocks(static_cast<size_t>(cols * rows), 0);
                for (size_t b = mine.size(); b < placed.size(); ++b) {
                    size_t p = placed[b];
                    for (int c = 0; c < static_cast<int>(r.F32(p + 20)); ++c)
                        blocks[static_cast<size_t>(r.I32(p + 4) / 16 * cols + r.I32(p) / 16 + c)] = 1;
                }
                size_t used = 0;
                EXPECT_EQ(DecodeCells(&file[l + 60], file.size() - l - 60, blocks.size(), &used), blocks);
            }
        }
    }
}

// Hatches and doors: every catalogue room's hatches; a door stands on a hatch of its room or,
// unjoined, on the room edge; floor and ceiling doors turn 90 or 270 degrees.
TEST(WorldgenFile, DoorsStandOnHatchesOrRoomEdges) {
    const Manifest& m = GameManifest();
    worldgen::Table hatches;
    std::string error;
    ASSERT_TRUE(worldgen::ReadTable(std::string(KW_GAME_ASSETS) + "/hatches.tsv", hatches, &error)) << error;
    EXPECT_EQ(hatches.rows.size(), 692u);
    std::map<std::string, std::vector<std::pair<int, int>>> of;
    for (size_t i = 0; i < hatches.rows.size(); ++i)
        of[hatches.Cell(i, "room")].emplace_back(std::stoi(hatches.Cell(i, "x")), std::stoi(hatches.Cell(i, "y")));
    size_t catalogued = 0;
    for (size_t i = 0; i < m.rooms.rows.size(); ++i) {
        const std::string& name = m.rooms.Cell(i, "name");
        bool inCatalogue = name.compare(0, 4, "tst_") != 0 && name.compare(0, 7, "_dummy_") != 0 && !m.rooms.Cell(i, "map_x").empty();
        catalogued += inCatalogue;
        bool noHatch = name == "wyn_Research_Lab_Hydra_1" || name == "wyn_Research_Lab_Hydra_subB_1";
        if (inCatalogue) {
            EXPECT_EQ(of.count(name) == 0, noHatch) << name;
        }
    }
    EXPECT_EQ(catalogued, 339u);
    EXPECT_TRUE(m.rooms.Cell(static_cast<size_t>(m.rooms.Find("rm_New_Game_Classic")), "map_x").empty());

    std::map<std::string, std::pair<int, int>> joined; // area -> doors on a hatch, doors
    for (size_t k = 0; k < m.placements.rows.size(); ++k) {
        if (m.placements.Cell(k, "object") != "par_door") continue;
        const std::string& room = m.placements.Cell(k, "room");
        size_t r = static_cast<size_t>(m.rooms.Find(room));
        int w = std::stoi(m.rooms.Cell(r, "width")), h = std::stoi(m.rooms.Cell(r, "height"));
        int x = std::stoi(m.placements.Cell(k, "x")), y = std::stoi(m.placements.Cell(k, "y"));
        int angle = std::stoi(m.placements.Cell(k, "angle"));
        SCOPED_TRACE(room + " door " + m.placements.Cell(k, "n"));
        bool onHatch = std::count(of[room].begin(), of[room].end(), std::pair{x, y}) > 0;
        bool onEdge = ((x == 0 || x == w) && y == h / 2) || ((y == 0 || y == h) && x == w / 2);
        EXPECT_TRUE(onHatch || onEdge);
        bool floorOrCeiling = x > 0 && x < w && x != 8 && x != w - 8;
        EXPECT_EQ(angle, floorOrCeiling ? (y < h / 2 ? 90 : 270) : 0);
        auto& [on, all] = joined[m.rooms.Cell(r, "area")];
        on += onHatch;
        ++all;
    }
    // The join report: ruins (2) and frigate (0) join all but two of their 226 doors.
    std::string report;
    for (const auto& [area, counts] : joined)
        report += "area " + area + ": " + std::to_string(counts.first) + " of " + std::to_string(counts.second) + "; ";
    testing::Test::RecordProperty("door_joins", report);
    EXPECT_EQ(joined["2"].first + joined["0"].first, 224) << report;
    EXPECT_EQ(joined["2"].second + joined["0"].second, 226) << report;
}

// Every room's doors are joined by its terrain, walking, jumping (rises and gaps of 48
// pixels) and falling, with 48 pixels of headroom; only the side doors whose floor lies within
// the headroom under the ceiling are not.
TEST(WorldgenTerrain, EveryRoomJoinsItsDoors) {
    const Manifest& m = GameManifest();
    std::map<std::string, std::vector<worldgen::Door>> doors;
    for (size_t k = 0; k < m.placements.rows.size(); ++k)
        if (m.placements.Cell(k, "object") == "par_door")
            doors[m.placements.Cell(k, "room")].push_back({std::stoi(m.placements.Cell(k, "x")), std::stoi(m.placements.Cell(k, "y"))});
    std::vector<std::string> notJoined;
    size_t all = 0;
    for (size_t i = 0; i < m.rooms.rows.size(); ++i) {
        const std::string& name = m.rooms.Cell(i, "name");
        int w = std::stoi(m.rooms.Cell(i, "width")), h = std::stoi(m.rooms.Cell(i, "height"));
        const std::vector<worldgen::Door>& mine = doors[name];
        worldgen::Terrain t = worldgen::BuildTerrain(w, h, mine);
        std::vector<bool> joined = worldgen::DoorsJoined(t, w, h, mine);
        for (size_t d = 0; d < mine.size(); ++d, ++all)
            if (!joined[d]) notJoined.push_back(name + " " + std::to_string(mine[d].x) + "," + std::to_string(mine[d].y));
    }
    EXPECT_EQ(all, 649u);
    EXPECT_EQ(notJoined, (std::vector<std::string>{"ulm_Furnace_subE 320,-16", "ulm_Transport_Access_North_subB 336,48",
                                                   "sco_Fiery_Shores 656,48"}));
}

TEST(WorldgenTerrain, EdgesAreClosedButAtDoorsAndShaftsStayOpen) {
    // 320 x 224: a left door with its floor at y 80, a right one on the floor, a ceiling door
    // at x 96; no door at the right wall's height 80, which stays walled.
    std::vector<worldgen::Door> doors = {{0, 80}, {320, 208}, {96, -16}};
    worldgen::Terrain t = worldgen::BuildTerrain(320, 224, doors);
    ASSERT_EQ(t.cols, 20);
    ASSERT_EQ(t.rows, 14);
    for (int r = 0; r < t.rows; ++r) {
        EXPECT_EQ(t.Solid(0, r), r == 0 || r >= 5) << "left wall row " << r;
        EXPECT_EQ(t.Solid(19, r), r <= 8 || r == 13) << "right wall row " << r;
    }
    for (int c = 0; c < t.cols; ++c) {
        EXPECT_EQ(t.Solid(c, 0), c != 5 && c != 6) << "ceiling column " << c;
        EXPECT_TRUE(t.Solid(c, 13)) << "floor column " << c;
    }
    for (int r = 1; r < 13; ++r) EXPECT_FALSE(t.Solid(5, r) || t.Solid(6, r)) << "shaft row " << r;
    EXPECT_TRUE(t.Solid(1, 5)) << "the left door's floor";
    EXPECT_EQ(worldgen::DoorsJoined(t, 320, 224, doors), (std::vector<bool>{true, true, true}));

    // Without its staircase a high door is cut off: the check sees it.
    for (int c = 1; c < 19; ++c)
        for (int r = 1; r < 13; ++r)
            if (r != 5 || c > 4) t.solid[static_cast<size_t>(r * t.cols + c)] = 0;
    std::vector<bool> cut = worldgen::DoorsJoined(t, 320, 224, doors);
    EXPECT_FALSE(cut[0]);
    EXPECT_FALSE(cut[1]);
}

// Every sprite of the manifest with its size, origin and frames; each frame shows its own
// picture on a page: plain frames carry their number, palette columns differ, sprite-font
// frames are their characters.
TEST(WorldgenFile, EverySpriteFrameShowsItsPicture) {
    const Manifest& m = GameManifest();
    std::vector<uint8_t> file = Generate(m, ProbeCode());
    Reader r{file};
    std::vector<uint32_t> records = r.List(r.Chunk("SPRT"));
    ASSERT_EQ(records.size(), m.sprites.rows.size());
    size_t frames = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(m.sprites.Cell(i, "name"));
        const size_t q = records[i];
        const uint32_t w = r.U32(q + 4), h = r.U32(q + 8);
        EXPECT_EQ(r.Text(q), m.sprites.Cell(i, "name"));
        EXPECT_EQ(w, std::stoul(m.sprites.Cell(i, "width")));
        EXPECT_EQ(h, std::stoul(m.sprites.Cell(i, "height")));
        EXPECT_EQ(r.I32(q + 48), std::stoi(m.sprites.Cell(i, "origin_x")));
        EXPECT_EQ(r.I32(q + 52), std::stoi(m.sprites.Cell(i, "origin_y")));
        ASSERT_EQ(r.U32(q + 56), std::stoul(m.sprites.Cell(i, "frames")));
        const uint32_t colour = worldgen::SpriteColour(m.sprites.Cell(i, "name"));
        const bool palette = m.sprites.Cell(i, "note").rfind("palette", 0) == 0;
        std::vector<worldgen::Picture> seen;
        for (uint32_t k = 0; k < r.U32(q + 56); ++k, ++frames) {
            worldgen::Picture p = r.Item(r.U32(q + 60 + 4 * k));
            if (palette) {
                EXPECT_EQ(p, worldgen::PaletteFrame(colour, w, h));
                for (uint32_t x = 1; x < w; ++x) EXPECT_NE(p.texels[x], p.texels[x - 1]) << "column " << x;
            } else if (i != 80 && i != 81 && i != 82 && i != 83 && i != 119 && i != 23) {
                EXPECT_EQ(p, worldgen::PlainFrame(colour, w, h, k)) << "frame " << k;
            }
            EXPECT_EQ(std::count(seen.begin(), seen.end(), p), palette ? static_cast<long>(seen.size()) : 0) << "frame " << k;
            seen.push_back(std::move(p));
        }
    }
    size_t listed = 0;
    for (size_t i = 0; i < m.sprites.rows.size(); ++i) listed += std::stoul(m.sprites.Cell(i, "frames"));
    EXPECT_EQ(frames, listed);

    // The sprite fonts: "0" of a digit font and "ñ" of the full font are white shapes on clear.
    const worldgen::Face face(1, true);
    for (auto [sprite, frame, character] : {std::tuple{80, 0, U'0'}, {119, 127, U'ñ'}, {23, 0, U'a'}}) {
        worldgen::Picture p = r.Item(r.U32(records[static_cast<size_t>(sprite)] + 60 + 4 * static_cast<uint32_t>(frame)));
        EXPECT_EQ(p, worldgen::GlyphFrame(face, character, 16, 16)) << sprite;
        EXPECT_GT(std::count(p.texels.begin(), p.texels.end(), 0xFFFFFFFFu), 8) << sprite;
        EXPECT_EQ(std::count(p.texels.begin(), p.texels.end(), 0xFFFFFFFFu) + std::count(p.texels.begin(), p.texels.end(), 0u),
                  256) << sprite;
    }
}

// The game's fonts: each with every character of the game's texts on its glyph sheet, drawn from
// the glyph table at the font's whole-pixel scale, with the line height it has always had.
TEST(WorldgenFile, EveryFontHasTheGamesCharacters) {
    struct Look {
        uint32_t scale;
        bool bold;
        int32_t lineHeight;
    };
    const std::map<std::string, Look> looks = {
        {"fnt_Big", {2, true, 19}},
        {"fnt_Logbook", {1, false, 12}},
        {"font_2", {1, true, 9}},
        {"fnt_HUD_font", {1, true, 9}},
        {"fnt_HUD_font_red", {1, true, 9}},
        {"fnt_health_font", {1, true, 9}},
        {"fnt_health_font_red", {1, true, 9}},
        {"zavaradu_fallback_font", {1, false, 12}},
    };
    const Manifest& m = GameManifest();
    std::vector<uint8_t> file = Generate(m, ProbeCode());
    Reader r{file};
    std::vector<uint32_t> records = r.List(r.Chunk("FONT"));
    ASSERT_EQ(records.size(), m.fonts.rows.size());
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(m.fonts.Cell(i, "name"));
        const size_t q = records[i];
        EXPECT_EQ(r.Text(q), m.fonts.Cell(i, "name"));
        ASSERT_EQ(looks.count(r.Text(q)), 1u);
        const Look& look = looks.at(r.Text(q));
        const worldgen::Face face(look.scale, look.bold);
        EXPECT_EQ(r.U32(q + 12), look.bold ? 1u : 0u);
        EXPECT_EQ(r.I32(q + 44), static_cast<int32_t>(9 * look.scale)) << "ascender";
        EXPECT_EQ(r.I32(q + 48), 0) << "no distance field";
        EXPECT_EQ(r.I32(q + 52), look.lineHeight);
        worldgen::Picture sheet = r.Item(r.U32(q + 28));
        EXPECT_GT(sheet.width, 0u);
        ASSERT_EQ(sheet.texels.size(), size_t{sheet.width} * sheet.height) << "the sheet lies on its page";
        std::vector<uint32_t> glyphs = r.List(q + 56);
        ASSERT_EQ(glyphs.size(), worldgen::GlyphCharacters().size());
        for (size_t g = 0; g < glyphs.size(); ++g) {
            const char32_t c = worldgen::GlyphCharacters()[g];
            SCOPED_TRACE(static_cast<uint32_t>(c));
            const size_t e = glyphs[g];
            EXPECT_EQ(r.U16(e), c);
            const uint32_t x = r.U16(e + 2), y = r.U16(e + 4), w = r.U16(e + 6), h = r.U16(e + 8);
            ASSERT_LE(x + w, sheet.width);
            ASSERT_LE(y + h, sheet.height);
            worldgen::Face::Glyph want;
            ASSERT_TRUE(face.Render(c, &want));
            EXPECT_EQ(w, want.width);
            EXPECT_EQ(h, want.height);
            EXPECT_EQ(static_cast<int16_t>(r.U16(e + 10)), want.advance);
            EXPECT_EQ(static_cast<int16_t>(r.U16(e + 12)), want.left);
            EXPECT_EQ(static_cast<int16_t>(r.U16(e + 14)), want.top);
            std::vector<uint8_t> alpha;
            for (uint32_t v = 0; v < h; ++v)
                for (uint32_t u = 0; u < w; ++u) alpha.push_back(static_cast<uint8_t>(sheet.texels[(y + v) * sheet.width + x + u] >> 24));
            EXPECT_EQ(alpha, want.coverage);
        }
    }
}

// Every sound in the default group: effects as short WAVE tones, music as Ogg Vorbis streams of
// their listed length, each with its own serial, that the runner's decoder opens.
TEST(WorldgenFile, EverySoundHasItsImage) {
    const Manifest& m = GameManifest();
    std::vector<uint8_t> file = Generate(m, ProbeCode());
    Reader r{file};
    std::vector<uint32_t> sounds = r.List(r.Chunk("SOND")), images = r.List(r.Chunk("AUDO"));
    ASSERT_EQ(sounds.size(), m.sounds.rows.size());
    ASSERT_EQ(images.size(), sounds.size());
    std::vector<uint32_t> groups = r.List(r.Chunk("AGRP"));
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(r.Text(groups[0]), "audiogroup_default");
    size_t music = 0;
    for (size_t i = 0; i < sounds.size(); ++i) {
        const std::string name = m.sounds.Cell(i, "name");
        SCOPED_TRACE(name);
        const size_t q = sounds[i];
        const double seconds = std::stod(m.sounds.Cell(i, "seconds"));
        const bool isMusic = m.sounds.Cell(i, "kind") == "music";
        EXPECT_EQ(r.Text(q), name);
        EXPECT_EQ(r.I32(q + 4), isMusic ? worldgen::kKindCompressed : worldgen::kKindUncompressed);
        EXPECT_EQ(r.I32(q + 28), 0) << "default group";
        EXPECT_EQ(r.I32(q + 32), static_cast<int32_t>(i));
        EXPECT_FLOAT_EQ(r.F32(q + 36), static_cast<float>(seconds));
        const uint32_t length = r.U32(images[i]);
        const uint8_t* image = &file[images[i] + 4];
        const auto frames = static_cast<int64_t>(std::lround(seconds * worldgen::kSoundRate));
        if (!isMusic) {
            ASSERT_EQ(std::string(image, image + 4), "RIFF");
            EXPECT_EQ(length, 44 + 2 * frames);
            continue;
        }
        ++music;
        ASSERT_EQ(std::string(image, image + 4), "OggS");
        EXPECT_EQ(r.U32(images[i] + 4 + 14), i + 1) << "the stream's serial";
        VorbisMemoryStream stream(image, length);
        stream.Open();
        ASSERT_EQ(stream.GetState(), CompressedAudioStream::kDecoding) << stream.GetError();
        EXPECT_EQ(stream.GetInfo().rate, worldgen::kSoundRate);
        EXPECT_EQ(stream.GetInfo().channels, 1);
        EXPECT_EQ(stream.GetTotal(), frames);
        stream.Close();
    }
    EXPECT_EQ(music, 46u);

    // A track that does not encode stops the file, named.
    std::string error;
    worldgen::MusicEncoder failing = [](const std::vector<worldgen::Track>& tracks, std::vector<std::vector<uint8_t>>*,
                                        std::string* e) {
        *e = "oggenc: failed on " + tracks.at(1).name;
        return false;
    };
    EXPECT_TRUE(Generate(m, ProbeCode(), &error, failing).empty());
    EXPECT_EQ(error, "oggenc: failed on amb_kessiv");
    worldgen::MusicEncoder lacking = [](const std::vector<worldgen::Track>&, std::vector<std::vector<uint8_t>>*,
                                        std::string*) { return true; };
    EXPECT_TRUE(Generate(m, ProbeCode(), &error, lacking).empty());
    EXPECT_EQ(error, "the music encoder left tracks out");
}

TEST(WorldgenFile, ManifestFaultsAreNamed) {
    struct Case {
        const char* what;
        std::function<void(Manifest&)> damage;
        const char* message;
    } cases[] = {
        {"parent", [](Manifest& m) { m.objects.rows[5][2] = "par_nowhere"; },
         "objects.tsv: the parent par_nowhere of object_5 has no index"},
        {"placed object", [](Manifest& m) { m.placements.rows[0][2] = "obj_nowhere"; },
         "placements.tsv: the object obj_nowhere has no index"},
        {"placed room", [](Manifest& m) { m.placements.rows[0][0] = "rm_nowhere"; }, "placements.tsv: no room rm_nowhere"},
        {"index", [](Manifest& m) { m.rooms.rows[7][0] = "70"; }, "rooms.tsv: row 7 has index \"70\""},
        {"roles", [](Manifest& m) { m.rooms.rows[313][7] = ""; },
         "rooms.tsv: the front end needs one start room, two splash rooms and one title room"},
        {"sprite size", [](Manifest& m) { m.sprites.rows[4][3] = "16px"; }, "sprites.tsv: the sizes of sprite_4 do not read"},
        {"sprite frames", [](Manifest& m) { m.sprites.rows[4][2] = "0"; }, "sprites.tsv: the sizes of sprite_4 do not read"},
        {"sound kind", [](Manifest& m) { m.sounds.rows[3][2] = "song"; }, "sounds.tsv: the kind or length of bgm_night does not read"},
        {"sound length", [](Manifest& m) { m.sounds.rows[0][3] = ""; }, "sounds.tsv: the kind or length of sound_0 does not read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Manifest m = GameManifest();
        c.damage(m);
        std::string error;
        EXPECT_TRUE(Generate(m, ProbeCode(), &error).empty());
        EXPECT_EQ(error, c.message);
    }
    const std::vector<KwlRow> stray = {EventRow("kwl_Object_obj_nowhere_Step_0", "obj_nowhere", kwl_event::Step, 0)};
    std::string error;
    EXPECT_TRUE(Generate(GameManifest(), worldgen::CodeRows{&stray, {}}, &error).empty());
    EXPECT_EQ(error, "kwl_Object_obj_nowhere_Step_0: the object obj_nowhere has no index");

    worldgen::Table table;
    EXPECT_FALSE(worldgen::ReadTable("/nonexistent/rooms.tsv", table, &error));
    EXPECT_EQ(error, "/nonexistent/rooms.tsv: cannot be read");
}

// A test scene's file: the test's own objects must not be the manifest's, named music must be
// the manifest's tracks, placed objects must be in the file, and every row's object too (as in
// the world).
TEST(WorldgenSubset, FaultsAreNamed) {
    struct Case {
        const char* what;
        std::function<void(worldgen::Subset&)> change;
        const char* message;
    } cases[] = {
        {"whole", [](worldgen::Subset&) {}, ""},
        {"own object", [](worldgen::Subset& s) { s.extraObjects.push_back("par_door"); },
         "par_door is an object of the manifest"},
        {"effect as music", [](worldgen::Subset& s) { s.music.push_back("sound_0"); }, "sounds.tsv: no music track sound_0"},
        {"placement", [](worldgen::Subset& s) { s.rooms[0].placements.push_back({"obj_elsewhere", 0, 0, ""}); },
         "the placed object obj_elsewhere is not in the file"},
        {"row", [](worldgen::Subset& s) { s.extraObjects.pop_back(); },
         "kwl_Object_obj_probe_Step_0: the object obj_probe has no index"},
        {"no room", [](worldgen::Subset& s) { s.rooms.clear(); }, "a subset needs a room"},
    };
    const Manifest m = GameManifest();
    const std::vector<KwlRow> rows = {EventRow("kwl_Object_obj_probe_Step_0", "obj_probe", kwl_event::Step, 0)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        worldgen::Subset subset;
        subset.extraObjects = {"obj_probe"};
        subset.rooms[0].placements = {{"obj_probe", 32, 32, ""}, {"obj_beam_ice_1", 64, 32, ""}};
        c.change(subset);
        datafile::Writer w;
        std::string error;
        EXPECT_EQ(worldgen::BuildSubset(m, subset, worldgen::CodeRows{&rows, {}}, w, &error), *c.message == 0);
        EXPECT_EQ(error, c.message);
    }
}

// A test's file holds the world's assets at their indices and the test's own rooms, bound as
// the world binds its rooms; of the music only the tracks the test names are encoded.
TEST(WorldgenSubset, TheTestsRoomsStandAmongTheWorldsAssets) {
    const Manifest& m = GameManifest();
    const worldgen::CodeRows code = ProbeCode();
    const std::vector<KwlRow>& rows = *code.rows;
    worldgen::Subset subset;
    subset.extraObjects = {"obj_probe"};
    subset.music = {"bgmTitle"};
    subset.rooms = {{"room_306", 160, 120, {{"obj_probe", 32, 32, ""}}, true},
                    {"room_314", 320, 224, {{"obj_game", 48, 64, "0"}}, false}};
    datafile::Writer w;
    std::string error;
    ASSERT_TRUE(worldgen::BuildSubset(m, subset, code, w, &error)) << error;
    const std::vector<uint8_t> file = w.Build();
    Reader r{file};

    const std::vector<uint32_t> objects = r.List(r.Chunk("OBJT"));
    ASSERT_EQ(objects.size(), m.objects.rows.size() + 1);
    EXPECT_EQ(r.Text(objects[static_cast<size_t>(m.objects.Find("par_solid"))]), "par_solid");
    EXPECT_EQ(r.Text(objects.back()), "obj_probe");
    EXPECT_EQ(r.List(r.Chunk("SPRT")).size(), m.sprites.rows.size());
    EXPECT_EQ(r.List(r.Chunk("FONT")).size(), m.fonts.rows.size());
    EXPECT_EQ(r.List(r.Chunk("PATH")).size(), m.paths.rows.size());
    const size_t glob = r.Chunk("GLOB");
    ASSERT_EQ(r.U32(glob), 2u);
    EXPECT_EQ(r.I32(glob + 4), RowOf(rows, "kwl_GlobalScript_wg_b"));
    EXPECT_EQ(r.I32(glob + 8), RowOf(rows, "kwl_GlobalScript_wg_a"));

    const std::vector<uint32_t> rooms = r.List(r.Chunk("ROOM"));
    ASSERT_EQ(rooms.size(), 2u);
    EXPECT_EQ(r.I32(rooms[0] + 32), RowOf(rows, "kwl_Room_room_306_Create"));
    EXPECT_EQ(r.I32(rooms[1] + 32), -1);
    // The first room: the probe, then the walls of a 10 x 8 cell room; the second: the coded
    // placement alone.
    const std::vector<uint32_t> first = r.List(r.U32(rooms[0] + 48)), second = r.List(r.U32(rooms[1] + 48));
    ASSERT_EQ(first.size(), 1u + 2u + 6u * 2u);
    EXPECT_EQ(r.I32(first[0] + 8), static_cast<int32_t>(m.objects.rows.size()));
    for (size_t k = 1; k < first.size(); ++k) EXPECT_EQ(r.I32(first[k] + 8), worldgen::kBlockObject);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(r.I32(second[0] + 8), m.objects.Find("obj_game"));
    EXPECT_EQ(r.I32(second[0] + 16), RowOf(rows, "kwl_RoomCC_room_314_0_Create"));
    EXPECT_EQ(r.I32(second[0] + 44), RowOf(rows, "kwl_RoomCC_room_314_0_PreCreate"));
    for (uint32_t room : rooms) {
        std::vector<std::string> layers;
        for (uint32_t l : r.List(r.U32(room + 92))) layers.push_back(r.Text(l));
        EXPECT_EQ(layers, (std::vector<std::string>{"fg_tiles", "Instances", "Collision", "Tiles", "Background"}));
    }

    const std::vector<uint32_t> sounds = r.List(r.Chunk("SOND")), images = r.List(r.Chunk("AUDO"));
    ASSERT_EQ(sounds.size(), m.sounds.rows.size());
    for (const char* name : {"bgmTitle", "amb_kessiv", "sound_0"}) {
        SCOPED_TRACE(name);
        const size_t i = static_cast<size_t>(m.sounds.Find(name));
        const std::string head(file.begin() + images[i] + 4, file.begin() + images[i] + 8);
        if (std::string(name) == "bgmTitle") {
            EXPECT_EQ(r.I32(sounds[i] + 4), worldgen::kKindCompressed);
            EXPECT_EQ(head, "OggS");
        } else if (std::string(name) == "amb_kessiv") {
            EXPECT_EQ(r.I32(sounds[i] + 4), worldgen::kKindUncompressed);
            EXPECT_FLOAT_EQ(r.F32(sounds[i] + 36), static_cast<float>(worldgen::kSilentTrackSeconds));
            EXPECT_EQ(head, "RIFF");
        } else {
            EXPECT_EQ(r.I32(sounds[i] + 4), worldgen::kKindUncompressed);
            EXPECT_FLOAT_EQ(r.F32(sounds[i] + 36), std::stof(m.sounds.Cell(i, "seconds")));
        }
    }
}

// Run-length cells decode (as the layer reader does) to what was encoded.
TEST(WorldgenFile, TileCellsRoundTripThroughTheRunLengthForm) {
    std::vector<uint32_t> longRun(300, 7), mixed, literals;
    for (uint32_t k = 0; k < 40; ++k) mixed.insert(mixed.end(), k % 3 + 1, k);
    for (uint32_t k = 0; k < 200; ++k) literals.push_back(k);
    for (const auto& cells : {std::vector<uint32_t>{}, std::vector<uint32_t>{5}, longRun, mixed, literals}) {
        std::vector<uint8_t> data = datafile::EncodeTileCells(cells);
        size_t used = 0;
        EXPECT_EQ(DecodeCells(data.data(), data.size(), cells.size(), &used), cells);
        EXPECT_EQ(used, data.size()) << "nothing left over";
    }
    EXPECT_EQ(datafile::EncodeTileCells(longRun).size(), 15u) << "128 + 128 + 44";
}

// The file in the build tree, with the game's own rows: it loads, and each kind counts what the
// manifest and the rows hold.
TEST_F(WorldgenTest, TheRunnerLoadsTheBuildTreeFileWithTheGameRows) {
    std::ifstream in(KW_WORLD_FILE, std::ios::binary);
    ASSERT_TRUE(in) << KW_WORLD_FILE;
    image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    Game_RegisterTables();
    g_CompiledCodeInfo = new CompiledCodeInfo{};
    Code_FillCompiledCodeInfo(g_CompiledCodeInfo);
    EXPECT_EQ(PreScan(), "<no error>");
    ASSERT_TRUE(Load()) << Log();
    EXPECT_FALSE(Logged("unknown Chunk")) << Log();

    std::vector<int32_t> ids;
    Object_GetIds(&ids);
    EXPECT_EQ(ids.size(), GameManifest().objects.rows.size());
    size_t scripts = 0;
    for (const KwlRow& row : Kwl_FunctionRows()) scripts += row.kind == KwlRowKind::Script;
    Reader r{image};
    EXPECT_EQ(r.U32(r.Chunk("SCPT")), scripts);
    EXPECT_EQ(r.U32(r.Chunk("GLOB")), Kwl_GlobalScriptOrder().size());
    EXPECT_EQ(r.U32(r.Chunk("ROOM")), GameManifest().rooms.rows.size());
    EXPECT_EQ(r.U32(r.Chunk("PATH")), GameManifest().paths.rows.size());

    // The glider's loop is a closed smooth path from its own origin; the other paths are empty
    // slots that keep their indices. The tilemaps' one tile set holds the empty and solid tiles.
    for (int32_t i = 0; i < static_cast<int32_t>(GameManifest().paths.rows.size()); ++i)
        EXPECT_EQ(Path_GetByIndex(i) != nullptr, i == worldgen::kGliderPath) << i;
    const CPathAsset* loop = Path_GetByIndex(worldgen::kGliderPath);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->kind, 1);
    EXPECT_TRUE(loop->closed);
    ASSERT_EQ(loop->pointCount, worldgen::kGliderLoopPoints);
    EXPECT_EQ(loop->points[0].x, 0.0f);
    EXPECT_EQ(loop->points[0].y, 0.0f);
    EXPECT_EQ(Background_Find(worldgen::kTileSetName), 0);
    EXPECT_EQ(Background_GetLoadedCount(), 1);
    // Every sprite with all its frames, every font by name.
    const Manifest& m = GameManifest();
    ASSERT_EQ(Sprite_CountExisting(), static_cast<int32_t>(m.sprites.rows.size()));
    for (int32_t i = 0; i < Sprite_CountExisting(); ++i)
        EXPECT_EQ(Sprite_GetFrameCount(i), std::stoi(m.sprites.Cell(static_cast<size_t>(i), "frames"))) << i;
    ASSERT_EQ(Font_CountExisting(), static_cast<int32_t>(m.fonts.rows.size()));
    for (int32_t i = 0; i < Font_CountExisting(); ++i)
        EXPECT_EQ(Font_FindByName(m.fonts.Cell(static_cast<size_t>(i), "name").c_str()), i);

    // Every shader by its name (compiled in worldgen_shaders_test), then the distance-field text
    // shaders.
    for (size_t i = 0; i < m.shaders.rows.size(); ++i) {
        const Shader* shader = Shader_Get(static_cast<int32_t>(i));
        ASSERT_NE(shader, nullptr) << i;
        EXPECT_EQ(std::string(shader->name), m.shaders.Cell(i, "name"));
    }
    for (const char* sdf : {"__vx_sdf_shader", "__vx_sdf_effect_shader", "__vx_sdf_blur_shader"})
        EXPECT_GE(Shader_FindByName(sdf), static_cast<int32_t>(m.shaders.rows.size())) << sdf;
    for (const KwlRow& row : Kwl_FunctionRows()) {
        if (row.kind != KwlRowKind::Script) continue;
        int32_t id = -1;
        EXPECT_TRUE(Function_Find(row.name, &id)) << row.name;
    }
}

// The runner loads the file, and each code id reaches the row of the same name.
TEST_F(WorldgenTest, TheRunnerLoadsTheFileAndBindsEveryCodeIdByName) {
    const worldgen::CodeRows code = ProbeCode();
    std::vector<CompiledFunctionEntry> entries;
    std::vector<CompiledFunctionExtra> extras(code.rows->size(), CompiledFunctionExtra{0, -1, -1});
    for (size_t i = 0; i < code.rows->size(); ++i) {
        const KwlRow& row = (*code.rows)[i];
        CompiledFunctionEntry e{};
        e.name = row.name;
        if (row.script) {
            e.script = row.script;
            e.extra = &extras[i];
        } else {
            e.event = row.event;
        }
        entries.push_back(e);
    }
    Code_RegisterCompiledFunctions(entries.data(), static_cast<int32_t>(entries.size()));
    g_CompiledCodeInfo = new CompiledCodeInfo{};
    Code_FillCompiledCodeInfo(g_CompiledCodeInfo);
    image = Generate(ProbeManifest(), code);
    EXPECT_EQ(PreScan(), "<no error>");
    ASSERT_TRUE(Load()) << Log();
    EXPECT_FALSE(Logged("unknown Chunk")) << Log();

    const Manifest& m = GameManifest();
    std::vector<int32_t> ids; // the loader's own internal object is not listed
    Object_GetIds(&ids);
    ASSERT_EQ(ids.size(), m.objects.rows.size());
    for (size_t i = 0; i < m.objects.rows.size(); ++i) EXPECT_EQ(Object_GetName(static_cast<int32_t>(i)), m.objects.Cell(i, "name"));
    int32_t system = Object_Find("system");
    int32_t solid = Object_Find("par_solid");
    ASSERT_GE(system, 0);
    EXPECT_TRUE(Object_HasEvent(Object_FindByIndex(system), kwl_event::Collision, solid));
    CRoom room;
    g_CurrentRoom = &room;
    for (auto [type, subtype] : {std::pair{kwl_event::Create, 0}, {kwl_event::Other, 10}}) {
        g_Calls.clear();
        CInstance self(0, 0, 100000, system, true);
        EXPECT_TRUE(PerformEvent(&self, &self, system, type, subtype, false));
        EXPECT_EQ(g_Calls, std::vector<std::string>{"event"});
    }
    g_CurrentRoom = nullptr;

    for (const char* name : {"kwl_Script_wg_probe", "kwl_Script_wg_second"}) {
        int32_t id = -1;
        ASSERT_TRUE(Function_Find(name, &id)) << name;
        EXPECT_EQ(id, 100000 + (std::string(name) == "kwl_Script_wg_second")) << "scripts by name order";
    }
    g_Calls.clear();
    ASSERT_TRUE(Script_Prepare());
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"global b", "global a"})) << "the given order";
}

} // namespace
