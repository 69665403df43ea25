// libFuzzer target for the particle chunks. The input is a game data image whose first two
// words pick where the PSEM and PSYS bodies start (each at 8 or beyond; PSEM runs to the PSYS
// body when that follows it, PSYS to the end), so entry and string offsets may point anywhere. PSEM is read first, then PSYS; a system is then
// made from every asset and stepped. Nothing may read outside the input; the normal test run
// replays the corpus through this function.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Particle/Particle_Asset.h"
#include "Files/Particle/Particle_Emitter.h"
#include "Files/Particle/Particle_Simulation.h"
#include "Files/Particle/Particle_System.h"
#include "Files/Particle/Particle_Type.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Runner/Runner_Form.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

namespace {

// Assets whose templates ask for modest bursts: a data file may ask for any number of
// particles, which is a matter of memory, not of reading the file.
bool Modest(const ParticleSystemAsset* a) {
    for (int32_t t : a->templates) {
        const ParticleEmitter* e = ParticleTemplate_Get(t);
        if (!e) continue;
        if (!(std::fabs(e->number) <= 64) || e->relative) return false;
        const ParticleType* type = ParticleType_Get(e->particleType);
        if (type && (type->stepNumber > 4 || type->deathNumber > 4 || type->lifeMax > 8)) return false;
    }
    return true;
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
    const size_t psem = 8 + words[0] % (size - 7), psys = 8 + words[1] % (size - 7);
    const size_t psemEnd = psys > psem ? psys : size;
    GameData_SetImage(image.data(), static_cast<uint32_t>(image.size()));
    ErrorSuppressed = true;
    try {
        if (ParticleEmitter_LoadChunk(image.data() + psem, static_cast<uint32_t>(psemEnd - psem), image.data()) &&
            ParticleSystem_LoadChunk(image.data() + psys, static_cast<uint32_t>(size - psys), image.data())) {
            for (int32_t i = 0; i < ParticleSystemAsset_Count(); ++i) {
                const ParticleSystemAsset* a = ParticleSystemAsset_Get(i);
                if (!a || !Modest(a)) continue;
                const int32_t id = ParticleSystem_Create(i, -1, true, nullptr, -1);
                for (int step = 0; step < 3; ++step) ParticleSystem_Update(id);
            }
        }
    } catch (const VXKWLException&) {
    }
    ErrorSuppressed = false;
    ParticleSystem_DestroyAll();
    ParticleAssets_FreeAll();
    ParticleType_FreeAll();
    GameData_SetImage(nullptr, 0);
    return 0;
}
