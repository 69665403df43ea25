#pragma once
// What the resource built-ins share: asset kinds, references made from names and decoded back,
// the argument readers of several families, and two small operations on sprites' users and
// layers' effects. Asset_Find and Asset_GetName are declared in Function_Resource.h.
#include <cstdint>

struct RValue;
struct CRoomLayer;
class VXObjectBase;

enum AssetKind : int32_t {
    ASSET_OBJECT = 0,
    ASSET_SPRITE = 1,
    ASSET_SOUND = 2,
    ASSET_ROOM = 3,
    ASSET_PATH = 4,
    ASSET_SCRIPT = 5,
    ASSET_FONT = 6,
    ASSET_TIMELINE = 7,
    ASSET_SHADER = 8,
    ASSET_SEQUENCE = 9,
    ASSET_ANIMCURVE = 10,
    ASSET_PARTICLESYSTEM = 11,
    ASSET_TILEMAP = 12,
    ASSET_TILESET = 13,
};

// "object", "sprite", ... ; "unknown" for kind 12 and any kind outside 0..13.
const char* Asset_GetKindName(int32_t kind);
// The reference to the first asset of that name, or the real -1 when none (out released first).
void AssetRef_FromName(const char* name, RValue* out);
// The index of a reference tagged 0x1000000..0x100000D and its kind; -1 (kind untouched) for any
// other value.
int32_t AssetRef_Decode(const RValue* value, int32_t* outKind);
// A reference value to an asset: tag 0x1000000 | kind over the index as unsigned 32 bits.
void AssetRef_Init(RValue* out, int32_t kind, int32_t index);

// Argument i as a list of texts: a string gives one, an array its string elements (others
// skipped). The texts belong to the argument; the caller frees the list with MemoryManager_Free.
// Null (count 0) after a line on the error console naming the caller and position i + 1.
const char** Arg_GetStringList(const RValue* args, int32_t i, const char* caller, int32_t* outCount);
// An animation curve or a sequence given as its struct, its index or reference (or, for
// sequences, its name); null when there is none. A bad index raises the reference error.
VXObjectBase* AnimCurve_FromValue(const RValue* args, int32_t i);
VXObjectBase* Sequence_FromValue(const RValue* args, int32_t i);

// Every instance of the current room (active and deactivated) whose collision sprite is this
// sprite gets its bounding box recomputed before the next collision pass.
void Sprite_InvalidateInstances(int32_t sprite);
// Stores the layer's effect value, keeping it reachable through the layer's proxy.
void Layer_SetEffect(CRoomLayer* layer, const RValue* value);

// Registers the resource built-ins, family by family, in their fixed order.
void Resource_RegisterBuiltins();
