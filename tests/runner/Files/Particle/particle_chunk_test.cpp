// The PSEM and PSYS chunks: entries into templates, types and assets, systems made from them,
// and damaged chunks refused.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Runner/Runner_Form.h"
#include "ParticleFixture.h"
#include "datafile/DataFileWriter.h"
#include "datafile/ParticleWriter.h"

namespace {

class ParticleChunkTest : public ParticleTest {
protected:
    std::vector<uint8_t> image;
    void TearDown() override {
        ParticleTest::TearDown();
        GameData_SetImage(nullptr, 0);
    }
    size_t PayloadOf(const char* tag, uint32_t* length) const {
        for (size_t at = 8; at + 8 <= image.size();) {
            std::memcpy(length, &image[at + 4], 4);
            if (std::memcmp(&image[at], tag, 4) == 0) return at + 8;
            at += 8 + *length;
        }
        return 0;
    }
    bool Load(const char* tag) {
        GameData_SetImage(image.data(), static_cast<uint32_t>(image.size()));
        uint32_t length = 0;
        const size_t at = PayloadOf(tag, &length);
        if (at == 0) return false;
        return std::strcmp(tag, "PSEM") == 0 ? ParticleEmitter_LoadChunk(&image[at], length, image.data())
                                             : ParticleSystem_LoadChunk(&image[at], length, image.data());
    }
    void Build(const std::vector<datafile::ParticleEmitterEntry>& emitters,
               const std::vector<datafile::ParticleSystemEntry>& systems) {
        datafile::Writer w;
        datafile::WriteParticleEmitters(w, emitters);
        datafile::WriteParticleSystems(w, systems);
        image = w.Build();
    }
    void PutU32(size_t at, uint32_t v) { std::memcpy(&image[at], &v, 4); }
};

datafile::ParticleEmitterEntry EmitterEntry(const char* name) {
    datafile::ParticleEmitterEntry e;
    e.name = name;
    return e;
}

TEST_F(ParticleChunkTest, EmitterEntriesMakeTemplatesAndTypes) {
    datafile::ParticleEmitterEntry e = EmitterEntry("spray");
    e.x = 10;
    e.y = 20;
    e.width = 40;
    e.height = 10;
    e.colour[0] = 0x80123456;
    e.lifeMin = 10.9f;
    e.lifeMax = 20.2f;
    e.delayMin = 0.1f;
    e.deathType = 7;
    datafile::ParticleEmitterEntry absent;
    absent.present = false;
    Build({absent, e}, {});
    ASSERT_TRUE(Load("PSEM"));
    EXPECT_EQ(ParticleTemplate_Count(), 2);
    EXPECT_EQ(ParticleTemplate_Get(0), nullptr);
    const ParticleEmitter* t = ParticleTemplate_Get(1);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->name, "spray");
    EXPECT_EQ(t->xmin, -10.0f);
    EXPECT_EQ(t->xmax, 30.0f);
    EXPECT_EQ(t->ymin, 15.0f);
    EXPECT_EQ(t->ymax, 25.0f);
    EXPECT_EQ(t->delayMin, static_cast<double>(0.1f));
    EXPECT_EQ(t->particleType, 0); // the first free type slot
    const ParticleType* type = ParticleType_Get(0);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->colourMode, PARTICLE_COLOUR_THREE);
    EXPECT_EQ(static_cast<uint32_t>(type->colour[0]), 0x80123456u);
    EXPECT_EQ(type->alpha[0], 128 / 255.0f);
    EXPECT_EQ(type->alpha[1], 1.0f);
    EXPECT_EQ(type->lifeMin, 10);
    EXPECT_EQ(type->lifeMax, 20);
    EXPECT_EQ(type->deathType, 7);
}

TEST_F(ParticleChunkTest, SystemsInstantiateTemplatesLastFirst) {
    datafile::ParticleSystemEntry s;
    s.name = "fountain";
    s.xorigin = 3;
    s.drawOrder = 1;
    s.templates = {3, 1, 99}; // 99 names no template: skipped
    datafile::ParticleSystemEntry absent;
    absent.present = false;
    Build({EmitterEntry("a"), EmitterEntry("b"), EmitterEntry("c"), EmitterEntry("d")}, {absent, s});
    ASSERT_TRUE(Load("PSEM"));
    ASSERT_TRUE(Load("PSYS"));
    EXPECT_FALSE(ParticleSystemAsset_Exists(0));
    ASSERT_TRUE(ParticleSystemAsset_Exists(1));
    EXPECT_STREQ(ParticleSystemAsset_Get(1)->name, "fountain");

    const int32_t id = ParticleSystem_Create(1, -1, true, nullptr, -1);
    const ParticleSystem* sys = ParticleSystem_Get(id);
    ASSERT_EQ(sys->emitterCount, 2);
    EXPECT_STREQ(sys->emitters[0]->name, "b");
    EXPECT_STREQ(sys->emitters[1]->name, "d");
    EXPECT_EQ(sys->xorigin, 3.0f);
    EXPECT_EQ(sys->oldToNew, 0);
    EXPECT_EQ(sys->asset, 1);
    // Stream templates start streaming; the first update emits.
    EXPECT_EQ(sys->emitters[0]->number, 1.0f);
    ParticleSystem_Update(id);
    EXPECT_EQ(ParticleSystem_CountParticles(id), 2);
}

TEST_F(ParticleChunkTest, DamagedChunksFailTheLoad) {
    datafile::ParticleSystemEntry s;
    s.templates = {0};
    Build({EmitterEntry("a")}, {s});
    uint32_t length = 0;
    const size_t psem = PayloadOf("PSEM", &length);
    const size_t psys = PayloadOf("PSYS", &length);
    uint32_t entry = 0;
    std::memcpy(&entry, &image[psys + 8], 4);

    const std::vector<uint8_t> good = image;
    struct Case {
        const char* tag;
        size_t at;
        uint32_t value;
    };
    for (Case c : {Case{"PSEM", psem + 4, 1000},                          // count past the chunk
                   Case{"PSEM", psem + 8, static_cast<uint32_t>(good.size() - 100)}, // entry leaves the file
                   Case{"PSEM", psem + 8, 0x7FFFFFF0u},
                   Case{"PSYS", entry + 20, 0x40000000u},                  // template list leaves the file
                   Case{"PSYS", entry + 20, 0xFFFFFFFFu},                  // negative template count
                   Case{"PSYS", entry, 0x7FFFFFF0u}}) {                    // name leaves the file
        image = good;
        PutU32(c.at, c.value);
        EXPECT_FALSE(Load(c.tag)) << c.tag << " " << c.at;
        ParticleAssets_FreeAll();
        ParticleType_FreeAll();
    }
    image = good;
    EXPECT_TRUE(Load("PSEM"));
    EXPECT_TRUE(Load("PSYS"));
}

// KW_UPDATE_CORPUS=<folder> writes the fuzz target's seed inputs: writer images whose first two
// words give the PSEM and PSYS body positions.
TEST_F(ParticleChunkTest, FuzzCorpusSeeds) {
    const char* folder = std::getenv("KW_UPDATE_CORPUS");
    if (!folder) GTEST_SKIP() << "KW_UPDATE_CORPUS not set";
    datafile::ParticleEmitterEntry burst = EmitterEntry("burst");
    burst.mode = 1;
    burst.number = 5;
    burst.width = burst.height = 20;
    burst.lifeMin = burst.lifeMax = 3;
    burst.deathNumber = 1;
    burst.deathType = 0;
    datafile::ParticleEmitterEntry absent;
    absent.present = false;
    datafile::ParticleSystemEntry s;
    s.templates = {1, 0, 7};
    datafile::ParticleSystemEntry absentSystem;
    absentSystem.present = false;
    datafile::ParticleSystemEntry unnamed;
    unnamed.name = "";
    unnamed.globalSpace = true;
    unnamed.templates = {0};
    const struct {
        const char* name;
        std::vector<datafile::ParticleEmitterEntry> emitters;
        std::vector<datafile::ParticleSystemEntry> systems;
    } seeds[] = {{"one_system", {EmitterEntry("a"), burst}, {s}},
                 {"empty_slots", {absent, burst}, {absentSystem, unnamed}},
                 {"no_systems", {burst}, {}}};
    for (const auto& seed : seeds) {
        Build(seed.emitters, seed.systems);
        uint32_t length = 0;
        const auto psem = static_cast<uint32_t>(PayloadOf("PSEM", &length) - 8);
        const auto psys = static_cast<uint32_t>(PayloadOf("PSYS", &length) - 8);
        PutU32(0, psem);
        PutU32(4, psys);
        std::ofstream(std::string(folder) + "/" + seed.name, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
}

} // namespace
