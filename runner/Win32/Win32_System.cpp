#include "Win32/Win32_System.h"

#include <cstdlib>

#include "Platform/MemoryManager.h"

char* GetEnvironmentVariableUTF8(const char* name) {
    if (!name || !*name) return nullptr;
    const char* value = std::getenv(name);
    return value ? MemoryManager_Strdup(value) : nullptr;
}
