#include "Win32/Win32_GameState.h"

#include "Files/Base/GC_Main.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_String.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/Runner/Runner_Form.h"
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
int32_t cursor_sprite = -1;
int32_t view_current = 0;

const char* const g_UIOriginNames[10] = {"TopLeft",    "TopCentre",    "TopRight",    "MiddleLeft",   "MiddleCentre",
                                         "MiddleRight", "BottomLeft", "BottomCentre", "BottomRight", "Custom"};

void Random_StartState(uint32_t state[16]) {
    uint32_t s = 0;
    for (int k = 0; k < 16; ++k) {
        uint32_t t = s * 214013u + 2531011u;
        s = t >> 16;
        state[k] = s;
    }
}

namespace {
struct RandomStateInit {
    RandomStateInit(uint32_t* state) { Random_StartState(state); }
};
} // namespace

uint32_t g_RandomState[16];
uint32_t g_RandomIndex = 0;
static RandomStateInit s_RandomStateInit(g_RandomState);

uint32_t Random_Next32() {
    uint32_t* st = g_RandomState;
    uint32_t i = g_RandomIndex;
    uint32_t a = st[i];
    uint32_t c = st[(i + 13) & 15];
    uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    c = st[(i + 9) & 15];
    c ^= c >> 11;
    a = st[i] = b ^ c;
    uint32_t d = a ^ ((a << 5) & 0xDA442D24u);
    i = (i + 15) & 15;
    a = st[i];
    st[i] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
    g_RandomIndex = i;
    return st[i];
}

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
    cursor_sprite = -1;
    view_current = 0;
    g_GameId = 0;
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
