#pragma once
// What the world and a test's subset write alike, so that compiled code finds in a subset every
// asset at the index and with the binding it has in the world.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "WorldGen.h"
#include "datafile/RoomWriter.h"

namespace worldgen {

struct Terrain;

// The rows' code ids (a row's place in the list) by binding name.
class CodeIds {
public:
    explicit CodeIds(const CodeRows& code);
    // -1 for a name no row has.
    int32_t Find(const std::string& name) const;
    int32_t Of(const KwlRow* row) const;
    const std::vector<KwlRow>& Rows() const { return m_rows; }

private:
    const std::vector<KwlRow>& m_rows;
    std::map<std::string, int32_t> m_byName;
};

// The header's fields that are the same in every file of the game.
void WriteGameHeader(datafile::Writer& writer, const std::string& gameName, uint32_t width, uint32_t height,
                     std::vector<uint32_t> roomOrder);

// OPTN, OBJT (the manifest's objects at their indices, then `extraObjects`, each with the
// events of every row that names it), SCPT, GLOB (in `code.globalOrder`), the tile set and
// PATH. False, with a message, for a parent or a row's object without an index.
bool WriteCode(const Manifest& manifest, const CodeRows& code, const CodeIds& ids,
               const std::vector<std::string>& extraObjects, datafile::Writer& writer, std::string* error);

// The blocks of `terrain`, one per run of solid cells in a row, appended to `instances`.
void AddBlocks(const Terrain& terrain, std::vector<datafile::RoomInstance>& instances);

// The room's layers, front to back: "fg_tiles", "Instances" (its instances, which get ids from
// `nextId` in their order, the creation order), "Collision" (the solid cells of `terrain`),
// "Tiles" and the background. Layer ids from `nextLayerId`.
void AddLayers(datafile::RoomEntry& room, const Terrain& terrain, uint32_t& nextId, int32_t& nextLayerId);

// The code ids of the room's creation code and of placed instance `n`'s (empty: no code).
int32_t RoomCode(const CodeIds& ids, const std::string& room);
void BindInstanceCode(const CodeIds& ids, const std::string& room, const std::string& n, datafile::RoomInstance& inst);

// SPRT, FONT and SHDR with the texture pages their pictures were packed onto. False, with a
// message, for a row that does not read or a program that does not assemble.
bool WriteLooks(const Manifest& manifest, datafile::Writer& writer, std::string* error);

} // namespace worldgen
