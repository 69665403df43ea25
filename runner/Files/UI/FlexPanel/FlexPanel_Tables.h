#pragma once
// The names of the enumerated style values in the struct form. Reading takes the first name
// equal to the text; writing the first name of the value ("" when the value has none).
#include <cstdint>

struct FlexEnumEntry {
    const char* name;
    int32_t value;
};
struct FlexEnumTable {
    const FlexEnumEntry* entries;
    int32_t count;
};

extern const FlexEnumTable g_FlexAlignTable;
extern const FlexEnumTable g_FlexWrapTable;
extern const FlexEnumTable g_FlexDisplayTable;
extern const FlexEnumTable g_FlexDirectionTable;
extern const FlexEnumTable g_FlexJustifyTable;
extern const FlexEnumTable g_FlexTextDirectionTable;
extern const FlexEnumTable g_FlexPositionTypeTable;

// -1 when no name matches exactly.
int32_t FlexEnum_Value(const FlexEnumTable& table, const char* name);
const char* FlexEnum_Name(const FlexEnumTable& table, int32_t value);

// Lengths of the struct form: points as numbers, percent as text ("40%", "12.50%").
struct RValue;
class VXObjectBase;
namespace kw::flex {
struct Length;
}
void FlexPanel_WriteLength(VXObjectBase* object, const char* key, kw::flex::Length length);
// Numbers are points; a text is its leading number, in percent when "%" follows; "auto" where allowed.
kw::flex::Length FlexPanel_ParseLength(const RValue* value, bool autoAllowed);
