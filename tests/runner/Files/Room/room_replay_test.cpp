// A whole run of a small game on the no-window form: a view following a walker over a scrolling
// tiled background and a colour fill, an animated tilemap with mirrored, flipped and rotated
// cells, sprite and tile elements (the sprite element and the fill changed by script every step),
// instances drawn by the plain and the transformed sprite paths and by Draw and Draw GUI events,
// moved by their Step events. The replay runner keeps
// time on a virtual clock and hashes every presented frame; the run's hash is pinned here, so a
// change in what any frame shows fails the test (explain a changed hash in its commit). With
// KW_KEEP set the test keeps its folder, where the runner can run the game again with
// KILNWORKS_CAPTURE_FRAME to write a frame as a PNG for a look.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ReplayGame.h"
#include "common/RunnerProcess.h"
#include "datafile/BackgroundWriter.h"
#include "datafile/DataFileWriter.h"
#include "datafile/ImageEncoders.h"
#include "datafile/RoomWriter.h"
#include "datafile/SpriteWriter.h"

namespace fs = std::filesystem;
using namespace replay;

namespace {

uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) { return r | g << 8 | b << 16 | a << 24; }

// Page 0, 128 x 32: the ball's two frames, the star, the 32 x 32 pattern, and below the first
// three the tile set's four 16 x 16 tiles.
enum Item : int32_t { ITEM_BALL0, ITEM_BALL1, ITEM_STAR, ITEM_PATTERN, ITEM_TILES, ITEM_COUNT };

uint32_t PagePixel(int32_t x, int32_t y) {
    if (x >= 64) {  // the pattern: a checkerboard of opaque and see-through squares
        int32_t px = x - 64, py = y;
        return ((px / 8 + py / 8) & 1) ? Rgba(90 + 4 * px, 60, 120 + 3 * py) : 0;
    }
    if (y >= 16) {  // tiles, each unlike its mirror, flip and rotation
        int32_t tile = x / 16, tx = x % 16, ty = y - 16;
        if (tile == 0) return 0;
        bool mark = tx < 4 + 3 * tile && ty < 6;
        return mark ? Rgba(250, 240, 80) : Rgba(40 * tile, 110 + 8 * ty, 60 + 6 * tx);
    }
    int32_t cell = x / 16, dx = 2 * (x % 16) - 15, dy = 2 * y - 15, r2 = dx * dx + dy * dy;
    switch (cell) {
    case 0: return r2 < 196 ? Rgba(240, 200 - 6 * y, 60) : 0;
    case 1: return r2 < 196 ? Rgba(60, 200 - 6 * y, 240) : 0;
    case 2: return std::abs(dx) + std::abs(dy) < 16 || (dx > 0 && std::abs(dy) < 3) ? Rgba(230, 90, 200) : 0;
    default: return 0;
    }
}

std::vector<datafile::Label> WritePage(datafile::Writer& w) {
    std::vector<datafile::Writer::PageItemEntry> items(ITEM_COUNT);
    std::vector<datafile::Label> labels;
    auto place = [&](Item i, int32_t x, int32_t y, int32_t width, int32_t height) {
        datafile::Writer::PageItemEntry& e = items[size_t(i)];
        e.sourceX = uint16_t(x), e.sourceY = uint16_t(y);
        e.sourceWidth = e.boundingWidth = uint16_t(width);
        e.sourceHeight = e.boundingHeight = uint16_t(height);
        e.targetWidth = int16_t(width), e.targetHeight = int16_t(height);
        e.label = w.NewLabel();
    };
    place(ITEM_BALL0, 0, 0, 16, 16);
    place(ITEM_BALL1, 16, 0, 16, 16);
    place(ITEM_STAR, 32, 0, 16, 16);
    place(ITEM_PATTERN, 64, 0, 32, 32);
    place(ITEM_TILES, 0, 16, 64, 16);
    for (const auto& e : items) labels.push_back(e.label);
    w.PageItems(items);
    std::vector<uint32_t> pixels(128 * 32);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 128; ++x) pixels[size_t(y * 128 + x)] = PagePixel(x, y);
    datafile::Writer::TextureEntry page;
    page.image = datafile::EncodePngImage(pixels.data(), 128, 32);
    page.width = 128;
    page.height = 32;
    w.Textures({page});
    return labels;
}

void WriteSprites(datafile::Writer& w, const std::vector<datafile::Label>& items) {
    auto sprite = [](const char* name, int32_t size, int32_t origin, std::vector<datafile::Label> frames) {
        datafile::SpriteEntry s;
        s.name = name;
        s.width = s.height = size;
        s.xOrigin = s.yOrigin = origin;
        s.bboxRight = s.bboxBottom = size - 1;
        s.collisionKind = 0;
        s.version = 1;
        s.playbackSpeed = 15;
        s.frames = std::move(frames);
        return s;
    };
    datafile::WriteSprites(w, {sprite("spr_ball", 16, 8, {items[ITEM_BALL0], items[ITEM_BALL1]}),
                               sprite("spr_star", 16, 8, {items[ITEM_STAR]}),
                               sprite("spr_pattern", 32, 0, {items[ITEM_PATTERN]})});
}

void WriteObjects(datafile::Writer& w) {
    std::vector<datafile::Writer::ObjectEntry> objects(OBJECT_COUNT);
    objects[OBJ_WALKER].name = "obj_walker";
    objects[OBJ_WALKER].sprite = SPR_BALL;
    objects[OBJ_WALKER].events = {{0, 0, ROW_WALKER_CREATE, true}, {3, 0, ROW_WALKER_STEP, true}};
    objects[OBJ_SPINNER].name = "obj_spinner";
    objects[OBJ_SPINNER].sprite = SPR_STAR;
    objects[OBJ_SPINNER].events = {{3, 0, ROW_SPINNER_STEP, true}};
    objects[OBJ_FRAMED].name = "obj_framed";
    objects[OBJ_FRAMED].sprite = SPR_STAR;
    objects[OBJ_FRAMED].events = {{0, 0, ROW_FRAMED_CREATE, true}, {8, 0, ROW_FRAMED_DRAW, true}};
    objects[OBJ_CONTROLLER].name = "obj_controller";
    objects[OBJ_CONTROLLER].events = {{3, 0, ROW_CONTROLLER_STEP, true}, {8, 64, ROW_CONTROLLER_DRAW_GUI, true}};
    w.Objects(objects);
}

// Tile 1 stays, tiles 2 and 3 swap every quarter second.
void WriteTileSet(datafile::Writer& w, datafile::Label item) {
    datafile::TileSetEntry set;
    set.name = "ts_replay";
    set.pageItem = item;
    set.columns = 4;
    set.tileCount = 4;
    set.framesPerTile = 2;
    set.frameLength = 250000;
    set.tileIds = {0, 0, 1, 1, 2, 3, 3, 2};
    datafile::WriteTileSets(w, {set});
}

datafile::RoomInstance Placed(uint32_t id, int32_t object, int32_t x, int32_t y) {
    datafile::RoomInstance p;
    p.id = id;
    p.object = object;
    p.x = x;
    p.y = y;
    return p;
}

void WriteRoom(datafile::Writer& w) {
    datafile::RoomEntry room;
    room.name = "rm_replay";
    room.width = kRoomWidth;
    room.height = kRoomHeight;
    room.speed = 60;
    room.enableViews = true;
    datafile::RoomView view;
    view.visible = true;
    view.wview = 160;
    view.hview = 120;
    view.wport = 320;
    view.hport = 240;
    view.object = OBJ_WALKER;
    room.views = {view};

    datafile::RoomLayer instances;
    instances.name = "Instances";
    instances.id = 1;
    room.instances = {Placed(100000, OBJ_CONTROLLER, 0, 0), Placed(100001, OBJ_WALKER, 60, 60),
                      Placed(100002, OBJ_SPINNER, 120, 90), Placed(100003, OBJ_FRAMED, 200, 70)};
    for (const datafile::RoomInstance& p : room.instances) {
        room.creationOrder.push_back(p.id);
        instances.instances.push_back(p.id);
    }
    datafile::RoomLayer assets;
    assets.name = "Assets";
    assets.id = 2;
    assets.kind = datafile::LayerKind::Assets;
    assets.depth = 50;
    datafile::RoomLayerSprite star;
    star.name = "star";
    star.sprite = SPR_STAR;
    star.x = 90;
    star.y = 40;
    star.xscale = star.yscale = 2;
    star.rotation = 30;
    assets.sprites = {star};
    datafile::RoomLayerTile tile;
    tile.x = 40;
    tile.y = 100;
    tile.source = SPR_PATTERN;
    tile.left = tile.top = 8;
    tile.width = tile.height = 16;
    tile.xscale = 2;
    assets.tiles = {tile};

    datafile::RoomLayer tiles;
    tiles.name = "Tiles";
    tiles.id = 3;
    tiles.kind = datafile::LayerKind::Tilemap;
    tiles.depth = 100;
    tiles.tileSet = 0;
    tiles.x = 4;
    tiles.y = 6;
    tiles.widthCells = kRoomWidth / 16;
    tiles.heightCells = kRoomHeight / 16;
    const uint32_t flags[] = {0, 0x10000000, 0x20000000, 0x40000000};
    for (int32_t y = 0; y < tiles.heightCells; ++y)
        for (int32_t x = 0; x < tiles.widthCells; ++x)
            tiles.cells.push_back((x + 2 * y) % 5 == 0 ? 0 : uint32_t(1 + (x + y) % 3) | flags[(x / 2 + y) % 4]);

    datafile::RoomLayer pattern;
    pattern.name = "Pattern";
    pattern.id = 4;
    pattern.kind = datafile::LayerKind::Background;
    pattern.depth = 150;
    pattern.hspeed = 0.5f;
    pattern.background.sprite = SPR_PATTERN;
    pattern.background.htiled = pattern.background.vtiled = true;
    datafile::RoomLayer fill;
    fill.name = "Fill";
    fill.id = 5;
    fill.kind = datafile::LayerKind::Background;
    fill.depth = 200;
    fill.background.colour = 0xFF403020u;
    room.layers = {instances, assets, tiles, pattern, fill};
    w.header.lastInstanceId = 100003;
    datafile::WriteRooms(w, {room});
}

// The hash of all 120 frames. The run is the same in the sanitizer and the optimised builds.
constexpr const char* kExpected = "replay: 120 frames, hash 199b9904884b07eb\n";

TEST(RoomReplay, EveryFrameOfTheRunIsTheSame) {
    const fs::path dir = testsupport::ScratchFolder("runner_replay_");
    datafile::Writer w;
    w.header.gameName = "Replay";
    w.header.windowWidth = 320;
    w.header.windowHeight = 240;
    w.header.roomOrder = {0};
    w.header.fps = 60.0f;
    w.CodeList("GLOB", {});
    const std::vector<datafile::Label> items = WritePage(w);
    WriteSprites(w, items);
    WriteObjects(w);
    WriteTileSet(w, items[ITEM_TILES]);
    WriteRoom(w);
    ASSERT_TRUE(w.WriteFile((dir / "replay.win").string()));

    const testsupport::RunnerRun run =
        testsupport::RunRunner(dir, KW_REPLAY_RUNNER_PATH, "replay.win", "SDL_AUDIODRIVER=dummy", "-noaudio");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.errors;
    EXPECT_NE(run.out.find(kExpected), std::string::npos) << run.out;
    if (!std::getenv("KW_KEEP")) fs::remove_all(dir);
}

}  // namespace
