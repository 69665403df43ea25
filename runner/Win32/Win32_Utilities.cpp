#include "Win32/Win32_Utilities.h"

#include <cstring>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Platform/MemoryManager.h"

// ---- Live-wallpaper cover test -------------------------------------------------------------

CoverWindowEnumerator g_CoverWindowEnumerator = nullptr;
uint64_t g_WallpaperCoverFrames = 0;
uint8_t g_WallpaperCovered = 0;

struct CoverContext {
    struct Region {
        std::vector<CoverRect> pieces;  // disjoint rectangles
        bool alive = true;
    };
    bool visible = true;
    std::vector<Region> regions;
};

namespace {

bool RectEmpty(const CoverRect& r) { return r.right <= r.left || r.bottom <= r.top; }

CoverRect Intersect(const CoverRect& a, const CoverRect& b) {
    return {a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
            a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
}

// Appends the parts of `piece` outside `cut` (at most four rectangles).
void Subtract(const CoverRect& piece, const CoverRect& cut, std::vector<CoverRect>& out) {
    CoverRect overlap = Intersect(piece, cut);
    if (RectEmpty(overlap)) {
        out.push_back(piece);
        return;
    }
    if (piece.top < overlap.top) out.push_back({piece.left, piece.top, piece.right, overlap.top});
    if (overlap.bottom < piece.bottom) out.push_back({piece.left, overlap.bottom, piece.right, piece.bottom});
    if (piece.left < overlap.left) out.push_back({piece.left, overlap.top, overlap.left, overlap.bottom});
    if (overlap.right < piece.right) out.push_back({overlap.right, overlap.top, piece.right, overlap.bottom});
}

}  // namespace

bool Wallpaper_CoverEnumProc(const CoverWindow& window, CoverContext* context) {
    if (window.isGameWindow || window.isDesktopIconHost) return false;
    if (!window.visible || window.cloaked) return true;
    if (window.layered && window.layeredAlphaKnown && window.alpha < 255) return true;
    bool emptied = false;
    for (auto& region : context->regions) {
        if (!region.alive) continue;
        std::vector<CoverRect> left;
        for (const auto& piece : region.pieces) Subtract(piece, window.rect, left);
        region.pieces.swap(left);
        if (region.pieces.empty()) {
            region.alive = false;
            emptied = true;
        }
    }
    if (emptied) {
        context->visible = false;
        for (const auto& region : context->regions) context->visible = context->visible || region.alive;
    }
    return context->visible;
}

bool Wallpaper_IsVisible(const CoverRect& window, const CoverRect* monitors, int monitorCount) {
    CoverContext context;
    for (int i = 0; i < monitorCount; ++i) {
        CoverRect overlap = Intersect(window, monitors[i]);
        if (!RectEmpty(overlap)) context.regions.push_back({{overlap}, true});
    }
    if (context.regions.empty()) return true;
    if (g_CoverWindowEnumerator) g_CoverWindowEnumerator(Wallpaper_CoverEnumProc, &context);
    return context.visible;
}

bool Wallpaper_CoverTick(const CoverRect& window, const CoverRect* monitors, int monitorCount) {
    ++g_WallpaperCoverFrames;
    uint64_t every = g_WallpaperCovered ? 10 : 60;
    if (g_WallpaperCoverFrames % every == 0)
        g_WallpaperCovered = Wallpaper_IsVisible(window, monitors, monitorCount) ? 0 : 1;
    return g_WallpaperCovered != 0;
}

// ---- Base64 ---------------------------------------------------------------------------------

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool InAlphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

uint8_t AlphabetIndex(char c) {
    const char* p = std::strchr(kAlphabet, c);
    return c && p ? uint8_t(p - kAlphabet) : 255;
}

}  // namespace

void Base64_Encode(const uint8_t* bytes, int64_t count, char* out, int64_t outSize) {
    if (count < 0) count = 0;
    int64_t encoded = (count + 2) / 3 * 4;
    if (outSize < encoded + 1) {
        if (out && outSize > 0) out[0] = '\0';
        RaiseRuntimeError(
            "base64_encode:: error too small a buffer passed in to base64_encode, encoded size %d, buffer size %d\n",
            int(encoded), int(outSize));
        return;
    }
    int64_t o = 0;
    int64_t i = 0;
    for (; i + 3 <= count; i += 3) {
        uint8_t a = bytes[i], b = bytes[i + 1], c = bytes[i + 2];
        out[o++] = kAlphabet[a >> 2];
        out[o++] = kAlphabet[((a & 3) << 4) | (b >> 4)];
        out[o++] = kAlphabet[((b & 15) << 2) | (c >> 6)];
        out[o++] = kAlphabet[c & 63];
    }
    int64_t k = count - i;
    if (k > 0) {
        uint8_t a = bytes[i], b = k > 1 ? bytes[i + 1] : 0;
        char group[4] = {kAlphabet[a >> 2], kAlphabet[((a & 3) << 4) | (b >> 4)], kAlphabet[(b & 15) << 2], 'A'};
        for (int64_t j = 0; j <= k; ++j) out[o++] = group[j];
        for (int64_t j = k; j < 3; ++j) out[o++] = '=';
    }
    out[o] = '\0';
}

int64_t Base64_DecodedLength(const char* text) {
    if (!text) return 0;
    int64_t length = int64_t(std::strlen(text));
    if (length == 0) return 0;
    int64_t rounded = (length + 3) / 4 * 4;
    int64_t tail = 0;
    for (int64_t i = rounded - 3; i < length && InAlphabet(text[i]); ++i) ++tail;
    return tail + 3 * (rounded - 4) / 4;
}

int64_t Base64_Decode(const char* text, int64_t outSize, uint8_t* out, bool terminate) {
    int64_t room = terminate ? outSize - 1 : outSize;
    int64_t written = 0;
    auto put = [&](uint8_t byte) {
        if (written < room) out[written++] = byte;
    };
    uint8_t group[4];
    int k = 0;
    for (const char* p = text; p && *p && InAlphabet(*p); ++p) {
        group[k++] = AlphabetIndex(*p);
        if (k == 4) {
            put(uint8_t((group[0] << 2) | ((group[1] >> 4) & 3)));
            put(uint8_t((group[1] << 4) | ((group[2] >> 2) & 15)));
            put(uint8_t((group[2] << 6) + group[3]));
            k = 0;
        }
    }
    if (k > 0) {
        for (int j = k; j < 4; ++j) group[j] = 0;
        uint8_t bytes[3] = {uint8_t((group[0] << 2) | ((group[1] >> 4) & 3)),
                            uint8_t((group[1] << 4) | ((group[2] >> 2) & 15)), uint8_t((group[2] << 6) + group[3])};
        for (int j = 0; j < k - 1; ++j) put(bytes[j]);
    }
    if (terminate && outSize > 0 && written < outSize) out[written] = 0;
    return written;
}

// ---- Debugger pick --------------------------------------------------------------------------

DebugPickServices g_DebugPickServices;
int32_t g_DebugPickedInstance = -1;

void Debug_PickInstance() {
    static bool lastDown = false;
    const DebugPickServices& s = g_DebugPickServices;
    if (!s.primaryButtonDown) return;
    bool down = s.primaryButtonDown();
    if (down == lastDown) return;
    lastDown = down;
    if (!down) return;
    g_DebugPickedInstance = -1;
    int32_t wx = 0, wy = 0;
    if (s.mouseWindowPosition) s.mouseWindowPosition(&wx, &wy);
    float rx = float(wx), ry = float(wy);
    if (s.windowToRoom) s.windowToRoom(wx, wy, &rx, &ry);
    if (!s.firstActive || !s.nextActive || !s.collisionPoint || !s.instanceId) return;
    for (CInstance* instance = s.firstActive(); instance; instance = s.nextActive(instance)) {
        if (s.isLive && !s.isLive(instance)) continue;
        if (s.collisionPoint(instance, rx, ry, true)) {
            g_DebugPickedInstance = s.instanceId(instance);
            return;
        }
    }
}

// ---- Checking switch ------------------------------------------------------------------------

uint8_t g_RuntimeChecks = 1;

namespace {

struct CheckedPair {
    const char* name;
    BuiltinFunction checked;
    BuiltinFunction unchecked;
};

std::vector<CheckedPair>& CheckedPairs() {
    static std::vector<CheckedPair> pairs;
    return pairs;
}

}  // namespace

void RuntimeChecks_Register(const char* name, BuiltinFunction checked, BuiltinFunction unchecked) {
    for (auto& pair : CheckedPairs()) {
        if (std::strcmp(pair.name, name) == 0) {
            pair.checked = checked;
            pair.unchecked = unchecked;
            return;
        }
    }
    CheckedPairs().push_back({name, checked, unchecked});
}

void SetRuntimeChecks(bool on) {
    g_RuntimeChecks = on ? 1 : 0;
    DsGrid_SelectAccessors(on);
    for (const auto& pair : CheckedPairs()) Function_Replace(pair.name, on ? pair.checked : pair.unchecked);
}

void F_KwlReleaseMode(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_AssignReal(&result, 0.0);
    if (g_Wallpaper) return;
    double flag = argc > 0 ? RValue_AsReal(&args[0]) : 0.0;
    SetRuntimeChecks(flag < 0.5);
}

// ---- Integer-keyed hash map -----------------------------------------------------------------

uint32_t Hash_Int(int32_t key) { return uint32_t(key) * 2654435761u + 1u; }

namespace {

// The stored hash: bit 31 cleared. The one key class whose hash would be 0 (the empty mark)
// is stored as 1, so that it can be found at all.
uint32_t SlotHash(int32_t key) {
    uint32_t h = Hash_Int(key) & 0x7FFFFFFFu;
    return h ? h : 1u;
}

}  // namespace

IntHashMapEntry* IntHashMap::Find(int32_t key) const {
    if (!entries || capacity == 0) return nullptr;
    uint32_t h = SlotHash(key);
    uint32_t i = h & mask;
    uint32_t probes = 0;
    for (;;) {
        uint32_t d = entries[i].hash;
        if (d == 0) return nullptr;
        if (d == h && entries[i].key == key) return &entries[i];
        if (probes > ((capacity - (d & mask) + i) & mask)) return nullptr;
        i = (i + 1) & mask;
        ++probes;
        if (probes > capacity) return nullptr;  // a full table of other keys
    }
}

void IntHashMap::Init(uint32_t wanted) {
    Free();
    uint32_t c = 1;
    while (c < wanted) c <<= 1;
    capacity = c;
    mask = c - 1;
    count = 0;
    entries = static_cast<IntHashMapEntry*>(
        MemoryManager_Alloc(sizeof(IntHashMapEntry) * c, "Win32/Win32_Utilities", __LINE__, true));
}

void IntHashMap::Insert(int32_t key, void* value) {
    if (!entries) Init(8);
    if (IntHashMapEntry* existing = Find(key)) {
        existing->value = value;
        return;
    }
    if (float(count + 1) > float(capacity) * 0.6f) {
        IntHashMapEntry* old = entries;
        uint32_t oldCapacity = capacity;
        entries = nullptr;
        Init(oldCapacity * 2);
        for (uint32_t j = 0; j < oldCapacity; ++j)
            if (old[j].hash) Insert(old[j].key, old[j].value);
        MemoryManager_Free(old);
    }
    IntHashMapEntry carry{value, key, SlotHash(key)};
    uint32_t i = carry.hash & mask;
    uint32_t distance = 0;
    for (;;) {
        IntHashMapEntry& slot = entries[i];
        if (slot.hash == 0) {
            slot = carry;
            ++count;
            return;
        }
        uint32_t residentDistance = (capacity - (slot.hash & mask) + i) & mask;
        if (residentDistance < distance) {
            IntHashMapEntry t = slot;
            slot = carry;
            carry = t;
            distance = residentDistance;
        }
        i = (i + 1) & mask;
        ++distance;
    }
}

void IntHashMap::Free() {
    if (entries) MemoryManager_Free(entries);
    entries = nullptr;
    capacity = mask = count = 0;
}
