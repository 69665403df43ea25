#pragma once
// Rollback tests: a current room of managed test objects (events recorded as in the command
// tests), the error console captured line by line, byte builders for expected states, and a
// whole state composed the way the session's save callback composes it.
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Rollback/Rollback_Input.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Rollback/Rollback_State.h"
#include "Files/Sequence/AnimCurve_Class.h"
#include "Files/Variable/Variable_Names.h"
#include "Platform/MemoryManager.h"
#include "runner/BuiltinCall.h"
#include "runner/Files/Run/CommandFixture.h"

// Little-endian bytes, field by field.
struct Bytes {
    std::vector<uint8_t> b;
    template <typename T> Bytes& put(T v) {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        b.insert(b.end(), p, p + sizeof v);
        return *this;
    }
    Bytes& u8(uint8_t v) { return put(v); }
    Bytes& s16(int16_t v) { return put(v); }
    Bytes& u32(uint32_t v) { return put(v); }
    Bytes& s32(int32_t v) { return put(v); }
    Bytes& f32(float v) { return put(v); }
    Bytes& f64(double v) { return put(v); }
    Bytes& u64(uint64_t v) { return put(v); }
    Bytes& str(const char* s) {
        b.insert(b.end(), s, s + std::strlen(s) + 1);
        return *this;
    }
    Bytes& raw(const std::vector<uint8_t>& more) {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
};

class RollbackTest : public CommandTest {
protected:
    static inline std::vector<std::string>* s_console = nullptr;
    std::vector<std::string> console;
    bool savedFormat = false;

    static void Sink(const char* text) {
        if (s_console) s_console->push_back(text);
    }

    void SetUp() override {
        CommandTest::SetUp();
        VariableTables_Init(0, 0, 0);
        savedFormat = g_NewReferenceFormat;
        g_NewReferenceFormat = true; // user variable names come from the name map
        // The shared prototypes outlive the name tables: keep their names on their slots.
        if (ToStringSlot >= 0) Variable_AddNameSlot("toString", ToStringSlot);
        if (LengthSlot >= 0) Variable_AddNameSlot("length", LengthSlot);
        s_console = &console;
        ConsoleRouting_SetOverlaySink(Sink);
        Rollback_SetFrame(0);
        ResetInput();
    }
    void TearDown() override {
        ConsoleRouting_SetOverlaySink(nullptr);
        s_console = nullptr;
        ResetInput();
        g_AnimCurveManager.FreeAll();
        Rollback_SetFrame(0);
        CommandTest::TearDown();
        VariableTables_Free();
        g_NewReferenceFormat = savedFormat;
    }
    static void ResetInput() {
        RollbackInput_Reset();
        g_RollbackInputDefinition.clear();
        g_RollbackInputSize = 0;
        g_RollbackLocalInput.Free();
        g_RollbackLastInputs.Free();
        g_RollbackNewInputs.Free();
    }

    // The console lines that start with the prefix.
    std::vector<std::string> Lines(const std::string& prefix = "") const {
        std::vector<std::string> out;
        for (const std::string& l : console)
            if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
        return out;
    }

    // A managed object recording its events.
    int32_t Managed(const char* name, bool persistent = false) {
        return DefineObject(name, OBJECT_MANAGED | OBJECT_VISIBLE | (persistent ? OBJECT_PERSISTENT : 0u));
    }

    // The instance section of the current room, with its id list.
    std::vector<uint8_t> SaveSection(std::vector<int32_t>* ids = nullptr) {
        IBuffer buffer(128, eBuffer_Grow, 1);
        int32_t* list = nullptr;
        int32_t bytes = 0, count = 0;
        EXPECT_TRUE(RollbackState_SaveInstances(&buffer, &list, &bytes, &count));
        if (ids && list) ids->assign(list + 1, list + 1 + list[0]);
        if (list) {
            EXPECT_EQ(bytes, 4 * count + 4);
            Runtime_Free(list);
        }
        return std::vector<uint8_t>(buffer.m_pData, buffer.m_pData + buffer.m_UsedSize);
    }

    // A whole state: frame, room, the section, every player's last inputs and the random state.
    std::vector<uint8_t> SaveState(uint64_t frame, std::vector<int32_t>* ids = nullptr) {
        Bytes s;
        s.u64(frame).s32(g_CurrentRoomIndex).raw(SaveSection(ids));
        s.b.insert(s.b.end(), g_RollbackLastInputs.bytes.begin(), g_RollbackLastInputs.bytes.end());
        RandomState random;
        Random_SaveState(&random);
        static_assert(sizeof random == ROLLBACK_RANDOM_STATE_BYTES);
        const auto* r = reinterpret_cast<const uint8_t*>(&random);
        s.b.insert(s.b.end(), r, r + sizeof random);
        return s.b;
    }

    // Loads a section (as the session's load callback does after the frame and room).
    static bool LoadSection(const std::vector<uint8_t>& section, const std::vector<int32_t>* ids) {
        IBuffer buffer;
        std::vector<uint8_t> copy = section;
        buffer.InitFromMemory(copy.data(), static_cast<int32_t>(copy.size()), eBuffer_Fixed, 1, false);
        std::vector<int32_t> list;
        if (ids) {
            list.push_back(static_cast<int32_t>(ids->size()));
            list.insert(list.end(), ids->begin(), ids->end());
        }
        return RollbackState_LoadInstances(&buffer, ids ? list.data() : nullptr,
                                           ids ? static_cast<int32_t>(list.size() * 4) : 0);
    }

    // Values for members (reals and references come from BuiltinCall.h).
    static VXObjectBase* NewStruct() {
        RValue v;
        v.flags = 0;
        RValue_InitUndefined(&v);
        RValue_NewPlainStruct(&v);
        return v.obj;
    }
    static void SetObject(VXObjectBase* holder, const char* name, VXObjectBase* object) {
        holder->AddNamedObject(name, object, 0);
    }
    // A new array value of reals held by the member.
    static RValueArray* SetArray(VXObjectBase* holder, const char* name, std::vector<double> items) {
        RValue* cell = VXObjectBase_GetOrAddNamedMember(holder, name);
        RValueArray* array = RValue_MakeNewArray(cell);
        RValueArray_Reserve(array, static_cast<int64_t>(items.size()));
        array->length = static_cast<int32_t>(items.size());
        for (size_t i = 0; i < items.size(); ++i) RValue_InitReal(&array->items[i], items[i]);
        return array;
    }
};
