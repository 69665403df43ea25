// The game-data description the debugger asks for once after connecting (command 2): tagged
// sections naming every code block with the address of its bytecode, from which the debugger
// computes breakpoint addresses.
#include <cstring>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Unit.h"
#include "Files/Code/VM_Debug.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Debug/DebugInfo.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Script/Script_Main.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Files/UI/UILayer/UILayer_Main.h"

namespace {

constexpr uint32_t kMagic = 0xBE11C0DEu;

uint64_t CodeAddress(const CCode* code) {
    return code && code->m_code ? static_cast<uint64_t>(reinterpret_cast<uintptr_t>(code->m_code->code)) : 0;
}

// A u32 written now and patched later.
class Patch {
  public:
    explicit Patch(IBuffer* buffer) : m_Buffer(buffer), m_At(buffer->m_Position) { Debug_WriteU32(buffer, 0); }
    void Set(uint32_t value) {
        const int32_t end = m_Buffer->m_Position;
        m_Buffer->Seek(0, m_At);
        Debug_WriteU32(m_Buffer, value);
        m_Buffer->Seek(0, end);
    }

  private:
    IBuffer* m_Buffer;
    int32_t m_At;
};

void WriteCode(IBuffer* reply) {
    Debug_WriteU32(reply, 0x434F4445u);
    const int32_t count = Code_TableCount();
    Patch total(reply);
    uint32_t written = 0;
    for (int32_t i = 0; i < count; ++i) {
        CCode* code = Code_GetByIndex(i);
        if (!code) continue;
        Debug_WriteU32(reply, static_cast<uint32_t>(code->m_index));
        Debug_WriteString(reply, code->m_name);
        ++written;
    }
    total.Set(written);
    g_OutputConsole.Output("%d code buffers added (%d)\n", static_cast<int32_t>(written), reply->m_UsedSize);
}

void WriteObjects(IBuffer* reply) {
    Debug_WriteU32(reply, 0x4F424A5Fu);
    Patch total(reply);
    uint32_t objects = 0;
    Object_ForEachInTable([&](CObjectDef* object) {
        Debug_WriteU32(reply, static_cast<uint32_t>(object->index));
        Debug_WriteU32(reply, static_cast<uint32_t>(object->flags));
        Debug_WriteU32(reply, static_cast<uint32_t>(object->spriteIndex));
        Debug_WriteU32(reply, static_cast<uint32_t>(object->maskIndex));
        Debug_WriteU32(reply, static_cast<uint32_t>(object->depth));
        Debug_WriteU32(reply, static_cast<uint32_t>(object->parentIndex));
        Debug_WriteString(reply, object->name);
        for (int32_t type = 0; type <= 14; ++type) {
            Patch group(reply);
            uint32_t n = 0;
            object->events.ForEach([&](int64_t key, CEvent* event) {
                if (static_cast<int32_t>(key >> 32) != type || !event || event->owner != object->index) return;
                CCode* code = event->code;
                Debug_WriteU32(reply, static_cast<uint32_t>(static_cast<int32_t>(key & 0xFFFFFFFF)));
                Debug_WriteU32(reply, static_cast<uint32_t>(code ? code->m_index : -1));
                Debug_WriteU64(reply, CodeAddress(code));
                Debug_WriteString(reply, code ? code->m_name : nullptr);
                ++n;
            });
            group.Set(n);
        }
        ++objects;
    });
    total.Set(objects);
}

void WriteScripts(IBuffer* reply) {
    Debug_WriteU32(reply, 0x53435254u);
    const int32_t count = Script_Count();
    Patch total(reply);
    for (int32_t i = 0; i < count; ++i) {
        CScript* script = Script_GetByIndex(i);
        if (!script) {
            Debug_WriteU32(reply, 0xFFFFFFFFu);
            Debug_WriteString(reply, "<unused>");
        } else if (!script->m_code || !script->m_code->m_code) {
            Debug_WriteU32(reply, 0xFFFFFFFFu);
            Debug_WriteString(reply, script->m_name);
        } else {
            const VMBuffer* bytecode = script->m_code->m_code;
            Debug_WriteU32(reply, static_cast<uint32_t>(script->m_codeIndex) & 0x7FFFFFFFu);
            Debug_WriteU64(reply, CodeAddress(script->m_code));
            Debug_WriteU64(reply, CodeAddress(script->m_code) + static_cast<uint64_t>(bytecode->size));
            Debug_WriteString(reply, script->m_name);
        }
    }
    total.Set(static_cast<uint32_t>(count < 0 ? 0 : count));
}

void WriteFunctions(IBuffer* reply) {
    Debug_WriteU32(reply, 0x46554E43u);
    Debug_WriteU32(reply, static_cast<uint32_t>(g_BuiltinFunctionCount));
    for (int32_t i = 0; i < g_BuiltinFunctionCount; ++i) Debug_WriteString(reply, g_BuiltinFunctions[i].name);
    Patch total(reply);
    uint32_t n = 0;
    for (int32_t i = 0; i < Script_Count(); ++i) {
        const char* name = Script_GetListedName(i);
        if (!name) continue;
        Debug_WriteU32(reply, static_cast<uint32_t>(100000 + i));
        Debug_WriteString(reply, name);
        ++n;
    }
    total.Set(n);
}

// Answers the number of instance creation codes written.
int32_t WriteCreationCode(IBuffer* reply) {
    Debug_WriteU32(reply, 0x43434F44u);
    const int32_t rooms = Room_Count();
    Debug_WriteU32(reply, static_cast<uint32_t>(rooms < 0 ? 0 : rooms));
    int32_t instanceCodes = 0;
    for (int32_t r = 0; r < rooms; ++r) {
        CRoom* room = Room_GetByIndex(r);
        if (!room) {
            Debug_WriteString(reply, "");
            Debug_WriteU32(reply, 0xFFFFFFFFu);
            Debug_WriteU32(reply, 0);
            continue;
        }
        Debug_WriteString(reply, room->name.empty() ? nullptr : room->name.c_str());
        if (room->creationCode) {
            Debug_WriteU32(reply, static_cast<uint32_t>(room->creationCode->m_index));
            Debug_WriteU64(reply, CodeAddress(room->creationCode));
        } else {
            Debug_WriteU32(reply, 0xFFFFFFFFu);
        }
        Patch group(reply);
        uint32_t n = 0;
        if (room->instanceRecords) {
            for (const RoomInstanceRecord& record : *room->instanceRecords) {
                if (static_cast<int32_t>(record.id) < 0 || record.creation_code == -1) continue;
                CCode* code = Code_FindByCodeIndex(record.creation_code);
                if (!code) continue;
                Debug_WriteU32(reply, static_cast<uint32_t>(code->m_index));
                Debug_WriteU64(reply, CodeAddress(code));
                Debug_WriteString(reply, DebugInfo_GetInstanceName(instanceCodes));
                Debug_WriteU32(reply, record.id);
                ++instanceCodes;
                ++n;
            }
        }
        group.Set(n);
    }
    return instanceCodes;
}

void WriteTimelines(IBuffer* reply) {
    Debug_WriteU32(reply, 0x544D4C4Eu);
    const int32_t count = TimeLine_Count();
    Debug_WriteU32(reply, static_cast<uint32_t>(count < 0 ? 0 : count));
    for (int32_t t = 0; t < count; ++t) {
        CTimeLine* timeline = TimeLine_GetByIndex(t);
        if (!timeline) {
            Debug_WriteString(reply, "Unused");
            Debug_WriteU32(reply, 0);
            continue;
        }
        Debug_WriteString(reply, TimeLine_GetName(t));
        const int32_t moments = timeline->GetMomentCount();
        Debug_WriteU32(reply, static_cast<uint32_t>(moments));
        for (int32_t m = 0; m < moments; ++m) {
            CEvent* event = timeline->GetMomentEvent(m);
            CCode* code = event ? event->code : nullptr;
            Debug_WriteU32(reply, static_cast<uint32_t>(timeline->GetMomentTime(m)));
            Debug_WriteU32(reply, static_cast<uint32_t>(code ? code->m_index : -1));
            Debug_WriteU64(reply, CodeAddress(code));
        }
    }
}

} // namespace

void Debug_SendGameData(DbgSocket* socket) {
    Buffer_Standard reply(128 * 1024, eBuffer_Grow, 1);
    Debug_WriteU32(&reply, kMagic);
    Debug_WriteU32(&reply, 0);
    Debug_WriteU32(&reply, 2);
    Debug_WriteU32(&reply, 0x5645525Fu);
    Debug_WriteU32(&reply, 22);
    Debug_WriteU32(&reply, 0);
    WriteCode(&reply);
    WriteObjects(&reply);
    WriteScripts(&reply);
    WriteFunctions(&reply);
    const int32_t instanceCodes = WriteCreationCode(&reply);
    Debug_WriteU32(&reply, 0x55494343u);
    UILayer_WriteDebugInfo(&reply, instanceCodes);
    WriteTimelines(&reply);
    const int32_t used = reply.m_UsedSize;
    reply.Seek(0, 4);
    Debug_WriteU32(&reply, static_cast<uint32_t>(used));
    reply.Seek(0, used);
    if (socket) socket->Write(reply.m_pData, used);
}
