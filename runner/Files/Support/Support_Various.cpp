#include "Files/Support/Support_Various.h"

#include <cstring>

#include "Platform/MemoryManager.h"

char* GetDirectoryPart(const char* path, bool includeSeparator) {
    // Separators are ASCII, so a byte search from the end never splits a UTF-8 sequence.
    long length = 0;
    if (path) {
        for (long i = static_cast<long>(std::strlen(path)) - 1; i >= 0; --i)
            if (path[i] == '/' || path[i] == '\\') {
                length = i + (includeSeparator ? 1 : 0);
                break;
            }
    }
    if (length <= 0) length = 0;
    char* text = static_cast<char*>(MemoryManager_Alloc(static_cast<size_t>(length) + 1, __FILE__, __LINE__, false));
    if (length > 0) std::memcpy(text, path, static_cast<size_t>(length));
    text[length] = '\0';
    return text;
}
