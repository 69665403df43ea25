#pragma once
// Writes a game data file exactly as the runner reads it: the "FORM" container, the header
// chunk GEN8, the string table STRG and the other chunks, little-endian, with every string and
// record offset counted from the first byte of the file.
//
// A chunk is built with a ChunkBuilder: plain values, string fields (resolved to the text's
// offset in STRG), and references to labels placed anywhere in the file (resolved once the
// layout is known).
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace datafile {

// A position in the file, placed inside some chunk.
struct Label {
    int32_t id = -1;
};

class Writer;

class ChunkBuilder {
public:
    ChunkBuilder(Writer* writer, std::string tag) : m_writer(writer), m_tag(std::move(tag)) {}

    ChunkBuilder& U8(uint8_t v);
    ChunkBuilder& U16(uint16_t v);
    ChunkBuilder& U32(uint32_t v);
    ChunkBuilder& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    ChunkBuilder& U64(uint64_t v);
    ChunkBuilder& F32(float v);
    ChunkBuilder& Bytes(const void* data, size_t size);
    ChunkBuilder& Zeros(size_t count);
    // u32 offset of the NUL-terminated text (in STRG); an empty text writes 0 when `nullWhenEmpty`.
    ChunkBuilder& String(const std::string& text, bool nullWhenEmpty = false);
    // u32 offset of a label (0 for an unplaced, invalid label).
    ChunkBuilder& Ref(Label label);
    // Marks the current position.
    ChunkBuilder& Place(Label label);
    // Zeros up to the next multiple of 4 counted from the start of the file, inserted when the
    // file is laid out (positions given to PatchU32 before it are payload positions before the
    // padding).
    ChunkBuilder& AlignFromFileStart();
    // Overwrites a u32 written earlier at a payload position.
    void PatchU32(size_t at, uint32_t v);
    size_t Size() const { return m_bytes.size(); }
    const std::string& Tag() const { return m_tag; }

private:
    friend class Writer;
    Writer* m_writer;
    std::string m_tag;
    std::vector<uint8_t> m_bytes;
    struct Fixup {
        size_t at;
        bool isString;
        int32_t id; // string index or label id
    };
    std::vector<Fixup> m_fixups;
    std::vector<std::pair<int32_t, size_t>> m_places;
    std::vector<size_t> m_aligns;
    // Inserts the padding of every alignment point for a payload that starts at `payloadStart`.
    void ResolveAlignment(size_t payloadStart);
};

// The header fields a test or the demo sets; the rest of GEN8 is written as zeros.
struct Header {
    uint8_t noDebug = 1;
    uint8_t version = 17;
    std::string configName = "Default";
    uint32_t lastInstanceId = 100000;
    uint32_t lastLayerElementId = 10000000;
    uint32_t gameId = 0;
    std::string gameName = "Test Game";
    uint32_t windowWidth = 640, windowHeight = 480;
    uint32_t windowFlags = 0;
    std::string displayName = "Test Game";
    uint64_t featureMask = 0;
    std::vector<uint32_t> roomOrder;
    float fps = 60.0f;
    std::string tag = "GEN8";
};

class Writer {
public:
    Writer();

    Header header;
    // Write GEN8 from `header` (first) and STRG (right after it); tests turn either off to
    // write their own.
    bool writeHeader = true;
    bool writeStringTable = true;

    Label NewLabel();
    // Index of a text in the string pool (shared by equal texts).
    int32_t Intern(const std::string& text);
    // A chunk written after GEN8 and STRG, in the order added.
    ChunkBuilder& Chunk(const std::string& tag);

    // Convenience chunks.
    void CodeList(const std::string& tag, const std::vector<int32_t>& codeIds); // GLOB, KWEN
    void Features(const std::vector<std::string>& names);                      // FEAT
    // VARI, new format (V >= 15): {name, instance kind, variable id, occurrences, first}.
    struct VariableEntry {
        std::string name;
        int32_t kind = -1;
        int32_t id = -1;
        uint32_t occurrences = 0;
        Label first;
    };
    void Variables(uint32_t globalCount, uint32_t instanceCount, uint32_t maxLocals, const std::vector<VariableEntry>& entries);
    // FUNC, new format: {name, occurrences, first}.
    struct FunctionEntry {
        std::string name;
        uint32_t occurrences = 0;
        Label first;
    };
    void Functions(const std::vector<FunctionEntry>& entries);

    // OBJT as the header's format version reads it: the physics block from version 6, its
    // friction, awake and kinematic words from version 9; one list per event type; each entry
    // {subtype, 0, action-record offset} with the code id at +32 of a 36-byte action record.
    struct ObjectEvent {
        int32_t type = 0;
        int32_t subtype = 0;
        int32_t codeId = -1; // -1 no code
        bool hasAction = true; // false writes an action offset of 0
    };
    struct ObjectEntry {
        bool present = true; // false writes a record offset of 0
        std::string name;
        int32_t sprite = -1;
        bool visible = true;
        bool managed = false;
        bool solid = false;
        int32_t depth = 0;
        bool persistent = false;
        int32_t parent = -1;
        int32_t mask = -1;
        bool usesPhysics = false;
        bool sensor = false;
        int32_t shape = 1;
        float density = 0.5f, restitution = 0.1f;
        int32_t group = 0;
        float linearDamping = 0.1f, angularDamping = 0.1f;
        std::vector<std::pair<float, float>> points;
        float friction = 0.2f;
        bool awake = true;
        bool kinematic = false;
        std::vector<ObjectEvent> events;
    };
    void Objects(const std::vector<ObjectEntry>& objects, int32_t eventTypes = 15);
    // TPAG: 22-byte texture page items, each placed at its label (for EMBI, SPRT, BGND to
    // reference); texture is a TXTR entry index. Write TPAG before TXTR.
    struct PageItemEntry {
        uint16_t sourceX = 0, sourceY = 0, sourceWidth = 0, sourceHeight = 0;
        int16_t targetX = 0, targetY = 0, targetWidth = 0, targetHeight = 0;
        uint16_t boundingWidth = 0, boundingHeight = 0;
        int16_t texture = 0;
        Label label;
    };
    void PageItems(const std::vector<PageItemEntry>& items);
    // TXTR: one entry per page {flags (bit 0 scalable), mip levels, byte count, width, height,
    // file index, image offset}; an empty image is a page in an external file (offset 0).
    struct TextureEntry {
        uint32_t flags = 0;
        int32_t mipLevels = 0;
        std::vector<uint8_t> image;
        int32_t width = 0, height = 0;
        int32_t fileIndex = 0;
    };
    void Textures(const std::vector<TextureEntry>& pages);
    // TGIN: texture groups with all four lists (textures as TXTR entry indices). Write before TXTR.
    struct TextureGroupEntry {
        std::string name;
        std::string directory; // empty: none
        std::string extension; // empty: none
        int32_t loadType = 0;
        std::vector<int32_t> textures, sprites, fonts, tilesets;
    };
    void TextureGroups(const std::vector<TextureGroupEntry>& groups, int32_t version = 1);
    // EMBI: named images; each item must be a TPAG item's label so the TXTR fix-up rewrites it.
    struct EmbeddedImageEntry {
        std::string name;
        Label item;
    };
    void EmbeddedImages(const std::vector<EmbeddedImageEntry>& images, int32_t version = 1);

    // PATH: {name, kind, closed, precision, n, n points {x, y, speed}}.
    struct PathPoint {
        float x = 0, y = 0, speed = 100;
    };
    struct PathEntry {
        bool present = true; // false writes a record offset of 0
        std::string name;
        int32_t kind = 0; // 1 smooth
        bool closed = false;
        int32_t precision = 4;
        std::vector<PathPoint> points;
    };
    void Paths(const std::vector<PathEntry>& paths);

    // TMLN: {name, M, M moments {step, action-record offset}}, each action record 36 bytes with
    // the code id at +32 as OBJT's are. The game names a moment's compiled function
    // "kwl_Timeline_<timeline name>_<step>".
    struct TimelineMoment {
        int32_t step = 0;
        int32_t codeId = -1;   // -1 no code
        bool hasAction = true; // false writes an action offset of 0
    };
    struct TimelineEntry {
        bool present = true;
        std::string name;
        std::vector<TimelineMoment> moments; // in file order
    };
    void Timelines(const std::vector<TimelineEntry>& timelines);

    // OPTN: {marker, version, 64-bit flags, 4 unread bytes, window colour, 36 unread bytes, N,
    // N constants {name, value}}. A marker of 0 or more is the older layout the runner skips.
    struct OptionsEntry {
        int32_t marker = -1;
        int32_t version = 2;
        uint64_t flags = 0;
        uint32_t windowColour = 0;
        std::vector<std::pair<std::string, std::string>> constants;
    };
    void Options(const OptionsEntry& options);

    // EXTN: N package offsets, then each package {origin, name, version, fourth text, files
    // list offset, options list offset}; a list is {count, offsets}. A file {name, finalisation,
    // initialisation, kind, K function offsets}; a function {name, id, call kind, return kind,
    // external name, argument count, the argument kinds}; an option {name, value, kind}, the value
    // written as base64 of the text given here.
    struct ExtensionFunctionEntry {
        bool present = true;
        std::string name;
        int32_t id = 0;
        int32_t callKind = 0;
        int32_t returnKind = 2; // 1 text, 2 real
        std::string externalName;
        std::vector<int32_t> kinds;   // 1 text, 2 real
        bool overrideCount = false;   // write `count` instead of the number of kinds
        int32_t count = 0;
    };
    struct ExtensionFileEntry {
        bool present = true;
        std::string fileName;
        std::string finalFunction, initFunction; // empty: none
        int32_t kind = 1;
        std::vector<ExtensionFunctionEntry> functions;
    };
    struct ExtensionOptionEntry {
        bool present = true;
        std::string name;
        std::string value; // plain text
        int32_t kind = 2;  // 0 boolean, 1 real, 2 text
    };
    struct ExtensionPackageEntry {
        bool present = true;
        std::string origin = "Test", name, version = "1.0.0", fourth;
        std::vector<ExtensionFileEntry> files;
        std::vector<ExtensionOptionEntry> options;
    };
    void Extensions(const std::vector<ExtensionPackageEntry>& packages);

    // The whole file.
    std::vector<uint8_t> Build();
    bool WriteFile(const std::string& path);

private:
    friend class ChunkBuilder;
    int32_t m_nextLabel = 0;
    std::vector<std::string> m_strings;
    std::map<std::string, int32_t> m_stringIndex;
    std::deque<ChunkBuilder> m_chunks;
};

// A counted list of record offsets {count, offsets}, one label per entry for the caller to
// place at its record; an entry whose `present` is false is written as offset 0.
template <typename Entry>
std::vector<Label> WriteOffsetList(Writer& w, ChunkBuilder& c, const std::vector<Entry>& entries) {
    std::vector<Label> labels;
    c.U32(static_cast<uint32_t>(entries.size()));
    for (const Entry& e : entries) {
        labels.push_back(w.NewLabel());
        if (e.present) c.Ref(labels.back());
        else c.U32(0);
    }
    return labels;
}

} // namespace datafile
