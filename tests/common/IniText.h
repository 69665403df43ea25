#pragma once
// The text an IniFile saves, as a string (the object writes a file only when named and changed).
#include <string>

#include "Files/Base/IniFile.h"
#include "Platform/MemoryManager.h"

inline std::string IniSavedText(IniFile& ini) {
    size_t length = 0;
    char* text = ini.Save(&length);
    std::string out(text, length);
    MemoryManager_Free(text);
    return out;
}
