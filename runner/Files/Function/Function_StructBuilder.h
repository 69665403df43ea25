#pragma once
// Script structs built by the runner (room, sprite and similar information built-ins): members
// are added by slot id, the ids of a fixed list of member names looked up once.
#include <cstddef>
#include <cstdint>
#include <vector>

struct RValue;
class VXObjectBase;

// Slot ids of a fixed list of member names, looked up on first use and again only when the name
// tables were made anew.
class MemberSlots {
public:
    MemberSlots(const char* const* names, int32_t count) : m_names(names), m_slots(static_cast<std::size_t>(count)) {}
    const int32_t* Get();

private:
    const char* const* m_names;
    std::vector<int32_t> m_slots;
    bool m_ready = false;
    uint32_t m_generation = 0;
};

// A new struct value under construction; members are indices into the slot table given.
class StructBuilder {
public:
    StructBuilder(RValue* out, const int32_t* slots);
    void Real(int32_t member, double value);
    void Bool(int32_t member, bool value);
    void Int32(int32_t member, int32_t value);
    void Int64(int32_t member, int64_t value);
    void Ref(int32_t member, int32_t tag, int32_t index);
    void Asset(int32_t member, int32_t kind, int32_t index);
    void String(int32_t member, const char* text);
    void Undefined(int32_t member);
    // Takes the value over (it is released here).
    void Value(int32_t member, RValue* value);

private:
    VXObjectBase* m_object = nullptr;
    const int32_t* m_slots;
};
