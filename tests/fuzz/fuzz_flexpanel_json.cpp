// libFuzzer target for the text flexpanel_create_node accepts: JSON parsed and applied to a new
// node (children, lengths, enumerations, element arrays), then laid out and written back as a
// struct. Errors are recorded instead of raised; nothing may crash. The normal test run replays
// the corpus.
#include <cmath>
#include <cstdint>
#include <string>

#include "Files/Base/GC_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/UI/FlexLayout/FlexLayout.h"
#include "Files/UI/FlexPanel/FlexPanel_Main.h"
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
    if (size > (1u << 16)) return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    ErrorSuppressed = true;
    try {
        kw::flex::Node* node = FlexPanel_CreateNode(nullptr);
        FlexPanel_ApplyJson(node, text.c_str());
        FlexPanel_CalculateLayout(node, 640, NAN, 0, true);
        RValue out;
        RValue_InitUndefined(&out);
        FlexPanel_NodeToStruct(node, &out);
        RValue_Release(&out);
    } catch (const VXKWLException&) {
    }
    ErrorSuppressed = false;
    FlexPanel_Shutdown();
    return 0;
}
