// Fixed scenes stepped a fixed number of frames give the same bits in every build: a hash of every
// body's position and angle and every particle's position is pinned.
#include <cstring>

#include "Files/Physics/PhysicsJoint.h"
#include "runner/Files/Physics/PhysicsFixture.h"

namespace {

class DeterminismTest : public PhysicsTest {
protected:
    // FNV-1a over the bits of the world's state, bodies in the kit's list order.
    uint64_t Hash() {
        uint64_t h = 1469598103934665603ull;
        auto mix = [&](float f) {
            uint32_t bits;
            std::memcpy(&bits, &f, sizeof bits);
            for (int k = 0; k < 4; ++k) h = (h ^ ((bits >> (8 * k)) & 0xff)) * 1099511628211ull;
        };
        for (b2Body* b = Kit()->GetBodyList(); b; b = b->GetNext()) {
            mix(b->GetPosition().x);
            mix(b->GetPosition().y);
            mix(b->GetAngle());
        }
        for (const b2Vec2& p : world->Particles()->positions) mix(p.x), mix(p.y);
        return h;
    }
    void Run(int frames) {
        for (int f = 0; f < frames; ++f) PhysicsWorldUpdate(world, 60, false);
    }
    CInstance* Body(float x, float y, b2BodyType type, float hw, float hh) {
        CInstance* i = Place(object, x, y);
        AttachBox(i, type, hw, hh);
        return i;
    }
    void Ground() { Body(320, 470, b2_staticBody, 320, 10); }
    int32_t object = -1;
    void SetUp() override {
        PhysicsTest::SetUp();
        object = DefineObject("o_piece");
    }
};

TEST_F(DeterminismTest, BoxPyramid) {
    Ground();
    for (int row = 0; row < 10; ++row)
        for (int k = 0; k <= row; ++k) Body(320 + (k - row * 0.5f) * 17, 452 - (9 - row) * 17, b2_dynamicBody, 8, 8);
    Run(240);
    EXPECT_EQ(Hash(), 15416061105873709442ull);
}

TEST_F(DeterminismTest, RagdollOfRevoluteJoints) {
    Ground();
    CInstance* torso = Body(320, 200, b2_dynamicBody, 10, 20);
    struct Limb {
        float x, y, hw, hh, jointX, jointY;
    } limbs[] = {
        {320, 170, 8, 8, 320, 180},  // head
        {300, 195, 10, 4, 310, 185}, // arms
        {340, 195, 10, 4, 330, 185},
        {313, 240, 4, 12, 313, 222}, // legs
        {327, 240, 4, 12, 327, 222},
    };
    for (const Limb& l : limbs) {
        CInstance* part = Body(l.x, l.y, b2_dynamicBody, l.hw, l.hh);
        world->CreateRevoluteJoint(torso->physicsBody->body, part->physicsBody->body, l.jointX * world->scale,
                                   l.jointY * world->scale, -0.8f, 0.8f, true, 0, 0, false, false);
    }
    torso->physicsBody->body->ApplyLinearImpulseToCenter(b2Vec2(3, -2), true);
    Run(240);
    EXPECT_EQ(Hash(), 14226821006962966506ull);
}

TEST_F(DeterminismTest, Pulley) {
    CInstance* left = Body(200, 300, b2_dynamicBody, 10, 10);
    CInstance* right = Body(400, 300, b2_dynamicBody, 20, 10);
    float s = world->scale;
    world->CreatePulleyJoint(left->physicsBody->body, right->physicsBody->body, 200 * s, 100 * s, 400 * s, 100 * s, 0,
                             0, 0, 0, 1.5f, false);
    Run(180);
    EXPECT_EQ(Hash(), 6489986051844833193ull);
}

TEST_F(DeterminismTest, ParticlesPouredIntoAContainer) {
    Ground();
    Body(100, 350, b2_staticBody, 10, 120);
    Body(540, 350, b2_staticBody, 10, 120);
    world->Particles()->radius = 4 * world->scale;
    for (int pour = 0; pour < 4; ++pour) {
        world->BeginParticleGroup(0, 0, 250 + pour * 40, 150, 0, 20, 0, 0, 0xff0000, 1, 1, 0);
        world->SetParticleGroupBox(20, 30);
        world->EndParticleGroup();
        Run(30);
    }
    Run(120);
    EXPECT_EQ(Hash(), 3707205046129029956ull);
}

} // namespace
