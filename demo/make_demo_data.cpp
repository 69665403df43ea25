// Writes the demo game's data file: make_demo_data <output path>.
//
// What the runner can read so far: the header (window, names, the room order and the game
// speed), the string table and the runner's own small chunks. Objects and rooms join the demo
// as their readers are built.
#include <cstdio>

#include "datafile/DataFileWriter.h"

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
    if (!w.WriteFile(argv[1])) {
        std::fprintf(stderr, "make_demo_data: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("make_demo_data: wrote %s\n", argv[1]);
    return 0;
}
