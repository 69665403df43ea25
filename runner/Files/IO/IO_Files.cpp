#include "Files/IO/IO_Files.h"

#include <cstdio>

void ShowMessageBoxUTF8(const char* text, const char* caption) {
    std::fprintf(stderr, "%s%s%s\n", caption ? caption : "", caption ? ": " : "", text ? text : "");
}
