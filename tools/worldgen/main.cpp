// worldgen <manifest directory> <output file>: writes the placeholder world's data file and
// reports its size and how long it took.
#include <chrono>
#include <cstdio>

#include "Game_Registry.h"
#include "Manifest.h"
#include "WorldGen.h"
#include "datafile/DataFileWriter.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: worldgen <manifest directory> <output file>\n");
        return 2;
    }
    auto started = std::chrono::steady_clock::now();
    worldgen::Manifest manifest;
    std::string error;
    if (!worldgen::LoadManifest(argv[1], manifest, &error)) {
        std::fprintf(stderr, "worldgen: %s\n", error.c_str());
        return 1;
    }
    worldgen::CodeRows code{&Kwl_FunctionRows(), Kwl_GlobalScriptOrder()};
    datafile::Writer writer;
    worldgen::WorldReport report;
    if (!worldgen::BuildWorld(manifest, code, writer, &error, &report)) {
        std::fprintf(stderr, "worldgen: %s\n", error.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes = writer.Build();
    std::FILE* out = std::fopen(argv[2], "wb");
    bool written = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (out && std::fclose(out) != 0) written = false;
    if (!written) {
        std::fprintf(stderr, "worldgen: cannot write %s\n", argv[2]);
        std::remove(argv[2]);
        return 1;
    }
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    std::printf("worldgen: %s: %zu bytes, %zu rooms, %zu objects, %zu code rows, %zu of %zu doors joined by the "
                "terrain, in %lld ms\n",
                argv[2], bytes.size(), manifest.rooms.rows.size(), manifest.objects.rows.size(), code.rows->size(),
                report.doorsJoined, report.doors, static_cast<long long>(ms));
    return 0;
}
