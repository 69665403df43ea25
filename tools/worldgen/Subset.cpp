#include "Subset.h"

#include <set>

#include "Manifest.h"
#include "Sounds.h"
#include "Terrain.h"
#include "WorldGen.h"
#include "WorldParts.h"
#include "datafile/DataFileWriter.h"
#include "datafile/RoomWriter.h"

namespace worldgen {

namespace {

bool Fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

// Solid cells one cell thick along the room's edges.
Terrain Walls(int32_t width, int32_t height) {
    Terrain t;
    t.cols = (width + kCell - 1) / kCell;
    t.rows = (height + kCell - 1) / kCell;
    t.solid.assign(static_cast<size_t>(t.cols) * static_cast<size_t>(t.rows), 0);
    for (int r = 0; r < t.rows; ++r)
        for (int c = 0; c < t.cols; ++c)
            if (r == 0 || r == t.rows - 1 || c == 0 || c == t.cols - 1) t.solid[static_cast<size_t>(r * t.cols + c)] = 1;
    return t;
}

} // namespace

bool BuildSubset(const Manifest& m, const Subset& subset, const CodeRows& code, datafile::Writer& w,
                 std::string* error) {
    if (subset.rooms.empty()) return Fail(error, "a subset needs a room");
    if (static_cast<size_t>(kBlockObject) >= m.objects.rows.size())
        return Fail(error, "objects.tsv: no plain block " + std::to_string(kBlockObject));
    std::set<std::string> music(subset.music.begin(), subset.music.end());
    for (const std::string& track : music) {
        const int row = m.sounds.Find(track);
        if (row < 0 || m.sounds.Cell(static_cast<size_t>(row), "kind") != "music")
            return Fail(error, "sounds.tsv: no music track " + track);
    }

    std::vector<uint32_t> order;
    for (size_t i = 0; i < subset.rooms.size(); ++i) order.push_back(static_cast<uint32_t>(i));
    WriteGameHeader(w, subset.gameName, static_cast<uint32_t>(subset.rooms[0].width),
                    static_cast<uint32_t>(subset.rooms[0].height), std::move(order));
    // Gamepads: the runner reads pads of the XInput family.
    w.header.featureMask = 4;

    const CodeIds ids(code);
    if (!WriteCode(m, code, ids, subset.extraObjects, w, error)) return false;

    std::vector<datafile::RoomEntry> rooms;
    uint32_t nextId = kFirstInstanceId;
    int32_t nextLayerId = 1;
    for (const Subset::Room& from : subset.rooms) {
        datafile::RoomEntry& r = rooms.emplace_back();
        r.name = from.name;
        r.width = from.width;
        r.height = from.height;
        r.speed = static_cast<int32_t>(kFramesPerSecond);
        r.creationCode = RoomCode(ids, r.name);
        for (const Subset::Placement& p : from.placements) {
            datafile::RoomInstance inst;
            inst.object = m.objects.Find(p.object);
            for (size_t k = 0; inst.object < 0 && k < subset.extraObjects.size(); ++k)
                if (subset.extraObjects[k] == p.object) inst.object = static_cast<int32_t>(m.objects.rows.size() + k);
            if (inst.object < 0) return Fail(error, "the placed object " + p.object + " is not in the file");
            inst.x = p.x;
            inst.y = p.y;
            BindInstanceCode(ids, r.name, p.n, inst);
            r.instances.push_back(inst);
        }
        const Terrain walls = from.walled ? Walls(r.width, r.height) : Terrain{};
        AddBlocks(walls, r.instances);
        AddLayers(r, walls, nextId, nextLayerId);
    }
    w.header.lastInstanceId = nextId > kFirstInstanceId ? nextId - 1 : kFirstInstanceId;
    datafile::WriteRooms(w, rooms);

    if (!WriteLooks(m, w, error)) return false;
    return WriteSounds(m, EncodeWithOggenc, w, error, [&](const std::string& track) { return music.count(track) > 0; });
}

} // namespace worldgen
