// texturegroup_add and texturegroup_delete: definitions given as JSON text and as structs, with
// image files in the bundle and save area and buffers as sources, on the CPU device with the load
// manager of the texture fixture.
#include <cstring>
#include <string>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Function/Function_Graphics_Arrays.h"
#include "Files/Function/Function_Graphics_TextureGroup.h"
#include "Files/Function/Function_Json.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Sequence/Sequence_Class.h"
#include "Files/Sequence/Sequence_Keys.h"
#include "Files/Sequence/Sequence_KeyframeStore.h"
#include "Files/Sequence/Sequence_Track.h"
#include "Files/Sprite/Sprite_NineSlice.h"
#include "Platform/MemoryManager.h"
#include "runner/Files/Sprite/SpriteLoadFixture.h"

using datafile::Writer;

namespace {

class TextureGroupAddTest : public SpriteLoadTest {
protected:
    BuiltinCall call;
    int32_t buffer = -1;

    void SetUp() override {
        SpriteLoadTest::SetUp();
        Writer w;
        w.TextureGroups({{"Default", "", "", 0, {}, {}, {}, {}}});
        LoadFile(w);
        WriteFile("strip.png", Png(16, 8, 0xFF00FF00u));
        manager.asynchronous = false;
    }
    void TearDown() override {
        if (buffer >= 0) DestroyBuffer(buffer);
        SpriteLoadTest::TearDown();
    }

    // texturegroup_add(name, "strip.png", json); the error message, or "<no error>".
    std::string Add(const char* name, const std::string& json, const char* source = "strip.png") {
        return ErrorFrom([&] { call.Run("texturegroup_add", {Text(name), Text(source), Text(json.c_str())}); });
    }
    static CSprite* Named(const char* name) { return Sprite_GetByIndex(Sprite_Find(name)); }
    static std::vector<uint8_t> Mask(const CSprite* s, int32_t i) {
        return std::vector<uint8_t>(s->masks[i].bits, s->masks[i].bits + s->masks[i].size);
    }
    int32_t MakeBuffer(const std::vector<uint8_t>& bytes) {
        buffer = CreateBuffer(int32_t(bytes.size()), eBuffer_Fixed, 1);
        IBuffer* b = GetBufferByIndex(buffer);
        std::memcpy(b->m_pData, bytes.data(), bytes.size());
        return buffer;
    }
    static RValue BufferRef(int32_t index) {
        RValue v;
        v.flags = 0;
        v.kind = VALUE_REF;
        v.v64 = int64_t(REFTAG_BUFFER) << 32 | uint32_t(index);
        return v;
    }
    static int64_t TotalUsed() {
        int64_t total = 0;
        MemoryManager_DumpStats(
            [](void* context, const char* key, int64_t value) -> int64_t {
                if (std::strcmp(key, "totalUsed") == 0) *static_cast<int64_t*>(context) = value;
                return 0;
            },
            &total, true);
        return total;
    }
};

TEST_F(TextureGroupAddTest, BoundingBoxesTakeDefaultsAndSwappedSides) {
    struct Case {
        const char* json;
        float left, top, right, bottom;
    } cases[] = {
        {R"({"width": 8, "height": 6})", 0, 0, 7, 5},
        {R"({"width": 8, "height": 6, "bbox_left": 10, "bbox_right": 2})", 2, 0, 10, 5},
        {R"({"width": 8, "height": 6, "bbox_top": 4, "bbox_bottom": 1.5})", 0, 1.5f, 7, 4},
        {R"({"width": 8, "height": 6, "bbox_left": 3.4028235e38, "bbox_top": 2})", 0, 2, 7, 5},
    };
    int32_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        std::string group = "g" + std::to_string(n++);
        ASSERT_EQ(Add(group.c_str(), std::string(R"({"sprites": {")") + group + R"(": )" + c.json + "}}"), "<no error>");
        CSprite* s = Named(group.c_str());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->bboxLeft, c.left);
        EXPECT_EQ(s->bboxTop, c.top);
        EXPECT_EQ(s->bboxRight, c.right);
        EXPECT_EQ(s->bboxBottom, c.bottom);
        EXPECT_EQ(s->maskCount, 0) << "no kind and no masks: none made";
    }
}

TEST_F(TextureGroupAddTest, FramesTakeTheSpriteSizeAndTheGroupTextures) {
    WriteFile("second.png", Png(8, 8, 0xFFFF0000u));
    RValue sources;
    sources.flags = 0;
    RValue_InitUndefined(&sources);
    Array_CreateFromReals(&sources, 0);
    RValue first = Text("strip.png"), second = Text("second.png");
    Array_AppendValue(&sources, &first);
    Array_AppendValue(&sources, &second);
    RValue_Release(&first);
    RValue_Release(&second);
    const char* json = R"({"sprites": {"hero": {"width": 8, "height": 8, "xoffset": 4, "frame_speed": 12,
        "rotated_bounds": true, "frames": [{"x": 8, "y": 0}, 5, {"tp": 1, "w": 4, "crop_width": 3},
        {"tp": 7}, {"x": 70000, "texture": 0}]}}})";
    Log().clear();
    EXPECT_EQ(ErrorFrom([&] { call.Run("texturegroup_add", {Text("Heroes"), sources, Text(json)}); }), "<no error>");
    int32_t index = -1;
    TextureGroup* group = TextureGroup_FindByName("heroes", &index);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->textureCount, 2);
    CSprite* s = Named("hero");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->xOrigin, 4);
    EXPECT_EQ(s->playbackSpeed, 12);
    EXPECT_EQ(s->collisionKind, 2) << "rotated_bounds";
    ASSERT_EQ(s->frameCount, 4) << "the number is skipped";
    EXPECT_EQ(s->frames[0]->sourceX, 8);
    EXPECT_EQ(s->frames[0]->sourceWidth, 8);
    EXPECT_EQ(s->frames[0]->boundingHeight, 8);
    EXPECT_EQ(s->frames[0]->texture, group->textures[0]);
    EXPECT_EQ(s->frames[1]->texture, group->textures[1]);
    EXPECT_EQ(s->frames[1]->sourceWidth, 4);
    EXPECT_EQ(s->frames[1]->targetWidth, 3);
    EXPECT_EQ(s->frames[2]->texture, -1) << "a tp outside the textures: none";
    EXPECT_EQ(s->frames[3]->sourceX, 0) << "too large for the 16-bit field: the default";
    EXPECT_EQ(s->frames[3]->texture, 0);
    EXPECT_TRUE(Logged("frame texture index 7 for sprite \"hero\" is outside the group's 2 textures\n")) << Log();
    EXPECT_TRUE(Logged("frame definition key \"x\" for sprite \"hero\" has value 70000 outside 0 to 65535\n"));
    EXPECT_TRUE(TexturePageItem_IsKnown(s->frames[0])) << "the runner's own item: a texture argument";
    // The group's sprite list, and its pages loading from the files.
    ASSERT_EQ(group->spriteCount, 1);
    EXPECT_EQ(group->sprites[0], Sprite_Find("hero"));
    EXPECT_EQ(call.Run("texturegroup_load", {Text("Heroes")}).real, 0);
    EXPECT_EQ(GR_Texture_Exists(group->textures[1])->width, 8);
}

TEST_F(TextureGroupAddTest, MasksFromArraysAndShapes) {
    const char* json = R"({"sprites": {
        "ellipse": {"width": 4, "height": 4, "bbox_kind": 2},
        "diamond": {"width": 5, "height": 5, "bbox_kind": 3},
        "three": {"width": 8, "height": 2, "bbox_kind": 0, "frames": [{}, {}, {}],
                  "collision_masks": [[255, 1], [2, 3, 4]]},
        "one": {"width": 8, "height": 1, "collision_mask": [129], "collision_masks": [7]},
        "huge": {"width": 4, "height": 4, "bbox_right": 1e9, "bbox_kind": 2},
        "spine": {"width": 2, "height": 2, "bbox_kind": 4}}})";
    Log().clear();
    ASSERT_EQ(Add("Masks", json), "<no error>");
    CSprite* e = Named("ellipse");
    ASSERT_EQ(e->maskCount, 1);
    EXPECT_EQ(Mask(e, 0), (std::vector<uint8_t>{0x60, 0xF0, 0xF0, 0x60})) << "corners clear, centre set";
    EXPECT_TRUE(e->masksBuilt);
    CSprite* d = Named("diamond");
    EXPECT_EQ(Mask(d, 0), (std::vector<uint8_t>{0x20, 0x70, 0xF8, 0x70, 0x20}));
    CSprite* t = Named("three");
    ASSERT_EQ(t->maskCount, 3);
    EXPECT_TRUE(t->separateMasks);
    EXPECT_EQ(Mask(t, 0), (std::vector<uint8_t>{255, 1}));
    EXPECT_EQ(Mask(t, 1), (std::vector<uint8_t>{2, 3}));
    EXPECT_EQ(Mask(t, 2), (std::vector<uint8_t>{0, 0}));
    EXPECT_TRUE(Logged("error unexpected number of masks for sprite \"three\" expected 3 got 2\n")) << Log();
    EXPECT_TRUE(Logged("error unexpected size of mask 1 for sprite \"three\" expected 2 got 3\n"));
    CSprite* o = Named("one");
    ASSERT_EQ(o->maskCount, 1);
    EXPECT_EQ(Mask(o, 0), (std::vector<uint8_t>{129}));
    EXPECT_TRUE(Logged("sprite \"one\" collision_masks entry should be an array\n"));
    EXPECT_EQ(Named("huge")->maskCount, 0);
    EXPECT_TRUE(Logged("sprite \"huge\" bounding box of 1000000000 x 4 pixels is too large for a collision mask\n"));
    EXPECT_TRUE(Logged("error unable to set a spine collision for sprite \"spine\"\n"));
    EXPECT_EQ(Mask(Named("spine"), 0), (std::vector<uint8_t>{0, 0}));
}

TEST_F(TextureGroupAddTest, ProblemsArePrintedOrRaisedAndTheGroupStays) {
    Log().clear();
    const char* json = R"({"bogus": 1, "sprites": {"kept": {"width": 2, "height": 2, "what": 1,
        "frames": 3, "nineslice": {"left": 1, "tilemode_centre": 2, "odd": 0}}, "number": 5}})";
    EXPECT_EQ(Add("Broken", json), "unknown texture group style key bogus");
    ASSERT_TRUE(TextureGroup_FindByName("Broken"));
    CSprite* kept = Named("kept");
    ASSERT_NE(kept, nullptr) << "the sprites are made before the error is raised";
    ASSERT_NE(kept->nineSlice, nullptr);
    EXPECT_TRUE(kept->nineSlice->enabled);
    EXPECT_EQ(kept->nineSlice->left, 1);
    EXPECT_EQ(kept->nineSlice->right, -1);
    EXPECT_EQ(kept->nineSlice->tileModes[4], 2);
    for (const char* line : {"unknown sprite definition key \"what\" for sprite \"kept\"\n",
                             "sprite \"kept\" frames entry should be an array\n",
                             "unknown nineslice definition key \"odd\" for sprite \"kept\"\n",
                             "sprite definition for \"number\" must be a struct\n"})
        EXPECT_TRUE(Logged(line)) << line << Log();
    EXPECT_EQ(TextureGroup_FindByName("Broken")->spriteCount, 1);

    struct Case {
        const char* name;
        const char* json;
        const char* source;
        const char* error;
    } cases[] = {
        {"broken", "{}", "strip.png", "texturegroup_add(): error - texture group with name \"broken\" already exists\n"},
        {"NoFile", "{}", "missing.png", "unable to find texture missing.png\n"},
        {"BadJson", "{\"sprites\": ", "strip.png", "json parsing error - unexpected end of data"},
        {"Fine", "{\"sprites\": {\"n\": 5}}", "strip.png", "<no error>"},
        {"Empty", "[]", "strip.png", "<no error>"},
    };
    for (const Case& c : cases) EXPECT_EQ(Add(c.name, c.json, c.source), c.error) << c.name;
    EXPECT_TRUE(TextureGroup_FindByName("NoFile")) << "registered with what was made";
    EXPECT_EQ(TextureGroup_FindByName("NoFile")->textureCount, 0);
    for (const char* name : {"NoFile", "BadJson", "Broken"}) EXPECT_EQ(call.Run("texturegroup_delete", {Text(name)}).real, 1);
    EXPECT_EQ(Named("kept"), nullptr);
    EXPECT_EQ(call.Run("texturegroup_delete", {Text("Default")}).real, 0) << "a group of the data file";
    EXPECT_EQ(call.Run("texturegroup_delete", {Text("nope")}).real, 0);
}

TEST_F(TextureGroupAddTest, DefinitionsAsStructsAndFilesFromTheSaveArea) {
    std::vector<uint8_t> png = Png(4, 4, 0xFF0000FFu);
    ASSERT_TRUE(WriteSaveFile("saved.png", png.data(), png.size()));
    RValue definition;
    definition.flags = 0;
    RValue_InitUndefined(&definition);
    ASSERT_TRUE(JsonParseText(&definition, R"({"sprites": {"s": {"width": 4, "height": 4, "frames": [{}]}}})"));
    EXPECT_EQ(ErrorFrom([&] { call.Run("texturegroup_add", {Text("Saved"), Text("saved.png"), definition}); }),
              "<no error>");
    TextureGroup* group = TextureGroup_FindByName("Saved");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(call.Run("texturegroup_load", {Text("Saved")}).real, 0);
    EXPECT_EQ(GR_Texture_Exists(group->textures[0])->width, 4);
}

TEST_F(TextureGroupAddTest, BufferSourcesAreHeldUntilDeleteAndEverythingIsReleased) {
    int32_t index = MakeBuffer(Png(8, 8, 0xFFFFFFFFu));
    IBuffer* b = GetBufferByIndex(index);
    int32_t refs = b->m_RefCount;
    int32_t sprites = g_SpriteCount;
    // One definition struct for every round: parsing text makes collected objects each time.
    RValue definition;
    definition.flags = 0;
    RValue_InitUndefined(&definition);
    ASSERT_TRUE(JsonParseText(&definition, R"({"sprites": {"a": {"width": 8, "height": 8, "frames": [{}],
        "bbox_kind": 2}, "b": {"width": 2, "height": 2, "frames": [{}, {}]}}})"));
    auto round = [&] {
        EXPECT_EQ(ErrorFrom([&] { call.Run("texturegroup_add", {Text("Buf"), BufferRef(index), definition}); }),
                  "<no error>");
        EXPECT_EQ(b->m_RefCount, refs + 1);
        EXPECT_EQ(call.Run("texturegroup_load", {Text("Buf")}).real, 0);
        EXPECT_EQ(call.Run("texture_is_ready", {Text("Buf")}).real, 1);
        EXPECT_EQ(call.Run("texturegroup_delete", {Text("buf")}).real, 1);
        EXPECT_EQ(b->m_RefCount, refs);
        EXPECT_FALSE(Sprite_Exists(sprites));
        EXPECT_FALSE(TextureGroup_FindByName("Buf"));
    };
    round();
    int64_t before = TotalUsed();
    round();
    // Deleted sprites leave empty slots at the end of the table, whose two arrays grow by them.
    EXPECT_EQ(TotalUsed() - before, int64_t(2 * 2 * sizeof(void*))) << "textures, items, masks and sprites released";
    // A bad reference raises after the group is registered; the held buffer stays held.
    RValue bad = BufferRef(999);
    EXPECT_EQ(ErrorFrom([&] {
                  RValue list;
                  list.flags = 0;
                  RValue_InitUndefined(&list);
                  Array_CreateFromReals(&list, 0);
                  RValue good = BufferRef(index);
                  Array_AppendValue(&list, &good);
                  Array_AppendValue(&list, &bad);
                  call.Run("texturegroup_add", {Text("Bad"), list, Text("{}")});
              }),
              "invalid buffer reference");
    EXPECT_EQ(b->m_RefCount, refs + 1);
    EXPECT_EQ(call.Run("texturegroup_delete", {Text("Bad")}).real, 1);
    EXPECT_EQ(b->m_RefCount, refs);
}

TEST_F(TextureGroupAddTest, MessagesAndFrameTimingMakeTheSpriteSequence) {
    const char* json = R"({"sprites": {
        "talk": {"width": 4, "height": 4, "frame_speed": 12, "xoffset": 2, "frames": [{}, {}, {}],
                 "messages": [{"frame": 5, "message": "a"}, {"frame": 5, "message": "b"},
                              {"frame": 6, "message": "c"}, {"frame": 5, "message": "d"}, {"frame": 1, "odd": 1}]},
        "timed": {"width": 4, "height": 4, "frames": [{}, {}],
                  "frame_info": [{"frame": 0, "duration": 3, "image_index": 1}, {"frame": 3}, {"frame": 0}]},
        "plain": {"width": 4, "height": 4, "frames": [{}]}}})";
    Log().clear();
    ASSERT_EQ(Add("Seq", json), "<no error>");
    EXPECT_EQ(Named("plain")->sequence, nullptr) << "neither messages nor frame info";
    EXPECT_TRUE(Logged("unknown broadcast message definition key \"odd\" for sprite \"talk\"\n")) << Log();

    CSequence* talk = Named("talk")->sequence;
    ASSERT_NE(talk, nullptr);
    EXPECT_EQ(talk->loopmode, 1);
    EXPECT_EQ(talk->playbackSpeed, 12);
    EXPECT_EQ(talk->length, 3);
    EXPECT_EQ(talk->xorigin, 2);
    EXPECT_EQ(talk->width, 4);
    // Frame 5 holds "a" and "b"; "d" at 5 again after 6 is dropped; frame 1's message has no text.
    auto* messages = static_cast<CKeyFrameStore<CMessageEventKey>*>(talk->messageEventKeyframes);
    ASSERT_EQ(messages->count, 3);
    struct Expected {
        float time;
        std::vector<std::string> texts;
    } expected[] = {{1, {"<none>"}}, {5, {"a", "b"}}, {6, {"c"}}};
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Keyframe<CMessageEventKey>* k = messages->KeyframeAt(i);
        EXPECT_EQ(k->frame, expected[i].time);
        EXPECT_EQ(k->length, 0);
        CMessageEventKey* key = k->GetFirstKey();
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->channel, int32_t(expected[i].time));
        std::vector<std::string> texts;
        for (int32_t m = 0; m < key->messageCount; ++m) texts.push_back(key->messages[m] ? key->messages[m] : "<none>");
        EXPECT_EQ(texts, expected[i].texts);
    }
    // Without frame info: one key per frame, each one frame long.
    auto* track = dynamic_cast<CSequenceSpriteFramesTrack*>(talk->firstTrack);
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->Store()->count, 3);
    for (int32_t f = 0; f < 3; ++f) {
        Keyframe<CSpriteFramesTrackKey>* k = track->Store()->KeyframeAt(f);
        EXPECT_EQ(k->frame, f);
        EXPECT_EQ(k->length, 1);
        EXPECT_EQ(k->GetFirstKey()->imageIndex, f);
    }
    // With frame info: its keys; a struct without members takes its own place, and a key for a
    // time already taken is not added.
    CSequence* timed = Named("timed")->sequence;
    ASSERT_NE(timed, nullptr);
    auto* frames = dynamic_cast<CSequenceSpriteFramesTrack*>(timed->firstTrack);
    ASSERT_NE(frames, nullptr);
    ASSERT_EQ(frames->Store()->count, 2);
    EXPECT_EQ(frames->Store()->KeyframeAt(0)->length, 3);
    EXPECT_EQ(frames->Store()->KeyframeAt(0)->GetFirstKey()->imageIndex, 1);
    EXPECT_EQ(frames->Store()->KeyframeAt(1)->frame, 3);
    EXPECT_EQ(frames->Store()->KeyframeAt(1)->length, 1);
    EXPECT_EQ(frames->Store()->KeyframeAt(1)->GetFirstKey()->imageIndex, 1);
    EXPECT_EQ(call.Run("texturegroup_delete", {Text("Seq")}).real, 1);
}

} // namespace
