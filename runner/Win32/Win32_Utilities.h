#pragma once
// Small services of the main loop: the live-wallpaper cover test, the Base64 codec, the
// debugger's instance pick, the checked/unchecked built-in switch and the lookup of the
// runner's integer-keyed hash maps.
#include <cstdint>

#include "Files/Code/Code_BuiltinFunction.h"

// ---- Live-wallpaper cover test -------------------------------------------------------------

struct CoverRect {
    int32_t left, top, right, bottom;
};

// One top-level window as the enumeration sees it, from the top of the Z order down.
struct CoverWindow {
    CoverRect rect;
    bool visible = true;
    bool cloaked = false;
    bool layered = false;          // extended style 0x80000
    bool layeredAlphaKnown = false;
    uint8_t alpha = 255;
    bool isGameWindow = false;
    bool isDesktopIconHost = false;
};

struct CoverContext;

// Enumerates the top-level windows, calling back until the callback answers false. This
// system offers no enumeration of other programs' windows, so the default lists none and the
// wallpaper always counts as visible.
using CoverWindowEnumerator = void (*)(bool (*callback)(const CoverWindow& window, CoverContext* context),
                                       CoverContext* context);
extern CoverWindowEnumerator g_CoverWindowEnumerator;

extern uint64_t g_WallpaperCoverFrames;
extern uint8_t g_WallpaperCovered;

bool Wallpaper_CoverEnumProc(const CoverWindow& window, CoverContext* context);
// One cover test: is any part of `window` that lies on a monitor still visible? With no
// monitor overlap the window counts as visible.
bool Wallpaper_IsVisible(const CoverRect& window, const CoverRect* monitors, int monitorCount);
// The per-frame step under -wallpaper: counts the frame and tests every 60th frame (every
// 10th while covered); answers g_WallpaperCovered.
bool Wallpaper_CoverTick(const CoverRect& window, const CoverRect* monitors, int monitorCount);

// ---- Base64 (RFC 4648 alphabet, '=' padding) ----------------------------------------------

// Writes the text and a NUL; a buffer smaller than 4 * ceil(count / 3) + 1 raises
// "base64_encode:: error too small a buffer ..." and nothing is written past it.
void Base64_Encode(const uint8_t* bytes, int64_t count, char* out, int64_t outSize);
int64_t Base64_DecodedLength(const char* text);
// Decodes until the end, a '=' or the first character outside the alphabet. At most outSize
// bytes (outSize - 1 and a NUL with terminate). Returns the bytes written, NUL excluded.
int64_t Base64_Decode(const char* text, int64_t outSize, uint8_t* out, bool terminate);

// ---- Debugger pick --------------------------------------------------------------------------

class CInstance;

// What the pick needs of input, views and the room, filled by their owners.
struct DebugPickServices {
    bool (*primaryButtonDown)() = nullptr;                     // input snapshot, mouse device 0
    void (*mouseWindowPosition)(int32_t* x, int32_t* y) = nullptr;
    void (*windowToRoom)(int32_t wx, int32_t wy, float* rx, float* ry) = nullptr;  // View_WindowToRoom
    CInstance* (*firstActive)() = nullptr;                     // null without a current room
    CInstance* (*nextActive)(CInstance* instance) = nullptr;
    bool (*isLive)(CInstance* instance) = nullptr;             // none of the flags 0x100003
    bool (*collisionPoint)(CInstance* instance, float x, float y, bool precise) = nullptr;
    int32_t (*instanceId)(CInstance* instance) = nullptr;
};
extern DebugPickServices g_DebugPickServices;
extern int32_t g_DebugPickedInstance;
void Debug_PickInstance();

// ---- Checking switch ------------------------------------------------------------------------

extern uint8_t g_RuntimeChecks;
// Registers a built-in that has a validating and a faster unchecked form; SetRuntimeChecks
// swaps it through Function_Replace. The ds_grid and vertex writers register theirs.
void RuntimeChecks_Register(const char* name, BuiltinFunction checked, BuiltinFunction unchecked);
void SetRuntimeChecks(bool on);
// The built-in kwl_release_mode(flag): checks on below 0.5, off from 0.5; nothing for a live
// wallpaper. Registered with the platform family's built-ins.
void F_KwlReleaseMode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// ---- Integer-keyed hash map -----------------------------------------------------------------

// (key * 2654435761 + 1) modulo 2^32.
uint32_t Hash_Int(int32_t key);

struct IntHashMapEntry {
    void* value;
    int32_t key;
    uint32_t hash;  // bit 31 clear; 0: empty
};
static_assert(sizeof(IntHashMapEntry) == 16);

struct IntHashMap {
    uint32_t capacity = 0;
    uint32_t mask = 0;
    IntHashMapEntry* entries = nullptr;
    uint32_t count = 0;

    // Robin Hood probing: null when absent. The key is compared as well as the hash, since
    // two keys can share a hash.
    IntHashMapEntry* Find(int32_t key) const;

    // Filling is the owners' business; these serve them and the tests. Capacity is rounded up
    // to a power of two; Insert overwrites the value of an existing key and grows at 0.6 load.
    void Init(uint32_t capacity);
    void Insert(int32_t key, void* value);
    void Free();
};
