// The skeleton animation built-ins over recording stand-ins of the skeleton data and the skeleton
// state, on instances of the command fixture's room; then the same tables on real skeletons.
#include <string>
#include <vector>

#include "Files/Animation/Kit/Kit.h"
#include "Files/Animation/SkeletonInstance_Class.h"
#include "Files/Animation/SkeletonSkin_Class.h"
#include "Files/Animation/SkeletonSprite_Class.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_String.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_Data_Structures.h"
#include "common/TestFiles.h"
#include "datafile/SkeletonWriter.h"
#include "runner/Files/Animation/SkeletonTestData.h"
#include "runner/BuiltinCall.h"
#include "runner/Files/Function/GameFixture.h"

namespace {

// Records every call as text; answers from its own fields.
class RecordingState : public CSkeletonInstance {
public:
    std::vector<std::string>* log;
    explicit RecordingState(std::vector<std::string>* calls) : log(calls) {}

    float frames = 30, position = 15;
    bool mixed = false;
    std::vector<std::string> made;  // attachments made from sprites
    std::vector<float> polygon;     // one bounding polygon, "poly"

    void Note(std::string text) { log->push_back(std::move(text)); }
    static std::string N(double d) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", d);
        return text;
    }

    void UpdateForInstance(CInstance*) override { Note("update"); }
    bool SetAnimation(const char* name, bool loop, CInstance*) override {
        Note(std::string("set_animation ") + name + " " + std::to_string(loop));
        return mixed;
    }
    bool SetAnimationExt(const char* name, int32_t track, bool loop, CInstance*) override {
        Note(std::string("set_animation_ext ") + name + " " + std::to_string(track) + " " + std::to_string(loop));
        return mixed;
    }
    const char* GetAnimation(int32_t track) override { return track == 0 ? "walk" : ""; }
    void SetMix(const char* from, const char* to, float d) override {
        Note(std::string("mix ") + from + " " + to + " " + N(d));
    }
    void ClearTrack(int32_t track, bool reset, float d) override {
        Note("clear " + std::to_string(track) + " " + std::to_string(reset) + " " + N(d));
    }
    float GetFrameCount(CSprite*, int32_t) override { return frames; }
    float GetPosition(int32_t) override { return position; }
    void SetFrame(int32_t track, float frame) override { Note("set_frame " + std::to_string(track) + " " + N(frame)); }
    bool IsFinished(int32_t) override { return true; }
    bool IsLooping(int32_t) override { return true; }
    float GetAnimationDuration(const char*) override { return 1.5f; }
    int32_t GetAnimationFrames(const char*) override { return 45; }
    std::vector<float> GetEventFrames(const char*, const char* event) override {
        return std::string(event) == "step" ? std::vector<float>{3, 18} : std::vector<float>{};
    }
    void SetSkinByName(const char* name) override { Note(std::string("skin ") + (name ? name : "null")); }
    void SetSkinStruct(VXObjectBase*) override { Note("skin struct"); }
    const char* GetSkin() override { return "default"; }
    VXObjectBase* CreateSkin(const char* name, const char* const* skins, int32_t count) override {
        std::string line = std::string("create_skin ") + name;
        for (int32_t k = 0; k < count; ++k) line += std::string(" ") + skins[k];
        Note(line);
        return new VXObjectBase(OBJECT_KIND_SKELETON_SKIN);
    }
    void CreateSpriteAttachment(const char* name, CSprite*, int32_t frame, float xo, float yo, float xs, float ys,
                                float angle, uint32_t colour, float alpha, bool replace) override {
        char text[200];
        std::snprintf(text, sizeof text, "attach %s %d %g %g %g %g %g %08X %g %d", name, frame, xo, yo, xs, ys, angle,
                      colour, alpha, replace);
        Note(text);
        made.push_back(name);
    }
    bool DestroyAttachment(const char* name) override {
        for (auto it = made.begin(); it != made.end(); ++it)
            if (*it == name) {
                made.erase(it);
                return true;
            }
        return false;
    }
    const char* FindAttachment(const char*, const char* name, bool) override {
        for (const std::string& m : made)
            if (m == name) return m.c_str();
        return nullptr;
    }
    const char* GetAttachment(const char*) override { return "hand"; }
    void SetAttachment(const char* slot, const char* name, bool) override {
        Note(std::string("show ") + slot + " " + (name ? name : "null"));
    }
    void SetDrawCollision(bool on) override { Note("draw_collision " + std::to_string(on)); }
    bool GetBoneData(const char* bone, int32_t) override { return std::string(bone) == "root"; }
    bool SetBoneData(const char* bone, int32_t) override { return std::string(bone) == "root"; }
    bool GetBoneState(CInstance*, const char* bone, int32_t) override { return std::string(bone) == "root"; }
    bool SetBoneState(CInstance*, const char* bone, int32_t) override { return std::string(bone) == "root"; }
    uint32_t GetSlotColour(const char*) override { return 0xFF102030u; }
    float GetSlotAlpha(const char*) override { return 0.5f; }
    void SetSlotColour(const char* slot, int32_t colour) override { Note(std::string("colour ") + slot + " " + std::to_string(colour)); }
    void SetSlotAlpha(const char* slot, float alpha) override { Note(std::string("alpha ") + slot + " " + N(alpha)); }
    void GetSlotData(int32_t) override { Note("slot_data_instance"); }
    int32_t GetNumBounds() override { return polygon.empty() ? 0 : 1; }
    bool GetBounds(int32_t index, const char** name, int32_t* count, std::vector<float>* points) override {
        if (index != 0 || polygon.empty()) return false;
        *name = "poly";
        *count = int32_t(polygon.size() / 2);
        if (points) *points = polygon;
        return true;
    }
    bool GetMinMax(float* a, float* b, float* c, float* d) override {
        if (polygon.empty()) return false;
        *a = -1, *b = -2, *c = 3, *d = 4;
        return true;
    }
    void DrawInstance(const char* animation, const char*, float, float x, float y, float, float, float, uint32_t,
                      float) override {
        Note(std::string("draw_instance ") + animation + " " + N(x) + " " + N(y));
    }
};

class RecordingData : public CSkeletonSprite {
public:
    std::vector<std::string> calls;
    RecordingState* last = nullptr;

    CSkeletonInstance* CreateInstance() override {
        calls.push_back("create_state");
        last = new RecordingState(&calls);
        return last;
    }
    void ListAnimations(int32_t) override { calls.push_back("list_animations"); }
    void ListSkins(int32_t) override { calls.push_back("list_skins"); }
    void ListBones(int32_t) override { calls.push_back("list_bones"); }
    void ListSlots(int32_t) override { calls.push_back("list_slots"); }
    void GetSlotData(int32_t) override { calls.push_back("slot_data"); }
    void FindSlotsAtPoint(CInstance*, const char*, const char*, float, float, float, float, float x, float y,
                          int32_t) override {
        calls.push_back("find " + RecordingState::N(x) + " " + RecordingState::N(y));
    }
    void Draw(const char* animation, const char*, float, float, float, float, float, float, uint32_t, float,
              CInstance* instance, CSprite*) override {
        calls.push_back(std::string("draw ") + animation + (instance ? " with instance" : " alone"));
    }
    void DrawTime(const char* animation, const char*, float time, float, float, float, float, float, uint32_t,
                  float) override {
        calls.push_back(std::string("draw_time ") + animation + " " + RecordingState::N(time));
    }
    void DrawCollision(const char* animation, float, float, float, float, float, float, uint32_t) override {
        calls.push_back(std::string("draw_collision ") + animation);
    }
};

class SkeletonBuiltinsTest : public GameBuiltinTest {
protected:
    RecordingData data;
    int32_t skeletonSprite = -1, bitmapSprite = -1, vectorSprite = -1, object = -1;
    CInstance* actor = nullptr;

    void SetUp() override {
        GameBuiltinTest::SetUp();
        Graphics_RegisterBuiltins();
        bitmapSprite = DefineSprite(0, 0, 15, 15, 4, 6);
        skeletonSprite = DefineSprite(0, 0, 15, 15);
        vectorSprite = DefineSprite(0, 0, 15, 15);
        Sprite_GetByIndex(skeletonSprite)->type = SPRITE_SKELETON;
        Sprite_GetByIndex(skeletonSprite)->skeleton = &data;
        Sprite_GetByIndex(vectorSprite)->type = SPRITE_VECTOR;
        object = DefineObject("obj_actor");
        actor = Place(object, 100, 50);
        actor->SetSpriteIndex(skeletonSprite);
    }
    void TearDown() override {
        Sprite_GetByIndex(skeletonSprite)->skeleton = nullptr;
        GameBuiltinTest::TearDown();
    }
    RecordingState& State() { return *data.last; }
    std::string LastCall() const { return data.calls.empty() ? "" : data.calls.back(); }
    RValue& Do(const char* name, std::initializer_list<RValue> args, CInstance* self = nullptr) {
        std::vector<RValue> values(args);
        std::vector<const RValue*> pointers;
        for (const RValue& v : values) pointers.push_back(&v);
        BuiltinFunction fn = Builtin(name);
        RValue_Release(&result.v);
        RValue_InitReal(&result.v, 12345);
        std::vector<RValue> copies(values);
        if (fn) fn(result.v, self ? self : actor, nullptr, int(copies.size()), copies.data());
        for (RValue& v : values) RValue_Release(&v);
        return result.v;
    }
    // A short text of a result: "[a,b]" for arrays, quoted strings, "bool 1", "undefined", numbers.
    std::string Describe(const RValue& v) {
        switch (RValue_Kind(&v)) {
            case VALUE_ARRAY: {
                std::string out = "[";
                for (const std::string& t : Texts(v)) out += (out.size() > 1 ? "," : "") + t;
                return out + "]";
            }
            case VALUE_STRING: return "\"" + std::string(RValue_StringOrEmpty(&v)) + "\"";
            case VALUE_BOOL: return "bool " + RecordingState::N(v.real);
            case VALUE_UNDEFINED: return "undefined";
            default: return RecordingState::N(RValue_ToReal(&v));
        }
    }
    std::vector<std::string> Texts(const RValue& array) {
        std::vector<std::string> out;
        if (RValue_Kind(&array) != VALUE_ARRAY) return out;
        for (int32_t k = 0; k < array.arr->length; ++k) {
            char* text = RValue_PrintToNewText(&array.arr->items[k]);
            out.push_back(text);
            MemoryManager_Free(text);
        }
        return out;
    }
};

TEST_F(SkeletonBuiltinsTest, AnInstanceWithoutSkeletonStateGetsEveryDefault) {
    actor->SetSpriteIndex(bitmapSprite);
    const struct {
        const char* name;
        std::vector<RValue> args;
        const char* answer;
    } cases[] = {
        {"skeleton_animation_get", {}, "\"\""},
        {"skeleton_animation_get_ext", {Real(1)}, "\"\""},
        {"skeleton_animation_get_frame", {Real(0)}, "-1"},
        {"skeleton_animation_get_position", {Real(0)}, "-1"},
        {"skeleton_animation_is_finished", {Real(0)}, "bool 0"},
        {"skeleton_animation_set", {TextValue("walk")}, "0"},
        {"skeleton_animation_set_ext", {TextValue("walk"), Real(1)}, "-1"},
        {"skeleton_animation_mix", {TextValue("a"), TextValue("b"), Real(1)}, "-1"},
        {"skeleton_skin_get", {}, "\"\""},
        {"skeleton_skin_set", {TextValue("red")}, "-1"},
        {"skeleton_attachment_exists", {TextValue("x")}, "undefined"},
        {"skeleton_slot_colour_get", {TextValue("arm")}, "-1"},
        {"skeleton_get_num_bounds", {}, "0"},
        {"skeleton_get_minmax", {}, "[0,0,0,0]"},
        {"skeleton_get_bounds", {Real(0)}, "[0,]"},
        {"skeleton_animation_get_event_frames", {TextValue("walk"), TextValue("step")}, "[-1]"},
        {"skeleton_attachment_get", {TextValue("arm")}, "\"\""},
        {"skeleton_attachment_set", {TextValue("arm"), Real(-1)}, "-1"},
        {"skeleton_slot_alpha_get", {TextValue("arm")}, "-1"},
        {"skeleton_bone_state_get", {TextValue("root"), Real(0)}, "-1"},
        {"skeleton_slot_data_instance", {Real(0)}, "-1"},
    };
    for (const auto& c : cases) {
        std::vector<RValue> copies;
        for (const RValue& a : c.args) {
            RValue copy = UndefinedValue();
            RValue_Copy(&copy, &a);
            copies.push_back(copy);
        }
        BuiltinFunction fn = Builtin(c.name);
        RValue_Release(&result.v);
        RValue_InitReal(&result.v, 12345);
        fn(result.v, actor, nullptr, int(copies.size()), copies.data());
        for (RValue& v : copies) RValue_Release(&v);
        EXPECT_EQ(Describe(result.v), c.answer) << c.name;
    }
    for (const auto& c : cases)
        for (const RValue& a : c.args) RValue_Release(const_cast<RValue*>(&a));
    BuiltinCall outside;
    EXPECT_EQ(ErrorFrom([&] { outside.Run("skeleton_animation_get", {}, nullptr); }),
              "skeleton_animation_get() must be called in an instance context");
}

TEST_F(SkeletonBuiltinsTest, PositionArithmeticOnAThirtyFrameAnimation) {
    EXPECT_EQ(Do("skeleton_animation_get_position", {Real(0)}).real, 0.5);
    State().position = 45;  // clamped
    EXPECT_EQ(Do("skeleton_animation_get_position", {Real(0)}).real, 1.0);
    const struct {
        double position;
        const char* call;
    } cases[] = {{1.25, "set_frame 0 7"}, {-0.25, "set_frame 0 22"}, {1.0, "set_frame 0 0"}, {0.999, "set_frame 0 29"}};
    for (const auto& c : cases) {
        Do("skeleton_animation_set_position", {Real(0), Real(c.position)});
        EXPECT_EQ(LastCall(), c.call) << c.position;
    }
    State().frames = 0;
    data.calls.clear();
    Do("skeleton_animation_set_position", {Real(0), Real(0.5)});
    EXPECT_TRUE(data.calls.empty());
    EXPECT_EQ(Do("skeleton_animation_get_position", {Real(0)}).real, -1.0);
}

TEST_F(SkeletonBuiltinsTest, AnAnimationChangeWithoutMixRestartsTheInstance) {
    actor->image_index = 12;
    actor->imageIndexCarry = 3;
    EXPECT_EQ(Do("skeleton_animation_set", {TextValue("run")}).real, 1.0);
    EXPECT_EQ(data.calls[data.calls.size() - 2], "set_animation run 1");
    EXPECT_EQ(LastCall(), "set_frame 0 0");
    EXPECT_EQ(actor->image_index, 0.0f);
    EXPECT_EQ(actor->imageIndexCarry, 0.0f);

    State().mixed = true;
    actor->image_index = 12;
    EXPECT_EQ(Do("skeleton_animation_set_ext", {TextValue("run"), Real(0), Real(0)}).real, 1.0);
    EXPECT_EQ(LastCall(), "set_animation_ext run 0 0");
    EXPECT_EQ(actor->image_index, 12.0f);
    EXPECT_EQ(Texts(Do("skeleton_animation_get_event_frames", {TextValue("run"), TextValue("step")})),
              (std::vector<std::string>{"3", "18"}));
}

TEST_F(SkeletonBuiltinsTest, AttachmentsFromSpritesAreMadeOnceAndOnlyFromBitmaps) {
    std::string name = Sprite_GetByIndex(bitmapSprite)->name;
    EXPECT_EQ(Do("skeleton_attachment_set", {TextValue("arm"), Real(bitmapSprite)}).real, 1.0);
    EXPECT_EQ(Do("skeleton_attachment_set", {TextValue("arm"), Real(bitmapSprite)}).real, 1.0);
    std::vector<std::string> attaches, shows;
    for (const std::string& c : data.calls) {
        if (c.rfind("attach ", 0) == 0) attaches.push_back(c);
        if (c.rfind("show ", 0) == 0) shows.push_back(c);
    }
    EXPECT_EQ(attaches, (std::vector<std::string>{"attach " + name + " 0 4 6 1 1 0 FFFFFFFF 1 0"}));
    EXPECT_EQ(shows, (std::vector<std::string>{"show arm " + name, "show arm " + name}));
    Do("skeleton_attachment_set", {TextValue("arm"), Real(-1)});
    EXPECT_EQ(LastCall(), "show arm null");

    EXPECT_EQ(Do("skeleton_attachment_exists", {TextValue(name.c_str())}).real, 1.0);
    EXPECT_EQ(Do("skeleton_attachment_replace_colour", {TextValue("glove"), Real(bitmapSprite), Real(2), Real(1), Real(2),
                                                        Real(3), Real(4), Real(5), Real(0x123456), Real(0.5)})
                  .real,
              1.0);
    EXPECT_EQ(LastCall(), "attach glove 2 1 2 3 4 5 00123456 0.5 1");

    size_t before = data.calls.size();
    std::string printed = testsupport::Captured([&] {
        EXPECT_EQ(Do("skeleton_attachment_create", {TextValue("shield"), Real(vectorSprite), Real(0), Real(0), Real(0),
                                                    Real(1), Real(1), Real(0)})
                      .real,
                  -1.0);
    });
    EXPECT_NE(printed.find("is not valid for use as an attachment (must be a bitmap)"), std::string::npos);
    EXPECT_EQ(data.calls.size(), before);
    printed = testsupport::Captured([&] { Do("skeleton_attachment_destroy", {TextValue("nothing")}); });
    EXPECT_NE(printed.find("skeleton_attachment_destroy: Attempted to destroy non-existant attachment 'nothing'"),
              std::string::npos);
}

TEST_F(SkeletonBuiltinsTest, BoundsAreShiftedByTheInstancePosition) {
    State().polygon = {1, 2, 10, 2, 5, 8};
    EXPECT_EQ(Texts(Do("skeleton_get_bounds", {Real(0)})),
              (std::vector<std::string>{"3", "poly", "101", "52", "110", "52", "105", "58"}));
    EXPECT_EQ(Texts(Do("skeleton_get_bounds", {Real(1)})), (std::vector<std::string>{"0", ""}));
    EXPECT_EQ(Texts(Do("skeleton_get_minmax", {})), (std::vector<std::string>{"99", "48", "103", "54"}));
    EXPECT_EQ(Do("skeleton_slot_colour_get", {TextValue("arm")}).real, double(0xFF102030u));
    Do("skeleton_slot_colour_set", {TextValue("arm"), Real(0x0000FF), Real(0.25)});
    EXPECT_EQ(data.calls[data.calls.size() - 2], "colour arm 255");
    EXPECT_EQ(LastCall(), "alpha arm 0.25");
    EXPECT_EQ(Do("skeleton_bone_state_get", {TextValue("root"), Real(0)}).real, 1.0);
    EXPECT_EQ(Do("skeleton_bone_data_set", {TextValue("tail"), Real(0)}).real, 0.0);
}

TEST_F(SkeletonBuiltinsTest, SkinsByNameOrStruct) {
    EXPECT_EQ(Do("skeleton_skin_set", {TextValue("red")}).real, 1.0);
    EXPECT_EQ(LastCall(), "skin red");
    RValue names = UndefinedValue();
    RValueArray* record = RValue_MakeNewArray(&names);
    RValueArray_Reserve(record, 3);
    RValue_SetString(&record->items[0], "red");
    RValue_InitReal(&record->items[1], 7);
    RValue_SetString(&record->items[2], "hat");
    record->length = 3;
    // A non-string element is reported and skipped.
    EXPECT_EQ(ErrorFrom([&] { Do("skeleton_skin_create", {TextValue("mix"), names}); }),
              "skeleton_skin_create argument 2 [array element 1] incorrect type (number) expecting a String");
    ErrorSuppressed = true;
    RValue& skin = Do("skeleton_skin_create", {TextValue("mix"), names});
    ErrorSuppressed = false;
    EXPECT_EQ(LastCall(), "create_skin mix red hat");
    ASSERT_EQ(RValue_Kind(&skin), uint32_t(VALUE_OBJECT));
    RValue skinValue = skin;
    EXPECT_EQ(Do("skeleton_skin_set", {skinValue}).real, -1.0);
    EXPECT_EQ(LastCall(), "skin struct");
    EXPECT_EQ(ErrorFrom([&] { Do("skeleton_skin_create", {TextValue("mix"), Real(1)}); }),
              "skeleton_skin_create argument 2 incorrect type (number) expecting an Array");
}

TEST_F(SkeletonBuiltinsTest, SpriteBuiltinsNeedASkeletonSpriteAndAList) {
    int32_t list = DsList_Create();
    EXPECT_EQ(Do("skeleton_slot_list", {Real(skeletonSprite), Real(list)}).real, -1.0);
    EXPECT_EQ(LastCall(), "list_slots");
    EXPECT_EQ(Do("skeleton_slot_data", {Real(skeletonSprite), Real(list)}).real, 1.0);
    EXPECT_EQ(LastCall(), "slot_data");
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"skeleton_animation_list", "skeleton_animation_list: Sprite is not a Skeleton"},
        {"skeleton_skin_list", "skeleton_skin_list: Sprite is not a Skeleton"},
        {"skeleton_bone_list", "skeleton_bone_list: Sprite is not a Skeleton"},
        {"skeleton_slot_list", "skeleton_slot_list: Sprite is not a Skeleton"},
        {"skeleton_slot_data", "skeleton_slot_map: Sprite is not a Skeleton"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorFrom([&] { Do(c.name, {Real(bitmapSprite), Real(list)}); }), c.message) << c.name;
    EXPECT_EQ(ErrorFrom([&] { Do("skeleton_bone_list", {Real(skeletonSprite), Real(list + 50)}); }),
              "Data structure with index does not exist.");
    EXPECT_EQ(ErrorFrom([&] { Do("skeleton_find_slot", {Real(0), Real(0), Real(list + 50)}); }),
              "Data structure with index does not exist.");
    Do("skeleton_find_slot", {Real(110), Real(60), Real(list)});
    EXPECT_EQ(LastCall(), "find 10 10");
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED));
    DsList_DestroyIndex(list);
}

TEST_F(SkeletonBuiltinsTest, DrawSkeletonPassesSelfOnlyForItsOwnSprite) {
    auto draw = [&](CInstance* self) {
        Do("draw_skeleton", {Real(skeletonSprite), TextValue("idle"), TextValue("base"), Real(0), Real(1), Real(2), Real(1),
                             Real(1), Real(0), Real(0xFFFFFF), Real(1)},
           self);
        return LastCall();
    };
    EXPECT_EQ(draw(actor), "draw idle with instance");
    CInstance* other = Place(object, 0, 0);
    other->SetSpriteIndex(bitmapSprite);
    EXPECT_EQ(draw(other), "draw idle alone");
    data.calls.clear();
    Do("draw_skeleton", {Real(bitmapSprite), TextValue("idle"), TextValue("base"), Real(0), Real(1), Real(2), Real(1), Real(1),
                         Real(0), Real(0xFFFFFF), Real(1)});
    EXPECT_TRUE(data.calls.empty());
    EXPECT_EQ(result.v.real, -1.0);

    Do("draw_skeleton_time", {Real(skeletonSprite), TextValue("idle"), TextValue("base"), Real(0.5), Real(1), Real(2), Real(1),
                              Real(1), Real(0), Real(0xFFFFFF), Real(1)});
    EXPECT_EQ(LastCall(), "draw_time idle 0.5");
    Do("draw_skeleton_instance", {Real(actor->id), TextValue("jump"), TextValue("base"), Real(0), Real(7), Real(8), Real(1),
                                  Real(1), Real(0), Real(0xFFFFFF), Real(1)});
    EXPECT_EQ(LastCall(), "draw_instance jump 7 8");
    std::string printed = testsupport::Captured([&] {
        Do("draw_skeleton_instance", {Real(other->id), TextValue("jump"), TextValue("base"), Real(0), Real(7), Real(8), Real(1),
                                      Real(1), Real(0), Real(0xFFFFFF), Real(1)});
    });
    EXPECT_NE(printed.find("does not have skeleton data"), std::string::npos);
}

// ---- The same tables on real skeletons -----------------------------------------------------------

// The actor shows the test skeleton (a 30-frame "walk" at 60 frames per second, a 4-point
// "hitbox"); the bitmap sprite gets a page item on a texture of its own.
class SkeletonRuntimeBuiltinsTest : public SkeletonBuiltinsTest {
protected:
    int32_t realSprite = -1, texture = -1;
    CSkeletonInstance* state = nullptr;

    void SetUp() override {
        SkeletonBuiltinsTest::SetUp();
        GameSpeed_SetFPS(60);
        realSprite = DefineSprite(0, 0, 15, 15);
        CSprite* sprite = Sprite_GetByIndex(realSprite);
        datafile::SkeletonBlock block;
        block.json = skeleton_test::Json();
        block.atlas = skeleton_test::Atlas();
        block.pages = {{{64, 64, 0}}};
        std::vector<uint8_t> bytes = datafile::SkeletonBlockBytes(block);
        sprite->skeleton = new CSkeletonSprite();
        ASSERT_TRUE(sprite->skeleton->LoadFromGameData(bytes.data() + 20, int32_t(block.json.size()),
                                                       int32_t(block.atlas.size()), 1, nullptr, 0));
        sprite->type = SPRITE_SKELETON;
        sprite->frameCount = 2147483647;
        actor->SetSpriteIndex(realSprite);
        state = actor->GetSkeletonInstance();
        ASSERT_TRUE(state && state->skeleton);

        std::vector<uint32_t> px(16 * 16, 0xFFFFFFFFu);
        texture = GR_Texture_CreateFromPixels(16, 16, px.data(), 16 * 16 * 4, eSurfaceFormat_RGBA8, 0);
        CSprite* bitmap = Sprite_GetByIndex(bitmapSprite);
        bitmap->frames = static_cast<TexturePageItem**>(
            MemoryManager_Alloc(sizeof(TexturePageItem*), __FILE__, __LINE__, true));
        TexturePageItem* item = TexturePageItem_Make();
        item->sourceWidth = item->targetWidth = item->boundingWidth = 16;
        item->sourceHeight = item->targetHeight = item->boundingHeight = 16;
        item->texture = int16_t(texture);
        bitmap->frames[0] = item;
        bitmap->ownsFrames = 1;
        bitmap->ownedFrameCount = 1;
    }
    void TearDown() override {
        SkeletonBuiltinsTest::TearDown();
        GR_Texture_FreeAll();
    }
    std::string Shown(const char* slot) {
        return Describe(Do("skeleton_attachment_get", {TextValue(slot)}));
    }
};

TEST_F(SkeletonRuntimeBuiltinsTest, PositionArithmeticOnTheWalk) {
    EXPECT_EQ(Describe(Do("skeleton_animation_get", {})), "\"walk\"");
    Do("skeleton_animation_set_frame", {Real(0), Real(15)});
    EXPECT_EQ(Do("skeleton_animation_get_position", {Real(0)}).real, 0.5);
    const struct {
        double position;
        double frame;
    } cases[] = {{1.25, 7}, {-0.25, 22}, {1.0, 0}};
    for (const auto& c : cases) {
        Do("skeleton_animation_set_position", {Real(0), Real(c.position)});
        EXPECT_NEAR(Do("skeleton_animation_get_frame", {Real(0)}).real, c.frame, 1e-3) << c.position;
    }
    EXPECT_EQ(Do("skeleton_animation_get_frames", {TextValue("walk")}).real, 30.0);
    EXPECT_EQ(Texts(Do("skeleton_animation_get_event_frames", {TextValue("walk"), TextValue("step")})),
              (std::vector<std::string>{"15"}));
    testsupport::Captured([&] {
        EXPECT_EQ(Texts(Do("skeleton_animation_get_event_frames", {TextValue("walk"), TextValue("jump")})),
                  (std::vector<std::string>{"-1"}));
    });
}

TEST_F(SkeletonRuntimeBuiltinsTest, AttachmentsFromSpritesOnARealSkeleton) {
    std::string name = Sprite_GetByIndex(bitmapSprite)->name;
    EXPECT_EQ(Shown("head"), "\"head\"");
    EXPECT_EQ(Do("skeleton_attachment_set", {TextValue("head"), Real(-1)}).real, 1.0);
    EXPECT_EQ(Shown("head"), "\"\"");
    EXPECT_EQ(Do("skeleton_attachment_set", {TextValue("head"), Real(bitmapSprite)}).real, 1.0);
    EXPECT_EQ(Do("skeleton_attachment_set", {TextValue("body"), Real(bitmapSprite)}).real, 1.0);
    EXPECT_EQ(state->customCount, 1);  // made once, then found by name
    EXPECT_EQ(Shown("head"), "\"" + name + "\"");
    EXPECT_EQ(Shown("body"), "\"" + name + "\"");
    auto* made = static_cast<kit::RegionAttachment*>(state->customAttachments[0]);
    EXPECT_EQ(made->x, 4);  // the sprite's origin
    EXPECT_EQ(made->y, 6);
    EXPECT_EQ(Describe(Do("skeleton_attachment_exists", {TextValue(name.c_str())})), "bool 1");
    EXPECT_EQ(Describe(Do("skeleton_attachment_exists", {TextValue("head")})), "bool 0");  // a skin's

    EXPECT_EQ(Do("skeleton_attachment_create_colour", {TextValue("glove"), Real(bitmapSprite), Real(0), Real(1), Real(2),
                                                       Real(1), Real(1), Real(0), Real(0x0000FF), Real(0.5)})
                  .real,
              1.0);
    EXPECT_EQ(state->customCount, 2);
    EXPECT_EQ(ErrorFrom([&] {
                  Do("skeleton_attachment_create", {TextValue("glove"), Real(bitmapSprite), Real(0), Real(0), Real(0),
                                                    Real(1), Real(1), Real(0)});
              }),
              "Custom attachment with name 'glove' already exists");
    EXPECT_EQ(Do("skeleton_attachment_replace", {TextValue("glove"), Real(bitmapSprite), Real(0), Real(0), Real(0),
                                                 Real(1), Real(1), Real(0)})
                  .real,
              1.0);
    std::string printed = testsupport::Captured([&] {
        EXPECT_EQ(Do("skeleton_attachment_create", {TextValue("shield"), Real(vectorSprite), Real(0), Real(0), Real(0),
                                                    Real(1), Real(1), Real(0)})
                      .real,
                  -1.0);
    });
    EXPECT_NE(printed.find("ERROR: Sprite '" + std::string(Sprite_GetByIndex(vectorSprite)->name) +
                           "' is not valid for use as an attachment (must be a bitmap)\n"),
              std::string::npos);
    EXPECT_EQ(state->customCount, 2);
    Do("skeleton_attachment_destroy", {TextValue(name.c_str())});
    EXPECT_EQ(state->customCount, 1);
    EXPECT_EQ(Shown("head"), "\"\"");
}

TEST_F(SkeletonRuntimeBuiltinsTest, SkinsSlotsBonesAndBounds) {
    actor->x = 100;
    actor->y = 50;
    EXPECT_EQ(Do("skeleton_skin_set", {TextValue("third")}).real, 1.0);
    EXPECT_EQ(Describe(Do("skeleton_skin_get", {})), "\"third\"");
    RValue names = UndefinedValue();
    RValueArray* record = RValue_MakeNewArray(&names);
    RValueArray_Reserve(record, 2);
    RValue_SetString(&record->items[0], "default");
    RValue_SetString(&record->items[1], "other");
    record->length = 2;
    RValue& made = Do("skeleton_skin_create", {TextValue("mix"), names});
    ASSERT_EQ(RValue_Kind(&made), uint32_t(VALUE_OBJECT));
    auto* skin = static_cast<CSkeletonSkin*>(made.obj);
    RValue skinValue = made;
    EXPECT_EQ(Do("skeleton_skin_set", {skinValue}).real, -1.0);
    EXPECT_EQ(Describe(Do("skeleton_skin_get", {})), "\"mix\"");
    EXPECT_EQ(skin->useCount, 1);

    EXPECT_EQ(Do("skeleton_slot_colour_get", {TextValue("head")}).real, 4278190335.0);  // 0xFF0000FF
    Do("skeleton_slot_colour_set", {TextValue("head"), Real(0x00FF00), Real(0.5)});
    EXPECT_EQ(Do("skeleton_slot_colour_get", {TextValue("head")}).real, double(0xFF00FF00u));
    EXPECT_EQ(Do("skeleton_slot_alpha_get", {TextValue("head")}).real, 0.5);

    int32_t map = BuildDsMap(0);
    EXPECT_EQ(Do("skeleton_bone_state_get", {TextValue("arm"), Real(map)}).real, 1.0);
    CDS_Map* m = GetDsMap(map);
    RValue key{};
    RValue_InitString(&key, "worldX");
    EXPECT_NEAR(m->Find(&key)->value.real, 110, 1e-4);
    RValue_Release(&key);
    EXPECT_EQ(Do("skeleton_bone_data_get", {TextValue("tail"), Real(map)}).real, 0.0);

    int32_t list = DsList_Create();
    EXPECT_EQ(Do("skeleton_slot_data_instance", {Real(list)}).real, 1.0);
    EXPECT_EQ(GetDsList(list)->m_count, 3);
    EXPECT_EQ(ErrorFrom([&] { Do("skeleton_slot_data_instance", {Real(list + 50)}); }),
              "Data structure with index does not exist.");
    DsList_Clear(list);
    EXPECT_EQ(Do("skeleton_slot_list", {Real(realSprite), Real(list)}).real, -1.0);
    EXPECT_EQ(GetDsList(list)->m_count, 3);
    DsList_Clear(list);
    EXPECT_EQ(Do("skeleton_slot_data", {Real(realSprite), Real(list)}).real, 1.0);
    EXPECT_EQ(GetDsList(list)->m_count, 3);
    DsList_Clear(list);
    EXPECT_EQ(Do("skeleton_animation_list", {Real(realSprite), Real(list)}).real, -1.0);
    EXPECT_EQ(GetDsList(list)->m_count, 3);
    EXPECT_EQ(ErrorFrom([&] { Do("skeleton_skin_list", {Real(bitmapSprite), Real(list)}); }),
              "skeleton_skin_list: Sprite is not a Skeleton");

    // The hitbox, a square of half-side 10 about the root, moved to the instance.
    EXPECT_EQ(Do("skeleton_get_num_bounds", {}).real, 1.0);
    std::vector<std::string> bounds = Texts(Do("skeleton_get_bounds", {Real(0)}));
    ASSERT_EQ(bounds.size(), 10u);
    EXPECT_EQ(bounds[0], "4");
    EXPECT_EQ(bounds[1], "hitbox");
    for (size_t k = 2; k < 10; k += 2) {
        EXPECT_TRUE(bounds[k] == "90" || bounds[k] == "110") << bounds[k];
        EXPECT_TRUE(bounds[k + 1] == "40" || bounds[k + 1] == "60") << bounds[k + 1];
    }
    EXPECT_EQ(Texts(Do("skeleton_get_minmax", {})), (std::vector<std::string>{"90", "40", "110", "60"}));

    BuiltinCall outside;
    EXPECT_EQ(ErrorFrom([&] { outside.Run("skeleton_skin_get", {}, nullptr); }),
              "skeleton_skin_get() must be called in an instance context");
    DsList_DestroyIndex(list);
}

}  // namespace
