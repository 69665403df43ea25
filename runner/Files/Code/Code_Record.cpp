#include "Files/Code/Code_Record.h"

#include <cstring>

#include "Files/Base/GC_Main.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Support/Support_Stream.h"
#include "Files/Variable/Variable_Names.h"
#include "Platform/MemoryManager.h"

int32_t DeclaredGlobalCount = 0;

namespace {
constexpr const char* kTag = "Files/Code/Code_Record";
}

namespace {

void WriteValueAt(ByteStream* stream, const RValue* value, int32_t depth) {
    uint32_t kind = RValue_Kind(value);
    stream->WriteInt32(static_cast<int32_t>(kind));
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL: stream->WriteDouble(value->real); break;
    case VALUE_STRING: {
        uint32_t length = value->str ? RValueString_Length(value->str) : 0;
        const char* text = value->str && value->str->text ? value->str->text : nullptr;
        if (!text) length = 0;
        stream->WriteInt32(static_cast<int32_t>(length));
        if (length) stream->WriteBytes(text, static_cast<int32_t>(length));
        break;
    }
    case VALUE_ARRAY: {
        int32_t count = value->arr && depth < VALUE_RECORD_MAX_DEPTH ? value->arr->length : 0;
        stream->WriteInt32(count);
        for (int32_t i = 0; i < count; ++i) WriteValueAt(stream, &value->arr->items[i], depth + 1);
        break;
    }
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF: stream->WriteInt64(value->v64); break;
    case VALUE_INT32: stream->WriteInt32(value->v32); break;
    case VALUE_UNDEFINED: break;
    default: g_DebugConsole.Output("Attempting to WriteValue for unsupported type %d\n", static_cast<int>(value->kind)); break;
    }
}

} // namespace

void WriteValue(ByteStream* stream, const RValue* value) { WriteValueAt(stream, value, 0); }

// --- The global-variable snapshot ----------------------------------------------------------

namespace {

void WriteS32(IBuffer* buffer, int32_t v) { buffer->WriteNumber(eBuffer_S32, v); }

bool ReadS32(IBuffer* buffer, int32_t* out) {
    RValue n;
    n.flags = 0;
    RValue_InitUndefined(&n);
    if (buffer->Read(eBuffer_S32, &n) != 0) return false;
    *out = RValue_ToInt32(&n);
    return true;
}

int32_t LiveMemberCount(VXObjectBase* object) {
    MemberMap* map = object ? object->m_members : nullptr;
    if (!map) return 0;
    int32_t count = 0;
    for (int32_t i = 0; i < map->capacity; ++i)
        if (map->entries[i].hash != 0) ++count;
    return count;
}

} // namespace

void Globals_SaveToBuffer(IBuffer* buffer) {
    WriteS32(buffer, DeclaredGlobalCount);
    WriteS32(buffer, GlobalFlagsCount);
    for (int32_t i = 0; i < GlobalFlagsCount; ++i) WriteS32(buffer, GlobalFlags[i]);
    VXObjectBase* global = GlobalObject;
    WriteS32(buffer, LiveMemberCount(global));
    MemberMap* map = global ? global->m_members : nullptr;
    if (!map) return;
    for (int32_t i = 0; i < map->capacity; ++i) {
        MemberMapEntry& entry = map->entries[i];
        if (entry.hash == 0) continue;
        RValue* member = entry.value;
        if (global->m_capacityHint != 0) {
            // Accessors are written as the value their getter reads; an unset member named like
            // a built-in becomes that built-in's method, as a read of the global would.
            bool accessor = RValue_Kind(member) == VALUE_OBJECT && member->obj &&
                            member->obj->m_objectKind == OBJECT_KIND_PROPERTY;
            if (accessor || RValue_Kind(member) == VALUE_UNSET) {
                RValue resolved;
                resolved.flags = 0;
                RValue_InitUnset(&resolved);
                CurrentMemberHolder = global;
                bool ok = Global_GetVariable(entry.key, ARRAY_INDEX_NONE, &resolved);
                CurrentMemberHolder = nullptr;
                if (ok && RValue_Kind(&resolved) != VALUE_UNSET && (accessor || RValue_Kind(&resolved) == VALUE_OBJECT)) {
                    uint32_t flags = member->flags;
                    GCContainerScope scope(global);
                    RValue_Release(member);
                    RValue_Copy(member, &resolved);
                    member->flags = flags;
                }
                RValue_Release(&resolved);
            }
        }
        WriteS32(buffer, entry.key);
        RValue_WriteToBuffer(member, buffer);
    }
}

bool Globals_LoadFromBuffer(IBuffer* buffer, bool keepObjects) {
    int32_t declared = 0;
    if (!ReadS32(buffer, &declared) || declared != DeclaredGlobalCount) {
        RaiseRuntimeError("Save game format has changed");
        return false;
    }
    int32_t n = 0;
    // A count that cannot be in the buffer is a damaged snapshot, not a reason to allocate.
    if (!ReadS32(buffer, &n) || n < 0 || n > (buffer->m_Size - buffer->m_Position) / 4) {
        RaiseRuntimeError("Save game format has changed");
        return false;
    }
    MemoryManager_Free(GlobalFlags);
    GlobalFlags = n > 0 ? static_cast<uint8_t*>(MemoryManager_Alloc(n, kTag, __LINE__, true)) : nullptr;
    GlobalFlagsCount = n;
    for (int32_t i = 0; i < n; ++i) {
        int32_t flag = 0;
        if (!ReadS32(buffer, &flag)) {
            RaiseRuntimeError("Save game format has changed");
            return false;
        }
        GlobalFlags[i] = flag != 0 ? 1 : 0;
    }
    int32_t m = 0;
    if (!ReadS32(buffer, &m) || m < 0) {
        RaiseRuntimeError("Save game format has changed");
        return false;
    }
    VXObjectBase* global = GlobalObject;
    if (m != LiveMemberCount(global)) RaiseRuntimeError("Save game format has changed");
    for (int32_t k = 0; k < m; ++k) {
        int32_t slot = 0;
        RValue value;
        value.flags = 0;
        RValue_InitUndefined(&value);
        if (!ReadS32(buffer, &slot)) break;
        RValue_ReadFromBuffer(&value, buffer);
        uint32_t kind = RValue_Kind(&value);
        // The record of an object holds its kind alone: there is no object to put back, and a
        // member holding none would be read as one.
        bool skip = (!keepObjects && (kind == VALUE_OBJECT || kind == VALUE_ACCESSOR)) ||
                    (kind == VALUE_OBJECT && !value.obj);
        if (!skip && global && global->m_capacityHint != 0) {
            GC_PushContainer(global);
            RValue* member = global->GetOrAddOwnMember(slot);
            bool wasUnset = RValue_Kind(member) == VALUE_UNSET;
            uint32_t flags = member->flags;
            RValue_WriteIndexed(member, &value, reinterpret_cast<CInstance*>(global), ARRAY_INDEX_NONE);
            member->flags = wasUnset ? 7 : flags;
            GC_PopContainers(1);
        }
        RValue_Release(&value);
    }
    return true;
}
