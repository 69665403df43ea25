#pragma once
// Reference tags: a ref value carries a 32-bit tag in the high half of its payload and an
// index in the low half. The high byte of a tag is its family: 0x01 assets (the low bits are
// the asset kind), 0x02 data structures, 0x04 runtime objects, 0x08 run-time resources.
#include <cstdint>

struct RefTypeEntry {
    const char* name;
    int32_t tag;
};

constexpr int REF_TYPE_COUNT = 32;
extern const RefTypeEntry RefTypeTable[REF_TYPE_COUNT];

constexpr int32_t REFTAG_ASSET_FAMILY = 0x1000000;
constexpr int32_t REFTAG_OBJECT = 0x1000000;
constexpr int32_t REFTAG_SCRIPT = 0x1000005;
constexpr int32_t REFTAG_ROOM = 0x1000003;
constexpr int32_t REFTAG_TILEMAP = 0x100000C;
constexpr int32_t REFTAG_INSTANCE = 0x4000001;

// The entry's name, or "unknown".
const char* RefType_GetName(int32_t tag);
// The tag whose name equals text exactly, or -1.
int32_t RefType_FindByName(const char* text);

inline int64_t Ref_MakePayload(int32_t tag, uint32_t index) {
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(tag)) << 32) | index);
}
inline int32_t Ref_Tag(int64_t payload) { return static_cast<int32_t>(static_cast<uint64_t>(payload) >> 32); }
inline int32_t Ref_Index(int64_t payload) { return static_cast<int32_t>(static_cast<uint32_t>(payload)); }
