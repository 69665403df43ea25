// libFuzzer target for the game data loader: the pre-scan and the chunk dispatcher on any
// bytes. A script error (the pre-scan's way to refuse a file) is a clean failure; anything
// the sanitizers catch is not. The normal test run replays the corpus through this function.
//
// What does not depend on the input lives across runs: the built-in registry is filled by the
// first header the pre-scan meets, and later pre-scans find every group registered already.
// Only the load state, the asset tables and the collector's objects are reset per input.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Extension/Extension_Native.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/DirectX11/ShaderM.h"
#include "Files/Language/Language_Manager.h"
#include "Files/Object/Object_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Background/Background_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Shader/Shader_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Tags/TagManager.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        MarkMainThread();
        MemoryManager_Startup();
        return true;
    }();
    (void)started;
    if (size > 64u << 20) return 0;
    // The loader patches the image in place: work on a copy.
    std::vector<uint8_t> image(data, data + size);
    GameData_ResetLoadState();
    try {
        PreScanGameData(image.data(), static_cast<uint32_t>(image.size()));
        GameData_SetImage(image.data(), static_cast<uint32_t>(image.size()));
        LoadGameData();
    } catch (const VXKWLException&) {
    }
    // Rooms, tags, the language table, tile sets and sprites point into the image: they go before it.
    Room_FreeAll();
    TagManager_Free();
    Language_Free();
    Background_DeleteAll();
    Font_FreeAll();
    Sprite_FreeTable();
    Shader_FreeAll();
    CompiledShaders_FreeAll();
    GR_Texture_ForgetGameData();
    GameData_SetImage(nullptr, 0);
    GameData_ResetLoadState();
    Object_FreeAll();
    Extension_FreeAll();
    External_FreeAll();
    Path_FreeAll();
    TimeLine_FreeAll();
    GCObjectTable::FreeAll();
    GC_ResetState();
    return 0;
}
