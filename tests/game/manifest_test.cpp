// The asset manifest: each kind's rows, the objects' parents, and the names that the game's
// registered rows use.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Game_Asset_font.h"
#include "Game_Asset_object.h"
#include "Game_Asset_room.h"
#include "Game_Asset_sound.h"
#include "Game_Asset_sprite.h"
#include "Game_Registry.h"

namespace {

struct Table {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
    size_t Column(const std::string& name) const {
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i] == name) return i;
        ADD_FAILURE() << "no column " << name;
        return 0;
    }
    const std::vector<std::string>* Row(const std::string& name) const {
        for (const auto& row : rows)
            if (row.size() > 1 && row[1] == name) return &row;
        return nullptr;
    }
};

std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> cells;
    std::stringstream in(line);
    std::string cell;
    while (std::getline(in, cell, '\t')) cells.push_back(cell);
    if (!line.empty() && line.back() == '\t') cells.emplace_back();
    return cells;
}

Table Load(const std::string& file) {
    Table t;
    std::ifstream in(std::string(KW_GAME_ASSETS) + "/" + file);
    EXPECT_TRUE(in) << file;
    std::string line;
    if (std::getline(in, line)) t.columns = Split(line);
    while (std::getline(in, line))
        if (!line.empty()) t.rows.push_back(Split(line));
    return t;
}

bool IsIdentifier(const std::string& s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

TEST(Manifest, EachKindHasItsCountUniqueIndicesAndNames) {
    struct Kind {
        const char* file;
        size_t count;
    } kinds[] = {{"objects.tsv", 768}, {"sprites.tsv", 2103}, {"sounds.tsv", 213}, {"rooms.tsv", 368},
                 {"fonts.tsv", 8},     {"shaders.tsv", 10},   {"paths.tsv", 3}};
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.file);
        Table t = Load(kind.file);
        ASSERT_GE(t.columns.size(), 2u);
        EXPECT_EQ(t.columns[0], "index");
        EXPECT_EQ(t.columns[1], "name");
        EXPECT_EQ(t.rows.size(), kind.count);
        std::set<std::string> names;
        for (size_t i = 0; i < t.rows.size(); ++i) {
            const auto& row = t.rows[i];
            ASSERT_EQ(row.size(), t.columns.size()) << "row " << i;
            EXPECT_EQ(row[0], std::to_string(i)) << "indices run from 0 without a gap";
            EXPECT_TRUE(IsIdentifier(row[1])) << row[1];
            EXPECT_TRUE(names.insert(row[1]).second) << "name twice: " << row[1];
        }
    }
    // Names still waiting for their index are neither repeated nor in the table.
    Table objects = Load("objects.tsv"), unjoined = Load("objects_unjoined.tsv");
    std::set<std::string> waiting;
    EXPECT_EQ(unjoined.columns, (std::vector<std::string>{"name", "parent"}));
    for (const auto& row : unjoined.rows) {
        EXPECT_TRUE(IsIdentifier(row[0])) << row[0];
        EXPECT_TRUE(waiting.insert(row[0]).second) << row[0];
        EXPECT_EQ(objects.Row(row[0]), nullptr) << row[0];
    }
}

TEST(Manifest, ParentsExistWithoutCycles) {
    Table objects = Load("objects.tsv"), unjoined = Load("objects_unjoined.tsv");
    std::map<std::string, std::string> parentOf;
    std::set<std::string> known;
    for (const auto& row : objects.rows) {
        known.insert(row[1]);
        if (!row[objects.Column("parent")].empty()) parentOf[row[1]] = row[objects.Column("parent")];
    }
    for (const auto& row : unjoined.rows) {
        known.insert(row[0]);
        if (!row[unjoined.Column("parent")].empty()) parentOf[row[0]] = row[unjoined.Column("parent")];
    }
    EXPECT_FALSE(parentOf.empty());
    for (const auto& [child, p] : parentOf) {
        EXPECT_TRUE(known.count(p)) << child << "'s parent " << p;
        std::set<std::string> seen{child};
        for (std::string at = p; parentOf.count(at); at = parentOf[at])
            if (!seen.insert(at).second) {
                ADD_FAILURE() << "parent cycle through " << child;
                break;
            }
    }
}

TEST(Manifest, StatedPropertiesAreInTheRows) {
    Table sprites = Load("sprites.tsv");
    size_t frames = sprites.Column("frames");
    // Sprite fonts (a frame per character), the auto-tile frames and the player's masks.
    for (auto [index, least] : std::vector<std::pair<int, int>>{
             {81, 10}, {80, 10}, {83, 10}, {82, 10}, {119, 130}, {23, 90}, {421, 29}, {447, 29}, {430, 29}})
        EXPECT_GE(std::stoi(sprites.rows[index][frames]), least) << "sprite " << index;
    for (int mask : {2039, 2043, 2044}) EXPECT_NE(sprites.rows[mask][sprites.Column("note")], "") << mask;
    for (const auto& row : sprites.rows) EXPECT_GE(std::stoi(row[frames]), 1) << row[1];

    Table sounds = Load("sounds.tsv");
    size_t seconds = sounds.Column("seconds"), loopEnd = sounds.Column("loop_end");
    for (const auto& row : sounds.rows) {
        if (row[loopEnd].empty()) continue;
        EXPECT_GT(std::stod(row[seconds]), std::stod(row[loopEnd])) << row[1];
    }
    EXPECT_EQ((*sounds.Row("bgmTitle"))[sounds.Column("kind")], "music");

    Table rooms = Load("rooms.tsv");
    const auto* antechamber = rooms.Row("ulm_Antechamber");
    ASSERT_NE(antechamber, nullptr);
    EXPECT_EQ((*antechamber)[0], "11");
    EXPECT_EQ((*antechamber)[rooms.Column("area")], "2");
    EXPECT_EQ(rooms.rows[364][1], "tst_Basic_Test_0");
    for (const auto& row : rooms.rows) {
        EXPECT_EQ(std::stoi(row[rooms.Column("width")]) % 320, 0) << row[1];
        EXPECT_EQ(std::stoi(row[rooms.Column("height")]) % 224, 0) << row[1];
    }
}

TEST(Manifest, GeneratedIndicesFollowTheRows) {
    Table objects = Load("objects.tsv");
    EXPECT_EQ(asset::object::count, static_cast<int32_t>(objects.rows.size()));
    EXPECT_EQ(objects.rows[asset::object::par_player.index][1], "par_player");
    EXPECT_EQ(asset::object::par_player.index, 729);
    EXPECT_EQ(asset::object::__InputUpdateController.index, 0);
    EXPECT_EQ(asset::room::ulm_Antechamber.index, 11);
    EXPECT_EQ(asset::sound::bgmTitle.index, 53);
    EXPECT_EQ(asset::sprite::count, 2103);
    EXPECT_EQ(asset::font::count, 8);
}

// What the registered rows name: event owners, collision partners and rooms.
TEST(Manifest, EveryObjectAndRoomThatARowNamesExists) {
    Table objects = Load("objects.tsv"), rooms = Load("rooms.tsv");
    for (const KwlRow& row : Kwl_FunctionRows()) {
        if (row.object) {
            EXPECT_NE(objects.Row(row.object), nullptr) << row.name;
        }
        if (row.collisionWith) {
            EXPECT_NE(objects.Row(row.collisionWith), nullptr) << row.name;
        }
        if (row.room) {
            EXPECT_NE(rooms.Row(row.room), nullptr) << row.name;
        }
    }
    EXPECT_EQ(Kwl_CheckTables(), std::vector<std::string>{});
}

} // namespace
