// Writes the demo game's data file: make_demo_data <output path>.
//
// What the runner can read so far: the header (window, names, the room order and the game
// speed), the string table, the runner's own small chunks and the objects: a parent with
// Create and Step handlers, two children with collision handlers, a solid wall, and a patrol
// that follows a smooth closed path and reports each lap (End Of Path). Rooms join the demo as
// their reader is built. Beside the data file it writes "splash.png", the image the runner
// shows while the game starts.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "datafile/DataFileWriter.h"
#include "datafile/ImageEncoders.h"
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
    w.Objects(objects);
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
    w.header.roomOrder = {0};
    w.header.fps = 60.0f;
    w.Features({"demo"});
    w.CodeList("GLOB", {});
    w.CodeList("KWEN", {});
    WriteObjects(w);
    WritePaths(w);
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
