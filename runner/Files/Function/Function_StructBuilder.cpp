#include "Files/Function/Function_StructBuilder.h"

#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Variable/Variable_Names.h"

namespace {
constexpr uint32_t kData = MEMBER_ATTRIBUTES_DATA;
}

const int32_t* MemberSlots::Get() {
    if (!m_ready || m_generation != g_VariableTablesGeneration) {
        for (size_t i = 0; i < m_slots.size(); ++i) m_slots[i] = Variable_SlotForName(m_names[i]);
        m_ready = true;
        m_generation = g_VariableTablesGeneration;
    }
    return m_slots.data();
}

StructBuilder::StructBuilder(RValue* out, const int32_t* slots) : m_slots(slots) {
    RValue_NewStruct(out);
    InitStructObject(out);
    m_object = out->obj;
}

void StructBuilder::Real(int32_t member, double value) { m_object->AddSlotReal(m_slots[member], value, kData); }

void StructBuilder::Bool(int32_t member, bool value) { m_object->AddSlotBool(m_slots[member], value ? 1 : 0, kData); }

void StructBuilder::Int32(int32_t member, int32_t value) {
    RValue v;
    v.flags = 0;
    RValue_InitInt32(&v, value);
    m_object->AddSlotValue(m_slots[member], &v, kData);
}

void StructBuilder::Int64(int32_t member, int64_t value) { m_object->AddSlotInt64(m_slots[member], value, kData); }

void StructBuilder::Ref(int32_t member, int32_t tag, int32_t index) {
    m_object->AddSlotRef(m_slots[member], Ref_MakePayload(tag, static_cast<uint32_t>(index)), kData);
}

void StructBuilder::Asset(int32_t member, int32_t kind, int32_t index) { Ref(member, REFTAG_ASSET_FAMILY | kind, index); }

void StructBuilder::String(int32_t member, const char* text) {
    m_object->AddSlotString(m_slots[member], text ? text : "", kData);
}

void StructBuilder::Undefined(int32_t member) {
    RValue v;
    v.flags = 0;
    RValue_InitUndefined(&v);
    Value(member, &v);
}

void StructBuilder::Value(int32_t member, RValue* value) {
    m_object->AddSlotValue(m_slots[member], value, kData);
    RValue_Release(value);
}
