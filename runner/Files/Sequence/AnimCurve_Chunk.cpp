// The ACRV chunk: {not read, N, N curve-record offsets (0: empty slot)}; a curve record is
// {name, not read, C, C channels}, a channel {name, type, iterations, P, P 24-byte points}.
// The curve record of the sequence chunk is the same from its second word on. Every offset,
// count and string is checked against the file: a damaged chunk fails the load.
#include "Files/Base/GCObjects_Class.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Sequence/AnimCurve_Chunk.h"
#include "Files/Sequence/AnimCurve_Class.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr uint32_t kChannelHeaderBytes = 16;
constexpr uint32_t kPointBytes = 24;

bool ReadChannel(SequenceChunkCursor& c, CAnimCurveChannel* channel) {
    const char* name = c.String();
    channel->type = c.I32();
    channel->iterations = c.I32();
    const int32_t points = c.I32();
    if (!c.Fits(points, kPointBytes)) return false;
    channel->name = name ? MemoryManager_Strdup(name) : nullptr;
    channel->SetPointCount(points);
    channel->SetChanged();
    for (int32_t p = 0; p < points; ++p) {
        auto* point = new CCurvePoint();
        point->posx = c.F32();
        point->value = c.F32();
        point->inHandleX = c.F32();
        point->inHandleY = c.F32();
        point->outHandleX = c.F32();
        point->outHandleY = c.F32();
        point->SetChanged();
        channel->SetPoint(p, point);
    }
    return c.ok;
}

} // namespace

bool SequenceChunk_Damaged(const char* chunk, const char* what, uint32_t at) {
    g_OutputConsole.Output("%s: %s at offset %u lies outside the file\n", chunk, what, at);
    return false;
}

bool AnimCurve_ReadBody(SequenceChunkCursor& c, CAnimCurve* curve) {
    c.Skip(4);
    const int32_t channels = c.I32();
    if (!c.Fits(channels, kChannelHeaderBytes)) return false;
    curve->SetChannelCount(channels);
    curve->SetChanged();
    for (int32_t k = 0; k < channels; ++k) {
        auto* channel = new CAnimCurveChannel();
        curve->SetChannel(k, channel);
        if (!ReadChannel(c, channel)) return false;
    }
    return c.ok;
}

CAnimCurve* AnimCurve_LoadRecord(SequenceChunkCursor& c, bool registerCurve) {
    auto* curve = new CAnimCurve();
    if (registerCurve && !g_AnimCurveManager.Register(curve)) {
        c.ok = false;
        return curve;
    }
    AnimCurve_ReadBody(c, curve);
    return curve;
}

bool AnimCurve_LoadChunk(const uint8_t* payload, uint32_t length, const uint8_t* image) {
    const uint32_t at = static_cast<uint32_t>(payload - image);
    const int32_t n = length >= 4 ? Chunk_RecordCount(payload + 4, length - 4) : -1;
    if (n < 0) return SequenceChunk_Damaged("ACRV", "the curve count or offsets", at);
    g_AnimCurveManager.Reset(n);
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t offset = Chunk_RecordOffset(payload + 4, i);
        if (offset == 0) continue;
        auto* curve = new CAnimCurve();
        g_AnimCurveManager.slots[i] = curve;
        curve->index = i;
        curve->fromDataFile = true;
        GC_AddToKeepAlive(curve);
        SequenceChunkCursor c{offset};
        const char* name = c.String();
        if (c.ok && name) curve->name = MemoryManager_Strdup(name);
        if (!c.ok || !AnimCurve_ReadBody(c, curve)) return SequenceChunk_Damaged("ACRV", "a curve record", offset);
    }
    return true;
}
