#include "Files/IO/IO_VirtualKeys.h"

#include <cmath>
#include <cstring>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RValue.h"
#include "Files/DebugOverlay/DebugOverlay_Main.h"
#include "Files/Graphics/Graphics_GuiTransform.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Port.h"
#include "Files/Graphics_API/Graphics_Window.h"
#include "Files/IO/IO_Main.h"
#include "Platform/MemoryManager.h"

VirtualKey* g_VirtualKeys = nullptr;
int32_t g_VirtualKeyCount = 0;

namespace {

// One bit per slot; only slots 0..31 have one, so keys further on never respond.
uint32_t g_PreviousTouched = 0;

// A window position in game coordinates, cut towards zero; out-of-range values saturate.
int32_t ToGame(float v) {
    if (!std::isfinite(v)) return 0;
    if (v >= 2147483647.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return int32_t(v);
}

bool InUse(const VirtualKey& k) { return (k.flags & kVirtualKeyInUse) != 0; }

uint32_t TouchedKeys() {
    int32_t testable = g_VirtualKeyCount < 32 ? g_VirtualKeyCount : 32;
    uint32_t touched = 0;
    for (PointerSlot& slot : g_InputStatePrevious) {
        if (slot.state >= 0) continue;
        float x = float(slot.x), y = float(slot.y);
        float guiX, guiY;
        Display_TransformPoint(x, y, &guiX, &guiY);
        int32_t gx = ToGame(guiX), gy = ToGame(guiY);
        for (int32_t k = 0; k < testable; ++k) {
            const VirtualKey& key = g_VirtualKeys[k];
            if (InUse(key) && key.left <= gx && gx < key.right && key.top <= gy && gy < key.bottom) touched |= 1u << k;
        }
        // Tested once: the next frame's snapshot brings a touch that is still down again.
        slot.state = 0;
    }
    return touched;
}

// The batcher's 24-byte 2-D vertex, in its own element order.
struct KeyVertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};
static_assert(sizeof(KeyVertex) == 24);

void WriteS16(IBuffer* b, int32_t v) { b->WriteNumber(eBuffer_S16, v); }
void WriteS32(IBuffer* b, int32_t v) { b->WriteNumber(eBuffer_S32, v); }
bool ReadInt(IBuffer* b, int32_t type, int32_t* out) {
    RValue r;
    RValue_InitReal(&r, 0);
    if (b->Read(type, &r) != 0) return false;
    *out = RValue_ToInt32(&r);
    return true;
}

}  // namespace

void IO_CreateVirtualKeys() {
    IO_FreeVirtualKeys();
    g_VirtualKeys = new VirtualKey[kVirtualKeySlots]{};
    for (int32_t i = 0; i < kVirtualKeySlots; ++i) g_VirtualKeys[i].index = int16_t(i);
    g_VirtualKeyCount = kVirtualKeySlots;
    g_PreviousTouched = 0;
}

void IO_FreeVirtualKeys() {
    delete[] g_VirtualKeys;
    g_VirtualKeys = nullptr;
    g_VirtualKeyCount = 0;
}

int32_t IO_VirtualKeyFindFree() {
    for (int32_t i = 0; i < g_VirtualKeyCount; ++i)
        if (g_VirtualKeys[i].flags == 0) return i;
    return -1;
}

void IO_VirtualKeyDelete(int32_t index) {
    if (index >= 0 && index < g_VirtualKeyCount) g_VirtualKeys[index].flags = 0;
}

void IO_VirtualKeysDisableAll() {
    for (int32_t i = 0; i < g_VirtualKeyCount; ++i) g_VirtualKeys[i].flags = 0;
}

void IO_UpdateVirtualKeys() {
    if (!g_VirtualKeys) return;
    uint32_t touched = TouchedKeys();
    uint32_t changed = touched ^ g_PreviousTouched;
    FrameInput& f = g_FrameInput;
    for (int32_t k = 0; k < g_VirtualKeyCount; ++k) {
        const VirtualKey& key = g_VirtualKeys[k];
        if (!InUse(key)) continue;
        bool t = k < 32 && (touched >> k & 1u);
        bool c = k < 32 && (changed >> k & 1u);
        if (key.keyCode != 0) {
            if (key.keyCode < 0 || key.keyCode >= kKeyCount) continue;
            if (t) {
                f.keyDown[key.keyCode] = 1;
                if (c) f.keyPressed[key.keyCode] = 1;
            } else if (c) {
                f.keyDown[key.keyCode] = 0;
                f.keyReleased[key.keyCode] = 1;
            }
        } else if (key.button >= 1 && key.button <= kMouseButtons) {
            int32_t b = key.button - 1;
            if (t && c) f.mousePressed[0][b] = 1;
            else if (t) f.mouseDown[0][b] = 1;
            else if (c) f.mouseReleased[0][b] = 1;
        }
    }
    g_PreviousTouched = touched;
}

void IO_DrawVirtualKeys() {
    int32_t shown = 0;
    for (int32_t i = 0; i < g_VirtualKeyCount; ++i)
        if (g_VirtualKeys[i].flags & kVirtualKeyShown) ++shown;
    if (shown == 0) return;
    float guiWidth = float(GUI_GetWidth()), guiHeight = float(GUI_GetHeight());
    if (guiWidth <= 0.0f || guiHeight <= 0.0f) return;
    int32_t left, top, right, bottom;
    Window_GetLetterbox(&left, &top, &right, &bottom);
    float drawnWidth = float(Window_GetWidth() - 2 * left), drawnHeight = float(Window_GetHeight() - 2 * top);
    auto wx = [&](int32_t v) { return float(v) / guiWidth * drawnWidth + float(left); };
    auto wy = [&](int32_t v) { return float(v) / guiHeight * drawnHeight + float(top); };
    DebugOverlay_PushRenderState();
    auto* v = static_cast<KeyVertex*>(GR_Batch_Reserve(PrimType_TriangleList, nullptr, 24, shown * 6));
    if (v) {
        for (int32_t i = 0; i < g_VirtualKeyCount; ++i) {
            const VirtualKey& key = g_VirtualKeys[i];
            if (!(key.flags & kVirtualKeyShown)) continue;
            float l = wx(key.left), r = wx(key.right), t = wy(key.top), b = wy(key.bottom);
            const float corners[6][2] = {{l, t}, {r, t}, {r, b}, {r, b}, {l, b}, {l, t}};
            for (const auto& c : corners) *v++ = KeyVertex{0.0f, 0.0f, 0xFFFFFFFFu, c[0], c[1], 0.5f};
        }
    }
    DebugOverlay_PopRenderState();
}

void IO_SaveToGameSave(IBuffer* buffer) {
    WriteS32(buffer, kVirtualKeySaveMarker);
    WriteS32(buffer, g_VirtualKeyCount);
    for (int32_t i = 0; i < g_VirtualKeyCount; ++i) {
        const VirtualKey& k = g_VirtualKeys[i];
        WriteS16(buffer, k.flags);
        WriteS16(buffer, k.index);
        for (int32_t v : {k.left, k.top, k.right, k.bottom, k.width, k.height, k.reserved1, k.reserved2, k.keyCode,
                          k.button})
            WriteS32(buffer, v);
    }
}

bool IO_LoadFromGameSave(IBuffer* buffer) {
    int32_t marker = 0, count = 0;
    if (!ReadInt(buffer, eBuffer_S32, &marker) || marker != kVirtualKeySaveMarker) return false;
    // More slots than the table holds would be written past it.
    if (!ReadInt(buffer, eBuffer_S32, &count) || count < 0 || count > kVirtualKeySlots || !g_VirtualKeys) return false;
    VirtualKey loaded[kVirtualKeySlots];
    for (int32_t i = 0; i < count; ++i) {
        VirtualKey& k = loaded[i];
        int32_t flags = 0, index = 0;
        bool ok = ReadInt(buffer, eBuffer_S16, &flags) && ReadInt(buffer, eBuffer_S16, &index);
        for (int32_t* field : {&k.left, &k.top, &k.right, &k.bottom, &k.width, &k.height, &k.reserved1, &k.reserved2,
                               &k.keyCode, &k.button})
            ok = ok && ReadInt(buffer, eBuffer_S32, field);
        // A block cut short changes nothing.
        if (!ok) return false;
        k.flags = int16_t(flags);
        k.index = int16_t(index);
    }
    std::memcpy(g_VirtualKeys, loaded, sizeof(VirtualKey) * size_t(count));
    g_VirtualKeyCount = count;
    return true;
}

// ---- Built-ins ----------------------------------------------------------------------------

namespace {

int32_t IntArg(int argc, RValue* args, int32_t i) { return i < argc ? Arg_GetInt32(args, i) : 0; }

// The slot of a handle; raises the script error for one outside the table.
VirtualKey& SlotOf(int argc, RValue* args) {
    int32_t index = IntArg(argc, args, 0) - 1;
    if (index < 0 || index >= g_VirtualKeyCount) RaiseRuntimeError("Illegal virtual key handle");
    return g_VirtualKeys[index];
}

void F_virtual_key_add(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    int32_t x = IntArg(argc, args, 0), y = IntArg(argc, args, 1), w = IntArg(argc, args, 2), h = IntArg(argc, args, 3);
    int32_t key = IntArg(argc, args, 4);
    int32_t slot = IO_VirtualKeyFindFree();
    if (slot >= 0) {
        VirtualKey& k = g_VirtualKeys[slot];
        // Wrapping sums, as the 32-bit fields hold them.
        k.left = x;
        k.top = y;
        k.right = int32_t(uint32_t(x) + uint32_t(w));
        k.bottom = int32_t(uint32_t(y) + uint32_t(h));
        k.width = w;
        k.height = h;
        k.keyCode = key;
        k.reserved1 = k.reserved2 = 0;
        k.button = 0;
        k.flags = kVirtualKeyInUse;
        // A fresh key is not held, whatever the slot's last key was.
        if (slot < 32) g_PreviousTouched &= ~(1u << slot);
    }
    RValue_Release(&result);
    RValue_InitReal(&result, slot >= 0 ? slot + 1 : -1);
}

void F_virtual_key_delete(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    VirtualKey& k = SlotOf(argc, args);
    IO_VirtualKeyDelete(int32_t(&k - g_VirtualKeys));
}

void F_virtual_key_show(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    SlotOf(argc, args).flags |= kVirtualKeyShown;
}

void F_virtual_key_hide(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    SlotOf(argc, args).flags &= int16_t(~kVirtualKeyShown);
}

}  // namespace

void VirtualKey_RegisterBuiltins() {
    Function_Add("virtual_key_add", F_virtual_key_add, 5, false);
    Function_Add("virtual_key_delete", F_virtual_key_delete, 1, false);
    Function_Add("virtual_key_show", F_virtual_key_show, 1, false);
    Function_Add("virtual_key_hide", F_virtual_key_hide, 1, false);
}
