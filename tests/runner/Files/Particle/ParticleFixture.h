#pragma once
// A current room with layer pools, a seeded script generator, and every particle table emptied
// afterwards.
#include <gtest/gtest.h>

#include <vector>

#include "Files/Base/Common.h"
#include "Files/Particle/Particle_Asset.h"
#include "Files/Particle/Particle_Emitter.h"
#include "Files/Particle/Particle_Simulation.h"
#include "Files/Particle/Particle_System.h"
#include "Files/Particle/Particle_Type.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "runner/RuntimeFixture.h"

class ParticleTest : public RuntimeTest {
protected:
    std::vector<CRoom*> rooms;
    CRoom* room = nullptr;

    void SetUp() override {
        RuntimeTest::SetUp();
        GCEnabled = false;
        Layer_InitPools();
        room = NewRoom();
        g_CurrentRoom = room;
        g_LayerTargetRoom = -1;
        Random_SetSeed(1234);
    }
    void TearDown() override {
        ParticleSystem_DestroyAll();
        ParticleAssets_FreeAll();
        ParticleType_FreeAll();
        g_CurrentRoom = nullptr;
        for (CRoom* r : rooms) {
            Layer_ClearRoom(r);
            delete r;
        }
        RuntimeTest::TearDown();
    }
    CRoom* NewRoom() {
        rooms.push_back(new CRoom());
        return rooms.back();
    }
    // The layer holding a system's element in the current room, null when none.
    CRoomLayer* LayerOf(int32_t system) {
        CRoomLayer* layer = nullptr;
        const ParticleSystem* s = ParticleSystem_Get(system);
        if (!s || !Layer_FindElement(g_CurrentRoom, s->element, &layer)) return nullptr;
        return layer;
    }
    static ParticleEmitter* Emitter(int32_t system, int32_t index) { return ParticleEmitter_Get(system, index); }
    static Particle* At(int32_t system, int32_t emitter, int32_t index) {
        return ParticleEmitter_Get(system, emitter)->particles[index];
    }
};

// One script-made system (on the current room) and one default type.
class ParticleSystemTypeTest : public ParticleTest {
protected:
    int32_t system = -1, type = -1;
    void SetUp() override {
        ParticleTest::SetUp();
        system = ParticleSystem_CreateOnLayer(-1, true, -1);
        type = ParticleType_Create();
    }
};
