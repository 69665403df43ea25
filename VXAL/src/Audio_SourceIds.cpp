#include "VXAL/src/Audio_SourceIds.h"

namespace {
AudioSourceIds g_SourceIds;
} // namespace

AudioSourceIds& Audio_GetSourceIds() { return g_SourceIds; }

int32_t Audio_SourceIdOfSlot(int32_t slot) {
    if (!g_SourceIds.ids || slot < 0 || slot >= g_SourceIds.count) return 0;
    return g_SourceIds.ids[slot];
}
