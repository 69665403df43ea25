// Writes the demo game's data file: make_demo_data <output path>.
//
// What the runner can read so far: the header (window, names, the room order and the game
// speed), the string table, the runner's own small chunks, the objects (a parent with Create
// and Step handlers, two children with collision handlers, a solid wall, a patrol that follows
// a smooth closed path, reports each lap (End Of Path) and draws itself framed (Draw), and a
// persistent controller with a panel in the GUI (Draw GUI)), the path, a player moved by the
// arrow keys, the objects' sprites on a texture page (with masks for the ball and the patrol),
// an animated tile set and two rooms with their layers (a colour background, an animated
// tilemap on the tile set, a sprite element and the instances) and a following view, a tone in
// the default audio group that the controller plays at start, and a chime in an audio group of
// its own that it loads (and then plays) when space is pressed. On its GUI panel the controller
// draws a title in a data font (DejaVu Sans Bold rendered by FreeType onto a glyph sheet of its
// own page) and a line in the runner's default font. Beside the data file it writes
// "splash.png", the image the runner shows while the game starts, and the chimes' group file.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "datafile/AudioWriter.h"
#include "datafile/BackgroundWriter.h"
#include "datafile/DataFileWriter.h"
#include "datafile/EffectWriter.h"
#include "datafile/FilterShaders.h"
#include "datafile/FontWriter.h"
#include "datafile/ImageEncoders.h"
#include "datafile/ParticleWriter.h"
#include "datafile/RoomWriter.h"
#include "datafile/SpriteWriter.h"
#include "datafile/UILayerWriter.h"
#include "demo/DemoGame.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

// The objects' sprites, 16 x 16 each, side by side on texture page 1 (page 0 holds the tiles).
enum DemoSprite : int32_t { SPR_BALL, SPR_PADDLE, SPR_WALL, SPR_PATROL, DEMO_SPRITE_COUNT };
// Page items after the sprites' own.
enum DemoPageItem : int32_t { ITEM_TILES = DEMO_SPRITE_COUNT, ITEM_TITLE };

uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) { return r | g << 8 | b << 16 | a << 24; }

// One pixel of demo sprite `sprite` at (x, y) of its 16 x 16 frame.
uint32_t SpritePixel(int32_t sprite, int32_t x, int32_t y) {
    int32_t dx = 2 * x - 15, dy = 2 * y - 15, r2 = dx * dx + dy * dy;
    switch (sprite) {
    case SPR_BALL: return r2 < 196 ? Rgba(240, 200 - 6 * y, 60) : 0;
    case SPR_PADDLE: return y >= 5 && y < 11 ? Rgba(60, 140 + 6 * x, 230) : 0;
    case SPR_WALL: return ((x / 4 + y / 4) & 1) ? Rgba(120, 110, 100) : Rgba(150, 140, 128);
    default: return r2 < 225 && std::abs(dx) + std::abs(dy) < 18 ? Rgba(200, 80, 200) : 0;
    }
}

// The title font's glyphs, printable ASCII of DejaVu Sans Bold at 18 pixels, on a sheet; an empty
// sheet when the face cannot be read (the title then has no glyphs to draw).
datafile::FontSheet TitleSheet() {
    std::vector<datafile::GlyphImage> glyphs;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) == 0 &&
        FT_New_Face(library, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 0, &face) == 0 &&
        FT_Set_Pixel_Sizes(face, 0, 18) == 0) {
        const int32_t ascender = static_cast<int32_t>(face->size->metrics.ascender >> 6);
        for (uint16_t c = 32; c < 127; ++c) {
            if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
            const FT_GlyphSlot slot = face->glyph;
            datafile::GlyphImage g;
            g.glyph.chr = c;
            g.glyph.shift = static_cast<int16_t>(slot->advance.x >> 6);
            g.glyph.offset = static_cast<int16_t>(slot->bitmap_left);
            g.glyph.yoffset = static_cast<int16_t>(ascender - slot->bitmap_top);
            g.width = static_cast<uint16_t>(slot->bitmap.width);
            g.height = static_cast<uint16_t>(slot->bitmap.rows);
            for (uint32_t y = 0; y < slot->bitmap.rows; ++y)
                for (uint32_t x = 0; x < slot->bitmap.width; ++x)
                    g.coverage.push_back(slot->bitmap.buffer[static_cast<int64_t>(y) * slot->bitmap.pitch + x]);
            glyphs.push_back(std::move(g));
        }
    }
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
    return datafile::BuildFontSheet(std::move(glyphs), 0, 256);
}

// FONT: the title font on the sheet's page item.
void WriteFonts(datafile::Writer& w, const datafile::FontSheet& sheet, datafile::Label item) {
    datafile::FontEntry f;
    f.name = "fnt_title";
    f.faceName = "DejaVu Sans";
    f.size = 18;
    f.bold = true;
    f.sheet = item;
    f.glyphs = sheet.glyphs;
    f.lineHeight = 22;
    datafile::WriteFonts(w, {f});
}

// TPAG and TXTR: the tile set's page (0), the sprites' page (1) and the title font's sheet (2);
// the sprites' items, then the tile set's item (ITEM_TILES), then the sheet's item (ITEM_TITLE).
std::vector<datafile::Label> WritePages(datafile::Writer& w, const datafile::FontSheet& sheet) {
    std::vector<datafile::Writer::PageItemEntry> items(DEMO_SPRITE_COUNT + 1);
    std::vector<datafile::Label> labels;
    for (int32_t i = 0; i < DEMO_SPRITE_COUNT; ++i) {
        datafile::Writer::PageItemEntry& e = items[static_cast<size_t>(i)];
        e.sourceX = static_cast<uint16_t>(16 * i);
        e.sourceWidth = e.sourceHeight = e.boundingWidth = e.boundingHeight = 16;
        e.targetWidth = e.targetHeight = 16;
        e.texture = 1;
        e.label = w.NewLabel();
        labels.push_back(e.label);
    }
    datafile::Writer::PageItemEntry& tileItem = items[ITEM_TILES];
    tileItem.sourceWidth = tileItem.targetWidth = tileItem.boundingWidth = 64;
    tileItem.sourceHeight = tileItem.targetHeight = tileItem.boundingHeight = 16;
    tileItem.texture = 0;
    tileItem.label = w.NewLabel();
    labels.push_back(tileItem.label);
    datafile::Writer::PageItemEntry title;
    title.sourceWidth = title.boundingWidth = static_cast<uint16_t>(sheet.width);
    title.sourceHeight = title.boundingHeight = static_cast<uint16_t>(sheet.height);
    title.targetWidth = static_cast<int16_t>(sheet.width);
    title.targetHeight = static_cast<int16_t>(sheet.height);
    title.texture = 2;
    title.label = w.NewLabel();
    labels.push_back(title.label);
    items.push_back(title);
    w.PageItems(items);
    std::vector<uint32_t> tiles(64 * 16), sprites(64 * 16);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            tiles[static_cast<size_t>(y * 64 + x)] = Rgba(40 + 30 * (x / 16), 90 + ((x ^ y) & 8) * 4, 50);
            sprites[static_cast<size_t>(y * 64 + x)] = SpritePixel(x / 16, x % 16, y);
        }
    datafile::Writer::TextureEntry tilePage, spritePage;
    tilePage.image = datafile::EncodePngImage(tiles.data(), 64, 16);
    spritePage.image = datafile::EncodePngImage(sprites.data(), 64, 16);
    tilePage.width = spritePage.width = 64;
    tilePage.height = spritePage.height = 16;
    datafile::Writer::TextureEntry titlePage;
    titlePage.image = datafile::EncodePngImage(sheet.pixels.data(), sheet.width, sheet.height);
    titlePage.width = static_cast<int32_t>(sheet.width);
    titlePage.height = static_cast<int32_t>(sheet.height);
    w.Textures({tilePage, spritePage, titlePage});
    return labels;
}

// SPRT: one frame each, origin at the centre; the ball and the patrol collide by their masks.
void WriteSprites(datafile::Writer& w, const std::vector<datafile::Label>& items) {
    const char* names[DEMO_SPRITE_COUNT] = {"spr_ball", "spr_paddle", "spr_wall", "spr_patrol"};
    std::vector<datafile::SpriteEntry> sprites;
    for (int32_t i = 0; i < DEMO_SPRITE_COUNT; ++i) {
        datafile::SpriteEntry s;
        s.name = names[i];
        s.width = s.height = 16;
        s.xOrigin = s.yOrigin = 8;
        s.version = 1;
        s.playbackSpeed = 15;
        s.frames = {items[static_cast<size_t>(i)]};
        std::vector<uint8_t> solid(256);
        for (int32_t p = 0; p < 256; ++p) solid[static_cast<size_t>(p)] = SpritePixel(i, p % 16, p / 16) >> 24 != 0;
        // The box is the solid pixels' extent; rectangles need no mask.
        s.bboxLeft = s.bboxTop = 15;
        for (int32_t p = 0; p < 256; ++p) {
            if (!solid[static_cast<size_t>(p)]) continue;
            s.bboxLeft = std::min(s.bboxLeft, p % 16), s.bboxRight = std::max(s.bboxRight, p % 16);
            s.bboxTop = std::min(s.bboxTop, p / 16), s.bboxBottom = std::max(s.bboxBottom, p / 16);
        }
        s.collisionKind = i == SPR_BALL || i == SPR_PATROL ? 1 : 0;
        if (s.collisionKind == 1) s.masks = {datafile::PackSpriteMask(s, solid)};
        sprites.push_back(s);
    }
    datafile::WriteSprites(w, sprites);
}

void WriteObjects(datafile::Writer& w) {
    using Entry = datafile::Writer::ObjectEntry;
    std::vector<Entry> objects(demo::DEMO_OBJECT_COUNT);
    objects[demo::OBJ_MOVER].name = "obj_mover";
    objects[demo::OBJ_MOVER].events = {{0, 0, demo::ROW_MOVER_CREATE, true}, {3, 0, demo::ROW_MOVER_STEP, true}};
    objects[demo::OBJ_BALL].name = "obj_ball";
    objects[demo::OBJ_BALL].parent = demo::OBJ_MOVER;
    objects[demo::OBJ_BALL].sprite = SPR_BALL;
    objects[demo::OBJ_BALL].events = {{4, demo::OBJ_WALL, demo::ROW_BALL_COLLISION_WALL, true}};
    objects[demo::OBJ_PADDLE].name = "obj_paddle";
    objects[demo::OBJ_PADDLE].parent = demo::OBJ_MOVER;
    objects[demo::OBJ_PADDLE].sprite = SPR_PADDLE;
    objects[demo::OBJ_PADDLE].events = {{4, demo::OBJ_BALL, demo::ROW_PADDLE_COLLISION_BALL, true}};
    objects[demo::OBJ_WALL].name = "obj_wall";
    objects[demo::OBJ_WALL].solid = true;
    objects[demo::OBJ_WALL].sprite = SPR_WALL;
    objects[demo::OBJ_PATROL].name = "obj_patrol";
    objects[demo::OBJ_PATROL].sprite = SPR_PATROL;
    objects[demo::OBJ_PATROL].events = {{0, 0, demo::ROW_PATROL_CREATE, true},
                                        {7, 8, demo::ROW_PATROL_END_OF_PATH, true},
                                        {8, 0, demo::ROW_PATROL_DRAW, true}};
    objects[demo::OBJ_CONTROLLER].name = "obj_controller";
    objects[demo::OBJ_CONTROLLER].persistent = true;
    // Create, Step, the space bar pressed (key press 32), Async - Audio Playback (other 72) and
    // Draw GUI.
    objects[demo::OBJ_CONTROLLER].events = {{0, 0, demo::ROW_CONTROLLER_CREATE, true},
                                            {3, 0, demo::ROW_CONTROLLER_STEP, true},
                                            {9, 32, demo::ROW_CONTROLLER_SPACE, true},
                                            {7, 72, demo::ROW_CONTROLLER_AUDIO_GROUP_LOADED, true},
                                            {8, 64, demo::ROW_CONTROLLER_DRAW_GUI, true}};
    // Keyboard events of the arrow keys (virtual keys 37 to 40).
    objects[demo::OBJ_PLAYER].name = "obj_player";
    objects[demo::OBJ_PLAYER].events = {{5, 37, demo::ROW_PLAYER_LEFT, true},
                                        {5, 38, demo::ROW_PLAYER_UP, true},
                                        {5, 39, demo::ROW_PLAYER_RIGHT, true},
                                        {5, 40, demo::ROW_PLAYER_DOWN, true}};
    w.Objects(objects);
}

// The tile set the rooms' tilemaps use: 16 x 16 tiles, the second one animated over two frames.
void WriteTileSets(datafile::Writer& w, datafile::Label item) {
    datafile::TileSetEntry ground;
    ground.name = "ts_ground";
    ground.pageItem = item;
    ground.columns = 4;
    ground.tileCount = 4;
    ground.framesPerTile = 2;
    ground.frameLength = 500000;
    ground.tileIds = {0, 0, 1, 2, 2, 2, 3, 3};
    datafile::WriteTileSets(w, {ground});
}

datafile::RoomInstance Placed(uint32_t id, int32_t object, int32_t x, int32_t y) {
    datafile::RoomInstance p;
    p.id = id;
    p.object = object;
    p.x = x;
    p.y = y;
    return p;
}

// The field holds the controller, balls, a paddle, the patrol and walls; the yard a ball between walls.
// Both have an instance layer and a tilemap layer under a view that follows the paddle.
// A fountain: one streaming emitter of soft blue drops rising and falling back.
void WriteParticles(datafile::Writer& w) {
    datafile::ParticleEmitterEntry jet;
    jet.name = "jet";
    jet.mode = 0;
    jet.number = 3;
    jet.width = 8;
    jet.height = 2;
    jet.particleShape = 7; // sphere
    jet.sizeXMin = jet.sizeYMin = 0.12f;
    jet.sizeXMax = jet.sizeYMax = 0.2f;
    jet.speedMin = 4;
    jet.speedMax = 5.5f;
    jet.dirMin = 82;
    jet.dirMax = 98;
    jet.gravAmount = 0.18f;
    jet.gravDir = 270;
    jet.colour[0] = 0xFFFFD080; // 0xAABBGGRR
    jet.colour[1] = 0xC0FFA040;
    jet.colour[2] = 0x00FFFFFF;
    jet.additive = true;
    jet.lifeMin = 40;
    jet.lifeMax = 60;
    datafile::WriteParticleEmitters(w, {jet});
    datafile::ParticleSystemEntry fountain;
    fountain.name = "ps_fountain";
    fountain.templates = {0};
    datafile::WriteParticleSystems(w, {fountain});
}

void WriteRooms(datafile::Writer& w) {
    std::vector<datafile::RoomEntry> rooms(demo::DEMO_ROOM_COUNT);
    uint32_t id = 100000;
    const char* names[] = {"rm_field", "rm_yard"};
    for (int32_t r = 0; r < demo::DEMO_ROOM_COUNT; ++r) {
        datafile::RoomEntry& room = rooms[static_cast<size_t>(r)];
        room.name = names[r];
        room.caption = r == 0 ? "Field" : "Yard";
        room.enableViews = true;
        datafile::RoomView view;
        view.visible = true;
        view.wview = 320;
        view.hview = 240;
        view.object = demo::OBJ_PADDLE;
        room.views = {view};
        datafile::RoomLayer instances;
        instances.name = "Instances";
        instances.id = 1;
        instances.depth = 0;
        datafile::RoomLayer tiles;
        tiles.name = "Tiles";
        tiles.id = 2;
        tiles.kind = datafile::LayerKind::Tilemap;
        tiles.depth = 100;
        tiles.tileSet = 0;
        tiles.widthCells = 20;
        tiles.heightCells = 15;
        tiles.cells.assign(20 * 15, 0);
        for (int32_t x = 0; x < 20; ++x) tiles.cells[static_cast<size_t>(14 * 20 + x)] = 1; // a floor row
        if (r == demo::ROOM_FIELD) {
            room.instances = {Placed(id++, demo::OBJ_CONTROLLER, 0, 0), Placed(id++, demo::OBJ_BALL, 100, 100),
                              Placed(id++, demo::OBJ_BALL, 300, 200), Placed(id++, demo::OBJ_PADDLE, 320, 400), Placed(id++, demo::OBJ_PATROL, 200, 300),
                              Placed(id++, demo::OBJ_PLAYER, 320, 240)};
        } else {
            room.instances = {Placed(id++, demo::OBJ_BALL, 200, 120)};
        }
        room.instances.push_back(Placed(id++, demo::OBJ_WALL, 0, 240));
        room.instances.push_back(Placed(id++, demo::OBJ_WALL, 640, 240));
        for (const datafile::RoomInstance& p : room.instances) {
            room.creationOrder.push_back(p.id);
            instances.instances.push_back(p.id);
        }
        // Behind everything a colour fill, and a wall sprite as a decoration on an asset layer.
        datafile::RoomLayer sky;
        sky.name = "Background";
        sky.id = 3;
        sky.kind = datafile::LayerKind::Background;
        sky.depth = 200;
        sky.background.colour = r == demo::ROOM_FIELD ? 0xFF604020u : 0xFF205030u;
        datafile::RoomLayer assets;
        assets.name = "Assets";
        assets.id = 4;
        assets.kind = datafile::LayerKind::Assets;
        assets.depth = 50;
        datafile::RoomLayerSprite decoration;
        decoration.name = "decoration";
        decoration.sprite = SPR_WALL;
        decoration.x = 160;
        decoration.y = 200;
        decoration.xscale = decoration.yscale = 2;
        decoration.rotation = 30;
        assets.sprites = {decoration};
        if (r == demo::ROOM_FIELD) {
            // The fountain: a particle-system element of the room's data, made at room start.
            datafile::RoomLayerParticles fountain;
            fountain.name = "fountain";
            fountain.systemId = 0x800000;
            fountain.asset = 0;
            fountain.x = 220;
            fountain.y = 330;
            assets.particles = {fountain};
        }
        room.layers = {instances, assets, tiles, sky};
        if (r == demo::ROOM_FIELD) {
            // A warm tint over everything drawn below it: the layer's name asks for the filter
            // "_filter_warm", its FX record sets the colour.
            datafile::RoomLayer warm;
            warm.name = "filter_warm";
            warm.id = 5;
            warm.kind = datafile::LayerKind::Effect;
            warm.depth = -100;
            warm.effectType = "_filter_warm";
            warm.effectEntries = {{1, "g_Tint", "#FFC0E0FF"}};
            room.layers.insert(room.layers.begin(), warm);
        }
    }
    w.header.lastInstanceId = id - 1;
    datafile::WriteRooms(w, rooms);
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// A glowing disc over an evening gradient, 320 x 180 (pixels 0xAABBGGRR).
bool WriteSplash(const std::string& path) {
    constexpr int kWidth = 320, kHeight = 180;
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            int r = 30 + y * 150 / kHeight, g = 20 + y * 60 / kHeight, b = 70 - y * 40 / kHeight;
            int dx = x - kWidth / 2, dy = y - kHeight / 2;
            int d2 = dx * dx + dy * dy;
            if (d2 < 50 * 50) r = 255, g = 190 - d2 * 90 / 2500, b = 60;
            pixels[size_t(y) * kWidth + x] = 0xFF000000u | uint32_t(b) << 16 | uint32_t(g) << 8 | uint32_t(r);
        }
    return WriteBytes(path, datafile::EncodePngImage(pixels.data(), kWidth, kHeight));
}

// SOND, AGRP and AUDO: the tone's image is in the data file (group 0), the chime's in the
// chimes' own file, which is returned.
std::vector<uint8_t> WriteSounds(datafile::Writer& w) {
    datafile::SoundEntry tone, chime;
    tone.name = "snd_tone";
    tone.duration = 0.5f;
    chime.name = "snd_chime";
    chime.group = demo::AGRP_CHIMES;
    chime.duration = 0.25f;
    datafile::WriteSounds(w, {tone, chime});
    std::vector<datafile::AudioGroupEntry> groups(demo::DEMO_AUDIO_GROUP_COUNT);
    groups[demo::AGRP_DEFAULT] = {true, "audiogroup_default", ""};
    groups[demo::AGRP_CHIMES] = {true, "audiogroup_chimes", demo::DEMO_CHIMES_FILE};
    datafile::WriteAudioGroups(w, groups);
    datafile::WriteAudioImages(w, {{true, datafile::ToneWav(440, 0.5, 44100, 0.5)}});
    return datafile::AudioGroupFile({{true, datafile::ToneWav(880, 0.25, 44100, 0.4)}});
}

void WritePaths(datafile::Writer& w) {
    std::vector<datafile::Writer::PathEntry> paths(demo::DEMO_PATH_COUNT);
    paths[demo::PTH_PATROL] = {true, "pth_patrol", 1, true, 4, {{0, 0, 100}, {200, 0, 100}, {200, 120, 50}, {0, 120, 100}}};
    w.Paths(paths);
}

// Two UI layers: on screen, a row of three balls in the bottom-right corner; in the view, a
// wall stretched across the top of a centred column, keeping its shape.
void WriteUILayers(datafile::Writer& w) {
    auto sprite = [](int32_t index) {
        datafile::UINode n;
        n.kind = 5;
        n.index = index;
        n.element.anchor = 4;
        return n;
    };
    datafile::UINode balls;
    balls.name = "balls";
    balls.flex.flexDirection = 2;
    balls.flex.columnGap = 4;
    balls.flex.paddingRight = balls.flex.paddingBottom = {8, 1};
    for (int i = 0; i < 3; ++i) {
        datafile::UINode box;
        box.width = box.height = {16, 1};
        box.children = {sprite(0)};
        balls.children.push_back(box);
    }
    datafile::UINode screen;
    screen.kind = 0;
    screen.name = "UI_Screen";
    screen.layerKind = 1;
    screen.flex.justifyContent = 2;
    screen.flex.alignItems = 3;
    screen.children = {balls};
    datafile::UINode banner;
    banner.name = "banner";
    banner.width = {50, 2};
    banner.height = {12, 1};
    datafile::UINode wall = sprite(2);
    wall.element.stretchWidth = wall.element.stretchHeight = wall.element.keepAspect = true;
    banner.children = {wall};
    datafile::UINode view;
    view.kind = 0;
    view.name = "UI_View";
    view.layerKind = 2;
    view.flex.alignItems = 2;
    view.flex.paddingTop = {6, 1};
    view.children = {banner};
    datafile::WriteUILayers(w, {screen, view});
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo_data <output file>\n");
        return 2;
    }
    datafile::Writer w;
    w.header.gameName = "Kilnworks Demo";
    w.header.displayName = "Kilnworks Demo";
    w.header.windowWidth = 640;
    w.header.windowHeight = 480;
    w.header.roomOrder = {demo::ROOM_FIELD, demo::ROOM_YARD};
    w.header.fps = 60.0f;
    w.header.featureMask = 4;  // XInput pads
    w.Features({"demo"});
    // Options: cursor shown, Alt+Enter, copy-on-write arrays, primitive edge offsets and
    // instance_change allowed; audio errors stay warnings. A dark blue window behind the game.
    datafile::Writer::OptionsEntry options;
    options.flags = uint64_t{1} << 4 | uint64_t{1} << 9 | uint64_t{1} << 29 | uint64_t{1} << 33 | uint64_t{1} << 34 |
                    uint64_t{1} << 35;
    options.windowColour = 0x402010;
    options.constants = {{"@@SleepMargin", "2"}, {"@@VersionMajor", "1"}, {"@@VersionMinor", "0"}};
    w.Options(options);
    w.CodeList("GLOB", {});
    w.CodeList("KWEN", {});
    const datafile::FontSheet title = TitleSheet();
    const std::vector<datafile::Label> items = WritePages(w, title);
    WriteSprites(w, items);
    WriteFonts(w, title, items[ITEM_TITLE]);
    WriteObjects(w);
    WritePaths(w);
    WriteTileSets(w, items[ITEM_TILES]);
    WriteParticles(w);
    WriteRooms(w);
    datafile::WriteShaders(w, {datafile::TintFilterShader("_filter_warm_shader")});
    datafile::WriteEffectDefinitions(w, {{true, "_filter_warm", R"({"name":"_filter_warm","type":"filter","parameters":[
        {"name":"g_Tint","type":"float","elements":4,"defaults":[1,1,1,1]}]})"}});
    WriteUILayers(w);
    const std::vector<uint8_t> chimes = WriteSounds(w);
    if (!w.WriteFile(argv[1])) {
        std::fprintf(stderr, "make_demo_data: cannot write %s\n", argv[1]);
        return 1;
    }
    std::string folder = argv[1];
    size_t slash = folder.find_last_of('/');
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
    const std::string splash = folder + "splash.png", group = folder + demo::DEMO_CHIMES_FILE;
    if (!WriteSplash(splash) || !WriteBytes(group, chimes)) {
        std::fprintf(stderr, "make_demo_data: cannot write %s or %s\n", splash.c_str(), group.c_str());
        return 1;
    }
    std::printf("make_demo_data: wrote %s, %s and %s\n", argv[1], splash.c_str(), group.c_str());
    return 0;
}
