#include "datafile/ParticleWriter.h"

#include "datafile/DataFileWriter.h"

namespace datafile {

void WriteParticleEmitters(Writer& w, const std::vector<ParticleEmitterEntry>& emitters) {
    ChunkBuilder& c = w.Chunk("PSEM");
    c.U32(1);
    std::vector<Label> records = WriteOffsetList(w, c, emitters);
    for (size_t i = 0; i < emitters.size(); ++i) {
        const ParticleEmitterEntry& e = emitters[i];
        if (!e.present) continue;
        c.Place(records[i]).String(e.name).U32(e.enabled).I32(e.mode).F32(e.number).U32(e.relative);
        c.F32(e.delayMin).F32(e.delayMax).I32(e.delayUnit).F32(e.intervalMin).F32(e.intervalMax).I32(e.intervalUnit);
        c.I32(e.distribution).I32(e.shape).F32(e.x).F32(e.y).F32(e.width).F32(e.height).Zeros(4);
        c.I32(e.sprite).I32(e.particleShape).F32(e.frame).U32(e.animate).U32(e.stretch).U32(e.random);
        c.U32(e.colour[0]).U32(e.colour[1]).U32(e.colour[2]).U32(e.additive);
        c.F32(e.lifeMin).F32(e.lifeMax).F32(e.xscale).F32(e.yscale);
        c.F32(e.sizeXMin).F32(e.sizeXMax).F32(e.sizeYMin).F32(e.sizeYMax);
        c.F32(e.sizeXIncr).F32(e.sizeYIncr).F32(e.sizeXWiggle).F32(e.sizeYWiggle);
        c.F32(e.speedMin).F32(e.speedMax).F32(e.speedIncr).F32(e.speedWiggle).F32(e.gravAmount).F32(e.gravDir);
        c.F32(e.dirMin).F32(e.dirMax).F32(e.dirIncr).F32(e.dirWiggle);
        c.F32(e.angMin).F32(e.angMax).F32(e.angIncr).F32(e.angWiggle).U32(e.angRelative);
        c.I32(e.deathType).I32(e.deathNumber).I32(e.stepType).I32(e.stepNumber);
    }
}

void WriteParticleSystems(Writer& w, const std::vector<ParticleSystemEntry>& systems) {
    ChunkBuilder& c = w.Chunk("PSYS");
    c.U32(1);
    std::vector<Label> records = WriteOffsetList(w, c, systems);
    for (size_t i = 0; i < systems.size(); ++i) {
        const ParticleSystemEntry& s = systems[i];
        if (!s.present) continue;
        c.Place(records[i]).String(s.name, true).I32(s.xorigin).I32(s.yorigin).I32(s.drawOrder).U32(s.globalSpace);
        c.I32(static_cast<int32_t>(s.templates.size()));
        for (int32_t t : s.templates) c.I32(t);
    }
}

} // namespace datafile
