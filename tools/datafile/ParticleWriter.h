#pragma once
// The PSEM chunk (emitter templates, each with the particle type it emits; 236-byte entries) and
// the PSYS chunk (particle-system assets listing template indices). PSEM goes first.
#include <cstdint>
#include <string>
#include <vector>

namespace datafile {

class Writer;

struct ParticleEmitterEntry {
    bool present = true; // false leaves the index empty (offset 0)
    std::string name = "emitter";
    bool enabled = true;
    int32_t mode = 0; // 0 stream, 1 burst
    float number = 1;
    bool relative = false;
    float delayMin = 0, delayMax = 0;
    int32_t delayUnit = 1;
    float intervalMin = 0, intervalMax = 0;
    int32_t intervalUnit = 1;
    int32_t distribution = 0, shape = 0;
    float x = 0, y = 0, width = 0, height = 0; // the region by centre and size
    // The particle type.
    int32_t sprite = -1, particleShape = 0;
    float frame = 0;
    bool animate = true, stretch = false, random = false;
    uint32_t colour[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}; // 0xAABBGGRR
    bool additive = false;
    float lifeMin = 100, lifeMax = 100;
    float xscale = 1, yscale = 1;
    float sizeXMin = 1, sizeXMax = 1, sizeYMin = 1, sizeYMax = 1;
    float sizeXIncr = 0, sizeYIncr = 0, sizeXWiggle = 0, sizeYWiggle = 0;
    float speedMin = 0, speedMax = 0, speedIncr = 0, speedWiggle = 0;
    float gravAmount = 0, gravDir = 270;
    float dirMin = 0, dirMax = 0, dirIncr = 0, dirWiggle = 0;
    float angMin = 0, angMax = 0, angIncr = 0, angWiggle = 0;
    bool angRelative = false;
    int32_t deathType = 0, deathNumber = 0, stepType = 0, stepNumber = 0;
};

struct ParticleSystemEntry {
    bool present = true;
    std::string name = "system"; // empty: no name (offset 0)
    int32_t xorigin = 0, yorigin = 0;
    int32_t drawOrder = 0; // 0 old to new
    bool globalSpace = false;
    std::vector<int32_t> templates; // PSEM indices
};

void WriteParticleEmitters(Writer& writer, const std::vector<ParticleEmitterEntry>& emitters);
void WriteParticleSystems(Writer& writer, const std::vector<ParticleSystemEntry>& systems);

} // namespace datafile
