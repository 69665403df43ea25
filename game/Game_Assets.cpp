#include "Game_Assets.h"

#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_RValue.h"

void Kwl_AssetRef(RValue* out, int32_t kind, int32_t index) {
    RValue_Release(out);
    out->flags = 0;
    RValue_InitAssetRef(out, static_cast<int32_t>(static_cast<uint32_t>(kind) << 24 | (static_cast<uint32_t>(index) & 0xFFFFFF)));
}
