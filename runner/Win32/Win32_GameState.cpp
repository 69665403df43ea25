#include "Win32/Win32_GameState.h"

#include "Files/Base/GC_Main.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_String.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"
#include "Win32/Kilnworks.h"

RValueString* caption_health = nullptr;
RValueString* caption_score = nullptr;
RValueString* caption_lives = nullptr;
double score = 0.0;
double lives = -1.0;
double health = 100.0;
bool show_score = true, show_lives = false, show_health = false;
int32_t transition_kind = 0;

const char* const g_UIOriginNames[10] = {"TopLeft",    "TopCentre",    "TopRight",    "MiddleLeft",   "MiddleCentre",
                                         "MiddleRight", "BottomLeft", "BottomCentre", "BottomRight", "Custom"};

namespace {

RValueString* NewCaption(const char* text) {
    auto* record = static_cast<RValueString*>(MemoryManager_Alloc(sizeof(RValueString), "Win32/Win32_GameState", __LINE__, false));
    if (record) RValueString_InitText(record, text);
    return record;
}

void FreeCaption(RValueString*& caption) {
    RValueString_Release(caption);
    caption = nullptr;
}

void ResetDisplayGlobals() {
    g_ApplicationSurface = kNoApplicationSurface;
    g_ApplicationSurfaceWidth = -1;
    g_ApplicationSurfaceHeight = -1;
}

} // namespace

void Runner_ResetGameState() {
    FreeCaption(caption_health);
    FreeCaption(caption_score);
    FreeCaption(caption_lives);
    caption_health = NewCaption("Health: ");
    score = 0.0;
    lives = -1.0;
    health = 100.0;
    show_score = true;
    show_lives = false;
    show_health = false;
    transition_kind = 0;
    g_CursorSprite = -1;
    g_CurrentView = 0;
    g_GameId = 0;
    g_DrawEventEnabled = true;
    ResetDisplayGlobals();
}

void Runner_FreeGameState() {
    FreeCaption(caption_health);
    FreeCaption(caption_score);
    FreeCaption(caption_lives);
    g_GameId = 0;
    ResetDisplayGlobals();
    Runner_SetGameFileName(nullptr);
    GC_CollectAll();
    VXObjectBase_FreePools();
}
