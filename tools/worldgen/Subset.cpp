#include "Subset.h"

#include <map>

#include "Atlas.h"
#include "Game_Registry.h"
#include "Manifest.h"
#include "Sounds.h"
#include "Sprites.h"
#include "Terrain.h"
#include "WorldGen.h"
#include "datafile/BackgroundWriter.h"
#include "datafile/DataFileWriter.h"
#include "datafile/RoomWriter.h"

namespace worldgen {

namespace {

bool Fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

// The named rows of `from` in `names`' order, indexed from 0.
bool Pick(const Table& from, const std::vector<std::string>& names, const char* file, Table& to, std::string* error) {
    to.columns = from.columns;
    const int index = from.Column("index");
    for (const std::string& name : names) {
        const int row = from.Find(name);
        if (row < 0) return Fail(error, std::string(file) + ": no " + name);
        std::vector<std::string> cells = from.rows[static_cast<size_t>(row)];
        if (index >= 0) cells[static_cast<size_t>(index)] = std::to_string(to.rows.size());
        to.AddRow(std::move(cells));
    }
    return true;
}

} // namespace

bool BuildSubset(const Manifest& m, const Subset& subset, const CodeRows& code, datafile::Writer& w,
                 std::string* error) {
    if (static_cast<size_t>(kBlockObject) >= m.objects.rows.size())
        return Fail(error, "objects.tsv: no plain block " + std::to_string(kBlockObject));

    // Objects: the chosen ones and the block, each after its parents, then the test's own.
    std::vector<std::string> names;
    std::map<std::string, int32_t> index;
    auto add = [&](const std::string& name) {
        if (index.emplace(name, static_cast<int32_t>(names.size())).second) names.push_back(name);
    };
    const std::string block = m.objects.Cell(static_cast<size_t>(kBlockObject), "name");
    std::vector<std::string> chosen = subset.objects;
    chosen.push_back(block);
    for (const std::string& name : chosen) {
        std::vector<std::string> line;
        for (int row = m.objects.Find(name); row >= 0;) {
            line.push_back(m.objects.Cell(static_cast<size_t>(row), "name"));
            const std::string& parent = m.objects.Cell(static_cast<size_t>(row), "parent");
            if (parent.empty()) break;
            if ((row = m.objects.Find(parent)) < 0)
                return Fail(error, "objects.tsv: the parent " + parent + " of " + line.back() + " has no index");
            if (line.size() > m.objects.rows.size()) return Fail(error, "objects.tsv: " + name + " is its own ancestor");
        }
        if (line.empty()) return Fail(error, "objects.tsv: no " + name);
        for (auto it = line.rbegin(); it != line.rend(); ++it) add(*it);
    }
    const size_t fromManifest = names.size();
    for (const std::string& name : subset.extraObjects) {
        if (m.objects.Find(name) >= 0) return Fail(error, name + " is an object of the manifest");
        add(name);
    }

    std::vector<datafile::Writer::ObjectEntry> objects(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        objects[i].name = names[i];
        if (i < fromManifest) {
            const size_t row = static_cast<size_t>(m.objects.Find(names[i]));
            objects[i].persistent = m.objects.Cell(row, "persistent") == "1";
            const std::string& parent = m.objects.Cell(row, "parent");
            if (!parent.empty()) objects[i].parent = index.at(parent);
        }
    }
    const std::vector<KwlRow>& rows = *code.rows;
    for (size_t i = 0; i < rows.size(); ++i) {
        const KwlRow& row = rows[i];
        if (row.kind != KwlRowKind::Event) continue;
        auto owner = index.find(row.object);
        if (owner == index.end()) continue;
        datafile::Writer::ObjectEvent event;
        event.type = row.eventType;
        event.subtype = row.eventSubtype;
        if (row.collisionWith) {
            auto partner = index.find(row.collisionWith);
            if (partner == index.end()) continue;
            event.subtype = partner->second;
        }
        event.codeId = static_cast<int32_t>(i);
        objects[static_cast<size_t>(owner->second)].events.push_back(event);
    }

    Manifest part;
    if (!Pick(m.sprites, subset.sprites, "sprites.tsv", part.sprites, error) ||
        !Pick(m.sounds, subset.sounds, "sounds.tsv", part.sounds, error))
        return false;
    for (size_t i = 0; i < part.sounds.rows.size(); ++i)
        if (part.sounds.Cell(i, "kind") != "effect") return Fail(error, "sounds.tsv: " + subset.sounds[i] + " is no effect");

    datafile::Header& h = w.header;
    h.noDebug = 1;
    h.version = 17;
    h.gameName = h.displayName = subset.gameName;
    h.windowWidth = static_cast<uint32_t>(subset.width);
    h.windowHeight = static_cast<uint32_t>(subset.height);
    h.fps = kFramesPerSecond;
    h.roomOrder = {0};
    w.Objects(objects, kwl_event::PreCreate + 1);
    w.CodeList("GLOB", {});

    datafile::TileSetEntry set;
    set.name = kTileSetName;
    set.boundingWidth = 2 * kCell;
    set.boundingHeight = kCell;
    set.tileWidth = set.tileHeight = kCell;
    set.columns = 2;
    set.tileCount = 2;
    set.tileIds = {0, 1};
    datafile::WriteTileSets(w, {set});

    // The room: the placements, then a wall of blocks one cell thick all round (a block per row
    // run, as the world lays them), the walls also on the "Collision" tile layer.
    datafile::RoomEntry room;
    room.name = subset.room;
    room.width = subset.width;
    room.height = subset.height;
    room.speed = static_cast<int32_t>(kFramesPerSecond);
    for (const Subset::Placement& p : subset.placements) {
        auto object = index.find(p.object);
        if (object == index.end()) return Fail(error, "the placed object " + p.object + " is not in the file");
        datafile::RoomInstance inst;
        inst.object = object->second;
        inst.x = p.x;
        inst.y = p.y;
        room.instances.push_back(inst);
    }
    const int32_t cols = (subset.width + kCell - 1) / kCell, cellRows = (subset.height + kCell - 1) / kCell;
    for (int32_t r = 0; r < cellRows; ++r) {
        const bool whole = r == 0 || r == cellRows - 1;
        for (int32_t c : whole ? std::vector<int32_t>{0} : std::vector<int32_t>{0, cols - 1}) {
            datafile::RoomInstance wall;
            wall.object = index.at(block);
            wall.x = c * kCell;
            wall.y = r * kCell;
            wall.xscale = whole ? static_cast<float>(cols) : 1.0f;
            room.instances.push_back(wall);
        }
    }
    datafile::RoomLayer instances;
    instances.name = "Instances";
    instances.kind = datafile::LayerKind::Instances;
    uint32_t id = kFirstInstanceId;
    for (datafile::RoomInstance& inst : room.instances) {
        inst.id = id++;
        room.creationOrder.push_back(inst.id);
        instances.instances.push_back(inst.id);
    }
    datafile::RoomLayer collision;
    collision.name = "Collision";
    collision.kind = datafile::LayerKind::Tilemap;
    collision.depth = 100;
    collision.visible = false;
    collision.tileSet = 0;
    collision.widthCells = cols;
    collision.heightCells = cellRows;
    collision.cells.assign(static_cast<size_t>(cols) * static_cast<size_t>(cellRows), 0);
    for (int32_t r = 0; r < cellRows; ++r)
        for (int32_t c = 0; c < cols; ++c)
            if (r == 0 || r == cellRows - 1 || c == 0 || c == cols - 1) collision.cells[static_cast<size_t>(r * cols + c)] = 1;
    instances.id = 1;
    collision.id = 2;
    room.layers.push_back(std::move(instances));
    room.layers.push_back(std::move(collision));
    h.lastInstanceId = id - 1;
    datafile::WriteRooms(w, {room});

    Atlas atlas(w);
    if (!WriteSprites(part, atlas, w, error)) return false;
    atlas.Write();
    return WriteSounds(part, EncodeWithOggenc, w, error);
}

} // namespace worldgen
