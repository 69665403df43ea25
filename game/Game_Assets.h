#pragma once
// Asset values of compiled code: references (kind 15) tagged 0x1000000 + the asset kind, made
// by one function. The named indices come from the manifest (game/assets/*.tsv), emitted at
// build time as constants per kind: `asset::object::obj_game`, `asset::sound::bgmTitle`, ...
#include <cstdint>

struct RValue;

namespace asset {
// The runner's asset kinds that the manifest lists.
enum Kind : int32_t { Object = 0, Sprite = 1, Sound = 2, Room = 3, Path = 4, Font = 6, Shader = 8 };

template <int32_t K>
struct Id {
    int32_t index;
};
using ObjectId = Id<Object>;
using SpriteId = Id<Sprite>;
using SoundId = Id<Sound>;
using RoomId = Id<Room>;
using PathId = Id<Path>;
using FontId = Id<Font>;
using ShaderId = Id<Shader>;
} // namespace asset

// Stores the reference to asset `index` of `kind` into `out`, releasing what it held.
void Kwl_AssetRef(RValue* out, int32_t kind, int32_t index);

template <int32_t K>
inline void Kwl_AssetRef(RValue* out, asset::Id<K> id) {
    Kwl_AssetRef(out, K, id.index);
}
