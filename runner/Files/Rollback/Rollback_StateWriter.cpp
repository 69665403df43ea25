// The rollback state writer: instance blocks and the value encoding with reference headers, so
// that shared and cyclic structures are written once.
#include <algorithm>
#include <cstring>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Function/Function_Math.h"
#include "Files/Object/Object_Lists.h"
#include "Platform/MemoryManager.h"
#include "Files/Rollback/Rollback_State.h"
#include "Files/Sequence/AnimCurve_Class.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "states are little-endian byte images of the fields");

namespace {

// Set when a write did not fit into the buffer (a fixed buffer, or a grow buffer at its limit):
// the bytes are then incomplete. One writer runs at a time, on the main thread.
bool g_WriteFailed = false;

void PutBytes(IBuffer* buffer, const void* bytes, size_t n) {
    if (buffer->WriteBlock(1, bytes, static_cast<int32_t>(n)) != 0) g_WriteFailed = true;
}
template <typename T> void Put(IBuffer* buffer, T value) { PutBytes(buffer, &value, sizeof value); }
void PutString(IBuffer* buffer, const char* text) {
    if (!text) text = "";
    PutBytes(buffer, text, std::strlen(text) + 1);
}

// A fixed-size block assembled field by field, then written at once.
struct FieldBlock {
    uint8_t bytes[ROLLBACK_INSTANCE_FIXED_BYTES];
    size_t at = 0;
    template <typename T> void Add(T value) {
        std::memcpy(bytes + at, &value, sizeof value);
        at += sizeof value;
    }
};

// Remembers where a member count goes and patches it once the members are written.
struct CountPatch {
    IBuffer* buffer;
    int32_t position;
    explicit CountPatch(IBuffer* b) : buffer(b), position(b->m_Position) { Put<int32_t>(b, 0); }
    void Set(int32_t count) const {
        if (position >= 0 && position + 4 <= buffer->m_Size) std::memcpy(buffer->m_pData + position, &count, 4);
    }
};

} // namespace

RollbackStateWriter::RollbackStateWriter() { g_WriteFailed = false; }

RollbackStateWriter::RollbackStateWriter(const std::vector<CInstance*>& instances) {
    g_WriteFailed = false;
    m_positions.reserve(instances.size());
    for (size_t i = 0; i < instances.size(); ++i) m_positions.emplace(instances[i]->id, static_cast<int32_t>(i));
}

bool RollbackStateWriter::Failed() const { return m_failed || g_WriteFailed; }

bool RollbackStateWriter::WriteInstance(IBuffer* buffer, CInstance* instance) {
    if (instance->instanceFlags & INSTANCE_BBOX_DIRTY) Compute_BoundingBox(instance, true);
    FieldBlock f;
    f.Add<uint32_t>(instance->instanceFlags & ~(INSTANCE_ON_LAYER | INSTANCE_IN_TREE));
    f.Add<int32_t>(instance->object_index);
    f.Add<int32_t>(instance->sprite_index);
    f.Add<float>(instance->sequenceHead);
    f.Add<float>(instance->sequenceHeadPrevious);
    f.Add<float>(instance->sequenceSpeed);
    f.Add<float>(instance->GetImageIndex());
    for (float v : {instance->image_speed, instance->image_xscale, instance->image_yscale, instance->image_angle,
                    instance->image_alpha})
        f.Add<float>(v);
    f.Add<uint32_t>(instance->image_blend);
    f.Add<int32_t>(instance->mask_index);
    for (float v : {instance->depth, instance->x, instance->y, instance->xstart, instance->ystart, instance->xprevious,
                    instance->yprevious, instance->direction, instance->speed, instance->friction,
                    instance->gravity_direction, instance->gravity, instance->hspeed, instance->vspeed,
                    instance->bbox_left, instance->bbox_right, instance->bbox_top, instance->bbox_bottom})
        f.Add<float>(v);
    f.Add<int32_t>((instance->instanceFlags & INSTANCE_PERSISTENT) ? 1 : 0);
    for (int32_t a : instance->alarm) f.Add<int32_t>(a);
    const InstancePathState* path = instance->pathState;
    f.Add<int32_t>(path ? 1 : 0);
    PutBytes(buffer, f.bytes, f.at);
    if (path) {
        FieldBlock p;
        p.Add<int32_t>(path->pathIndex);
        for (float v : {path->position, path->positionPrevious, path->speed, path->scale, path->orientation})
            p.Add<float>(v);
        p.Add<int32_t>(path->endAction);
        p.Add<float>(path->originX);
        p.Add<float>(path->originY);
        p.Add<int32_t>(path->timelineIndex);
        for (float v : {path->timelinePrevPosition, path->timelinePosition, path->timelineSpeed}) p.Add<float>(v);
        PutBytes(buffer, p.bytes, p.at);
    }
    Put<int16_t>(buffer, static_cast<int16_t>(instance->hoverState));
    Put<float>(buffer, instance->lastFrameCount);
    CountPatch count(buffer);
    int32_t members = 0;
    if (instance->m_members) WriteMembers(buffer, instance, instance->m_members, &members);
    count.Set(members);
    return !m_failed;
}

void RollbackStateWriter::WriteMembers(IBuffer* buffer, CInstance* root, MemberMap* members, int32_t* counter) {
    if (!members) return;
    std::vector<std::pair<int32_t, const RValue*>> set;
    set.reserve(static_cast<size_t>(members->used));
    for (int32_t i = 0; i < members->capacity; ++i) {
        const MemberMapEntry& e = members->entries[i];
        if (e.hash > 0 && e.value && RValue_Kind(e.value) != VALUE_UNSET) set.emplace_back(e.key, e.value);
    }
    std::stable_sort(set.begin(), set.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [slot, value] : set) {
        if (m_failed) return;
        PutString(buffer, Variable_NameOfSlot(slot));
        WriteValue(buffer, root, value);
        ++*counter;
    }
}

void RollbackStateWriter::WriteValue(IBuffer* buffer, CInstance* root, const RValue* value) {
    if (m_failed) return;
    const uint32_t word = value->kind;
    const uint32_t kind = word & RVALUE_KIND_MASK;
    if (kind == VALUE_REF) {
        const int32_t index = Ref_Index(value->v64);
        if (Ref_Tag(value->v64) != REFTAG_INSTANCE || (m_positions.empty() && index == -1)) {
            // Not an instance: the reference comes back as it was (-1 is never a position).
            Put<uint32_t>(buffer, word);
            Put<int32_t>(buffer, -1);
            Put<int64_t>(buffer, value->v64);
            return;
        }
        if (m_positions.empty()) {
            Put<uint32_t>(buffer, word);
            Put<int32_t>(buffer, index);
            return;
        }
        auto it = m_positions.find(index);
        if (it == m_positions.end()) {
            Put<int32_t>(buffer, VALUE_UNDEFINED); // reads back as undefined
            return;
        }
        Put<uint32_t>(buffer, word);
        Put<int32_t>(buffer, it->second);
        return;
    }
    Put<uint32_t>(buffer, word);
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL: Put<double>(buffer, value->real); return;
    case VALUE_STRING: PutString(buffer, value->str ? value->str->text : ""); return;
    case VALUE_PTR:
    case VALUE_INT64: Put<int64_t>(buffer, value->v64); return;
    case VALUE_UNDEFINED:
    case VALUE_NULL: return;
    case VALUE_INT32: Put<int32_t>(buffer, value->v32); return;
    case VALUE_OBJECT:
    case VALUE_ARRAY: break;
    default:
        m_failed = true;
        RaiseRuntimeError("Can't serialize RValue with kind=%d (%s).", static_cast<int32_t>(word),
                          RValue_KindName(value));
        return;
    }
    if (++m_depth > ROLLBACK_STATE_MAX_DEPTH) {
        --m_depth;
        m_failed = true;
        RaiseRuntimeError("Can't serialize values nested deeper than %d levels.", ROLLBACK_STATE_MAX_DEPTH);
        return;
    }
    if (kind == VALUE_OBJECT) {
        WriteObject(buffer, root, value);
    } else if (!value->arr) {
        Put<uint8_t>(buffer, ROLLBACK_REF_ANONYMOUS);
        Put<int32_t>(buffer, 0);
    } else if (!WriteReferenceHeader(buffer, root, value->arr->owner)) {
        const RValueArray* array = value->arr;
        Put<int32_t>(buffer, array->length);
        for (int32_t i = 0; i < array->length && !m_failed; ++i) WriteValue(buffer, root, &array->items[i]);
    }
    --m_depth;
}

bool RollbackStateWriter::WriteReferenceHeader(IBuffer* buffer, CInstance* root, const void* object) {
    if (root && object == static_cast<const VXObjectBase*>(root)) {
        Put<uint8_t>(buffer, ROLLBACK_REF_ROOT);
        return true;
    }
    auto [it, added] = m_identity.emplace(object, m_nextRefId);
    if (!added) {
        Put<uint8_t>(buffer, ROLLBACK_REF_SEEN);
        Put<int32_t>(buffer, it->second);
        return true;
    }
    Put<uint8_t>(buffer, ROLLBACK_REF_NEW);
    Put<int32_t>(buffer, m_nextRefId++);
    return false;
}

void RollbackStateWriter::WriteObject(IBuffer* buffer, CInstance* root, const RValue* value) {
    VXObjectBase* object = value->obj;
    if (!object) {
        Put<int32_t>(buffer, 1);
        return;
    }
    Put<int32_t>(buffer, 0);
    Put<int32_t>(buffer, object->m_objectKind);
    if (object->m_objectKind == OBJECT_KIND_INSTANCE) {
        auto* instance = static_cast<CInstance*>(object);
        Put<int32_t>(buffer, instance == root ? -1 : instance->id);
        Put<int32_t>(buffer, instance->object_index);
        return;
    }
    if (WriteReferenceHeader(buffer, root, object)) return;
    switch (object->m_objectKind) {
    case OBJECT_KIND_METHOD: {
        auto* method = static_cast<CScriptRef*>(object);
        Put<int32_t>(buffer, GetMethodScriptIndex(value));
        const bool bound = RValue_Kind(&method->m_boundSelf) != VALUE_UNSET;
        Put<int32_t>(buffer, bound ? 1 : 0);
        if (bound) WriteValue(buffer, root, &method->m_boundSelf);
        break;
    }
    case OBJECT_KIND_ANIMCURVE: {
        auto* curve = static_cast<CAnimCurve*>(object);
        PutString(buffer, curve->name);
        Put<int32_t>(buffer, curve->channelCount);
        Put<int32_t>(buffer, curve->fromDataFile ? 1 : 0);
        for (int32_t i = 0; i < curve->channelCount && !m_failed; ++i)
            WriteCurveChannel(buffer, root, curve->channels ? curve->channels[i] : nullptr);
        break;
    }
    case OBJECT_KIND_ANIMCURVE_CHANNEL: WriteCurveChannel(buffer, root, static_cast<CAnimCurveChannel*>(object)); break;
    case OBJECT_KIND_ANIMCURVE_POINT: WriteCurvePoint(buffer, root, static_cast<CCurvePoint*>(object)); break;
    default: break;
    }
    if (m_failed) return;
    CountPatch count(buffer);
    int32_t members = 0;
    WriteMembers(buffer, root, object->m_members, &members);
    count.Set(members);
}

// A missing channel or point is written empty, so the count before it stays true.
bool RollbackStateWriter::WriteCurveChannel(IBuffer* buffer, CInstance* root, CAnimCurveChannel* channel) {
    if (!channel) {
        PutString(buffer, "");
        for (int32_t k = 0; k < 3; ++k) Put<int32_t>(buffer, 0);
        return true;
    }
    PutString(buffer, channel->name);
    Put<int32_t>(buffer, channel->type);
    Put<int32_t>(buffer, channel->iterations);
    Put<int32_t>(buffer, channel->pointCount);
    for (int32_t i = 0; i < channel->pointCount; ++i)
        WriteCurvePoint(buffer, root, channel->points ? channel->points[i] : nullptr);
    return true;
}

bool RollbackStateWriter::WriteCurvePoint(IBuffer* buffer, CInstance*, CCurvePoint* point) {
    float values[6] = {};
    if (point) {
        values[0] = point->posx;
        values[1] = point->value;
        values[2] = point->inHandleX;
        values[3] = point->inHandleY;
        values[4] = point->outHandleX;
        values[5] = point->outHandleY;
    }
    PutBytes(buffer, values, sizeof values);
    return true;
}

bool RollbackState_SaveInstances(IBuffer* buffer, int32_t** idList, int32_t* idListBytes, int32_t* instanceCount) {
    if (idList) *idList = nullptr;
    if (idListBytes) *idListBytes = 0;
    std::vector<CInstance*> kept;
    InstanceIterator it;
    for (it.Init(SELECTOR_ALL, nullptr, nullptr, false); CInstance* i = it.Current(); it.Next())
        if ((i->instanceFlags & INSTANCE_MANAGED) && !(i->instanceFlags & INSTANCE_DEAD)) kept.push_back(i);
    const int32_t n = static_cast<int32_t>(kept.size());
    if (instanceCount) *instanceCount = n;
    RollbackStateWriter writer(kept);
    Put<int32_t>(buffer, n);
    for (CInstance* i : kept)
        if (!writer.WriteInstance(buffer, i)) return false;
    if (writer.Failed()) {
        RaiseRuntimeError("Can't write the rollback state: its buffer has no room for it.");
        return false;
    }
    if (idList) {
        const size_t bytes = 4 * static_cast<size_t>(n) + 4;
        auto* list = static_cast<int32_t*>(Runtime_Alloc(bytes));
        list[0] = n;
        for (int32_t k = 0; k < n; ++k) list[k + 1] = kept[static_cast<size_t>(k)]->id;
        *idList = list;
        if (idListBytes) *idListBytes = static_cast<int32_t>(bytes);
    }
    return true;
}
