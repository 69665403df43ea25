// Sequence elements drawn by the layer renderer on the CPU device and compared with PNGs:
// graphic tracks with their transforms and colours, a nested sequence, clip masks nested two
// deep, a text track and a particle track.
#include <gtest/gtest.h>

#include <vector>

#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Particle/Particle_Asset.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Particle/Particle_RunnerImages.h"
#include "Files/Particle/Particle_Shapes.h"
#include "Files/Particle/Particle_Simulation.h"
#include "Files/Particle/Particle_System.h"
#include "Files/Particle/Particle_Type.h"
#include "Files/Room/Room_LayerRender.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Sequence/Sequence_Class.h"
#include "Files/Sequence/Sequence_Manager.h"
#include "Files/Sequence/Sequence_Track.h"
#include "Files/Sprite/Sprite_Class.h"
#include "common/TestSprites.h"
#include "runner/Files/Room/RoomDrawFixture.h"

namespace {

constexpr int32_t kSequenceW = 64, kSequenceH = 48;

class LayerSequenceRenderTest : public RoomDrawScene {
protected:
    CRoom* room = nullptr;
    CRoomLayer* layer = nullptr;
    int32_t quarters = -1, disc = -1;

    void SetUp() override {
        RoomDrawScene::SetUp();
        Layer_InitPools();
        BackBuffer(kSequenceW, kSequenceH);
        g_SpriteCullOff = 0;
        g_GR_Depth = 0;
        GameSpeed_SetFPS(60);
        // An 8 x 8 sprite of four coloured quarters (origin at its centre), so that turns and
        // tints show, and a 12 x 12 disc with a transparent outside for masks.
        std::vector<uint32_t> px(64);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x)
                px[size_t(y * 8 + x)] = y < 4 ? (x < 4 ? 0xFFFFFFFFu : 0xFF0000FFu) : (x < 4 ? 0xFF00FF00u : 0xFFFF0000u);
        TestSprite t;
        t.width = t.height = 8;
        t.xOrigin = t.yOrigin = 4;
        t.texture = GR_Texture_CreateFromPixels(8, 8, px.data(), 256, eSurfaceFormat_RGBA8, 0);
        quarters = Sprite_Add(t);
        std::vector<uint32_t> round(144);
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 12; ++x)
                round[size_t(y * 12 + x)] = (x - 5.5f) * (x - 5.5f) + (y - 5.5f) * (y - 5.5f) < 30 ? 0xFFFFFFFFu : 0;
        TestSprite d;
        d.width = d.height = 12;
        d.texture = GR_Texture_CreateFromPixels(12, 12, round.data(), 12 * 12 * 4, eSurfaceFormat_RGBA8, 0);
        disc = Sprite_Add(d);
        room = new CRoom();
        room->width = kSequenceW, room->height = kSequenceH;
        g_CurrentRoom = room;
        layer = Layer_Create(room, 0, "Sequences", LAYER_KIND_ROOM);
        Draw_Clear(0x202020);
    }
    void TearDown() override {
        g_CurrentRoom = nullptr;
        Layer_ClearRoom(room);
        delete room;
        Sequence_Free();
        Sprite_FreeAll();
        SequenceTrackStack_Free();
        RoomDrawScene::TearDown();
    }
    static CSequence* NewSequence() {
        CSequence* s = g_SequenceManager.CreateSequence();
        s->length = 60;
        s->playbackSpeedType = 1;
        s->playbackSpeed = 1;
        return s;
    }
    template <typename Track>
    static Track* Attach(VXObjectBase* parent, Track* t) {
        if (parent->m_objectKind == OBJECT_KIND_SEQUENCE) Sequence_AttachTrack(static_cast<CSequence*>(parent), t, true);
        else SequenceTrack_AttachTrack(static_cast<CSequenceBaseTrack*>(parent), t, true);
        return t;
    }
    template <typename Track, typename Key>
    static Track* Keyed(VXObjectBase* parent, Key* key) {
        auto* t = Attach(parent, new Track());
        key->channel = 0;
        KeyframeChannelMap* map = KeyframeChannelMap_Create();
        map->Insert(0, key);
        t->GetKeyframeStore()->AddKeyframe(0, 60, false, false, map);
        return t;
    }
    static CSequenceGraphicTrack* Graphic(VXObjectBase* parent, int32_t sprite) {
        auto* key = new CGraphicTrackKey();
        key->spriteIndex = sprite;
        return Keyed<CSequenceGraphicTrack>(parent, key);
    }
    // A constant parameter of an id on a track.
    static void Param(CSequenceBaseTrack* track, int32_t id, std::initializer_list<float> values) {
        auto* t = Attach(track, new CSequenceRealTrack());
        t->subType = id;
        KeyframeChannelMap* map = KeyframeChannelMap_Create();
        int32_t channel = 0;
        for (float v : values) {
            auto* key = new CRealTrackKey();
            key->channel = channel++;
            key->value = v;
            map->Insert(key->channel, key);
        }
        t->GetKeyframeStore()->AddKeyframe(0, 60, false, false, map);
    }
    static void ColourParam(CSequenceBaseTrack* track, int32_t id, uint32_t colour) {
        auto* key = new CColorTrackKey();
        key->colour = static_cast<int32_t>(colour);
        Keyed<CSequenceColorTrack>(track, key)->subType = id;
    }
    SequenceElement* Place(CSequence* s, float x, float y) {
        SequenceElement* e = Layer_NewSequenceElement();
        e->sequence = s->index;
        e->x = x;
        e->y = y;
        Layer_AddElement(room, layer, e, true);
        return e;
    }
    void DrawRoom() {
        g_SequenceManager.UpdateInstances(room);
        const float rect[4] = {0, 0, float(kSequenceW), float(kSequenceH)};
        DrawLayers(rect, 3);
        EXPECT_EQ(SequenceTrackStack.count, 0);
        EXPECT_EQ(g_RenderStateManager.Depth(), 0);
    }
};

TEST_F(LayerSequenceRenderTest, GraphicTracksWithTransformAndColour) {
    CSequence* s = NewSequence();
    CSequenceGraphicTrack* plain = Graphic(s, quarters);
    Param(plain, 14, {8, 8});
    CSequenceGraphicTrack* turned = Graphic(s, quarters);
    Param(turned, 14, {24, 10});
    Param(turned, 8, {90});
    Param(turned, 15, {2, 1});
    ColourParam(turned, 10, 0xFF00FFFFu); // multiply: keep red and green
    CSequenceGraphicTrack* faded = Graphic(s, quarters);
    Param(faded, 14, {36, 10});
    ColourParam(faded, 10, 0x80FFFFFFu);  // half alpha
    ColourParam(faded, 9, 0x00000040u);   // add a little red
    SequenceElement* e = Place(s, 2, 20);
    e->xscale = 1.5f;
    DrawRoom();
    ExpectFrame("sequence_graphic_tracks");
}

TEST_F(LayerSequenceRenderTest, NestedSequence) {
    CSequence* inner = NewSequence();
    Param(Graphic(inner, quarters), 14, {4, 4});
    Param(Graphic(inner, disc), 14, {10, 0});
    CSequence* outer = NewSequence();
    outer->xorigin = -4;
    auto* key = new CSequenceTrackKey();
    key->sequence = inner->index;
    auto* nesting = Keyed<CSequenceSequenceTrack>(outer, key);
    Param(nesting, 14, {8, 8});
    Param(nesting, 8, {-30});
    Place(outer, 10, 10);
    DrawRoom();
    ExpectFrame("sequence_nested");
}

TEST_F(LayerSequenceRenderTest, ClipMasksNestedTwoDeep) {
    CSequence* s = NewSequence();
    auto* outerClip = Attach(s, new CSequenceClipMaskTrack());
    auto* outerMask = Attach(outerClip, new CSequenceClipMask_MaskTrack());
    auto* outerSubject = Attach(outerClip, new CSequenceClipMask_SubjectTrack());
    CSequenceGraphicTrack* big = Graphic(outerMask, disc);
    Param(big, 15, {3, 3});
    // The subject: a stretched sprite and, inside it, a second clip mask with a smaller disc.
    CSequenceGraphicTrack* backdrop = Graphic(outerSubject, quarters);
    Param(backdrop, 14, {18, 18});
    Param(backdrop, 15, {5, 5});
    auto* innerClip = Attach(outerSubject, new CSequenceClipMaskTrack());
    auto* innerMask = Attach(innerClip, new CSequenceClipMask_MaskTrack());
    auto* innerSubject = Attach(innerClip, new CSequenceClipMask_SubjectTrack());
    Param(Graphic(innerMask, disc), 14, {14, 14});
    CSequenceGraphicTrack* inside = Graphic(innerSubject, quarters);
    Param(inside, 14, {20, 20});
    Param(inside, 15, {2, 2});
    Param(inside, 8, {45});
    Place(s, 6, 4);
    DrawRoom();
    ExpectFrame("sequence_clip_masks");
}

TEST_F(LayerSequenceRenderTest, TextTrack) {
    CSequence* s = NewSequence();
    auto* key = new CTextTrackKey();
    key->text = MemoryManager_Strdup("Seq");
    key->origin = 4;
    auto* text = Keyed<CSequenceTextTrack>(s, key);
    Param(text, 14, {32, 24});
    ColourParam(text, 10, 0xFF40FFFFu);
    Place(s, 0, 0);
    DrawRoom();
    ExpectFrame("sequence_text_track");
}

TEST_F(LayerSequenceRenderTest, ParticleTrack) {
    RunnerImages_Init(g_RunnerImageTable);
    Particle_CreateShapeTextures();
    auto* asset = new ParticleSystemAsset();
    const int32_t assetIndex = ParticleSystemAsset_Append(asset);
    CSequence* s = NewSequence();
    auto* key = new CParticleTrackKey();
    key->particleSystemIndex = assetIndex;
    auto* track = Keyed<CSequenceParticleTrack>(s, key);
    Param(track, 14, {20, 16});
    Param(track, 8, {90});
    SequenceElement* e = Place(s, 8, 8);
    g_SequenceManager.UpdateInstances(room);
    CSequenceInstance* instance = g_SequenceManager.GetInstance(e->instanceId);
    const int32_t system = instance->evalRoot->values.kindValues.words[0];
    ASSERT_TRUE(ParticleSystem_Exists(system)) << "the track made a system of its own";
    EXPECT_FALSE(ParticleSystem_Get(system)->automaticDraw);
    EXPECT_FALSE(ParticleSystem_Get(system)->automaticUpdate);
    // Particles in the system's own space: the track's place and turn carry them.
    const int32_t type = ParticleType_Create();
    ParticleType_SetShape(type, 1);
    ParticleType_SetSize(type, 0.2f, 0.2f, 0, 0);
    ParticleSystem_CreateParticlesColour(system, 0, 0, type, 0x40E0FF, 1);
    ParticleSystem_CreateParticlesColour(system, 12, 0, type, 0xFF8040, 1);
    DrawRoom();
    ExpectFrame("sequence_particle_track");
    ParticleSystem_DestroyAll();
    ParticleType_FreeAll();
    Particle_FreeShapeTextures();
    ParticleSystemAsset_Free(asset);
    delete asset;
}

} // namespace
