#pragma once
// Reading back the maps the runner hands to events (async_load and the like).
#include <cstdint>

#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Support/Support_Data_Structures.h"

// The number under the key, or -999 when the map or the key is missing.
inline double DsMapNumber(int32_t map, const char* key) {
    CDS_Map* m = GetDsMap(map);
    RValue k;
    k.flags = 0;
    RValue_InitString(&k, key);
    MapEntry* e = m ? m->Find(&k) : nullptr;
    RValue_Release(&k);
    return e ? e->value.real : -999;
}
