#include "harness/Replay.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace harness {

namespace {

std::string ReplayPath(const std::string& name, const char* extension) {
    return std::string(KW_REPLAY_DIR) + "/" + name + extension;
}

std::string Hex(uint64_t v) {
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016" PRIx64, v);
    return buffer;
}

} // namespace

uint64_t ContentHash(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return 0;
    uint64_t hash = 14695981039346656037ull;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i) hash = (hash ^ uint8_t(buffer[i])) * 1099511628211ull;
    }
    return hash;
}

std::string ReplayInput(const std::string& name) {
    std::ifstream in(ReplayPath(name, ".input"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

ReplayCheck CheckReplay(const std::string& name, const std::string& dataFile, const std::vector<FrameHashes>& frames) {
    const uint64_t data = ContentHash(dataFile);
    const std::string path = ReplayPath(name, ".hashes");
    if (const char* update = std::getenv("KW_UPDATE_REPLAYS"); update && *update == '1') {
        std::ofstream out(path, std::ios::binary);
        out << "# replay " << name << "\ndata " << Hex(data) << "\n";
        for (const FrameHashes& f : frames) out << f.frame << " " << Hex(f.pixels) << " " << Hex(f.state) << "\n";
        return {out ? "" : "cannot write " + path, ""};
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return {"no expected hashes at " + path + " (KW_UPDATE_REPLAYS=1 writes them)", ""};
    std::string line;
    ReplayCheck check;
    uint64_t expectedData = 0;
    std::vector<FrameHashes> expected;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "data") {
            std::string hex;
            words >> hex;
            expectedData = std::strtoull(hex.c_str(), nullptr, 16);
            continue;
        }
        FrameHashes f;
        std::string pixels, state;
        words >> pixels >> state;
        f.frame = std::strtoll(first.c_str(), nullptr, 10);
        f.pixels = std::strtoull(pixels.c_str(), nullptr, 16);
        f.state = std::strtoull(state.c_str(), nullptr, 16);
        expected.push_back(f);
    }
    if (expectedData != data)
        check.notes += "the data file changed (" + Hex(data) + ", the replay was taken with " + Hex(expectedData) + ")\n";
    if (expected.size() != frames.size())
        check.failures += std::to_string(frames.size()) + " frames, expected " + std::to_string(expected.size()) + "\n";
    int shown = 0;
    for (size_t i = 0; i < std::min(expected.size(), frames.size()) && shown < 5; ++i) {
        const FrameHashes &e = expected[i], &g = frames[i];
        if (e.frame == g.frame && e.pixels == g.pixels && e.state == g.state) continue;
        ++shown;
        check.failures += "frame " + std::to_string(g.frame) + ": pixels " + Hex(g.pixels) + " state " +
                          Hex(g.state) + ", expected frame " + std::to_string(e.frame) + " pixels " + Hex(e.pixels) +
                          " state " + Hex(e.state) + "\n";
    }
    return check;
}

} // namespace harness
