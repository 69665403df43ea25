// The rollback state reader: instance blocks and values back into instances and new objects,
// and the load of a whole instance section into the current room. Every read is checked
// against the end of the state before it is made, and every count against the bytes left
// before anything is allocated, so malformed bytes end in a script error, never outside.
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Function/Function_Math_Builtins.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Rollback/Rollback_State.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Main.h"
#include "Files/Sequence/AnimCurve_Class.h"
#include "Platform/MemoryManager.h"

namespace {

// The least bytes that one item of each counted list takes, for checking counts against the
// bytes left before allocating.
constexpr int32_t kMinValueBytes = 4;    // a kind word
constexpr int32_t kMinMemberBytes = 5;   // an empty name and a kind word
constexpr int32_t kMinChannelBytes = 13; // an empty name and three counts
constexpr int32_t kPointBytes = 24;
constexpr int32_t kMinInstanceBytes = ROLLBACK_INSTANCE_FIXED_BYTES + 10;

// The end of the state in a buffer: its used bytes, or all of it when nothing marks them.
int32_t StateEnd(const IBuffer* buffer) {
    const int32_t end = buffer->m_UsedSize > 0 ? buffer->m_UsedSize : buffer->m_Size;
    return std::min(end, buffer->m_Size);
}

int64_t BytesLeft(const IBuffer* buffer) {
    if (!buffer->m_pData || buffer->m_Position < 0) return 0;
    return std::max<int64_t>(0, static_cast<int64_t>(StateEnd(buffer)) - buffer->m_Position);
}

bool Take(IBuffer* buffer, void* out, int32_t n) {
    if (BytesLeft(buffer) < n) return false;
    std::memcpy(out, buffer->m_pData + buffer->m_Position, static_cast<size_t>(n));
    buffer->m_Position += n;
    return true;
}

template <typename T> bool Get(IBuffer* buffer, T* out) { return Take(buffer, out, sizeof(T)); }

// The text at the position, which must end inside the state; the position moves past its zero.
const char* GetText(IBuffer* buffer) {
    const int64_t left = BytesLeft(buffer);
    if (left <= 0) return nullptr;
    const char* start = reinterpret_cast<const char*>(buffer->m_pData + buffer->m_Position);
    const void* zero = std::memchr(start, 0, static_cast<size_t>(left));
    if (!zero) return nullptr;
    buffer->m_Position += static_cast<int32_t>(static_cast<const char*>(zero) - start) + 1;
    return start;
}

bool Malformed() {
    RaiseRuntimeError("Invalid RValue in deserialisation.");
    return false;
}

// A count of items of at least minBytes each that fit into what is left.
bool CountFits(IBuffer* buffer, int32_t count, int32_t minBytes) {
    return count >= 0 && static_cast<int64_t>(count) * minBytes <= BytesLeft(buffer);
}

// Reads the fields of the fixed part of an instance block, in order.
struct FieldReader {
    const uint8_t* at;
    template <typename T> T Next() {
        T v;
        std::memcpy(&v, at, sizeof v);
        at += sizeof v;
        return v;
    }
};

void SetObjectCell(RValue* cell, VXObjectBase* object, VXObjectBase* container) {
    cell->obj = object;
    if (object) GC_WriteBarrier(container, object);
}

} // namespace

RollbackStateReader::RollbackStateReader() = default;
RollbackStateReader::RollbackStateReader(const std::vector<int32_t>& mapping) : m_mapping(mapping) {}
RollbackStateReader::~RollbackStateReader() = default;

bool RollbackStateReader::Fail() {
    m_failed = true;
    return false;
}

bool RollbackStateReader::ReadInstance(IBuffer* buffer, CInstance* instance, bool setObject) {
    if (m_failed) return false;
    uint8_t fixed[ROLLBACK_INSTANCE_FIXED_BYTES];
    if (!Take(buffer, fixed, sizeof fixed)) return Malformed() || Fail();
    FieldReader f{fixed};
    // Bits that say which runtime lists hold the instance describe this instance now, not the
    // saved one: they stay as they are (a saved instance was always active and in none of the
    // step's pending lists, so for states this writer made only 0x400 can differ).
    constexpr uint32_t kKept =
        INSTANCE_ON_LAYER | INSTANCE_DEACTIVATED | INSTANCE_OBJECT_CHANGED | INSTANCE_IN_DEACTIVATED_LIST;
    const uint32_t flags = f.Next<uint32_t>();
    instance->instanceFlags = (flags & ~kKept & ~INSTANCE_IN_TREE) | (instance->instanceFlags & kKept);
    const int32_t objectIndex = f.Next<int32_t>();
    if (setObject) instance->SetObjectIndex(objectIndex, !(instance->instanceFlags & INSTANCE_DEACTIVATED));
    instance->lastFrameCount = -1;
    instance->sprite_index = f.Next<int32_t>();
    instance->sequenceHead = f.Next<float>();
    instance->sequenceHeadPrevious = f.Next<float>();
    instance->sequenceSpeed = f.Next<float>();
    instance->image_index = f.Next<float>();
    instance->image_speed = f.Next<float>();
    instance->image_xscale = f.Next<float>();
    instance->image_yscale = f.Next<float>();
    instance->image_angle = f.Next<float>();
    instance->image_alpha = f.Next<float>();
    instance->image_blend = f.Next<uint32_t>();
    instance->mask_index = f.Next<int32_t>();
    for (float* v : {&instance->depth, &instance->x, &instance->y, &instance->xstart, &instance->ystart,
                     &instance->xprevious, &instance->yprevious, &instance->direction, &instance->speed,
                     &instance->friction, &instance->gravity_direction, &instance->gravity, &instance->hspeed,
                     &instance->vspeed, &instance->bbox_left, &instance->bbox_right, &instance->bbox_top,
                     &instance->bbox_bottom})
        *v = f.Next<float>();
    if (f.Next<int32_t>()) instance->instanceFlags |= INSTANCE_PERSISTENT;
    else instance->instanceFlags &= ~INSTANCE_PERSISTENT;
    for (int32_t& a : instance->alarm) a = f.Next<int32_t>();
    if (f.Next<int32_t>() == 1) {
        uint8_t pathBytes[ROLLBACK_PATH_BYTES];
        if (!Take(buffer, pathBytes, sizeof pathBytes)) return Malformed() || Fail();
        FieldReader p{pathBytes};
        InstancePathState* path = instance->GetPathState();
        path->pathIndex = p.Next<int32_t>();
        instance->SetPathPosition(p.Next<float>());
        instance->SetPathPositionPrevious(p.Next<float>());
        path->speed = p.Next<float>();
        path->scale = p.Next<float>();
        path->orientation = p.Next<float>();
        path->endAction = p.Next<int32_t>();
        path->originX = p.Next<float>();
        path->originY = p.Next<float>();
        path->timelineIndex = p.Next<int32_t>();
        path->timelinePrevPosition = p.Next<float>();
        path->timelinePosition = p.Next<float>();
        path->timelineSpeed = p.Next<float>();
    }
    int16_t mouseOver;
    float lastImageNumber;
    int32_t members;
    if (!Get(buffer, &mouseOver) || !Get(buffer, &lastImageNumber) || !Get(buffer, &members))
        return Malformed() || Fail();
    instance->hoverState = static_cast<uint16_t>(mouseOver);
    instance->lastFrameCount = lastImageNumber;
    if (!CountFits(buffer, members, kMinMemberBytes)) return Malformed() || Fail();
    for (int32_t i = 0; i < members; ++i)
        if (!ReadMember(buffer, instance, instance)) return false;
    return true;
}

bool RollbackStateReader::ReadMember(IBuffer* buffer, CInstance* root, VXObjectBase* object) {
    const char* name = GetText(buffer);
    if (!name) return Malformed() || Fail();
    // The value is read straight into the member's cell (member cells never move), so that an
    // instance found only after the section can still be put into it.
    RValue* cell = object->GetOrAddOwnMember(Variable_SlotForName(name));
    if (!ReadValue(buffer, root, object, cell)) return false;
    cell->flags = 0;
    return true;
}

bool RollbackStateReader::ReadValue(IBuffer* buffer, CInstance* root, VXObjectBase* container, RValue* cell) {
    if (m_failed) return false;
    RValue_Release(cell);
    cell->flags = 0;
    RValue_InitUndefined(cell);
    uint32_t word;
    if (!Get(buffer, &word)) return Malformed() || Fail();
    const uint32_t kind = word & RVALUE_KIND_MASK;
    bool ok = true;
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL: {
        double d;
        ok = Get(buffer, &d) || Malformed();
        if (ok) {
            cell->real = d;
            cell->kind = word;
        }
        break;
    }
    case VALUE_PTR:
    case VALUE_INT64: {
        int64_t v;
        ok = Get(buffer, &v) || Malformed();
        if (ok) {
            cell->v64 = v;
            cell->kind = word;
        }
        break;
    }
    case VALUE_INT32: {
        int32_t v;
        ok = Get(buffer, &v) || Malformed();
        if (ok) {
            cell->v32 = v;
            cell->kind = word;
        }
        break;
    }
    case VALUE_UNDEFINED:
    case VALUE_NULL: cell->kind = word; break;
    case VALUE_STRING: {
        const char* text = GetText(buffer);
        ok = text || Malformed();
        if (ok) {
            RValue_SetString(cell, text);
            cell->kind = word;
        }
        break;
    }
    case VALUE_REF: {
        int32_t index;
        ok = Get(buffer, &index) || Malformed();
        if (!ok) break;
        if (index == -1) {
            // Not an instance: the payload as it was saved.
            int64_t payload;
            ok = Get(buffer, &payload) || Malformed();
            if (ok) {
                cell->v64 = payload;
                cell->kind = word;
            }
            break;
        }
        int32_t id = index;
        if (!m_mapping.empty()) {
            if (index < 0 || static_cast<size_t>(index) >= m_mapping.size()) {
                RaiseRuntimeError("Instance mapping is enabled but we tried to deserialise an out of range index. "
                                  "%d is not in [0, %d].",
                                  index, static_cast<int32_t>(m_mapping.size()));
                ok = false;
                break;
            }
            id = m_mapping[static_cast<size_t>(index)];
        }
        cell->v64 = Ref_MakePayload(REFTAG_INSTANCE, static_cast<uint32_t>(id));
        cell->kind = word;
        break;
    }
    case VALUE_ARRAY:
    case VALUE_OBJECT: {
        if (m_depth >= ROLLBACK_STATE_MAX_DEPTH) {
            RaiseRuntimeError("Rollback data nests deeper than %d levels (malformed input?).",
                              ROLLBACK_STATE_MAX_DEPTH);
            ok = false;
            break;
        }
        ++m_depth;
        cell->kind = word;
        cell->v64 = 0;
        if (kind == VALUE_OBJECT) {
            ok = ReadObject(buffer, root, container, cell);
        } else {
            bool noBody = false;
            ok = ReadReferenceHeader(buffer, root, container, cell, OBJECT_KIND_ARRAY, &noBody);
            if (ok && !noBody) {
                RValueArray* array = cell->arr;
                int32_t length;
                if (!Get(buffer, &length) || !CountFits(buffer, length, kMinValueBytes)) {
                    ok = Malformed();
                } else if (!RValueArray_Reserve(array, length)) {
                    ok = Malformed();
                } else {
                    array->length = length;
                    for (int32_t i = 0; i < length && ok; ++i)
                        ok = ReadValue(buffer, root, array->owner, &array->items[i]);
                }
            }
        }
        --m_depth;
        // A value cut short holds what was made (a valid object or array) and nothing more.
        break;
    }
    default:
        RaiseRuntimeError("Invalid RValue in deserialisation.");
        ok = false;
        break;
    }
    if (!ok) {
        if (kind != VALUE_ARRAY && kind != VALUE_OBJECT) {
            RValue_Release(cell);
            RValue_InitUndefined(cell);
        }
        return Fail();
    }
    return true;
}

bool RollbackStateReader::ReadMethodHeader(IBuffer* buffer, CInstance* root, VXObjectBase* container, RValue* cell,
                                           int32_t refId) {
    int32_t function;
    if (!Get(buffer, &function)) return Malformed() || Fail();
    RValue made;
    made.flags = 0;
    RValue_InitUndefined(&made);
    RValue args[2];
    args[0].flags = args[1].flags = 0;
    if (container) RValue_InitObject(&args[0], container);
    else RValue_InitUndefined(&args[0]);
    RValue_InitReal(&args[1], function);
    methodfn::F_method(made, nullptr, nullptr, 2, args);
    CScriptRef* method = RValue_Kind(&made) == VALUE_OBJECT && made.obj && made.obj->IsMethod()
                             ? static_cast<CScriptRef*>(made.obj)
                             : nullptr;
    RValue_Release(&made);
    int32_t bound;
    if (!Get(buffer, &bound)) return Malformed() || Fail();
    if (method && container) {
        // A new method of its own, bound to the container until its saved self is read.
        GC_WriteBarrier(container, method);
        RValue_Release(&method->m_boundSelf);
        if (bound == 1) {
            if (!ReadValue(buffer, root, method, &method->m_boundSelf)) {
                RValue_InitUnset(&method->m_boundSelf);
                return false;
            }
        } else {
            RValue_InitUnset(&method->m_boundSelf);
        }
    } else if (bound == 1) {
        // Without a container the method is the shared unbound one (or none): its saved self
        // is read aside and, when it is an object, a method bound to it is made instead.
        RValue self;
        self.flags = 0;
        RValue_InitUndefined(&self);
        const bool read = ReadValue(buffer, root, nullptr, &self);
        m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(),
                                       [&](const Pending& p) { return p.cell == &self; }),
                        m_pending.end());
        if (read && method && RValue_Kind(&self) == VALUE_OBJECT && self.obj) {
            RValue_InitObject(&args[0], self.obj);
            RValue_InitUndefined(&made);
            methodfn::F_method(made, nullptr, nullptr, 2, args);
            method = RValue_Kind(&made) == VALUE_OBJECT && made.obj && made.obj->IsMethod()
                         ? static_cast<CScriptRef*>(made.obj)
                         : method;
            RValue_Release(&made);
        }
        RValue_Release(&self);
        if (!read) return false;
    }
    // A function that names nothing leaves the value without an object.
    SetObjectCell(cell, method, container);
    m_refs[refId] = RefEntry{method, false};
    return true;
}

bool RollbackStateReader::ReadReferenceHeader(IBuffer* buffer, CInstance* root, VXObjectBase* container, RValue* cell,
                                              int32_t objectKind, bool* noBody) {
    *noBody = true;
    uint8_t referenceKind;
    if (!Get(buffer, &referenceKind)) return Malformed() || Fail();
    const bool wantArray = objectKind == OBJECT_KIND_ARRAY && RValue_Kind(cell) == VALUE_ARRAY;
    switch (referenceKind) {
    case ROLLBACK_REF_NEW:
    case ROLLBACK_REF_ANONYMOUS: {
        int32_t refId = 0;
        if (referenceKind == ROLLBACK_REF_NEW && !Get(buffer, &refId)) return Malformed() || Fail();
        if (referenceKind == ROLLBACK_REF_NEW && objectKind == OBJECT_KIND_METHOD) {
            *noBody = false;
            return ReadMethodHeader(buffer, root, container, cell, refId);
        }
        VXObjectBase* object = CreateObject(objectKind, cell, container);
        if (!object) return Fail();
        if (referenceKind == ROLLBACK_REF_NEW) {
            RValueArray* array = objectKind == OBJECT_KIND_ARRAY ? static_cast<GCArrayThing*>(object)->m_array : nullptr;
            m_refs[refId] = RefEntry{array ? static_cast<void*>(array) : object, array != nullptr};
        }
        *noBody = false;
        return true;
    }
    case ROLLBACK_REF_SEEN: {
        int32_t refId;
        if (!Get(buffer, &refId)) return Malformed() || Fail();
        auto it = m_refs.find(refId);
        // An array must come from an array's header; an object value may name an array holder.
        if (it == m_refs.end() || (wantArray && !it->second.isArray)) {
            RaiseRuntimeError("RefID %d has no object (malformed input?).", refId);
            return Fail();
        }
        if (wantArray) {
            RValue shared;
            shared.flags = 0;
            shared.kind = VALUE_ARRAY;
            shared.arr = static_cast<RValueArray*>(it->second.object);
            GCContainerScope scope(container);
            RValue_CopyRefPayload(cell, &shared);
        } else {
            VXObjectBase* object = it->second.isArray ? static_cast<RValueArray*>(it->second.object)->owner
                                                      : static_cast<VXObjectBase*>(it->second.object);
            SetObjectCell(cell, object, container);
        }
        return true;
    }
    case ROLLBACK_REF_ROOT:
        if (wantArray) break; // an instance is never an array
        SetObjectCell(cell, root, container);
        return true;
    default: break;
    }
    RaiseRuntimeError("Invalid ReferenceKind %d (malformed input?).", referenceKind);
    return Fail();
}

VXObjectBase* RollbackStateReader::CreateObject(int32_t objectKind, RValue* cell, VXObjectBase* container) {
    VXObjectBase* object = nullptr;
    switch (objectKind) {
    case OBJECT_KIND_STRUCT:
        object = VXObjectBase_Create(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
        cell->obj = object;
        InitStructObject(cell);
        object->m_className = "___struct___";
        break;
    case OBJECT_KIND_ARRAY: {
        RValueArray* array = RValueArray_Create();
        if (!array) break;
        object = array->owner;
        // An array value holds the record; an object value holds its holder.
        if (RValue_Kind(cell) == VALUE_ARRAY) cell->arr = array;
        else cell->obj = object;
        break;
    }
    case OBJECT_KIND_ANIMCURVE:
        object = g_AnimCurveManager.CreateCurve();
        cell->obj = object;
        break;
    case OBJECT_KIND_ANIMCURVE_CHANNEL:
        object = new CAnimCurveChannel();
        cell->obj = object;
        break;
    case OBJECT_KIND_ANIMCURVE_POINT:
        object = new CCurvePoint();
        cell->obj = object;
        break;
    default: break;
    }
    if (!object) {
        RaiseRuntimeError("No idea how to create OBJECT_KIND=%d.", objectKind);
        return nullptr;
    }
    GC_WriteBarrier(container, object);
    return object;
}

bool RollbackStateReader::ReadObject(IBuffer* buffer, CInstance* root, VXObjectBase* container, RValue* cell) {
    int32_t isNull;
    if (!Get(buffer, &isNull)) return Malformed() || Fail();
    if (isNull != 0) {
        cell->obj = nullptr;
        return true;
    }
    int32_t objectKind;
    if (!Get(buffer, &objectKind)) return Malformed() || Fail();
    if (objectKind == OBJECT_KIND_INSTANCE) {
        int32_t id, objectIndex;
        if (!Get(buffer, &id) || !Get(buffer, &objectIndex)) return Malformed() || Fail();
        if (id == -1) {
            SetObjectCell(cell, root, container);
            return true;
        }
        CInstance* found = InstanceMap_Find(id);
        SetObjectCell(cell, found, container);
        if (!found) m_pending.push_back({cell, id, objectIndex});
        return true;
    }
    bool noBody = false;
    if (!ReadReferenceHeader(buffer, root, container, cell, objectKind, &noBody)) return false;
    if (noBody) return true;
    return ReadObjectBody(buffer, root, cell->obj, objectKind);
}

bool RollbackStateReader::ReadObjectBody(IBuffer* buffer, CInstance* root, VXObjectBase* object, int32_t objectKind) {
    if (object) {
        switch (objectKind) {
        case OBJECT_KIND_ANIMCURVE:
            if (!ReadCurve(buffer, root, static_cast<CAnimCurve*>(object))) return false;
            break;
        case OBJECT_KIND_ANIMCURVE_CHANNEL:
            if (!ReadCurveChannel(buffer, root, static_cast<CAnimCurveChannel*>(object))) return false;
            break;
        case OBJECT_KIND_ANIMCURVE_POINT:
            if (!ReadCurvePoint(buffer, root, static_cast<CCurvePoint*>(object))) return false;
            break;
        default: break;
        }
    }
    int32_t members;
    if (!Get(buffer, &members) || !CountFits(buffer, members, kMinMemberBytes)) return Malformed() || Fail();
    // Members of a method whose function no longer exists are read into a struct that nothing
    // keeps, so the bytes after them stay in step.
    VXObjectBase* target = object;
    if (!target && members > 0) target = VXObjectBase_Create(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    for (int32_t i = 0; i < members; ++i)
        if (!ReadMember(buffer, root, target)) return false;
    return true;
}

bool RollbackStateReader::ReadCurve(IBuffer* buffer, CInstance* root, CAnimCurve* curve) {
    const char* name = GetText(buffer);
    int32_t channels, fromDataFile;
    if (!name || !Get(buffer, &channels) || !Get(buffer, &fromDataFile) ||
        !CountFits(buffer, channels, kMinChannelBytes))
        return Malformed() || Fail();
    MemoryManager_Free(curve->name);
    curve->name = MemoryManager_Strdup(name);
    curve->fromDataFile = fromDataFile != 0;
    curve->SetChannelCount(channels);
    for (int32_t i = 0; i < channels; ++i) {
        auto* channel = new CAnimCurveChannel();
        curve->SetChannel(i, channel);
        if (!ReadCurveChannel(buffer, root, channel)) return false;
    }
    return true;
}

bool RollbackStateReader::ReadCurveChannel(IBuffer* buffer, CInstance* root, CAnimCurveChannel* channel) {
    const char* name = GetText(buffer);
    int32_t type, iterations, points;
    if (!name || !Get(buffer, &type) || !Get(buffer, &iterations) || !Get(buffer, &points) ||
        !CountFits(buffer, points, kPointBytes))
        return Malformed() || Fail();
    MemoryManager_Free(channel->name);
    channel->name = MemoryManager_Strdup(name);
    channel->type = type;
    channel->iterations = iterations;
    channel->SetPointCount(points);
    for (int32_t i = 0; i < points; ++i) {
        auto* point = new CCurvePoint();
        channel->SetPoint(i, point);
        if (!ReadCurvePoint(buffer, root, point)) return false;
    }
    return true;
}

bool RollbackStateReader::ReadCurvePoint(IBuffer* buffer, CInstance*, CCurvePoint* point) {
    float v[6];
    if (!Take(buffer, v, sizeof v)) return Malformed() || Fail();
    point->posx = v[0];
    point->value = v[1];
    point->inHandleX = v[2];
    point->inHandleY = v[3];
    point->outHandleX = v[4];
    point->outHandleY = v[5];
    return true;
}

bool RollbackStateReader::ResolvePendingInstances() {
    for (const Pending& p : m_pending) {
        // A cell that a later read of the same member filled again is no longer waiting.
        if (RValue_Kind(p.cell) != VALUE_OBJECT || p.cell->obj) continue;
        CInstance* found = InstanceMap_Find(p.id);
        if (!found) {
            const char* name = Object_GetName(p.objectIndex);
            RaiseRuntimeError("Couldn't find instance %d of object %d (%s) referenced in rollback data.", p.id,
                              p.objectIndex, name ? name : "<undefined>");
            return Fail();
        }
        p.cell->obj = found;
    }
    m_pending.clear();
    return true;
}

namespace {

// The layer repair of an instance that the state did not recreate: its layer element decides.
void RepairLayer(CRoom* room, CInstance* instance) {
    if (instance->layer == -1) return;
    CRoomLayer* layer = Layer_FindById(room, instance->layer);
    if (!layer) return; // the layer went away with the room's changes: nothing to repair against
    const int32_t elementLayer = Layer_GetInstanceLayerId(room, instance->id);
    if (elementLayer == instance->layer) return;
    instance->layer = elementLayer;
    Layer_AddInstance(room, layer, instance, 0);
}

CInstance* CreateBareInstance(CRoom* room) { return room->CreateInstance(0, 0, g_InternalObjectIndex); }

} // namespace

bool RollbackState_LoadInstances(IBuffer* buffer, const int32_t* idList, int32_t idListBytes) {
    std::vector<int32_t> mapping;
    if (idList) {
        const int32_t count = idListBytes >= 4 ? idList[0] : -1;
        if (count < 0 || static_cast<int64_t>(count) * 4 + 4 != idListBytes) {
            RaiseRuntimeError("Instance id list of %d bytes does not match its count (malformed input?).",
                              idListBytes);
            return false;
        }
        mapping.assign(idList + 1, idList + 1 + count);
    }
    CRoom* room = g_CurrentRoom;
    if (!room) {
        RaiseRuntimeError("Can't load rollback state without a current room.");
        return false;
    }
    const std::unordered_set<int32_t> listed(mapping.begin(), mapping.end());
    std::vector<CInstance*> walked;
    InstanceIterator it;
    for (it.Init(SELECTOR_ALL, nullptr, nullptr, false); CInstance* i = it.Current(); it.Next()) walked.push_back(i);
    std::unordered_map<int32_t, CInstance*> remembered;
    for (CInstance* i : walked) {
        if (!(i->instanceFlags & INSTANCE_MANAGED)) continue;
        if (listed.count(i->id)) {
            remembered[i->id] = i;
        } else if (!((i->instanceFlags & INSTANCE_DESTROY_PENDING) && i->destroyFrame <= Rollback_GetFrame())) {
            DestroyMatchingInstances(i, i, SELECTOR_SELF, false, true);
        }
    }
    RollbackStateReader reader(mapping);
    int32_t count;
    if (!Get(buffer, &count)) return Malformed();
    if (idList || count == 0) {
        for (int32_t id : mapping) {
            auto found = remembered.find(id);
            if (found != remembered.end()) {
                if (!reader.ReadInstance(buffer, found->second, false)) return false;
                RepairLayer(room, found->second);
            } else {
                CInstance* made = CreateBareInstance(room);
                if (!made || !reader.ReadInstance(buffer, made, true)) return false;
            }
        }
    } else {
        if (!CountFits(buffer, count, kMinInstanceBytes)) return Malformed();
        for (int32_t k = 0; k < count; ++k) {
            CInstance* made = CreateBareInstance(room);
            if (!made || !reader.ReadInstance(buffer, made, true)) return false;
        }
    }
    return reader.ResolvePendingInstances();
}

void ReadStateInstances(IBuffer* buffer, std::vector<CInstance*>* instances) {
    int32_t count;
    if (!Get(buffer, &count) || !CountFits(buffer, count, kMinInstanceBytes)) {
        Malformed();
        return;
    }
    RollbackStateReader reader;
    for (int32_t k = 0; k < count; ++k) {
        auto* instance = new CInstance(0, 0, 0, g_InternalObjectIndex, false);
        instances->push_back(instance);
        if (!reader.ReadInstance(buffer, instance, true)) return;
    }
}
