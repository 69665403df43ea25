#pragma once
// Virtual keys: screen rectangles (GUI coordinates) that act as a keyboard key, or as a mouse
// button of device 0, while a touch or the mouse presses inside them. 128 slots made by
// `IO_Init`; a script handle is the slot index + 1. Main thread only.
#include <cstdint>

class IBuffer;

constexpr int32_t kVirtualKeySlots = 128;
constexpr int32_t kVirtualKeySaveMarker = 854;
constexpr int16_t kVirtualKeyInUse = 1;
constexpr int16_t kVirtualKeyShown = 2;

struct VirtualKey {
    int16_t flags;  // 0: free
    int16_t index;
    int32_t left, top, right, bottom;  // right and bottom exclusive
    int32_t width, height;
    int32_t reserved1, reserved2;
    int32_t keyCode;  // 1..255, or 0 to drive `button`
    int32_t button;   // 1..5 of mouse device 0
};

// Null until the slots exist.
extern VirtualKey* g_VirtualKeys;
// The slots in use: 128 after start-up, or what a loaded saved game said.
extern int32_t g_VirtualKeyCount;

void IO_CreateVirtualKeys();
void IO_FreeVirtualKeys();
// The first free slot, or -1.
int32_t IO_VirtualKeyFindFree();
void IO_VirtualKeyDelete(int32_t index);
// Room end: every slot free.
void IO_VirtualKeysDisableAll();
// Hit-tests the step's pointer snapshot and writes the keys' effect into `FrameInput`.
void IO_UpdateVirtualKeys();
// Shown keys as opaque white boxes over the frame, scaled from GUI space into the drawn area.
void IO_DrawVirtualKeys();

void IO_SaveToGameSave(IBuffer* buffer);
// False, and no key changed, for another block's marker, a slot count outside 0..128 or a
// block that ends early.
bool IO_LoadFromGameSave(IBuffer* buffer);

// virtual_key_add, _delete, _show, _hide.
void VirtualKey_RegisterBuiltins();
