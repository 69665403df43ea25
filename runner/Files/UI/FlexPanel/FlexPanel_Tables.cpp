#include "Files/UI/FlexPanel/FlexPanel_Tables.h"

#include <cstring>
#include <iterator>

namespace {
constexpr FlexEnumEntry kAlign[] = {{"auto", 0},          {"stretch", 4},       {"center", 2},
                                    {"flex-start", 1},    {"flex-end", 3},      {"space-between", 6},
                                    {"space-around", 7},  {"space-evenly", 8},  {"initial", 4}};
constexpr FlexEnumEntry kWrap[] = {{"initial", 0}, {"no-wrap", 0}, {"wrap", 1}, {"wrap-reverse", 2}};
constexpr FlexEnumEntry kDisplay[] = {{"flex", 0}, {"none", 1}};
constexpr FlexEnumEntry kDirection[] = {{"row", 2}, {"row-reverse", 3}, {"column", 0}, {"column-reverse", 1}};
constexpr FlexEnumEntry kJustify[] = {{"flex-start", 0},    {"flex-end", 2},     {"center", 1},
                                      {"space-between", 3}, {"space-around", 4}, {"space-evenly", 5}};
constexpr FlexEnumEntry kTextDirection[] = {{"ltr", 1}, {"rtl", 2}, {"inherit", 0}};
constexpr FlexEnumEntry kPositionType[] = {{"static", 0}, {"relative", 1}, {"absolute", 2}};
} // namespace

const FlexEnumTable g_FlexAlignTable{kAlign, static_cast<int32_t>(std::size(kAlign))};
const FlexEnumTable g_FlexWrapTable{kWrap, static_cast<int32_t>(std::size(kWrap))};
const FlexEnumTable g_FlexDisplayTable{kDisplay, static_cast<int32_t>(std::size(kDisplay))};
const FlexEnumTable g_FlexDirectionTable{kDirection, static_cast<int32_t>(std::size(kDirection))};
const FlexEnumTable g_FlexJustifyTable{kJustify, static_cast<int32_t>(std::size(kJustify))};
const FlexEnumTable g_FlexTextDirectionTable{kTextDirection, static_cast<int32_t>(std::size(kTextDirection))};
const FlexEnumTable g_FlexPositionTypeTable{kPositionType, static_cast<int32_t>(std::size(kPositionType))};

int32_t FlexEnum_Value(const FlexEnumTable& table, const char* name) {
    for (int32_t i = 0; i < table.count; ++i)
        if (std::strcmp(table.entries[i].name, name) == 0) return table.entries[i].value;
    return -1;
}

const char* FlexEnum_Name(const FlexEnumTable& table, int32_t value) {
    for (int32_t i = 0; i < table.count; ++i)
        if (table.entries[i].value == value) return table.entries[i].name;
    return "";
}
