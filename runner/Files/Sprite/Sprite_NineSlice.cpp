#include "Files/Sprite/Sprite_NineSlice.h"

#include <cstring>

#include "Files/Base/GC_Main.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Platform/MemoryManager.h"

CNineSliceData::CNineSliceData() : VXObjectBase(0, VALUE_UNSET) { Register(OBJECT_KIND_NINESLICE); }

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
