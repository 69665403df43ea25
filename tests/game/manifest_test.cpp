// The asset manifest: each kind's rows, the objects' parents, and the names that the game's
// registered rows use.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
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

// Compiled code and the world's placements reach objects by index, so a name that drifts off
// its index hands their behaviour to another object.
TEST(Manifest, ObjectsStandAtTheirIndices) {
    Table objects = Load("objects.tsv"), unjoined = Load("objects_unjoined.tsv");
    const std::vector<std::pair<size_t, std::string>> known{
        {4, "menu_save_point"}, {8, "obj_zozi_charge_slash_0"}, {14, "obj_zozi_flame"}, {16, "obj_zozi_ice"},
        {19, "obj_zozi_shock"}, {106, "obj_boss_rotblume"}, {107, "obj_boss_rotblume_OLD"},
        {108, "obj_boss_golden_guard"}, {109, "obj_boss_hatch_cover"}, {118, "obj_boss_ziradore_vizev"},
        {123, "obj_bullet_auto_defense_turret"}, {124, "obj_bullet_baby_frostmaw"}, {130, "obj_bullet_vigilon"},
        {138, "obj_bullet_flying_pirate_2"}, {143, "obj_bullet_ice_burrower"},
        {145, "obj_bullet_kamikaze_pirate"}, {151, "obj_bullet_skellid_apex_0"},
        {152, "obj_bullet_skellid_apex_1"}, {153, "obj_bullet_skellid_apex_2"},
        {154, "obj_bullet_skellid_apex_3"}, {155, "obj_bullet_skellid_apex_4"},
        {156, "obj_bullet_skellid_apex_A"}, {157, "obj_bullet_skellid_apex_B"},
        {158, "obj_bullet_skellid_apex_C"}, {159, "obj_bullet_skellid_apex_D"},
        {164, "obj_bullet_skellid_apex_exo_4"}, {174, "obj_bullet_vorium_burrower"},
        {180, "obj_bullet_power_trooper_1"}, {181, "obj_bullet_power_trooper_2"},
        {188, "obj_bullet_sentry_drone"}, {189, "obj_bullet_shadow_pirate"}, {211, "obj_ulmari_bust"},
        {217, "obj_combo_ice"}, {218, "obj_combo_plasma"}, {219, "obj_combo_power"}, {220, "obj_combo_wave"},
        {224, "obj_core_x_0"}, {225, "obj_core_x_1"}, {226, "obj_core_x_2"}, {227, "obj_core_x_3"},
        {228, "obj_core_x_4"}, {229, "obj_crate_0"}, {239, "obj_darkness_ulmari_ghosts"},
        {246, "obj_death_elite_pirate"}, {247, "obj_death_gamma_hunter"}, {248, "obj_death_golden_guard"},
        {249, "obj_death_invisible_drone"}, {253, "obj_death_vorium_elite"}, {254, "obj_death_transition"},
        {255, "obj_death_zeta_hunter"}, {274, "obj_effect_chunk_bubble"}, {290, "obj_effect_snow"},
        {310, "obj_enemy_alpha_hunter"}, {311, "obj_enemy_aqua_drone"}, {312, "obj_enemy_aqua_pirate"},
        {316, "obj_enemy_auto_defense_turret"}, {319, "obj_enemy_barbed_war_wasp_hive"},
        {333, "obj_enemy_flying_pirate"}, {335, "obj_enemy_glider"}, {337, "obj_enemy_hunter_larva"},
        {338, "obj_enemy_hunter_skellid"}, {341, "obj_enemy_ice_skellid"}, {349, "obj_enemy_mega_turret"},
        {350, "obj_enemy_skellid"}, {379, "obj_enemy_sentry_drone"}, {380, "obj_enemy_shadow_pirate"},
        {385, "obj_enemy_space_pirate"}, {386, "obj_enemy_stone_toad"}, {406, "obj_vigilon_dead"},
        {407, "obj_vigilon_solid"}, {415, "obj_rotblume_death"}, {418, "obj_rotblume_vines_1"},
        {437, "obj_frigate_outro_0"}, {447, "obj_gate_pirate_horde"}, {450, "obj_gate_trooper_horde"},
        {462, "obj_hatch_cover_0"}, {477, "obj_HUD"}, {488, "obj_lava_0"}, {519, "obj_missile_point"},
        {538, "obj_vorium_0"}, {539, "obj_vorium_1"}, {541, "obj_pickup_health_1"},
        {542, "obj_pickup_health_2"}, {543, "obj_pickup_missile_0"}, {544, "obj_pickup_missile_1"},
        {551, "obj_platform_frozen_enemy"}, {580, "obj_save_point"}, {591, "obj_ship_0"},
        {619, "obj_spawner_skellid_apex"}, {625, "obj_spawner_frostmaw_horde"}, {629, "obj_spike_transition"},
        {646, "obj_kessiv_iv_prelanding"}, {648, "obj_teleporter"}, {664, "obj_upgrade_boost_ball"},
        {665, "obj_upgrade_charge_beam"}, {666, "obj_upgrade_flamethrower"}, {667, "obj_upgrade_grapple_beam"},
        {669, "obj_upgrade_ice_beam"}, {670, "obj_upgrade_ice_spreader"}, {671, "obj_upgrade_morph_ball"},
        {673, "obj_upgrade_plasma_beam"}, {674, "obj_upgrade_screw_attack"}, {675, "obj_upgrade_space_jump"},
        {678, "obj_upgrade_super_missile"}, {680, "obj_upgrade_wave_beam"}, {687, "obj_visual_mask_weak_spot"},
        {707, "par_acid"}, {723, "par_lava"}, {726, "par_vorium"}, {739, "par_spikes"}
    };
    for (const auto& [index, name] : known) {
        ASSERT_LT(index, objects.rows.size()) << name;
        EXPECT_EQ(objects.rows[index][1], name) << "object " << index;
    }
    // Names that are another object (the stone toad) or no object at all (a menu script at 474).
    for (const char* gone : {"obj_enemy_gulpmaw", "obj_enemy_cave_gulper", "menu_opposing_delta"}) {
        EXPECT_EQ(objects.Row(gone), nullptr) << gone;
        for (const auto& row : unjoined.rows) EXPECT_NE(row[0], gone);
    }
    EXPECT_EQ(objects.rows[474][1], "object_474");
    EXPECT_EQ(objects.rows[100][1], "obj_block_super_missile_gravity");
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
