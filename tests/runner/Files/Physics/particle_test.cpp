// Physics particles: single particles and groups, the group table, deletion, flags, data into
// buffers, the simulation's own rules and the no-world messages.
#include <cmath>
#include <cstring>
#include <functional>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"
#include "Files/Support/Support_Data_Structures.h"
#include "runner/Files/Physics/PhysicsFixture.h"

namespace {

class ParticleTest : public PhysicsTest {
protected:
    PhysicsParticleSystem& Particles() { return *world->Particles(); }
    // A group of the shape's particles at (x, y) pixels; its id.
    double Box(double x, double y, double hw, double hh, double flags = 0, double groupFlags = 0, double category = 0) {
        Call("physics_particle_group_begin", {flags, groupFlags, x, y, 0, 0, 0, 0, 0xffffff, 1, 1, category});
        Call("physics_particle_group_box", {hw, hh});
        return Call("physics_particle_group_end", {});
    }
    double Particle(double x, double y, double flags = 0, double category = 0) {
        return Call("physics_particle_create", {flags, x, y, 0, 0, 0x123456, 0.5, category});
    }
    int32_t List(std::initializer_list<double> items) {
        int32_t index = AllocDsListIndex();
        g_DsLists.items[index] = new CDS_List();
        for (double item : items) {
            RValue v;
            v.flags = 0;
            RValue_InitReal(&v, item);
            g_DsLists.items[index]->Add(&v);
        }
        return index;
    }
};

TEST_F(ParticleTest, GroupsFillTheirShapeAndKeepTheirIds) {
    Call("physics_particle_set_radius", {5});
    EXPECT_FLOAT_EQ(Call("physics_particle_get_radius", {}), 5);
    double a = Box(100, 100, 0, 0);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(world->particleGroupShape.points[1].x, 1 * world->scale) << "a zero half size counts as 1";
    double b = Box(100, 100, 20, 20);
    EXPECT_EQ(b, 1);
    int32_t inB = int32_t(Call("physics_particle_group_count", {b}));
    EXPECT_EQ(inB, 25) << "a 40-pixel square at 7.5-pixel spacing";
    EXPECT_EQ(Call("physics_particle_count", {}), Call("physics_particle_group_count", {a}) + inB);
    EXPECT_NEAR(Call("physics_particle_group_get_centre_x", {b}), 100, 1e-3);
    EXPECT_NEAR(Call("physics_particle_group_get_y", {b}), 100, 1e-3);
    Call("physics_particle_group_delete", {a});
    EXPECT_EQ(Box(0, 0, 10, 10), 0) << "a freed id is taken again";
    EXPECT_EQ(Box(0, 0, 10, 10), 2) << "the table grew from 0 to 1, 1 to 3 slots";
    EXPECT_EQ(world->particleGroups.size(), 3u);
    for (double bad : {-1.0, 3.0, 99.0}) EXPECT_EQ(Call("physics_particle_group_count", {bad}), 0);

    // 33 points: the 33rd is ignored.
    Call("physics_particle_group_polygon", {});
    for (int k = 0; k < 33; ++k) Call("physics_particle_group_add_point", {std::cos(k * 0.19) * 50, std::sin(k * 0.19) * 50});
    EXPECT_EQ(world->particleGroupShape.points.size(), 32u);
    Call("physics_particle_group_circle", {-10});
    EXPECT_EQ(world->particleGroupShape.radius, 10 * world->scale);
}

TEST_F(ParticleTest, GroupsStayContiguousThroughRemovalAndJoins) {
    Call("physics_particle_set_radius", {5});
    double a = Box(0, 0, 10, 10);
    Particle(500, 500);
    double b = Box(300, 0, 10, 10);
    int32_t firstB = Particles().groupOf.size() - Call("physics_particle_group_count", {b});
    Call("physics_particle_delete", {0});
    Call("physics_particle_delete", {1});
    world->updateSpeed = 60;
    Call("physics_world_gravity", {0, 0});
    PhysicsWorldUpdate(world, 60, false);
    EXPECT_EQ(Call("physics_particle_group_count", {a}), 7);
    EXPECT_EQ(world->ParticleGroup(int32_t(b))->first, firstB - 2);
    Call("physics_particle_group_join", {b, a});
    EXPECT_EQ(world->ParticleGroup(int32_t(a)), nullptr);
    const PhysicsParticleGroup* joined = world->ParticleGroup(int32_t(b));
    EXPECT_EQ(joined->count, 16);
    for (int32_t i = joined->first; i < joined->first + joined->count; ++i) EXPECT_EQ(Particles().groupOf[i], joined);
    EXPECT_EQ(Particles().groupOf.back(), joined) << "a's particles moved to follow b's";
}

TEST_F(ParticleTest, ParticleDataGoesIntoBuffersFromTheirPosition) {
    int32_t id = CreateBuffer(64, 1, 1);
    IBuffer* buffer = GetBufferByIndex(id);
    buffer->Seek(0, 4);
    Particle(10, 20, 0, 7);
    Particle(30, 40, 0, 7);
    Particle(50, 60, 0, 7);
    EXPECT_EQ(Call("physics_particle_get_data", {double(id), 2}), -1);
    EXPECT_EQ(buffer->m_Position, 4);
    float xy[6];
    std::memcpy(xy, buffer->m_pData + 4, sizeof xy);
    EXPECT_NEAR(xy[0], 10, 1e-4);
    EXPECT_NEAR(xy[5], 60, 1e-4);
    EXPECT_EQ(buffer->m_UsedSize, 28) << "24 bytes from position 4";
    Call("physics_particle_get_data_particle", {1, double(id), 1 | 8 | 16});
    uint32_t words[3];
    std::memcpy(words, buffer->m_pData + 4, sizeof words);
    EXPECT_EQ(words[0], 0u);
    EXPECT_EQ(words[1], 0x7f563412u) << "alpha, red, green, blue";
    EXPECT_EQ(int32_t(words[2]), 7);
    // Bad ranges write nothing; a bad buffer is an error.
    std::memset(buffer->m_pData, 0, 64);
    Call("physics_particle_get_data_particle", {3, double(id), 2});
    Call("physics_particle_group_get_data", {5, double(id), 2});
    EXPECT_EQ(buffer->m_pData[4], 0);
    EXPECT_EQ(CallError("physics_particle_get_data", {double(id + 1), 2}), "Illegal Buffer Index");
    DestroyBuffer(id);
}

TEST_F(ParticleTest, DeletionByIndexRegionAndCategory) {
    for (int k = 0; k < 5; ++k) Particle(10 + 20 * k, 10, 0, k % 2 ? 3 : 4);
    Call("physics_particle_set_category_flags", {4, 64});
    EXPECT_EQ(Particles().flags[2], 64u);
    EXPECT_EQ(Particles().flags[3], 0u);
    Call("physics_particle_set_category_flags", {0, 1});
    EXPECT_EQ(Particles().flags[3], 1u) << "category 0: every particle";
    Call("physics_particle_set_flags", {3, 8});
    Call("physics_particle_set_flags", {99, 8});
    EXPECT_EQ(Particles().flags[3], 8u);

    Call("physics_particle_delete_region_circle", {10, 10, 5});
    EXPECT_TRUE(Particles().flags[0] & kParticleZombie);
    Call("physics_particle_delete_region_box", {90, 10, 2, 2});
    EXPECT_TRUE(Particles().flags[4] & kParticleZombie);
    struct Case {
        std::initializer_list<double> items;
        bool deleted;
    } polygons[] = {
        {{20, 0, 50, 20, 20}, false},          // two points: nothing inside
        {{20, 0, 50, 20, 20, 20, 99}, true},   // a triangle around (30, 10); the 7th item ignored
    };
    for (const Case& c : polygons) {
        Call("physics_particle_delete_region_poly", {double(List(c.items))});
        EXPECT_EQ(bool(Particles().flags[1] & kParticleZombie), c.deleted);
    }
    EXPECT_FALSE(Particles().flags[2] & kParticleZombie);
    EXPECT_EQ(CallError("physics_particle_delete_region_poly", {999}), "Data structure with index does not exist.");

    // A bad index goes through the kit assertion hook only.
    EXPECT_EQ(CallError("physics_particle_delete", {5}), "<no error>");
    Call("physics_debug", {1});
    EXPECT_EQ(CallError("physics_particle_delete", {-1}), "index<m_count && index>=0");
    PhysicsWorldUpdate(world, 60, false);
    EXPECT_EQ(Call("physics_particle_count", {}), 2);
}

TEST_F(ParticleTest, ParticlesFallOntoFixturesAndWallsStay) {
    Call("physics_particle_set_radius", {4});
    CInstance* floor = Place(DefineObject("o_floor"), 200, 300);
    AttachBox(floor, b2_staticBody, 200, 10);
    AttachBox(Place(DefineObject("o_wall"), 0, 200), b2_staticBody, 10, 100);
    AttachBox(Place(DefineObject("o_wall"), 400, 200), b2_staticBody, 10, 100);
    Box(200, 200, 30, 30);
    Particle(50, 100, kParticleWall);
    for (int frame = 0; frame < 180; ++frame) PhysicsWorldUpdate(world, 60, false);
    const PhysicsParticleSystem& ps = Particles();
    ASSERT_GT(ps.Count(), 1);
    float lowest = 0;
    for (int32_t i = 0; i + 1 < ps.Count(); ++i) {
        lowest = std::max(lowest, ps.positions[i].y / world->scale);
        EXPECT_GT(ps.positions[i].x / world->scale, 10.0f) << "inside the container";
        EXPECT_LT(ps.positions[i].x / world->scale, 390.0f);
    }
    EXPECT_LE(lowest, 290.0f - 4 + 0.5f) << "resting on the floor's top";
    EXPECT_GT(lowest, 280.0f);
    EXPECT_EQ(ps.positions[ps.Count() - 1].y, 10.0f) << "the wall particle never moved";
}

TEST_F(ParticleTest, RigidGroupsMoveAsOne) {
    Call("physics_particle_set_radius", {4});
    Call("physics_particle_group_begin", {0, kParticleGroupRigid, 100, 100, 0, 60, 0, 90, 0, 1, 1, 0});
    Call("physics_particle_group_box", {11, 11});
    double g = Call("physics_particle_group_end", {});
    Call("physics_world_gravity", {0, 0});
    const PhysicsParticleSystem& ps = Particles();
    float before = (ps.positions[0] - ps.positions[ps.Count() - 1]).Length();
    for (int frame = 0; frame < 30; ++frame) PhysicsWorldUpdate(world, 60, false);
    EXPECT_NEAR((ps.positions[0] - ps.positions[ps.Count() - 1]).Length(), before, 1e-3);
    EXPECT_NEAR(Call("physics_particle_group_get_x", {g}), 130, 0.5);
    EXPECT_NEAR(Call("physics_particle_group_get_vel_x", {g}), 60, 0.5);
    EXPECT_NEAR(Call("physics_particle_group_get_ang_vel", {g}), 90, 0.5);
    EXPECT_NEAR(Call("physics_particle_group_get_angle", {g}), 45, 0.5);
    EXPECT_GT(Call("physics_particle_group_get_mass", {g}), 0);
    EXPECT_GT(Call("physics_particle_group_get_inertia", {g}), 0);
    Call("physics_particle_set_group_flags", {g, 5});
    EXPECT_EQ(Call("physics_particle_get_group_flags", {g}), 5);
}

TEST_F(ParticleTest, SettingsReadBackAndEveryBuiltInNamesItselfWithoutAWorld) {
    Call("physics_particle_set_max_count", {2});
    Call("physics_particle_set_density", {3});
    Call("physics_particle_set_damping", {0.25});
    Call("physics_particle_set_gravity_scale", {-1});
    EXPECT_EQ(Call("physics_particle_get_max_count", {}), 2);
    EXPECT_EQ(Call("physics_particle_get_density", {}), 3);
    EXPECT_EQ(Call("physics_particle_get_damping", {}), 0.25);
    EXPECT_EQ(Call("physics_particle_get_gravity_scale", {}), -1);
    Particle(0, 0);
    Particle(0, 0);
    EXPECT_EQ(Particle(0, 0), -1) << "at the maximum";

    g_CurrentRoom->SetPhysicsWorld(nullptr);
    struct Case {
        const char* name;
        const char* prefix;
    } cases[] = {
        {"physics_particle_create", nullptr}, {"physics_particle_delete", nullptr},
        {"physics_particle_delete_region_circle", nullptr}, {"physics_particle_delete_region_box", nullptr},
        {"physics_particle_delete_region_poly", nullptr}, {"physics_particle_count", nullptr},
        {"physics_particle_set_damping", nullptr}, {"physics_particle_set_gravity_scale", nullptr},
        {"physics_particle_set_max_count", nullptr}, {"physics_particle_set_radius", nullptr},
        {"physics_particle_group_begin", nullptr}, {"physics_particle_group_end", nullptr},
        {"physics_particle_group_join", nullptr}, {"physics_particle_group_delete", nullptr},
        {"physics_particle_group_add_point", nullptr}, {"physics_particle_group_box", nullptr},
        {"physics_particle_group_circle", nullptr}, {"physics_particle_group_polygon", nullptr},
        {"physics_particle_group_count", nullptr}, {"physics_particle_group_get_data", nullptr},
        {"physics_particle_group_get_mass", nullptr}, {"physics_particle_group_get_inertia", nullptr},
        {"physics_particle_group_get_centre_x", nullptr}, {"physics_particle_group_get_centre_y", nullptr},
        {"physics_particle_group_get_vel_x", nullptr}, {"physics_particle_group_get_vel_y", nullptr},
        {"physics_particle_group_get_x", nullptr}, {"physics_particle_group_get_y", nullptr},
        {"physics_particle_group_get_angle", nullptr}, {"physics_particle_get_data_particle", nullptr},
        {"physics_particle_draw", "physics_particles_draw()"}, {"physics_particle_draw_ext", "physics_particles_draw()"},
        {"physics_particle_get_data", "physics_particle_data()"},
        {"physics_particle_get_damping", "physics_particle_damping()"},
        {"physics_particle_get_density", "physics_particle_density()"},
        {"physics_particle_get_gravity_scale", "physics_particle_gravity_scale()"},
        {"physics_particle_get_max_count", "physics_particle_max_count()"},
        {"physics_particle_get_radius", "physics_particle_radius()"},
        {"physics_particle_set_density", "physics_particle_set_radius()"},
        {"physics_particle_get_group_flags", "physics_particle_create()"},
        {"physics_particle_group_get_ang_vel", "physics_particle_group_get_x()"},
        {"physics_particle_set_flags", "physics_particle_group_delete()"},
        {"physics_particle_set_category_flags", "physics_particle_group_delete()"},
        {"physics_particle_set_group_flags", "physics_particle_group_delete()"},
    };
    for (const Case& c : cases) {
        std::string prefix = c.prefix ? c.prefix : std::string(c.name) + "()";
        EXPECT_EQ(CallError(c.name, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
                  prefix + " The current room does not have a physics world representation");
    }
}

} // namespace

namespace {

// Particles drawn with a sprite, read back from the batch before it would be drawn.
class ParticleDrawTest : public ParticleTest {
protected:
    struct Vertex {
        float u, v;
        uint32_t colour;
        float x, y, z;
    };
    TexturePageItem item{};
    CSprite* sprite = nullptr;
    int32_t spriteIndex = -1;

    void SetUp() override {
        ParticleTest::SetUp();
        std::vector<uint32_t> px(16 * 16, 0xFFFFFFFFu);
        int32_t page = GR_Texture_CreateFromPixels(16, 16, px.data(), 16 * 16 * 4, eSurfaceFormat_RGBA8, 0);
        item = {0, 0, 16, 16, 2, 3, 8, 8, 16, 16, static_cast<int16_t>(page)};
        spriteIndex = Sprite_AddEmpty("spr_drop");
        sprite = Sprite_GetByIndex(spriteIndex);
        sprite->frames = static_cast<TexturePageItem**>(MemoryManager_Alloc(sizeof(TexturePageItem*), __FILE__, __LINE__, true));
        sprite->frames[0] = &item;
        sprite->frameCount = 1;
        sprite->xOrigin = 4, sprite->yOrigin = 4;
        GR_Batch_Flush();
    }
    void TearDown() override {
        GR_Batch_Flush();
        Sprite_FreeTable();
        MemoryManager_Free(g_Batch.vertexBlock);
        g_Batch = {};
        GR_Texture_FreeAll();
        ParticleTest::TearDown();
    }
    // Vertices queued by the call.
    std::vector<Vertex> Drawn(const std::function<void()>& draw) {
        GR_Batch_Flush();
        int32_t before = g_Batch.vertexCount;
        draw();
        const auto* v = reinterpret_cast<const Vertex*>(g_Batch.vertexBlock);
        return std::vector<Vertex>(v + before, v + g_Batch.vertexCount);
    }
};

TEST_F(ParticleDrawTest, TypeMaskAndCategoryChooseTheParticles) {
    Particle(100, 50, 0, 7);
    Particle(200, 50, kParticleWall, 7);
    Particle(300, 50, 8, 9);
    struct Case {
        double typeMask, category;
        std::vector<float> lefts;
    } cases[] = {
        {0, 0, {98}},               // only particles without flags
        {kParticleWall, 0, {98, 198}},
        {8 | kParticleWall, 9, {298}},
        {0xff, 0, {98, 198, 298}},
    };
    for (const Case& c : cases) {
        std::vector<Vertex> v = Drawn([&] { Call("physics_particle_draw", {c.typeMask, c.category, double(spriteIndex), 0}); });
        ASSERT_EQ(v.size(), c.lefts.size() * 6) << c.typeMask;
        for (size_t q = 0; q < c.lefts.size(); ++q) EXPECT_FLOAT_EQ(v[q * 6].x, c.lefts[q]) << "x + target x - origin x";
    }
    // One quad: top-left, top-right, bottom-right, bottom-right, bottom-left, top-left, in the
    // particle's colour with its alpha on top.
    std::vector<Vertex> v = Drawn([&] { Call("physics_particle_draw", {0, 0, double(spriteIndex), 5}); });
    ASSERT_EQ(v.size(), 6u);
    const float xs[6] = {98, 106, 106, 106, 98, 98}, ys[6] = {49, 49, 57, 57, 57, 49};
    for (int k = 0; k < 6; ++k) {
        EXPECT_FLOAT_EQ(v[k].x, xs[k]) << k;
        EXPECT_FLOAT_EQ(v[k].y, ys[k]) << k;
    }
    EXPECT_EQ(v[0].colour, 0x7f123456u) << "the batcher's 0xAABBGGRR";
    EXPECT_FLOAT_EQ(v[2].u, 1.0f);

    // Scaled and coloured by the call.
    v = Drawn([&] {
        Call("physics_particle_draw_ext", {0, 0, double(spriteIndex), 0, 2, 3, 0, 0x0000ff, 1});
    });
    ASSERT_EQ(v.size(), 6u);
    EXPECT_FLOAT_EQ(v[0].x, 96);
    EXPECT_FLOAT_EQ(v[1].x, 112);
    EXPECT_FLOAT_EQ(v[2].y, 47 + 24);
    EXPECT_EQ(v[0].colour & 0xffffff, 0x0000ffu);
    EXPECT_TRUE(Drawn([&] { Call("physics_particle_draw", {0, 0, 99, 0}); }).empty()) << "no such sprite";
}

} // namespace
