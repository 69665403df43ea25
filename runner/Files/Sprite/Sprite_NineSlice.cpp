#include "Files/Sprite/Sprite_NineSlice.h"

#include <cstring>

#include "Files/Base/GC_Main.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Platform/MemoryManager.h"

namespace {

// ---- Script properties ----
// Getters get the element index (ARRAY_INDEX_NONE without one) as their argument; setters get
// the value and then the index.

CNineSliceData* Settings(CInstance* self) { return reinterpret_cast<CNineSliceData*>(self); }

int32_t IndexArg(const RValue* index) { return static_cast<int32_t>(index->v64); }

void RefuseIndex(const RValue* index) {
    if (IndexArg(index) != ARRAY_INDEX_NONE) RaiseRuntimeError("trying to index a property which is not an array");
}

bool TileModeIndexValid(int32_t i) {
    if (i >= 0 && i < 5) return true;
    RaiseRuntimeError("trying to access index %d from an array with %d elements", i, 5);
    return false;
}

template <int32_t CNineSliceData::*Border>
void GetBorder(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    RefuseIndex(&args[0]);
    RValue_Release(&result);
    RValue_InitReal(&result, Settings(self)->*Border);
}

template <int32_t CNineSliceData::*Border>
void SetBorder(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    RefuseIndex(&args[1]);
    CNineSliceData* n = Settings(self);
    n->*Border = RValue_ToInt32(&args[0]);
    n->changed = 1;
}

void GetEnabled(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    RefuseIndex(&args[0]);
    RValue_Release(&result);
    RValue_InitReal(&result, Settings(self)->enabled ? 1.0 : 0.0);
}

void SetEnabled(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    RefuseIndex(&args[1]);
    Settings(self)->enabled = RValue_ToBool(&args[0]) ? 1 : 0;
}

void GetTileMode(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    const CNineSliceData* n = Settings(self);
    int32_t i = IndexArg(&args[0]);
    if (i != ARRAY_INDEX_NONE) {
        if (!TileModeIndexValid(i)) return;
        RValue_Release(&result);
        RValue_InitReal(&result, n->tileModes[i]);
        return;
    }
    RValueArray* record = NewResultArray(&result);
    if (!record) return;
    ArrayResize(record, 5);
    for (int32_t k = 0; k < 5 && k < record->length; ++k) RValue_InitReal(&record->items[k], n->tileModes[k]);
}

void SetTileMode(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    CNineSliceData* n = Settings(self);
    const RValue* value = &args[0];
    int32_t i = IndexArg(&args[1]);
    if (i != ARRAY_INDEX_NONE) {
        if (!TileModeIndexValid(i)) return;
        n->tileModes[i] = RValue_ToInt32(value);
        n->changed = 1;
        return;
    }
    if (RValue_Kind(value) != VALUE_ARRAY) return;
    const RValueArray* record = value->arr;
    if (record && record->length > 0 && !record->items) {
        RaiseRuntimeError("Invalid array passed to tilemode property");
        return;
    }
    if (!record || record->length < 5) {
        RaiseRuntimeError("Array passed to tilemode property is too small - should have %d elements", 5);
        return;
    }
    for (int32_t k = 0; k < 5; ++k) {
        int32_t mode = RValue_ToInt32(&record->items[k]);
        if (mode < NINESLICE_STRETCH || mode > NINESLICE_HIDE) {
            g_DebugConsole.Output("Invalid mode (%d) passed to tilemode property in nineslice, defaulting to stretch mode\n",
                                  mode);
            mode = NINESLICE_STRETCH;
        }
        n->tileModes[k] = mode;
    }
    n->changed = 1;
}

const NativePropertyRow kNineSliceProperties[] = {
    {"left", GetBorder<&CNineSliceData::left>, SetBorder<&CNineSliceData::left>},
    {"top", GetBorder<&CNineSliceData::top>, SetBorder<&CNineSliceData::top>},
    {"right", GetBorder<&CNineSliceData::right>, SetBorder<&CNineSliceData::right>},
    {"bottom", GetBorder<&CNineSliceData::bottom>, SetBorder<&CNineSliceData::bottom>},
    {"enabled", GetEnabled, SetEnabled},
    {"tilemode", GetTileMode, SetTileMode},
};

NativeClassHolder g_NineSliceClass{nullptr};

} // namespace

CNineSliceData::CNineSliceData() : VXObjectBase(0, VALUE_UNSET) {
    Register(OBJECT_KIND_NINESLICE);
    SetupNativeClass(&g_NineSliceClass, "NineSlice", "NineSlicePrototype", kNineSliceProperties,
                     static_cast<int32_t>(sizeof kNineSliceProperties / sizeof kNineSliceProperties[0]));
}

CNineSliceData::~CNineSliceData() {
    MemoryManager_Free(positions);
    MemoryManager_Free(texcoords);
}

void CNineSliceData::Free(bool keepMap) {
    VXObjectBase::Free(keepMap);
    delete this;
}

void CNineSliceData::ThreadFree(bool keepMap, GCHandBackLists* batch) {
    VXObjectBase::ThreadFree(keepMap, batch);
    delete this;
}

void CNineSliceData::AddVertex(float x, float y, float u, float v) {
    if (vertexCount == vertexCapacity) {
        int32_t capacity = vertexCapacity ? vertexCapacity * 2 : 1;
        size_t bytes = sizeof(float) * 2 * static_cast<size_t>(capacity);
        positions = static_cast<float*>(MemoryManager_Realloc(positions, bytes, "Files/Sprite/Sprite_Class", __LINE__, false));
        texcoords = static_cast<float*>(MemoryManager_Realloc(texcoords, bytes, "Files/Sprite/Sprite_Class", __LINE__, false));
        vertexCapacity = capacity;
    }
    positions[2 * vertexCount] = x;
    positions[2 * vertexCount + 1] = y;
    texcoords[2 * vertexCount] = u;
    texcoords[2 * vertexCount + 1] = v;
    ++vertexCount;
}

Sprite_GCProxy::Sprite_GCProxy(CSprite* owner) : VXObjectBase(0, VALUE_UNSET), sprite(owner) {
    Register(OBJECT_KIND_CONTAINER);
}

bool Sprite_GCProxy::Mark(uint32_t* bitmap, int32_t bitCount) {
    if (!VXObjectBase::Mark(bitmap, bitCount)) return false;
    if (sprite && sprite->nineSlice) GC_QueueForMark(sprite->nineSlice, false, this);
    return true;
}

void Sprite_GCProxy::Free(bool keepMap) {
    VXObjectBase::Free(keepMap);
    delete this;
}

void Sprite_GCProxy::ThreadFree(bool keepMap, GCHandBackLists* batch) {
    VXObjectBase::ThreadFree(keepMap, batch);
    delete this;
}
