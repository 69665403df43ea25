#pragma once
// The texture argument rule shared by the texture and texture-group built-ins.
#include <cstdint>

struct RValue;

// A script texture value: a texture id, or a page item the runner knows (TPAG items and its own
// items), whose texture id is taken. Values below the texture table's size are ids; -1 when
// there is no value or the value names no texture.
int32_t TextureId_FromValue(const RValue* value);
