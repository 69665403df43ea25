// libFuzzer target for the UILR chunk. The input is a game data image whose first word picks
// where the chunk body starts (at 8 or beyond; it runs to the end), so node, record and string
// offsets may point anywhere. A chunk that loads is laid out once per region; nothing may read
// outside the input, loop or run out of stack. The normal test run replays the corpus.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Files/Base/GC_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/UI/FlexPanel/FlexPanel_Main.h"
#include "Files/UI/UILayer/UILayer_Main.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        MarkMainThread();
        MemoryManager_Startup();
        GC_CreateGlobalObject(16);
        return true;
    }();
    (void)started;
    if (size < 12 || size > (1u << 20)) return 0;
    std::vector<uint8_t> image(data, data + size);
    uint32_t word;
    std::memcpy(&word, data, 4);
    const size_t body = 8 + word % (size - 11);
    GameData_SetImage(image.data(), static_cast<uint32_t>(image.size()));
    ErrorSuppressed = true;
    try {
        if (UILayer_LoadChunk(image.data() + body, static_cast<uint32_t>(size - body), image.data())) {
            UILayer_LayoutAll(0, 0, 640, 480, 4);
            UILayer_LayoutAll(0, 0, 320, 240, 2);
        }
    } catch (const VXKWLException&) {
    }
    ErrorSuppressed = false;
    UILayer_DestroyAll();
    g_UILayerChunk = UILayerChunk();
    FlexPanel_Shutdown();
    GameData_SetImage(nullptr, 0);
    return 0;
}
