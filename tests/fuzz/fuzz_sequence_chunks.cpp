// libFuzzer target for the animation-curve and sequence chunks. The input is a game data image
// whose first two words pick where the ACRV and SEQN bodies start (each at 8 or beyond; ACRV runs
// to the SEQN body when that follows it, SEQN to the end), so record, string and curve offsets
// may point anywhere. ACRV is read first, then SEQN; the loaded sequences are then walked for
// the objects they use and their sprite-frame tracks asked for images. Nothing may read outside
// the input; the normal test run replays the corpus through this function.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Code/Code_Error.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sequence/Sequence_Class.h"
#include "Files/Sequence/Sequence_Manager.h"
#include "Files/Sequence/Sequence_Track.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

namespace {

void Walk(CSequenceBaseTrack* first) {
    for (CSequenceBaseTrack* t = first; t; t = t->next) {
        t->GetNumKeyframes();
        if (t->type == TRACK_SPRITEFRAMES) static_cast<CSequenceSpriteFramesTrack*>(t)->GetFrameAtTime(1.5f);
        Walk(t->firstChild);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        MarkMainThread();
        MemoryManager_Startup();
        return true;
    }();
    (void)started;
    if (size < 8 || size > (1u << 20)) return 0;
    std::vector<uint8_t> image(data, data + size);
    uint32_t words[2];
    std::memcpy(words, data, 8);
    const size_t acrv = 8 + words[0] % (size - 7), seqn = 8 + words[1] % (size - 7);
    const size_t acrvEnd = seqn > acrv ? seqn : size;
    GameData_SetImage(image.data(), static_cast<uint32_t>(image.size()));
    ErrorSuppressed = true;
    try {
        if (AnimCurve_LoadChunk(image.data() + acrv, static_cast<uint32_t>(acrvEnd - acrv), image.data()) &&
            Sequence_LoadChunk(image.data() + seqn, static_cast<uint32_t>(size - seqn), image.data())) {
            for (int32_t i = 0; i < g_SequenceManager.sequenceCapacity; ++i) {
                CSequence* s = g_SequenceManager.GetSequence(i);
                if (!s) continue;
                int32_t count = 0;
                MemoryManager_Free(s->GetObjects(&count));
                Walk(s->firstTrack);
            }
        }
    } catch (const VXKWLException&) {
    }
    ErrorSuppressed = false;
    Sequence_Free();
    GCObjectTable::FreeAll();
    GameData_SetImage(nullptr, 0);
    return 0;
}
