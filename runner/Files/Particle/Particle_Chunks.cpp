// The PSEM (emitter templates with their particle types) and PSYS (particle-system assets)
// chunks. Both bodies are {u32 not read, u32 count, count file offsets}. Every offset, count
// and string is checked against the file: a damaged chunk fails the load.
#include <cstring>

#include "Files/Debug/Debug_Console.h"
#include "Files/Particle/Particle_Asset.h"
#include "Files/Particle/Particle_Emitter.h"
#include "Files/Particle/Particle_Type.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Runner/Runner_Form.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr uint32_t kEmitterEntryBytes = 236;
constexpr uint32_t kSystemEntryBytes = 24;

struct Entry {
    const uint8_t* at;
    uint32_t U32(uint32_t offset) const {
        uint32_t v;
        std::memcpy(&v, at + offset, 4);
        return v;
    }
    int32_t I32(uint32_t offset) const { return static_cast<int32_t>(U32(offset)); }
    float F32(uint32_t offset) const {
        float v;
        std::memcpy(&v, at + offset, 4);
        return v;
    }
};

bool Damaged(const char* chunk, int32_t index, const char* what) {
    g_OutputConsole.Output("%s: entry %d: %s lies outside the file\n", chunk, index, what);
    return false;
}

// The count of a {not read, count, offsets} body, -1 when it does not fit.
int32_t EntryCount(const uint8_t* payload, uint32_t length) {
    if (length < 4) return -1;
    return Chunk_RecordCount(payload + 4, length - 4);
}

char* CopyName(const char* name) { return name ? MemoryManager_Strdup(name) : nullptr; }

void LoadType(ParticleType* t, const Entry& e) {
    t->sprite = e.I32(72);
    t->shape = e.I32(76);
    t->frame = Image_WholeInt32(e.F32(80));
    t->animate = e.U32(84) != 0;
    t->stretch = e.U32(88) != 0;
    t->random = e.U32(92) != 0;
    t->colourMode = PARTICLE_COLOUR_THREE;
    for (int k = 0; k < 3; ++k) {
        const uint32_t c = e.U32(96 + 4 * static_cast<uint32_t>(k));
        t->colour[k] = static_cast<int32_t>(c);
        t->alpha[k] = static_cast<float>(c >> 24) / 255.0f;
    }
    t->additive = e.U32(108) != 0;
    t->lifeMin = Image_WholeInt32(e.F32(112));
    t->lifeMax = Image_WholeInt32(e.F32(116));
    t->xscale = e.F32(120);
    t->yscale = e.F32(124);
    t->sizeXMin = e.F32(128);
    t->sizeXMax = e.F32(132);
    t->sizeYMin = e.F32(136);
    t->sizeYMax = e.F32(140);
    t->sizeXIncr = e.F32(144);
    t->sizeYIncr = e.F32(148);
    t->sizeXWiggle = e.F32(152);
    t->sizeYWiggle = e.F32(156);
    t->speedMin = e.F32(160);
    t->speedMax = e.F32(164);
    t->speedIncr = e.F32(168);
    t->speedWiggle = e.F32(172);
    t->gravAmount = e.F32(176);
    t->gravDir = e.F32(180);
    t->dirMin = e.F32(184);
    t->dirMax = e.F32(188);
    t->dirIncr = e.F32(192);
    t->dirWiggle = e.F32(196);
    t->angMin = e.F32(200);
    t->angMax = e.F32(204);
    t->angIncr = e.F32(208);
    t->angWiggle = e.F32(212);
    t->angRelative = e.U32(216) != 0;
    t->deathType = e.I32(220);
    t->deathNumber = e.I32(224);
    t->stepType = e.I32(228);
    t->stepNumber = e.I32(232);
}

void LoadTemplate(ParticleEmitter* t, const Entry& e, const char* name, int32_t type) {
    t->name = CopyName(name);
    t->enabled = e.U32(4) != 0;
    t->mode = e.I32(8);
    t->number = e.F32(12);
    t->relative = e.U32(16) != 0;
    t->delayMin = e.F32(20);
    t->delayMax = e.F32(24);
    t->delayUnit = e.I32(28);
    t->intervalMin = e.F32(32);
    t->intervalMax = e.F32(36);
    t->intervalUnit = e.I32(40);
    t->distribution = e.I32(44);
    t->shape = e.I32(48);
    const float x = e.F32(52), y = e.F32(56), w = e.F32(60), h = e.F32(64);
    t->xmin = x - w * 0.5f;
    t->xmax = x + w * 0.5f;
    t->ymin = y - h * 0.5f;
    t->ymax = y + h * 0.5f;
    t->particleType = type;
}

} // namespace

bool ParticleEmitter_LoadChunk(const uint8_t* payload, uint32_t length, const uint8_t* image) {
    const int32_t count = EntryCount(payload, length);
    if (count < 0) return Damaged("PSEM", -1, "the entry count or offsets");
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t offset = Chunk_RecordOffset(payload + 4, i);
        if (offset == 0) {
            ParticleTemplate_Append(nullptr);
            continue;
        }
        const char* name = nullptr;
        if (!Image_InRange(offset, kEmitterEntryBytes)) return Damaged("PSEM", i, "the entry");
        if (!Image_ReadRecordName(offset, &name)) return Damaged("PSEM", i, "the name");
        const Entry e{image + offset};
        const int32_t type = ParticleType_Create();
        LoadType(ParticleType_Get(type), e);
        ParticleEmitter* t = ParticleTemplate_New();
        LoadTemplate(t, e, name, type);
        ParticleTemplate_Append(t);
    }
    return true;
}

bool ParticleSystem_LoadChunk(const uint8_t* payload, uint32_t length, const uint8_t* image) {
    const int32_t count = EntryCount(payload, length);
    if (count < 0) return Damaged("PSYS", -1, "the entry count or offsets");
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t offset = Chunk_RecordOffset(payload + 4, i);
        if (offset == 0) {
            ParticleSystemAsset_Append(nullptr);
            continue;
        }
        const char* name = nullptr;
        if (!Image_InRange(offset, kSystemEntryBytes)) return Damaged("PSYS", i, "the entry");
        if (!Image_ReadRecordName(offset, &name)) return Damaged("PSYS", i, "the name");
        const Entry e{image + offset};
        const int32_t templates = e.I32(20);
        if (templates < 0 || !Image_InRange(offset + 24ull, 4ull * static_cast<uint32_t>(templates)))
            return Damaged("PSYS", i, "the template list");
        auto* a = new ParticleSystemAsset();
        a->name = CopyName(name);
        a->xorigin = e.I32(4);
        a->yorigin = e.I32(8);
        a->newToOld = e.I32(12);
        a->globalSpace = e.U32(16) != 0;
        for (int32_t k = 0; k < templates; ++k) a->templates.push_back(e.I32(24 + 4 * static_cast<uint32_t>(k)));
        ParticleSystemAsset_Append(a);
    }
    return true;
}
