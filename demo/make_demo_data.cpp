// Writes the demo game's data file: make_demo_data <output path>.
//
// What the runner can read so far: the header (window, names, the room order and the game
// speed), the string table, the runner's own small chunks and the objects: a parent with
// Create and Step handlers, two children with collision handlers, and a solid wall. Rooms
// join the demo as their reader is built.
#include <cstdio>

#include "datafile/DataFileWriter.h"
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
    w.Objects(objects);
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
    if (!w.WriteFile(argv[1])) {
        std::fprintf(stderr, "make_demo_data: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("make_demo_data: wrote %s\n", argv[1]);
    return 0;
}
