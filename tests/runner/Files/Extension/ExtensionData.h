#pragma once
// Extension packages for tests of other areas: a data image holding only an EXTN chunk, loaded
// as the pre-scan loads it. The image must outlive the packages (their texts are copied, but
// the reader checks offsets against it); ForgetExtensions undoes the load.
#include <cstring>
#include <vector>

#include "Files/Extension/Extension_Main.h"
#include "Files/Extension/Extension_Native.h"
#include "Files/Runner/Runner_Form.h"
#include "datafile/DataFileWriter.h"

inline bool LoadExtensionImage(std::vector<uint8_t>& image,
                               const std::vector<datafile::Writer::ExtensionPackageEntry>& packages) {
    datafile::Writer w;
    w.Extensions(packages);
    image = w.Build();
    GameData_SetImage(image.data(), static_cast<uint32_t>(image.size()));
    for (size_t at = 8; at + 8 <= image.size();) {
        uint32_t length;
        std::memcpy(&length, &image[at + 4], 4);
        if (std::memcmp(&image[at], "EXTN", 4) == 0) return Extension_LoadChunk(&image[at + 8], length, image.data());
        at += 8 + length;
    }
    return false;
}

inline void ForgetExtensions() {
    Extension_FreeAll();
    External_FreeAll();
    GameData_SetImage(nullptr, 0);
}

// A package of one script file (nothing native) with functions {name, id}.
inline datafile::Writer::ExtensionPackageEntry ScriptFunctionsPackage(
    const char* name, const std::vector<std::pair<const char*, int32_t>>& functions) {
    datafile::Writer::ExtensionPackageEntry p;
    p.name = name;
    datafile::Writer::ExtensionFileEntry file;
    file.fileName = std::string(name) + ".kwl";
    for (const auto& [function, id] : functions) {
        datafile::Writer::ExtensionFunctionEntry f;
        f.name = f.externalName = function;
        f.id = id;
        file.functions.push_back(f);
    }
    p.files = {file};
    return p;
}
