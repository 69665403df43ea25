// libFuzzer target for effect definition texts: any text is parsed into a definition record and
// freed. Texts that are not JSON raise their error, which is caught; nothing may crash or leak.
// The normal test run replays the corpus through this function.
#include <cstdint>
#include <string>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Code/Code_Error.h"
#include "Files/Shader/Shader_EffectInfo.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        MarkMainThread();
        MemoryManager_Startup();
        return true;
    }();
    (void)started;
    if (size > (1u << 16)) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    EffectInfo* info = EffectInfo_New();
    try {
        EffectInfo_Parse(info, text.c_str());
    } catch (const VXKWLException&) {
    }
    EffectInfo_Free(info);
    GCObjectTable::FreeAll();
    return 0;
}
