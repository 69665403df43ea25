#include "Files/Room/Room_SaveState.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Function/Function_Resource_Asset.h"
#include "Files/Object/Object_Collision.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_AppSurface.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"

namespace {

// The fewest bytes each record of a count can take, so that a count can be checked against the
// bytes left before anything is made for it.
constexpr int64_t kViewBytes = 17 * 4;
constexpr int64_t kLayerBytes = 4 + 1 + 4 + 16 + 6 * 4 + 4 * 4;
constexpr int64_t kBackgroundBytes = 13 * 4;
constexpr int64_t kTilemapBytes = 4 + 1 + 2 * 4 + 2 * 4 + 4 + 4;
constexpr int64_t kSpriteBytes = 10 * 4;
constexpr int64_t kTileBytes = 13 * 4;
constexpr int64_t kInstanceBytes = 40 * 4;
constexpr int64_t kRoomBytes = 1 + 4 * 4 + 1 + 4 + ROOM_VIEW_COUNT * kViewBytes + 3 * 4;

struct Writer {
    IBuffer* buffer;
    void S32(int32_t v) { buffer->WriteNumber(eBuffer_S32, v); }
    void U32(uint32_t v) { buffer->WriteNumber(eBuffer_U32, v); }
    void F32(float v) { buffer->WriteNumber(eBuffer_F32, v); }
    // Floats kept as integers are truncated toward zero, held to the int32 range (NaN as 0).
    void Truncated(float v) {
        if (!(v == v)) v = 0;
        S32(v >= 2147483520.0f ? 2147483520 : v <= -2147483648.0f ? -2147483647 - 1 : static_cast<int32_t>(v));
    }
    void Str(const char* text) { buffer->WriteString(text ? text : ""); }
};

// Reads stop at the first failure; every later read then fails too.
struct Reader {
    IBuffer* buffer;
    bool ok = true;
    RValue v{};

    explicit Reader(IBuffer* b) : buffer(b) {
        v.flags = 0;
        RValue_InitUndefined(&v);
    }
    ~Reader() { RValue_Release(&v); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    const RValue* Take(int32_t type) {
        if (ok && buffer->Read(type, &v) != 0) ok = false;
        if (!ok) {
            RValue_Release(&v);
            RValue_InitReal(&v, 0);
        }
        return &v;
    }
    int32_t S32() { return static_cast<int32_t>(RValue_ToReal(Take(eBuffer_S32))); }
    uint32_t U32() { return static_cast<uint32_t>(RValue_ToReal(Take(eBuffer_U32))); }
    float F32() { return static_cast<float>(RValue_ToReal(Take(eBuffer_F32))); }
    bool Flag() { return S32() != 0; }
    // A text must end inside the buffer; an empty one reads as none.
    char* Str() {
        Take(eBuffer_String);
        if (ok && buffer->m_Type != eBuffer_Wrap && buffer->m_Position > buffer->m_Size) ok = false;
        if (!ok || RValue_Kind(&v) != VALUE_STRING) return nullptr;
        const char* text = RValue_StringOrEmpty(&v);
        return *text ? strdup(text) : nullptr;
    }
    int64_t Left() const { return std::max<int64_t>(static_cast<int64_t>(buffer->m_Size) - buffer->m_Position, 0); }
    // A count of records of at least `bytes` each: negative, or more than the bytes left hold,
    // is refused.
    int32_t Count(int64_t bytes) {
        int32_t n = S32();
        if (ok && (n < 0 || static_cast<int64_t>(n) * bytes > Left() + 3)) ok = false;
        return ok ? n : 0;
    }
};

// -1 for a value that is an object (a method or struct), else the value as an integer.
int32_t ScriptValue(const RValue* v) {
    if (RValue_Kind(v) == VALUE_OBJECT) return -1;
    return RValue_ToInt32(v);
}

int32_t EffectValue(const RValue* v) {
    uint32_t kind = RValue_Kind(v);
    if (kind == VALUE_UNDEFINED || kind == VALUE_OBJECT || kind == VALUE_UNSET) return -1;
    return RValue_ToInt32(v);
}

template <typename T, typename Write>
void WriteElements(Writer& w, const CRoomLayer* layer, int32_t kind, Write write) {
    int32_t count = 0;
    for (const LayerElement* e = layer->elements.first; e; e = e->next) count += e->kind == kind;
    w.S32(count);
    for (const LayerElement* e = layer->elements.first; e; e = e->next)
        if (e->kind == kind) write(static_cast<const T*>(e));
}

} // namespace

// ---- Writing ----

void CRoom::WriteViewState(const RoomView& view, IBuffer* buffer) {
    Writer w{buffer};
    w.S32(view.visible ? 1 : 0);
    for (float f : {view.xview, view.yview, view.wview, view.hview}) w.Truncated(f);
    for (int32_t i : {view.xport, view.yport, view.wport, view.hport}) w.S32(i);
    w.F32(view.angle);
    for (int32_t i : {view.hborder, view.vborder, view.hspeed, view.vspeed, view.object, view.surfaceId, view.cameraID})
        w.S32(i);
}

void Layer_WriteBackgroundState(const BackgroundRecord* b, IBuffer* buffer) {
    Writer w{buffer};
    for (int32_t i : {int32_t(b->visible), int32_t(b->foreground), b->sprite, int32_t(b->htiled), int32_t(b->vtiled)})
        w.S32(i);
    w.F32(b->xscale);
    w.F32(b->yscale);
    w.S32(b->stretch);
    w.S32(b->blend);
    for (float f : {b->alpha, b->imageIndex, b->imageSpeed}) w.F32(f);
    w.S32(b->speedType);
}

void Layer_WriteState(CRoomLayer* layer, IBuffer* buffer) {
    Writer w{buffer};
    w.S32(layer->id);
    w.Str(layer->name);
    w.S32(layer->depth);
    for (float f : {layer->x, layer->y, layer->hspeed, layer->vspeed}) w.F32(f);
    w.S32(layer->visible);
    w.S32(layer->dynamic);
    w.S32(ScriptValue(&layer->scriptBegin));
    w.S32(ScriptValue(&layer->scriptEnd));
    w.S32(EffectValue(&layer->effect));
    w.S32(layer->shader);
    WriteElements<BackgroundElement>(w, layer, LAYER_ELEMENT_BACKGROUND, [&](const BackgroundElement* e) {
        static const BackgroundRecord kNone{};
        Layer_WriteBackgroundState(e->record ? e->record : &kNone, buffer);
    });
    WriteElements<TilemapElement>(w, layer, LAYER_ELEMENT_TILEMAP, [&](const TilemapElement* e) {
        TilemapElement_DecodeCells(const_cast<TilemapElement*>(e));
        w.S32(e->tileSet);
        w.Str(e->name);
        w.F32(e->x);
        w.F32(e->y);
        w.S32(e->width);
        w.S32(e->height);
        w.F32(e->frame);
        int64_t cells = e->width > 0 && e->height > 0 ? int64_t(e->width) * e->height : 0;
        for (int64_t k = 0; k < cells; ++k) w.U32(e->cells ? e->cells[k] : 0);
        w.U32(e->tileMask);
    });
    WriteElements<SpriteElement>(w, layer, LAYER_ELEMENT_SPRITE, [&](const SpriteElement* e) {
        w.S32(e->sprite);
        w.F32(e->imageSpeed);
        w.S32(e->speedType);
        for (float f : {e->xscale, e->yscale, e->angle}) w.F32(f);
        w.U32(static_cast<uint32_t>(e->blend));
        for (float f : {e->alpha, e->x, e->y}) w.F32(f);
    });
    WriteElements<TileElement>(w, layer, LAYER_ELEMENT_TILE, [&](const TileElement* e) {
        w.S32(e->tileVisible);
        w.S32(e->sprite);
        w.F32(e->x);
        w.F32(e->y);
        w.S32(e->width);
        w.S32(e->height);
        for (float f : {e->xscale, e->yscale, e->unused}) w.F32(f);
        w.U32(static_cast<uint32_t>(e->blend));
        w.F32(e->alpha);
        w.S32(e->left);
        w.S32(e->top);
    });
}

namespace {

bool RefuseIfPhysics(const CRoom* room) {
    if (!room->physicsWorld) return true;
    RaiseRuntimeError("ERROR: game_save unavailable for rooms using physics");
    return false;
}

} // namespace

bool CRoom::Serialise(IBuffer* buffer) {
    if (!RefuseIfPhysics(this)) return false;
    Writer w{buffer};
    w.Str(caption.c_str());
    w.S32(width);
    w.S32(height);
    w.S32(speed);
    w.S32(persistent ? 1 : 0);
    // The creation code is bound by index; no name is kept.
    w.Str("");
    w.S32(enableViews ? 1 : 0);
    for (const RoomView& view : views) WriteViewState(view, buffer);
    w.S32(layers.list.count);
    for (CRoomLayer* l = layers.list.first; l; l = l->next) Layer_WriteState(l, buffer);
    for (RoomInstanceList* list : {&active, &deactivated}) {
        w.S32(list->count);
        for (CInstance* i : *list) i->SaveToBuffer(buffer);
    }
    return true;
}

bool Room_WriteSavedRooms(IBuffer* buffer) {
    int32_t n = Run_LiveRoomCount();
    // Refused before the section starts, so that no part of it is written.
    for (int32_t i = 0; i < n; ++i)
        if (CRoom* room = Run_GetLiveRoom(i); room && !RefuseIfPhysics(room)) return false;
    Writer w{buffer};
    w.S32(n);
    w.S32(g_LastInstanceId);
    w.S32(g_ElementIdCounter);
    for (int32_t i = 0; i < n; ++i) {
        CRoom* room = Run_GetLiveRoom(i);
        w.S32(room ? 1 : 0);
        if (room) room->Serialise(buffer);
    }
    return true;
}

// ---- Reading ----

bool CRoom::ReadViewState(RoomView* view, IBuffer* buffer) {
    Reader r(buffer);
    view->visible = r.Flag();
    for (float* f : {&view->xview, &view->yview, &view->wview, &view->hview}) *f = static_cast<float>(r.S32());
    for (int32_t* i : {&view->xport, &view->yport, &view->wport, &view->hport}) *i = r.S32();
    view->angle = r.F32();
    for (int32_t* i : {&view->hborder, &view->vborder, &view->hspeed, &view->vspeed, &view->object, &view->surfaceId,
                       &view->cameraID})
        *i = r.S32();
    return r.ok;
}

namespace {

// Elements read for a layer, linked only once the whole layer state has been read.
struct ReadElements {
    std::vector<LayerElement*> elements;
    ~ReadElements() {
        for (LayerElement* e : elements) Release(e);
    }
    static void Release(LayerElement* e) {
        if (e->kind == LAYER_ELEMENT_BACKGROUND) {
            delete static_cast<BackgroundElement*>(e)->record;
            static_cast<BackgroundElement*>(e)->record = nullptr;
        } else if (e->kind == LAYER_ELEMENT_TILEMAP) {
            delete[] static_cast<TilemapElement*>(e)->cells;
            static_cast<TilemapElement*>(e)->cells = nullptr;
        }
        Layer_ReleaseElement(e);
    }
    template <typename T>
    T* Add(int32_t kind) {
        auto* e = static_cast<T*>(Layer_NewElement(kind));
        elements.push_back(e);
        return e;
    }
};

bool ReadBackgrounds(Reader& r, ReadElements& out) {
    for (int32_t n = r.Count(kBackgroundBytes); n > 0 && r.ok; --n) {
        auto* e = out.Add<BackgroundElement>(LAYER_ELEMENT_BACKGROUND);
        auto* b = e->record = new BackgroundRecord{};
        b->visible = r.Flag();
        b->foreground = r.Flag();
        b->sprite = r.S32();
        b->htiled = r.Flag();
        b->vtiled = r.Flag();
        b->xscale = r.F32();
        b->yscale = r.F32();
        b->stretch = r.Flag();
        b->blend = r.S32();
        b->alpha = r.F32();
        b->imageIndex = r.F32();
        b->imageSpeed = r.F32();
        b->speedType = r.S32();
    }
    return r.ok;
}

// Element names are never owned by their elements: those read from saved games are kept here,
// once each, for the rest of the run.
const char* InternName(char* name) {
    if (!name) return nullptr;
    static auto* names = new std::unordered_set<std::string>();
    const char* kept = names->insert(name).first->c_str();
    std::free(name);
    return kept;
}

bool ReadTilemaps(Reader& r, ReadElements& out) {
    for (int32_t n = r.Count(kTilemapBytes); n > 0 && r.ok; --n) {
        auto* e = out.Add<TilemapElement>(LAYER_ELEMENT_TILEMAP);
        e->tileSet = r.S32();
        e->name = InternName(r.Str());
        e->x = r.F32();
        e->y = r.F32();
        e->width = r.S32();
        e->height = r.S32();
        e->frame = r.F32();
        int64_t cells = int64_t(e->width) * e->height;
        if (!r.ok || e->width < 0 || e->height < 0 || cells > INT32_MAX || cells * 4 > r.Left() + 3) return r.ok = false;
        if (cells > 0) {
            e->cells = new uint32_t[static_cast<size_t>(cells)];
            for (int64_t k = 0; k < cells; ++k) e->cells[k] = r.U32();
        }
        e->tileMask = r.U32();
    }
    return r.ok;
}

bool ReadSprites(Reader& r, ReadElements& out) {
    for (int32_t n = r.Count(kSpriteBytes); n > 0 && r.ok; --n) {
        auto* e = out.Add<SpriteElement>(LAYER_ELEMENT_SPRITE);
        e->sprite = r.S32();
        e->imageSpeed = r.F32();
        e->speedType = r.S32();
        e->xscale = r.F32();
        e->yscale = r.F32();
        e->angle = r.F32();
        e->blend = static_cast<int32_t>(r.U32());
        e->alpha = r.F32();
        e->x = r.F32();
        e->y = r.F32();
    }
    return r.ok;
}

bool ReadTiles(Reader& r, ReadElements& out) {
    for (int32_t n = r.Count(kTileBytes); n > 0 && r.ok; --n) {
        auto* e = out.Add<TileElement>(LAYER_ELEMENT_TILE);
        e->tileVisible = r.Flag();
        e->sprite = r.S32();
        e->x = r.F32();
        e->y = r.F32();
        e->width = r.S32();
        e->height = r.S32();
        e->xscale = r.F32();
        e->yscale = r.F32();
        e->unused = r.F32();
        e->blend = static_cast<int32_t>(r.U32());
        e->alpha = r.F32();
        e->left = r.S32();
        e->top = r.S32();
    }
    return r.ok;
}

} // namespace

CRoomLayer* Layer_ReadFromBuffer(CRoom* room, IBuffer* buffer) {
    Reader r(buffer);
    CRoomLayer* layer = Layer_NewLayer();
    layer->id = r.S32();
    layer->name = r.Str();
    layer->depth = r.S32();
    for (float* f : {&layer->x, &layer->y, &layer->hspeed, &layer->vspeed}) *f = r.F32();
    layer->visible = r.Flag();
    layer->dynamic = r.Flag();
    int32_t begin = r.S32(), end = r.S32(), effect = r.S32();
    layer->shader = r.S32();
    ReadElements elements;
    bool read = r.ok && ReadBackgrounds(r, elements) && ReadTilemaps(r, elements) && ReadSprites(r, elements) &&
                ReadTiles(r, elements);
    if (!read) {
        CRoomLayer::Clear(layer);
        Layer_ReleaseLayer(layer);
        return nullptr;
    }
    RValue value;
    value.flags = 0;
    RValue_InitReal(&value, begin);
    CRoomLayer::SetScriptBegin(layer, &value);
    RValue_InitReal(&value, end);
    CRoomLayer::SetScriptEnd(layer, &value);
    RValue_InitInt32(&value, effect);
    Layer_SetEffect(layer, &value);
    if (CRoomLayer::HasScriptBegin(layer) || CRoomLayer::HasScriptEnd(layer)) Layer_MakeScriptInstance();
    if (!room) return layer;
    Layer_LinkByDepth(room, layer);
    for (LayerElement* e : elements.elements) {
        e->id = g_ElementIdCounter++;
        Layer_LinkElement(room, layer, e, false);
        if (room == g_CurrentRoom && e->kind != LAYER_ELEMENT_TILE) Layer_SetupElement(room, layer, e);
    }
    elements.elements.clear();
    return layer;
}

namespace {

// An instance read into a room's list; in the running room it also joins the instance-id map
// and its layer.
bool ReadInstance(CRoom* room, IBuffer* buffer, bool isCurrent, bool deactivated) {
    auto* instance = new CInstance(0, 0, 0, g_InternalObjectIndex, false);
    GC_AddToKeepAlive(instance);
    bool read = instance->LoadFromBuffer(buffer, isCurrent);
    // The running room keeps its live instances of other layer kinds through a load: a saved
    // copy of one would be a second instance with its id.
    if (read && isCurrent && (instance->instanceFlags & INSTANCE_UI_SPACE)) {
        instance->Unlink();
        instance->objectDef = instance->previousObjectDef = nullptr;
        GC_RemoveFromKeepAlive(instance);
        if (!GCEnabled) delete instance;
        return true;
    }
    if (deactivated) {
        instance->instanceFlags |= INSTANCE_IN_DEACTIVATED_LIST;
        room->deactivated.Append(instance);
    } else {
        room->active.Append(instance);
    }
    if (read && isCurrent) {
        InstanceMap_Add(instance);
        Layer_PlaceInstance(room, instance);
    }
    return read;
}

} // namespace

bool CRoom::ReadState(IBuffer* buffer, bool isCurrent) {
    Reader r(buffer);
    char* text = r.Str();
    caption = text ? text : "";
    std::free(text);
    width = r.S32();
    height = r.S32();
    speed = r.S32();
    persistent = r.Flag();
    std::free(r.Str()); // the creation code is not restored
    enableViews = r.Flag();
    if (!r.ok) return false;
    for (RoomView& view : views)
        if (!ReadViewState(&view, buffer)) return false;
    for (int32_t n = r.Count(kLayerBytes); n > 0; --n)
        if (!r.ok || !Layer_ReadFromBuffer(this, buffer)) return false;
    if (!r.ok) return false;
    for (bool deactivatedList : {false, true}) {
        for (int32_t n = r.Count(kInstanceBytes); n > 0; --n)
            if (!r.ok || !ReadInstance(this, buffer, isCurrent, deactivatedList)) return false;
        if (!r.ok) return false;
    }
    return true;
}

namespace {

// A live room is deleted without its cameras, which the saved state brings back.
void DropLiveRoom(int32_t index) {
    CRoom* old = Run_GetLiveRoom(index);
    if (!old) return;
    for (RoomView& view : old->views) view.cameraID = -1;
    Run_SetLiveRoom(index, nullptr);
    delete old;
}

// A refused room goes without its instances' events: it never ran.
void FreeRefusedRoom(CRoom* room) {
    for (RoomInstanceList* list : {&room->active, &room->deactivated})
        for (CInstance* i : *list) i->instanceFlags |= INSTANCE_DESTROYED;
    delete room;
}

// A load stopped inside the rooms section still leaves a consistent runner: the room index
// names the running room when one is left, and the instances kept across the load (UI-layer
// ones) land in it rather than being lost with the carried array.
bool StopReadingRooms() {
    if (CRoom* room = g_CurrentRoom) {
        for (int32_t i = 0, n = Run_LiveRoomCount(); i < n; ++i)
            if (Run_GetLiveRoom(i) == room) g_CurrentRoomIndex = i;
        Run_PlaceCarriedInstances();
    } else {
        Run_FreeCarriedInstances();
    }
    Collision_ResetTrees(true);
    return false;
}

} // namespace

bool GameState_ReadRooms(IBuffer* buffer) {
    if (g_CurrentRoom) {
        Run_ResetCarriedInstances(false);
        g_CurrentRoom->RemoveAllActive(true);
        g_CurrentRoom->RemoveAllDeactivated(true);
    }
    Reader r(buffer);
    int32_t n = r.Count(4);
    int32_t lastInstanceId = r.S32();
    int32_t lastElementId = r.S32();
    if (!r.ok) return StopReadingRooms();
    Room_SetLastInstanceId(lastInstanceId);
    // Element ids are never reused: the counter never goes back.
    if (lastElementId > g_ElementIdCounter) g_ElementIdCounter = lastElementId;
    // Rooms past the new table's end go too, so that none is lost without its teardown.
    for (int32_t i = n; i < Run_LiveRoomCount(); ++i) DropLiveRoom(i);
    Run_SetLiveRoomCount(n);
    for (int32_t i = 0; i < n; ++i) {
        DropLiveRoom(i);
        bool present = r.Flag();
        if (!r.ok) return StopReadingRooms();
        if (!present) continue;
        auto* room = new CRoom();
        // The running room is read as the current one, so that its elements are set up.
        bool current = i == g_CurrentRoomIndex;
        if (current) g_CurrentRoom = room;
        if (r.Left() < kRoomBytes || !room->ReadState(buffer, current)) {
            FreeRefusedRoom(room);
            return StopReadingRooms();
        }
        Run_SetLiveRoom(i, room);
    }
    g_CurrentRoom = Run_GetLiveRoom(g_CurrentRoomIndex);
    Room_UpdateApplicationSurfaceSize();
    if (CRoom* room = g_CurrentRoom) {
        Layer_AttachPendingLayers(room);
        Run_PlaceCarriedInstances();
        for (CInstance* i : room->active) {
            // Negative ids are no map entries.
            if (i->id < 0 || InstanceMap_Find(i->id) == i) continue;
            InstanceMap_Add(i);
            i->InitCollision();
            Layer_PlaceInstance(room, i);
        }
    }
    Collision_ResetTrees(true);
    return true;
}
