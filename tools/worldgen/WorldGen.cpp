#include "WorldGen.h"

#include <cmath>
#include <map>

#include "Atlas.h"
#include "Game_Registry.h"
#include "Lettering.h"
#include "Manifest.h"
#include "Shaders.h"
#include "Sprites.h"
#include "Terrain.h"
#include "WorldParts.h"
#include "datafile/BackgroundWriter.h"
#include "datafile/DataFileWriter.h"
#include "datafile/RoomWriter.h"

namespace worldgen {

namespace {

// Layers every room has; `global.block` finds "Collision" by name, the tile routines
// "fg_tiles".
constexpr int32_t kCellSize = kCell;
// A door is a child of `par_door`.
constexpr const char* kDoorObject = "par_door";
constexpr int32_t kDepthForeground = -100, kDepthInstances = 0, kDepthCollision = 100, kDepthTiles = 200,
                  kDepthBackground = 1000;

// Option flags: cursor shown, Alt+Enter toggles full screen, instance change allowed, edge
// offsets on. Copy-on-write (bit 29) stays clear: the game changes arrays it was passed in
// place and shares others, so arrays are shared.
constexpr uint64_t kOptionFlags = (1ull << 4) | (1ull << 9) | (1ull << 34) | (1ull << 35);

bool Fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

// Every kind's "index" column counts from 0 without a gap.
bool CheckIndices(const Table& table, const char* file, std::string* error) {
    for (size_t i = 0; i < table.rows.size(); ++i)
        if (table.Cell(i, "index") != std::to_string(i))
            return Fail(error, std::string(file) + ": row " + std::to_string(i) + " has index \"" +
                                   table.Cell(i, "index") + "\"");
    return true;
}

// The manifest's objects at their indices, then the extra ones.
bool WriteObjects(const Manifest& m, const CodeIds& code, const std::vector<std::string>& extra, datafile::Writer& w,
                  std::string* error) {
    std::vector<datafile::Writer::ObjectEntry> objects(m.objects.rows.size());
    std::map<std::string, int32_t> extraIndex;
    for (const std::string& name : extra) {
        if (m.objects.Find(name) >= 0) return Fail(error, name + " is an object of the manifest");
        const int32_t index = static_cast<int32_t>(objects.size());
        if (!extraIndex.emplace(name, index).second) return Fail(error, name + " is named twice");
        objects.emplace_back().name = name;
    }
    auto find = [&](const std::string& name) {
        const int32_t index = m.objects.Find(name);
        if (index >= 0) return index;
        auto it = extraIndex.find(name);
        return it == extraIndex.end() ? -1 : it->second;
    };
    for (size_t i = 0; i < m.objects.rows.size(); ++i) {
        datafile::Writer::ObjectEntry& o = objects[i];
        o.name = m.objects.Cell(i, "name");
        o.persistent = m.objects.Cell(i, "persistent") == "1";
        const std::string& parent = m.objects.Cell(i, "parent");
        if (!parent.empty() && (o.parent = m.objects.Find(parent)) < 0)
            return Fail(error, "objects.tsv: the parent " + parent + " of " + o.name + " has no index");
    }
    for (const KwlRow& row : code.Rows()) {
        if (row.kind != KwlRowKind::Event) continue;
        int32_t owner = find(row.object);
        if (owner < 0) return Fail(error, std::string(row.name) + ": the object " + row.object + " has no index");
        datafile::Writer::ObjectEvent event;
        event.type = row.eventType;
        event.subtype = row.eventSubtype;
        if (row.collisionWith && (event.subtype = find(row.collisionWith)) < 0)
            return Fail(error, std::string(row.name) + ": the object " + row.collisionWith + " has no index");
        event.codeId = code.Of(&row);
        objects[static_cast<size_t>(owner)].events.push_back(event);
    }
    w.Objects(objects, kwl_event::PreCreate + 1);
    return true;
}

// SCPT: record k is script function 100000 + k, in the rows' (name) order.
void WriteScripts(const CodeIds& code, datafile::Writer& w) {
    std::vector<const KwlRow*> scripts;
    for (const KwlRow& row : code.Rows())
        if (row.kind == KwlRowKind::Script) scripts.push_back(&row);
    datafile::ChunkBuilder& c = w.Chunk("SCPT");
    std::vector<datafile::Label> records;
    c.U32(static_cast<uint32_t>(scripts.size()));
    for (size_t k = 0; k < scripts.size(); ++k) c.Ref(records.emplace_back(w.NewLabel()));
    for (size_t k = 0; k < scripts.size(); ++k) c.Place(records[k]).String(scripts[k]->name).I32(code.Of(scripts[k]));
}

void WriteOptions(datafile::Writer& w) {
    datafile::ChunkBuilder& c = w.Chunk("OPTN");
    c.I32(-1).I32(2).U64(kOptionFlags).U32(0).U32(0).Zeros(36).I32(0);
}

// PATH: one record per manifest path; those whose shape no part of the game fixes stay empty
// slots, so indices keep their places.
bool WritePaths(const Manifest& m, datafile::Writer& w, std::string* error) {
    std::vector<datafile::Writer::PathEntry> paths(m.paths.rows.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        paths[i].name = m.paths.Cell(i, "name");
        paths[i].present = false;
    }
    if (static_cast<size_t>(kGliderPath) >= paths.size())
        return Fail(error, "paths.tsv: no glider path " + std::to_string(kGliderPath));
    datafile::Writer::PathEntry& loop = paths[kGliderPath];
    loop.present = true;
    loop.kind = 1;
    loop.closed = true;
    // Points on a circle through the origin, its centre straight above.
    for (int32_t k = 0; k < kGliderLoopPoints; ++k) {
        double a = 2.0 * M_PI * k / kGliderLoopPoints;
        loop.points.push_back({static_cast<float>(std::round(kGliderLoopRadius * std::sin(a))),
                               static_cast<float>(std::round(kGliderLoopRadius * (std::cos(a) - 1.0))), 100.0f});
    }
    w.Paths(paths);
    return true;
}

void WriteTileSets(datafile::Writer& w) {
    datafile::TileSetEntry set;
    set.name = kTileSetName;
    set.boundingWidth = 2 * kCellSize;
    set.boundingHeight = kCellSize;
    set.tileWidth = set.tileHeight = kCellSize;
    set.columns = 2;
    set.tileCount = 2;
    set.tileIds = {0, 1};
    datafile::WriteTileSets(w, {set});
}

datafile::RoomLayer Tilemap(const char* name, int32_t id, int32_t depth, int32_t width, int32_t height) {
    datafile::RoomLayer l;
    l.name = name;
    l.id = id;
    l.kind = datafile::LayerKind::Tilemap;
    l.depth = depth;
    l.tileSet = 0;
    l.widthCells = (width + kCellSize - 1) / kCellSize;
    l.heightCells = (height + kCellSize - 1) / kCellSize;
    l.cells.assign(static_cast<size_t>(l.widthCells) * static_cast<size_t>(l.heightCells), 0);
    return l;
}

bool WriteRooms(const Manifest& m, const CodeIds& code, datafile::Writer& w, WorldReport& report, std::string* error) {
    const Table& rooms = m.rooms;
    std::vector<datafile::RoomEntry> entries(rooms.rows.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        datafile::RoomEntry& r = entries[i];
        r.name = rooms.Cell(i, "name");
        r.width = std::stoi(rooms.Cell(i, "width"));
        r.height = std::stoi(rooms.Cell(i, "height"));
        r.speed = static_cast<int32_t>(kFramesPerSecond);
        r.creationCode = RoomCode(code, r.name);
    }

    // Placed instances, ids from 100000 in creation order (room by room, each room's rows in
    // their order).
    std::vector<std::vector<datafile::RoomInstance>> placed(entries.size());
    const Table& p = m.placements;
    for (size_t i = 0; i < p.rows.size(); ++i) {
        int32_t room = rooms.Find(p.Cell(i, "room"));
        // An instance whose settings name no object yet keeps its code ids but stays inert.
        const std::string& name = p.Cell(i, "object");
        int32_t object = name.empty() ? -1 : m.objects.Find(name);
        if (room < 0) return Fail(error, "placements.tsv: no room " + p.Cell(i, "room"));
        if (object < 0 && !name.empty()) return Fail(error, "placements.tsv: the object " + name + " has no index");
        datafile::RoomInstance inst;
        inst.x = std::stoi(p.Cell(i, "x"));
        inst.y = std::stoi(p.Cell(i, "y"));
        inst.object = object;
        inst.xscale = inst.yscale = std::stof(p.Cell(i, "scale"));
        inst.angle = std::stof(p.Cell(i, "angle"));
        BindInstanceCode(code, p.Cell(i, "room"), p.Cell(i, "n"), inst);
        placed[static_cast<size_t>(room)].push_back(inst);
    }
    if (static_cast<size_t>(kBlockObject) >= m.objects.rows.size())
        return Fail(error, "objects.tsv: no plain block " + std::to_string(kBlockObject));
    const int32_t door = m.objects.Find(kDoorObject);
    uint32_t nextId = kFirstInstanceId;
    int32_t nextLayerId = 1;
    for (size_t i = 0; i < entries.size(); ++i) {
        datafile::RoomEntry& r = entries[i];
        std::vector<Door> doors;
        for (const datafile::RoomInstance& inst : placed[i])
            if (inst.object == door && door >= 0) doors.push_back({inst.x, inst.y});
        Terrain terrain = BuildTerrain(r.width, r.height, doors);
        report.rooms += 1;
        report.doors += doors.size();
        for (bool joined : DoorsJoined(terrain, r.width, r.height, doors)) report.doorsJoined += joined;
        // The blocks after the room's own placements.
        AddBlocks(terrain, placed[i]);
        r.instances = std::move(placed[i]);
        AddLayers(r, terrain, nextId, nextLayerId);
    }
    w.header.lastInstanceId = nextId > kFirstInstanceId ? nextId - 1 : kFirstInstanceId;
    datafile::WriteRooms(w, entries);
    return true;
}

} // namespace

CodeIds::CodeIds(const CodeRows& code) : m_rows(*code.rows) {
    for (size_t i = 0; i < m_rows.size(); ++i) m_byName.emplace(m_rows[i].name, static_cast<int32_t>(i));
}

int32_t CodeIds::Find(const std::string& name) const {
    auto it = m_byName.find(name);
    return it == m_byName.end() ? -1 : it->second;
}

int32_t CodeIds::Of(const KwlRow* row) const { return static_cast<int32_t>(row - m_rows.data()); }

void WriteGameHeader(datafile::Writer& w, const std::string& gameName, uint32_t width, uint32_t height,
                     std::vector<uint32_t> roomOrder) {
    datafile::Header& h = w.header;
    h.noDebug = 1;
    h.version = 17;
    h.gameName = h.displayName = gameName;
    h.windowWidth = width;
    h.windowHeight = height;
    h.fps = kFramesPerSecond;
    h.roomOrder = std::move(roomOrder);
}

bool WriteCode(const Manifest& m, const CodeRows& code, const CodeIds& ids, const std::vector<std::string>& extraObjects,
               datafile::Writer& w, std::string* error) {
    WriteOptions(w);
    if (!WriteObjects(m, ids, extraObjects, w, error)) return false;
    WriteScripts(ids, w);
    std::vector<int32_t> globals;
    for (const KwlRow* row : code.globalOrder) globals.push_back(ids.Of(row));
    w.CodeList("GLOB", globals);
    WriteTileSets(w);
    return WritePaths(m, w, error);
}

void AddBlocks(const Terrain& terrain, std::vector<datafile::RoomInstance>& instances) {
    for (int row = 0; row < terrain.rows; ++row)
        for (int c = 0; c < terrain.cols;) {
            if (!terrain.Solid(c, row)) {
                ++c;
                continue;
            }
            int start = c;
            while (c < terrain.cols && terrain.Solid(c, row)) ++c;
            datafile::RoomInstance block;
            block.x = start * kCellSize;
            block.y = row * kCellSize;
            block.object = kBlockObject;
            block.xscale = static_cast<float>(c - start);
            instances.push_back(block);
        }
}

void AddLayers(datafile::RoomEntry& r, const Terrain& terrain, uint32_t& nextId, int32_t& nextLayerId) {
    datafile::RoomLayer instances;
    instances.name = "Instances";
    instances.kind = datafile::LayerKind::Instances;
    instances.depth = kDepthInstances;
    for (datafile::RoomInstance& inst : r.instances) {
        inst.id = nextId++;
        r.creationOrder.push_back(inst.id);
        instances.instances.push_back(inst.id);
    }
    // In depth order, front to back.
    r.layers.push_back(Tilemap("fg_tiles", 0, kDepthForeground, r.width, r.height));
    r.layers.push_back(std::move(instances));
    r.layers.push_back(Tilemap("Collision", 0, kDepthCollision, r.width, r.height));
    datafile::RoomLayer& collision = r.layers.back();
    collision.visible = false;
    for (int row = 0; row < terrain.rows && row < collision.heightCells; ++row)
        for (int c = 0; c < terrain.cols && c < collision.widthCells; ++c)
            if (terrain.Solid(c, row)) collision.cells[static_cast<size_t>(row * collision.widthCells + c)] = 1;
    r.layers.push_back(Tilemap("Tiles", 0, kDepthTiles, r.width, r.height));
    datafile::RoomLayer background;
    background.name = "Background";
    background.kind = datafile::LayerKind::Background;
    background.depth = kDepthBackground;
    background.background.colour = 0xFF000000;
    r.layers.push_back(std::move(background));
    for (size_t k = r.layers.size() - 5; k < r.layers.size(); ++k) r.layers[k].id = nextLayerId++;
}

int32_t RoomCode(const CodeIds& ids, const std::string& room) { return ids.Find("kwl_Room_" + room + "_Create"); }

void BindInstanceCode(const CodeIds& ids, const std::string& room, const std::string& n, datafile::RoomInstance& inst) {
    if (n.empty()) return;
    const std::string stem = "kwl_RoomCC_" + room + "_" + n + "_";
    inst.preCreationCode = ids.Find(stem + "PreCreate");
    inst.creationCode = ids.Find(stem + "Create");
}

bool WriteLooks(const Manifest& m, datafile::Writer& w, std::string* error) {
    // Sprites and fonts first, then the pages their pictures were packed onto.
    Atlas atlas(w);
    if (!WriteSprites(m, atlas, w, error)) return false;
    WriteFonts(m, atlas, w);
    if (!WriteShaders(m, w, error)) return false;
    atlas.Write();
    return true;
}

std::vector<uint32_t> RoomOrder(const Manifest& m, std::string* error) {
    std::vector<uint32_t> start, splash, title, order;
    for (size_t i = 0; i < m.rooms.rows.size(); ++i) {
        const std::string& role = m.rooms.Cell(i, "role");
        uint32_t index = static_cast<uint32_t>(i);
        if (role == "start") start.push_back(index);
        else if (role == "splash") splash.push_back(index);
        else if (role == "title") title.push_back(index);
    }
    if (start.size() != 1 || splash.size() != 2 || title.size() != 1) {
        Fail(error, "rooms.tsv: the front end needs one start room, two splash rooms and one title room");
        return {};
    }
    order = {start[0], splash[0], splash[1], title[0]};
    for (uint32_t i = 0; i < m.rooms.rows.size(); ++i)
        if (i != start[0] && i != splash[0] && i != splash[1] && i != title[0]) order.push_back(i);
    return order;
}

bool BuildWorld(const Manifest& m, const CodeRows& code, datafile::Writer& w, std::string* error, WorldReport* report,
                const MusicEncoder& encode) {
    WorldReport counts;
    if (!CheckIndices(m.objects, "objects.tsv", error) || !CheckIndices(m.rooms, "rooms.tsv", error) ||
        !CheckIndices(m.paths, "paths.tsv", error))
        return false;
    std::vector<uint32_t> order = RoomOrder(m, error);
    if (order.empty()) return false;
    WriteGameHeader(w, kGameName, kWindowWidth, kWindowHeight, std::move(order));

    CodeIds ids(code);
    if (!WriteCode(m, code, ids, {}, w, error)) return false;
    if (!WriteRooms(m, ids, w, counts, error)) return false;
    // The sounds' images last.
    if (!WriteLooks(m, w, error) || !WriteSounds(m, encode, w, error)) return false;
    if (report) *report = counts;
    return true;
}

} // namespace worldgen
