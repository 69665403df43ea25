// The state diff: two saved states decoded into standalone instances and compared field by
// field and value by value, every difference printed on the error console.
#include "Files/Rollback/Rollback_StateDiff.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Math_Builtins.h"
#include "Files/Object/Object_Main.h"
#include "Files/Rollback/Rollback_State.h"
#include "Files/Sequence/AnimCurve_Class.h"

namespace {

uint32_t Cut(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
const char* TextOf(const RValue* v) { return RValue_Kind(v) == VALUE_STRING && v->str && v->str->text ? v->str->text : ""; }

// What one run owns: the two buffers and both lists of decoded instances, gone however the run
// ends (a reader error raised as a script exception included).
struct DiffResources {
    int32_t buffers[2] = {-1, -1};
    std::vector<CInstance*> instances[2];
    ~DiffResources() {
        for (int32_t id : buffers)
            if (id >= 0) DestroyBuffer(id);
        for (auto& list : instances)
            for (CInstance* i : list) delete i;
    }
};

// A fixed buffer holding a copy of the bytes; null when the table has no room.
IBuffer* BufferOf(const uint8_t* bytes, int32_t length, int32_t* id) {
    *id = CreateBuffer(length, eBuffer_Fixed, 1);
    IBuffer* buffer = GetBufferByIndex(*id);
    if (buffer && length > 0) BufferCopyFromMemory(buffer, bytes, length, 0, length, 0, false, false, false);
    if (buffer) buffer->m_Position = 0;
    return buffer;
}

bool ReadHeader(IBuffer* buffer, uint64_t* frame) {
    int32_t room;
    if (buffer->m_UsedSize < 12 || buffer->m_Size < 12) return false;
    std::memcpy(frame, buffer->m_pData, 8);
    std::memcpy(&room, buffer->m_pData + 8, 4);
    buffer->m_Position = 12;
    return true;
}

} // namespace

void StateDiff::Run(const uint8_t* base, int32_t baseLength, const uint8_t* rollback, int32_t rollbackLength) {
    baseLength = std::max(baseLength, 0);
    rollbackLength = std::max(rollbackLength, 0);
    g_DebugConsole.Output("============= Diff =============\n");
    int32_t same = 0;
    const int32_t shorter = std::min(baseLength, rollbackLength);
    while (same < shorter && base[same] == rollback[same]) ++same;
    g_DebugConsole.Output("Diff at byte position %d\n", same);
    DiffResources owned;
    IBuffer* buffers[2] = {BufferOf(base, baseLength, &owned.buffers[0]),
                           BufferOf(rollback, rollbackLength, &owned.buffers[1])};
    uint64_t frames[2] = {0, 0};
    bool headers = buffers[0] && buffers[1];
    for (int32_t k = 0; k < 2 && headers; ++k) headers = ReadHeader(buffers[k], &frames[k]);
    if (headers && frames[0] != frames[1])
        g_DebugConsole.Output("Diff in current frame: base: %llu rollback: %llu\n",
                              static_cast<unsigned long long>(frames[0]), static_cast<unsigned long long>(frames[1]));
    if (baseLength != rollbackLength)
        g_DebugConsole.Output("Diff in state len: base: %d rollback: %d\n", baseLength, rollbackLength);
    if (!headers) {
        RaiseRuntimeError("Invalid RValue in deserialisation.");
    } else {
        ReadStateInstances(buffers[0], &owned.instances[0]);
        ReadStateInstances(buffers[1], &owned.instances[1]);
        const size_t n = owned.instances[0].size();
        if (n != owned.instances[1].size()) {
            g_DebugConsole.Output("Diff in number of instances: %d != %d\n", static_cast<int32_t>(n),
                                  static_cast<int32_t>(owned.instances[1].size()));
        } else {
            for (size_t i = 0; i < n; ++i)
                CompareInstances(static_cast<int32_t>(i), owned.instances[0][i], owned.instances[1][i]);
        }
    }
    g_DebugConsole.Output("=========== End Diff ===========\n");
}

void StateDiff::CompareInstances(int32_t position, CInstance* b, CInstance* r) {
    const char* name = Object_GetName(b->object_index);
    if (!name) name = "";
    auto u = [&](const char* field, uint32_t x, uint32_t y) {
        if (x != y) g_DebugConsole.Output("Instance %d (%s) diff in %s: %u %u\n", position, name, field, x, y);
    };
    auto d = [&](const char* field, int32_t x, int32_t y) {
        if (x != y) g_DebugConsole.Output("Instance %d (%s) diff in %s: %d %d\n", position, name, field, x, y);
    };
    auto f = [&](const char* field, float x, float y) {
        if (x != y || std::isnan(x) || std::isnan(y))
            g_DebugConsole.Output("Instance %d (%s) diff in %s: %f %f\n", position, name, field, static_cast<double>(x),
                                  static_cast<double>(y));
    };
    u("m_Instflags", b->instanceFlags, r->instanceFlags);
    d("i_objectindex", b->object_index, r->object_index);
    d("i_spriteindex", b->sprite_index, r->sprite_index);
    f("i_sequencePos", b->sequenceHead, r->sequenceHead);
    f("i_lastSequencePos", b->sequenceHeadPrevious, r->sequenceHeadPrevious);
    f("i_sequenceDir", b->sequenceSpeed, r->sequenceSpeed);
    f("i_imageindex", b->image_index, r->image_index);
    f("i_imagespeed", b->image_speed, r->image_speed);
    f("i_imagescalex", b->image_xscale, r->image_xscale);
    f("i_imagescaley", b->image_yscale, r->image_yscale);
    f("i_imageangle", b->image_angle, r->image_angle);
    f("i_imagealpha", b->image_alpha, r->image_alpha);
    u("i_imageblend", b->image_blend, r->image_blend);
    d("i_maskindex", b->mask_index, r->mask_index);
    f("i_depth", b->depth, r->depth);
    f("i_x", b->x, r->x);
    f("i_y", b->y, r->y);
    f("i_xstart", b->xstart, r->xstart);
    f("i_ystart", b->ystart, r->ystart);
    f("i_xprevious", b->xprevious, r->xprevious);
    f("i_yprevious", b->yprevious, r->yprevious);
    f("i_direction", b->direction, r->direction);
    f("i_speed", b->speed, r->speed);
    f("i_friction", b->friction, r->friction);
    f("i_gravitydir", b->gravity_direction, r->gravity_direction);
    f("i_gravity", b->gravity, r->gravity);
    f("i_hspeed", b->hspeed, r->hspeed);
    f("i_vspeed", b->vspeed, r->vspeed);
    f("i_bbox.left", b->bbox_left, r->bbox_left);
    f("i_bbox.right", b->bbox_right, r->bbox_right);
    f("i_bbox.top", b->bbox_top, r->bbox_top);
    f("i_bbox.bottom", b->bbox_bottom, r->bbox_bottom);
    d("persistent", (b->instanceFlags & INSTANCE_PERSISTENT) ? 1 : 0, (r->instanceFlags & INSTANCE_PERSISTENT) ? 1 : 0);
    for (int32_t a = 0; a < INSTANCE_ALARM_COUNT; ++a) d("timer[]", b->alarm[a], r->alarm[a]);
    const InstancePathState* bp = b->pathState;
    const InstancePathState* rp = r->pathState;
    if (bp && rp) {
        d("pPath->i_pathindex", bp->pathIndex, rp->pathIndex);
        f("pPath->i_pathposition", bp->position, rp->position);
        f("pPath->i_pathpositionprevious", bp->positionPrevious, rp->positionPrevious);
        f("pPath->i_pathspeed", bp->speed, rp->speed);
        f("pPath->i_pathscale", bp->scale, rp->scale);
        f("pPath->i_pathorientation", bp->orientation, rp->orientation);
        d("pPath->i_pathend", bp->endAction, rp->endAction);
        f("pPath->i_pathxstart", bp->originX, rp->originX);
        f("pPath->i_pathystart", bp->originY, rp->originY);
        d("pPath->i_timelineindex", bp->timelineIndex, rp->timelineIndex);
        f("pPath->i_timelineprevposition", bp->timelinePrevPosition, rp->timelinePrevPosition);
        f("pPath->i_timelineposition", bp->timelinePosition, rp->timelinePosition);
        f("pPath->i_timelinespeed", bp->timelineSpeed, rp->timelineSpeed);
    } else if (bp || rp) {
        g_DebugConsole.Output("Diff in paths %d: orig path exists: %d rollback path exists: %d\n", position, bp ? 1 : 0,
                              rp ? 1 : 0);
    }
    d("m_nMouseOver", static_cast<int16_t>(b->hoverState), static_cast<int16_t>(r->hoverState));
    f("i_lastImageNumber", b->lastFrameCount, r->lastFrameCount);
    if (b->m_members && r->m_members) {
        CompareVarMaps(position, name, "varMap", b->m_members, r->m_members);
    } else if (b->m_members || r->m_members) {
        g_DebugConsole.Output("Diff in varMaps [%d]: orig varMap exists: %u rollback varMap exists: %u\n", position,
                              b->m_members ? 1u : 0u, r->m_members ? 1u : 0u);
    }
}

void StateDiff::CompareValues(int32_t position, const char* name, const std::string& path, RValue* b, RValue* r) {
    CompareCells(position, name, path, b, r, true);
}

void StateDiff::CompareCells(int32_t position, const char* name, const std::string& path, RValue* b, RValue* r,
                             bool track) {
    if (b->kind != r->kind)
        g_DebugConsole.Output("Instance %d (%s) diff in kind of rvalues of %s: %d %d\n", position, name, path.c_str(),
                              static_cast<int32_t>(b->kind), static_cast<int32_t>(r->kind));
    // An object value naming a live instance decodes to that same instance in both states: its
    // members are one set of cells, equal to themselves.
    if (b == r) return;
    if (track) {
        const bool baseSeen = !m_visited.insert(b).second;
        const bool rollbackSeen = !m_visited.insert(r).second;
        if (baseSeen && rollbackSeen) return;
        if (baseSeen || rollbackSeen) {
            g_DebugConsole.Output(
                "Instance %d (%s) diff in graph structure: orig instance seen: %u rollback instance seens: %u\n",
                position, name, baseSeen ? 1u : 0u, rollbackSeen ? 1u : 0u);
            return;
        }
    }
    const uint32_t kind = RValue_Kind(b);
    // Payloads of different kinds are never compared: the kind line says it all.
    if (kind != RValue_Kind(r)) return;
    // Live data reached through instances is not limited by the reader's nesting cap.
    if (m_depth >= ROLLBACK_STATE_MAX_DEPTH) return;
    ++m_depth;
    switch (kind) {
    case VALUE_REAL:
        CompareFloats(position, name, path, static_cast<float>(b->real), static_cast<float>(r->real));
        break;
    case VALUE_BOOL: CompareInts(position, name, path, Real_ToInt32(b->real), Real_ToInt32(r->real)); break;
    case VALUE_INT32: CompareInts(position, name, path, b->v32, r->v32); break;
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF:
        CompareWords(position, name, path, static_cast<uint64_t>(b->v64), static_cast<uint64_t>(r->v64));
        break;
    case VALUE_STRING: CompareTexts(position, name, path, TextOf(b), TextOf(r)); break;
    case VALUE_ARRAY: CompareArrays(position, name, path, b->arr, r->arr); break;
    case VALUE_OBJECT: CompareObjects(position, name, path, b, r); break;
    case VALUE_UNDEFINED:
    case VALUE_NULL: break;
    default: RaiseRuntimeError("Type unknown\n"); break;
    }
    --m_depth;
}

void StateDiff::CompareArrays(int32_t position, const char* name, const std::string& path, RValueArray* b,
                              RValueArray* r) {
    if (!b && !r) return;
    if (!b || !r) {
        g_DebugConsole.Output("Instance %d (%s) diff in %s arrays: %d %d\n", position, name, path.c_str(),
                              static_cast<int32_t>(b ? Cut(b) : 0), static_cast<int32_t>(r ? Cut(r) : 0));
        return;
    }
    if (b->length != r->length) {
        g_DebugConsole.Output("Instance %d (%s) diff in %s array lengths: %d %d\n", position, name, path.c_str(),
                              b->length, r->length);
        return;
    }
    for (int32_t i = 0; i < b->length; ++i)
        CompareValues(position, name, path + "[" + std::to_string(i) + "]", &b->items[i], &r->items[i]);
}

void StateDiff::CompareObjects(int32_t position, const char* name, const std::string& path, RValue* bCell,
                               RValue* rCell) {
    VXObjectBase* b = bCell->obj;
    VXObjectBase* r = rCell->obj;
    if (!b && !r) return;
    if (!b || !r) {
        g_DebugConsole.Output("Instance %d (%s) diff in %s ojbs: %d %d\n", position, name, path.c_str(),
                              static_cast<int32_t>(b ? Cut(b) : 0), static_cast<int32_t>(r ? Cut(r) : 0));
        return;
    }
    if (b->m_objectKind != r->m_objectKind) {
        g_DebugConsole.Output("Instance %d (%s) diff in %s kind: %u %u\n", position, name, path.c_str(),
                              static_cast<uint32_t>(b->m_objectKind), static_cast<uint32_t>(r->m_objectKind));
        return;
    }
    switch (b->m_objectKind) {
    case OBJECT_KIND_METHOD: {
        // The bound selves are temporaries, not cells of either state: they are compared
        // without the visited-cell bookkeeping.
        RValue selves[2];
        RValue* cells[2] = {bCell, rCell};
        for (int32_t k = 0; k < 2; ++k) {
            selves[k].flags = 0;
            RValue_InitUndefined(&selves[k]);
            methodfn::F_method_get_self(selves[k], nullptr, nullptr, 1, cells[k]);
        }
        CompareCells(position, name, path, &selves[0], &selves[1], false);
        RValue_Release(&selves[0]);
        RValue_Release(&selves[1]);
        break;
    }
    case OBJECT_KIND_ANIMCURVE:
        CompareCurves(position, name, path, static_cast<CAnimCurve*>(b), static_cast<CAnimCurve*>(r));
        break;
    case OBJECT_KIND_ANIMCURVE_CHANNEL:
        CompareCurveChannels(position, name, path, static_cast<CAnimCurveChannel*>(b),
                             static_cast<CAnimCurveChannel*>(r));
        break;
    case OBJECT_KIND_ANIMCURVE_POINT:
        CompareCurvePoints(position, name, path, static_cast<CCurvePoint*>(b), static_cast<CCurvePoint*>(r));
        break;
    default: break;
    }
    if (b->m_members && r->m_members) {
        CompareVarMaps(position, name, path + ".varMap", b->m_members, r->m_members);
    } else if (b->m_members || r->m_members) {
        g_DebugConsole.Output("Instance %d (%s) diff in %s obj varmaps: 0x%x 0x%x\n", position, name, path.c_str(),
                              b->m_members ? Cut(b->m_members) : 0u, r->m_members ? Cut(r->m_members) : 0u);
    }
}

void StateDiff::CompareVarMaps(int32_t position, const char* name, const std::string& path, MemberMap* m,
                               MemberMap* n) {
    if (!m || !n) return;
    int32_t i = 0, j = 0;
    auto next = [](const MemberMap* map, int32_t* at) {
        while (*at < map->capacity && map->entries[*at].hash <= 0) ++*at;
        return *at < map->capacity;
    };
    for (;; ++i, ++j) {
        const bool hasBase = next(m, &i);
        const bool hasRollback = next(n, &j);
        if (!hasBase || !hasRollback) {
            if (hasBase || hasRollback)
                g_DebugConsole.Output(
                    "Diff in number of hashmap elements [%d]: orig iter state: %u rollback iter state: %u\n", position,
                    hasBase ? Cut(&m->entries[i]) : 0u, hasRollback ? Cut(&n->entries[j]) : 0u);
            return;
        }
        const MemberMapEntry& be = m->entries[i];
        const MemberMapEntry& re = n->entries[j];
        const std::string member = path + "." + Variable_NameOfSlot(be.key);
        if (be.key != re.key) {
            g_DebugConsole.Output("Instance %d (%s) diff in variable ids %s: %d %d\n", position, name, member.c_str(),
                                  be.key, re.key);
            continue;
        }
        if (be.value && re.value) CompareValues(position, name, member, be.value, re.value);
    }
}

void StateDiff::CompareCurves(int32_t position, const char* name, const std::string& path, CAnimCurve* b,
                              CAnimCurve* r) {
    CompareTexts(position, name, path, b->name, r->name);
    CompareInts(position, name, path, b->channelCount, r->channelCount);
    CompareInts(position, name, path, b->fromDataFile ? 1 : 0, r->fromDataFile ? 1 : 0);
    if (b->channelCount != r->channelCount) return;
    for (int32_t i = 0; i < b->channelCount; ++i) {
        CAnimCurveChannel* bc = b->channels ? b->channels[i] : nullptr;
        CAnimCurveChannel* rc = r->channels ? r->channels[i] : nullptr;
        if (bc && rc)
            CompareCurveChannels(position, name, path + ".channels[" + std::to_string(i) + "]", bc, rc);
    }
}

void StateDiff::CompareCurveChannels(int32_t position, const char* name, const std::string& path,
                                     CAnimCurveChannel* b, CAnimCurveChannel* r) {
    CompareTexts(position, name, path, b->name, r->name);
    CompareInts(position, name, path, b->type, r->type);
    CompareInts(position, name, path, b->iterations, r->iterations);
    CompareInts(position, name, path, b->pointCount, r->pointCount);
    if (b->pointCount != r->pointCount) return;
    for (int32_t j = 0; j < b->pointCount; ++j) {
        CCurvePoint* bp = b->points ? b->points[j] : nullptr;
        CCurvePoint* rp = r->points ? r->points[j] : nullptr;
        if (bp && rp) CompareCurvePoints(position, name, path + ".points[" + std::to_string(j) + "]", bp, rp);
    }
}

void StateDiff::CompareCurvePoints(int32_t position, const char* name, const std::string& path, CCurvePoint* b,
                                   CCurvePoint* r) {
    CompareFloats(position, name, path, b->posx, r->posx);
    CompareFloats(position, name, path, b->value, r->value);
    CompareFloats(position, name, path, b->inHandleX, r->inHandleX);
    CompareFloats(position, name, path, b->inHandleY, r->inHandleY);
    CompareFloats(position, name, path, b->outHandleX, r->outHandleX);
    CompareFloats(position, name, path, b->outHandleY, r->outHandleY);
}

void StateDiff::CompareTexts(int32_t position, const char* name, const std::string& path, const char* b,
                             const char* r) {
    if (!b) b = "";
    if (!r) r = "";
    if (std::strcmp(b, r) != 0)
        g_DebugConsole.Output("Instance %d (%s) diff in %s: %s %s\n", position, name, path.c_str(), b, r);
}

void StateDiff::CompareInts(int32_t position, const char* name, const std::string& path, int32_t b, int32_t r) {
    if (b != r) g_DebugConsole.Output("Instance %d (%s) diff in %s: %d %d\n", position, name, path.c_str(), b, r);
}

void StateDiff::CompareFloats(int32_t position, const char* name, const std::string& path, float b, float r) {
    if (b != r || std::isnan(b) || std::isnan(r))
        g_DebugConsole.Output("Instance %d (%s) diff in %s: %f %f\n", position, name, path.c_str(),
                              static_cast<double>(b), static_cast<double>(r));
}

void StateDiff::CompareWords(int32_t position, const char* name, const std::string& path, uint64_t b, uint64_t r) {
    if (b != r)
        g_DebugConsole.Output("Instance %d (%s) diff in %s: %lu %lu\n", position, name, path.c_str(),
                              static_cast<unsigned long>(b), static_cast<unsigned long>(r));
}
