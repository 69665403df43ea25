// Layers of a room as loaded, read from the room record's layer list, and the run-length form
// of tilemap cells. Names and texts stay inside the data file image; the texts of effect
// descriptions are copied. Every offset and count is checked against the image: a record that
// leaves it fails the load with one line naming the layer and the fault.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Runner/Runner_Form.h"

namespace {

int32_t I32(uint32_t at) {
    int32_t v;
    std::memcpy(&v, g_GameData + at, 4);
    return v;
}
uint32_t U32(uint32_t at) { return static_cast<uint32_t>(I32(at)); }
float F32(uint32_t at) {
    float v;
    std::memcpy(&v, g_GameData + at, 4);
    return v;
}

struct LayerReader {
    CRoom* room = nullptr;
    uint32_t layerIndex = 0;
    const char* layerName = nullptr;
    CRoomLayer* layer = nullptr;
    // Elements built for the layer, linked once the whole record has been read.
    std::vector<LayerElement*> built;

    bool Fault(const char* what) {
        g_DebugConsole.Output("ROOM: layer %u (%s): %s\n", layerIndex, layerName ? layerName : "<no name>", what);
        return false;
    }

    bool Text(uint32_t offset, const char** out) { return Image_ReadString(offset, out); }

    // A pointer list's entries, each a record of `size` bytes; an entry of offset 0 is skipped.
    template <typename Read>
    bool ForEachRecord(uint32_t list, uint32_t size, const char* what, Read read) {
        if (list == 0) return true;
        uint32_t count = 0;
        if (!Image_ReadU32(list, &count) || !Image_InRange(list + 4ull, 4ull * count)) return Fault(what);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t at = U32(list + 4 + 4 * i);
            if (at == 0) continue;
            if (!Image_InRange(at, size) || !read(at)) return Fault(what);
        }
        return true;
    }

    template <typename T>
    T* New(int32_t kind) {
        auto* e = static_cast<T*>(Layer_NewElement(kind));
        built.push_back(e);
        return e;
    }

    static void Colour(uint32_t colour, int32_t* blend, float* alpha) {
        *blend = static_cast<int32_t>(colour & 0xFFFFFF);
        *alpha = static_cast<float>(colour >> 24) / 255.0f;
    }

    bool EffectParams(uint32_t record, uint32_t typeOffset, int32_t entries);
    bool Background(uint32_t at);
    bool Instances(uint32_t at);
    bool Assets(uint32_t at);
    bool Tilemap(uint32_t at);
    bool Read(uint32_t record);
    void Abandon();
};

bool LayerReader::EffectParams(uint32_t record, uint32_t typeOffset, int32_t entries) {
    const char* type = nullptr;
    if (!Text(typeOffset, &type) || !type) return Fault("effect type");
    auto* params = new LayerEffectParams();
    layer->effectParams = params;
    params->effectType = strdup(type);
    params->singleLayer = 1;
    LayerEffectParam* current = nullptr;
    for (int32_t k = 0; k < entries; ++k) {
        uint32_t at = record + 48 + 12 * static_cast<uint32_t>(k);
        int32_t kind = I32(at);
        const char* name = nullptr;
        const char* value = nullptr;
        if (!Text(U32(at + 4), &name) || !Text(U32(at + 8), &value)) return Fault("effect property");
        // Entries without a value or name, of an unknown kind, or naming an image are not used.
        if (!value || !name || kind < 0 || kind > 2 || std::strstr(value, ".png") || std::strstr(value, ".jpg"))
            continue;
        if (!current || std::strcmp(current->name, name) != 0) {
            params->params = static_cast<LayerEffectParam*>(
                std::realloc(params->params, sizeof(LayerEffectParam) * static_cast<size_t>(params->count + 1)));
            current = &params->params[params->count++];
            *current = LayerEffectParam{};
            current->name = strdup(name);
            current->type = kind == 2 ? 4 : 1;
        }
        int32_t add = kind == 1 ? 4 : 1;
        size_t width = current->type == 4 ? sizeof(char*) : sizeof(float);
        current->values = std::realloc(current->values, width * static_cast<size_t>(current->count + add));
        std::memset(static_cast<char*>(current->values) + width * static_cast<size_t>(current->count), 0,
                    width * static_cast<size_t>(add));
        if (kind == 2) {
            static_cast<char**>(current->values)[current->count] = strdup(value);
        } else if (kind == 0) {
            RValue text;
            text.flags = 0;
            RValue_InitUndefined(&text);
            RValue_SetString(&text, value);
            float number = Arg_GetFloat(&text, 0);
            RValue_Release(&text);
            static_cast<float*>(current->values)[current->count] = number;
        } else if (value[0] == '#') {
            char hex[16];
            std::snprintf(hex, sizeof(hex), "0x%s", value + 1);
            RValue text;
            text.flags = 0;
            RValue_InitUndefined(&text);
            RValue_SetString(&text, hex);
            uint32_t colour = Arg_GetUInt32(&text, 0);
            RValue_Release(&text);
            for (int b = 0; b < 4; ++b)
                static_cast<float*>(current->values)[current->count + b] = static_cast<float>((colour >> (8 * b)) & 0xFF) / 255.0f;
        }
        current->count += add;
    }
    return true;
}

bool LayerReader::Background(uint32_t at) {
    if (!Image_InRange(at, 40)) return Fault("background data");
    auto* e = New<BackgroundElement>(LAYER_ELEMENT_BACKGROUND);
    auto* b = new BackgroundRecord();
    std::memset(b, 0, sizeof(*b));
    e->record = b;
    b->visible = I32(at) != 0;
    b->foreground = I32(at + 4) != 0;
    b->sprite = I32(at + 8);
    b->htiled = I32(at + 12) != 0;
    b->vtiled = I32(at + 16) != 0;
    b->stretch = I32(at + 20) != 0;
    Colour(U32(at + 24), &b->blend, &b->alpha);
    b->imageIndex = F32(at + 28);
    b->imageSpeed = F32(at + 32);
    b->speedType = I32(at + 36);
    b->xscale = b->yscale = 1;
    e->name = layer->name;
    return true;
}

bool LayerReader::Instances(uint32_t at) {
    uint32_t count = 0;
    if (!Image_ReadU32(at, &count) || static_cast<int32_t>(count) < 0 || !Image_InRange(at + 4ull, 4ull * count))
        return Fault("instance list");
    for (uint32_t i = 0; i < count; ++i) New<InstanceElement>(LAYER_ELEMENT_INSTANCE)->instanceId = I32(at + 4 + 4 * i);
    return true;
}

bool LayerReader::Assets(uint32_t at) {
    if (!Image_InRange(at, 20)) return Fault("asset lists");
    auto name = [this](uint32_t offset, const char** out) { return Text(offset, out); };
    return ForEachRecord(U32(at), 48, "tile record", [&](uint32_t r) {
               auto* e = New<TileElement>(LAYER_ELEMENT_TILE);
               e->x = static_cast<float>(I32(r));
               e->y = static_cast<float>(I32(r + 4));
               e->sprite = I32(r + 8);
               e->left = I32(r + 12);
               e->top = I32(r + 16);
               e->width = I32(r + 20);
               e->height = I32(r + 24);
               e->xscale = F32(r + 36);
               e->yscale = F32(r + 40);
               Colour(U32(r + 44), &e->blend, &e->alpha);
               e->tileVisible = 1;
               return true;
           }) &&
           ForEachRecord(U32(at + 4), 44, "sprite record", [&](uint32_t r) {
               const char* n = nullptr;
               if (!name(U32(r), &n)) return false;
               auto* e = New<SpriteElement>(LAYER_ELEMENT_SPRITE);
               e->name = n;
               e->sprite = I32(r + 4);
               e->x = static_cast<float>(I32(r + 8));
               e->y = static_cast<float>(I32(r + 12));
               e->xscale = F32(r + 16);
               e->yscale = F32(r + 20);
               Colour(U32(r + 24), &e->blend, &e->alpha);
               e->imageSpeed = F32(r + 28);
               e->speedType = I32(r + 32);
               e->imageIndex = e->frameTime = F32(r + 36);
               e->angle = F32(r + 40);
               return true;
           }) &&
           ForEachRecord(U32(at + 8), 44, "sequence record", [&](uint32_t r) {
               const char* n = nullptr;
               if (!name(U32(r), &n)) return false;
               auto* e = New<SequenceElement>(LAYER_ELEMENT_SEQUENCE);
               e->name = n;
               e->sequence = I32(r + 4);
               e->x = static_cast<float>(I32(r + 8));
               e->y = static_cast<float>(I32(r + 12));
               e->xscale = F32(r + 16);
               e->yscale = F32(r + 20);
               Colour(U32(r + 24), &e->blend, &e->alpha);
               e->speedScale = F32(r + 28);
               e->speedType = I32(r + 32);
               e->headPosition = F32(r + 36);
               e->angle = F32(r + 40);
               return true;
           }) &&
           ForEachRecord(U32(at + 12), 36, "particle system record", [&](uint32_t r) {
               const char* n = nullptr;
               if (!name(U32(r), &n)) return false;
               auto* e = New<ParticleElement>(LAYER_ELEMENT_PARTICLES);
               e->name = n;
               e->systemId = I32(r + 4);
               e->systemAsset = I32(r + 8);
               e->x = static_cast<float>(I32(r + 12));
               e->y = static_cast<float>(I32(r + 16));
               e->xscale = F32(r + 20);
               e->yscale = F32(r + 24);
               Colour(U32(r + 28), &e->blend, &e->alpha);
               e->angle = F32(r + 32);
               return true;
           }) &&
           ForEachRecord(U32(at + 16), 80, "text record", [&](uint32_t r) {
               const char* n = nullptr;
               const char* text = nullptr;
               if (!name(U32(r), &n) || !name(U32(r + 40), &text)) return false;
               auto* e = New<TextElement>(LAYER_ELEMENT_TEXT);
               e->name = n;
               e->x = static_cast<float>(I32(r + 4));
               e->y = static_cast<float>(I32(r + 8));
               e->font = I32(r + 12);
               e->xscale = F32(r + 16);
               e->yscale = F32(r + 20);
               e->angle = F32(r + 24);
               Colour(U32(r + 28), &e->blend, &e->alpha);
               e->xorigin = F32(r + 32);
               e->yorigin = F32(r + 36);
               e->text = text;
               e->alignment = I32(r + 44);
               e->charSpacing = F32(r + 48);
               e->lineSpacing = F32(r + 52);
               e->paragraphSpacing = F32(r + 56);
               e->frameWidth = F32(r + 60);
               e->frameHeight = F32(r + 64);
               e->wrap = I32(r + 68) != 0;
               e->wrapMode = I32(r + 72);
               e->origin = I32(r + 76);
               return true;
           });
}

bool LayerReader::Tilemap(uint32_t at) {
    if (!Image_InRange(at, 12)) return Fault("tilemap header");
    int32_t tileSet = I32(at), width = I32(at + 4), height = I32(at + 8);
    if (tileSet < 0) return true;
    if (width < 0 || height < 0 || static_cast<int64_t>(width) * height > INT32_MAX) return Fault("tilemap size");
    auto* e = New<TilemapElement>(LAYER_ELEMENT_TILEMAP);
    e->tileSet = tileSet;
    e->width = width;
    e->height = height;
    // Still run-length coded: decoded when first needed or when the room is made live.
    e->cells = reinterpret_cast<uint32_t*>(g_GameData + at + 12);
    e->name = layer->name;
    return true;
}

void LayerReader::Abandon() {
    for (LayerElement* e : built) {
        if (e->kind == LAYER_ELEMENT_BACKGROUND) {
            delete static_cast<BackgroundElement*>(e)->record;
            static_cast<BackgroundElement*>(e)->record = nullptr;
        }
        if (e->kind == LAYER_ELEMENT_TILEMAP) static_cast<TilemapElement*>(e)->cells = nullptr;
        Layer_ReleaseElement(e);
    }
    built.clear();
    CRoomLayer::Clear(layer);
    Layer_ReleaseLayer(layer);
    layer = nullptr;
}

bool LayerReader::Read(uint32_t r) {
    layerName = nullptr;
    if (!Image_InRange(r, 48)) return Fault("record");
    if (!Text(U32(r), &layerName)) return Fault("name");
    int32_t entries = I32(r + 44);
    if (entries < 0 || !Image_InRange(r + 48ull, 12ull * static_cast<uint32_t>(entries))) return Fault("effect properties");
    layer = Layer_NewLayer();
    layer->name = layerName;
    layer->id = I32(r + 4);
    layer->depth = I32(r + 12);
    layer->x = F32(r + 16);
    layer->y = F32(r + 20);
    layer->hspeed = F32(r + 24);
    layer->vspeed = F32(r + 28);
    layer->visible = I32(r + 32) != 0;
    layer->effectEnabled = layer->effectEnabledRequested = I32(r + 36) != 0;
    uint32_t typeData = r + 48 + 12 * static_cast<uint32_t>(entries);
    bool ok = U32(r + 40) == 0 || EffectParams(r, U32(r + 40), entries);
    if (ok) {
        switch (I32(r + 8)) {
        case 1: ok = Background(typeData); break;
        case 2: ok = Instances(typeData); break;
        case 3: ok = Assets(typeData); break;
        case 4: ok = Tilemap(typeData); break;
        case 6:
            if (layer->effectParams) layer->effectParams->singleLayer = 0;
            break;
        default: break;
        }
    }
    if (!ok) {
        Abandon();
        return false;
    }
    for (LayerElement* e : built) {
        e->id = g_ElementIdCounter++;
        Layer_LinkElement(room, layer, e, false);
    }
    built.clear();
    Layer_LinkByDepth(room, layer);
    if (layer->id > g_LayerIdFloor) g_LayerIdFloor = layer->id;
    return true;
}

} // namespace

bool Layer_LoadRoomLayers(CRoom* room, uint32_t layerList) {
    if (!room || layerList == 0) return true;
    Layer_InitPools();
    uint32_t count = 0;
    if (!Image_ReadU32(layerList, &count) || !Image_InRange(layerList + 4ull, 4ull * count)) {
        g_DebugConsole.Output("ROOM: layer list lies outside the file\n");
        return false;
    }
    LayerReader reader;
    reader.room = room;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = U32(layerList + 4 + 4 * i);
        if (at == 0) continue;
        reader.layerIndex = i;
        if (!reader.Read(at)) return false;
    }
    return true;
}

int32_t TileData_DecodeRLE(const uint8_t* source, const uint8_t* sourceEnd, uint32_t* destination, int32_t count) {
    int32_t remaining = count, written = 0;
    while (remaining > 0 && source < sourceEnd) {
        uint8_t h = *source++;
        if (h & 0x80) {
            if (sourceEnd - source < 4) break;
            uint32_t value;
            std::memcpy(&value, source, 4);
            source += 4;
            int32_t n = std::min((h & 0x7F) + 1, remaining);
            for (int32_t k = 0; k < n; ++k) destination[written++] = value;
            remaining -= n;
        } else {
            auto run = static_cast<int32_t>(h & 0x7F);
            auto available = static_cast<int32_t>((sourceEnd - source) / 4);
            int32_t n = std::min({run, remaining, available});
            std::memcpy(destination + written, source, 4 * static_cast<size_t>(n));
            written += n;
            remaining -= n;
            if (run > available) break; // the run leaves the file
            source += 4 * static_cast<size_t>(run);
        }
    }
    if (written != count)
        g_DebugConsole.Output("size mismatch got %d expected %d - sz=%d\n", written, count, remaining);
    return written;
}

void TilemapElement_DecodeCells(TilemapElement* element) {
    if (!element || !element->cells || !GameData_Contains(element->cells)) return;
    size_t n = static_cast<size_t>(std::max(element->width, 0)) * static_cast<size_t>(std::max(element->height, 0));
    auto* cells = new uint32_t[n ? n : 1]();
    const auto* source = reinterpret_cast<const uint8_t*>(element->cells);
    TileData_DecodeRLE(source, g_GameData + g_GameDataSize, cells, static_cast<int32_t>(n));
    element->cells = cells;
}
