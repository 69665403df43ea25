#pragma once
// The ROOM chunk: room records with their views, placed instances, creation order and layers,
// every list field pointing at a real (possibly empty) list.
#include <cstdint>
#include <string>
#include <vector>

namespace datafile {

class Writer;

struct RoomView {
    bool visible = false;
    int32_t xview = 0, yview = 0, wview = 640, hview = 480;
    int32_t xport = 0, yport = 0, wport = 640, hport = 480;
    int32_t hborder = 32, vborder = 32, hspeed = -1, vspeed = -1;
    int32_t object = -1;
};

// 48 bytes in the file; the two code fields hold code ids (-1 none).
struct RoomInstance {
    int32_t x = 0, y = 0;
    int32_t object = -1;
    uint32_t id = 100000;
    int32_t creationCode = -1;
    float xscale = 1.0f, yscale = 1.0f, imageSpeed = 1.0f;
    int32_t imageIndex = 0;
    uint32_t colour = 0xFFFFFFFF;
    float angle = 0.0f;
    int32_t preCreationCode = -1;
};

enum class LayerKind : int32_t { Background = 1, Instances = 2, Assets = 3, Tilemap = 4, Effect = 6 };

struct RoomLayerBackground {
    bool visible = true, foreground = false;
    int32_t sprite = -1;
    bool htiled = false, vtiled = false, stretch = false;
    uint32_t colour = 0xFFFFFFFF;
    float firstFrame = 0.0f, animationSpeed = 1.0f;
    int32_t speedType = 0;
};

// One entry of a layer's effect description: kind 0 number, 1 colour ("#AABBGGRR"), 2 sampler.
struct RoomLayerEffectEntry {
    int32_t kind = 0;
    std::string name, value; // empty: offset 0
};

// 48 bytes.
struct RoomLayerTile {
    int32_t x = 0, y = 0, source = -1, left = 0, top = 0, width = 0, height = 0;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFF;
};
// 44 bytes.
struct RoomLayerSprite {
    std::string name;
    int32_t sprite = -1, x = 0, y = 0;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFF;
    float animationSpeed = 1;
    int32_t speedType = 0;
    float frame = 0, rotation = 0;
};
// 44 bytes.
struct RoomLayerSequence {
    std::string name;
    int32_t sequence = -1, x = 0, y = 0;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFF;
    float speedScale = 1;
    int32_t speedType = 0;
    float headPosition = 0, rotation = 0;
};
// 36 bytes.
struct RoomLayerParticles {
    std::string name;
    int32_t systemId = -1, asset = -1, x = 0, y = 0;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFF;
    float rotation = 0;
};
// 80 bytes.
struct RoomLayerText {
    std::string name;
    int32_t x = 0, y = 0, font = -1;
    float xscale = 1, yscale = 1, rotation = 0;
    uint32_t colour = 0xFFFFFFFF;
    float xorigin = 0, yorigin = 0;
    std::string text; // empty: offset 0
    int32_t alignment = 0;
    float charSpacing = 0, lineSpacing = 0, paragraphSpacing = 0, frameWidth = -1, frameHeight = -1;
    bool wrap = false;
    int32_t wrapMode = 0, origin = 0;
};

struct RoomLayer {
    std::string name;
    int32_t id = 0;
    LayerKind kind = LayerKind::Instances;
    int32_t depth = 0;
    float x = 0, y = 0, hspeed = 0, vspeed = 0;
    bool visible = true;
    bool effectEnabled = true;
    // Effect type (empty: offset 0) and its property entries, written whether or not there is a type.
    std::string effectType;
    std::vector<RoomLayerEffectEntry> effectEntries;
    // Any other layer type number (written with no type data).
    int32_t rawType = 0;
    // Instances: the placed ids on this layer.
    std::vector<uint32_t> instances;
    // Tilemap: tile set (below 0: no tilemap element), size in cells and the cells, written
    // in run-length form.
    int32_t tileSet = -1;
    int32_t widthCells = 0, heightCells = 0;
    std::vector<uint32_t> cells;
    // Background.
    RoomLayerBackground background;
    // Assets: the five record lists.
    std::vector<RoomLayerTile> tiles;
    std::vector<RoomLayerSprite> sprites;
    std::vector<RoomLayerSequence> sequences;
    std::vector<RoomLayerParticles> particles;
    std::vector<RoomLayerText> texts;
};

struct RoomEntry {
    bool present = true; // false leaves the room index empty (offset 0)
    std::string name;
    std::string caption;
    int32_t width = 640, height = 480;
    int32_t speed = 30;
    bool persistent = false;
    int32_t creationCode = -1;
    bool enableViews = false, clearViewportBackground = false, keepDisplayBuffer = false;
    int16_t formatVersion = 4;
    std::vector<RoomView> views;
    std::vector<RoomInstance> instances;
    std::vector<uint32_t> creationOrder;
    bool physicsWorld = false;
    float gravityX = 0.0f, gravityY = 10.0f, pixToMeters = 0.1f;
    std::vector<RoomLayer> layers;
    std::vector<int32_t> sequences;
};

// The run-length form of tilemap cells: runs of equal words repeat (up to 128), the rest are
// copied in literal runs (up to 127).
std::vector<uint8_t> EncodeTileCells(const std::vector<uint32_t>& cells);

void WriteRooms(Writer& writer, const std::vector<RoomEntry>& rooms);

} // namespace datafile
