// Writes the demo game's data file: make_demo_data <output path>.
//
// What the runner can read so far: the header (window, names, the room order and the game
// speed), the string table, the runner's own small chunks, the objects (a parent with Create
// and Step handlers, two children with collision handlers, a solid wall, a patrol that follows
// a smooth closed path and reports each lap (End Of Path), and a persistent controller), the
// path, a player moved by the arrow keys, a tile set and two rooms with their layers (a tilemap on the tile set) and a following
// view. Beside the data file it writes "splash.png", the image the runner shows while the game
// starts.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "datafile/BackgroundWriter.h"
#include "datafile/DataFileWriter.h"
#include "datafile/ImageEncoders.h"
#include "datafile/RoomWriter.h"
#include "demo/DemoGame.h"

namespace {

void WriteObjects(datafile::Writer& w) {
    using Entry = datafile::Writer::ObjectEntry;
    std::vector<Entry> objects(demo::DEMO_OBJECT_COUNT);
    objects[demo::OBJ_MOVER].name = "obj_mover";
    objects[demo::OBJ_MOVER].events = {{0, 0, demo::ROW_MOVER_CREATE, true}, {3, 0, demo::ROW_MOVER_STEP, true}};
    objects[demo::OBJ_BALL].name = "obj_ball";
    objects[demo::OBJ_BALL].parent = demo::OBJ_MOVER;
    objects[demo::OBJ_BALL].events = {{4, demo::OBJ_WALL, demo::ROW_BALL_COLLISION_WALL, true}};
    objects[demo::OBJ_PADDLE].name = "obj_paddle";
    objects[demo::OBJ_PADDLE].parent = demo::OBJ_MOVER;
    objects[demo::OBJ_PADDLE].events = {{4, demo::OBJ_BALL, demo::ROW_PADDLE_COLLISION_BALL, true}};
    objects[demo::OBJ_WALL].name = "obj_wall";
    objects[demo::OBJ_WALL].solid = true;
    objects[demo::OBJ_PATROL].name = "obj_patrol";
    objects[demo::OBJ_PATROL].events = {{0, 0, demo::ROW_PATROL_CREATE, true}, {7, 8, demo::ROW_PATROL_END_OF_PATH, true}};
    objects[demo::OBJ_CONTROLLER].name = "obj_controller";
    objects[demo::OBJ_CONTROLLER].persistent = true;
    objects[demo::OBJ_CONTROLLER].events = {{3, 0, demo::ROW_CONTROLLER_STEP, true}};
    // Keyboard events of the arrow keys (virtual keys 37 to 40).
    objects[demo::OBJ_PLAYER].name = "obj_player";
    objects[demo::OBJ_PLAYER].events = {{5, 37, demo::ROW_PLAYER_LEFT, true},
                                        {5, 38, demo::ROW_PLAYER_UP, true},
                                        {5, 39, demo::ROW_PLAYER_RIGHT, true},
                                        {5, 40, demo::ROW_PLAYER_DOWN, true}};
    w.Objects(objects);
}

// The tile set the rooms' tilemaps use: 16 x 16 tiles, the second one animated over two frames.
void WriteTileSets(datafile::Writer& w) {
    datafile::TileSetEntry ground;
    ground.name = "ts_ground";
    ground.boundingWidth = 64;
    ground.boundingHeight = 16;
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
        room.layers = {instances, tiles};
    }
    w.header.lastInstanceId = id - 1;
    datafile::WriteRooms(w, rooms);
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
    std::vector<uint8_t> png = datafile::EncodePngImage(pixels.data(), kWidth, kHeight);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    return std::fclose(f) == 0 && ok;
}

void WritePaths(datafile::Writer& w) {
    std::vector<datafile::Writer::PathEntry> paths(demo::DEMO_PATH_COUNT);
    paths[demo::PTH_PATROL] = {true, "pth_patrol", 1, true, 4, {{0, 0, 100}, {200, 0, 100}, {200, 120, 50}, {0, 120, 100}}};
    w.Paths(paths);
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
    w.Features({"demo"});
    w.CodeList("GLOB", {});
    w.CodeList("KWEN", {});
    WriteObjects(w);
    WritePaths(w);
    WriteTileSets(w);
    WriteRooms(w);
    if (!w.WriteFile(argv[1])) {
        std::fprintf(stderr, "make_demo_data: cannot write %s\n", argv[1]);
        return 1;
    }
    std::string folder = argv[1];
    size_t slash = folder.find_last_of('/');
    std::string splash = (slash == std::string::npos ? std::string() : folder.substr(0, slash + 1)) + "splash.png";
    if (!WriteSplash(splash)) {
        std::fprintf(stderr, "make_demo_data: cannot write %s\n", splash.c_str());
        return 1;
    }
    std::printf("make_demo_data: wrote %s and %s\n", argv[1], splash.c_str());
    return 0;
}
