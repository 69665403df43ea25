// libFuzzer target for the atlas text: every input reads or fails cleanly, and an atlas that
// reads holds regions inside their pages. The normal test run replays the corpus.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Animation/Kit/Kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char* text = static_cast<char*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(text, data, size);
    std::string error;
    kit::Atlas* atlas = kit::Atlas_Create(text, size, "folder/", nullptr, &error);
    std::free(text);
    if (!atlas) {
        if (error.empty()) std::abort();
        return 0;
    }
    for (const auto& region : atlas->regions) {
        const kit::AtlasPage* page = region->page;
        if (!page || region->x + region->width > page->width || region->y + region->height > page->height ||
            region->u2 > 1.0f || region->v2 > 1.0f)
            std::abort();
        if (atlas->FindRegion(region->name) == nullptr) std::abort();
    }
    kit::Atlas_Dispose(atlas);
    return 0;
}
