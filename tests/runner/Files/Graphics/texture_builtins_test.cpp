// The texture and texture-group built-ins on a writer-made game: a group inside the data file and
// a dynamic group whose pages are files beside it, loaded by the load manager's workers on the
// CPU device. Tests wait on states, never on time.
#include <cmath>
#include <string>
#include <vector>

#include "Files/Function/Function_Graphics_Arrays.h"
#include "Files/Function/Function_Resource_Texture.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "datafile/BackgroundWriter.h"
#include "runner/Files/Sprite/SpriteLoadFixture.h"
#include "tests/common/TestSprites.h"

using datafile::Writer;

namespace {

class TextureBuiltinTest : public SpriteLoadTest {
protected:
    BuiltinCall call;

    // Page 0 inside the file ("Default", with sprite 0 and tile set 3 listed), pages 1 and 2
    // beside it ("Pages", loaded a page at a time).
    void MakeGame() {
        Writer w;
        std::vector<Writer::PageItemEntry> items(1);
        items[0].label = w.NewLabel();
        items[0].sourceWidth = items[0].sourceHeight = 8;
        w.PageItems(items);
        w.TextureGroups({{"Default", "", "", 0, {0}, {0}, {}, {3}},
                         {"Pages", "pages", ".png", TextureGroup_PageByPage, {1, 2}, {}, {}, {}}});
        Writer::TextureEntry inside, beside;
        inside.image = Raw(8, 8, 0xFF0000FFu);
        inside.width = inside.height = 8;
        beside.width = beside.height = 16;
        Writer::TextureEntry second = beside;
        second.fileIndex = 1;
        w.Textures({inside, beside, second});
        WriteFile("pages/Pages_0.png", Png(16, 16, 0xFF00FF00u));
        WriteFile("pages/Pages_1.png", Png(16, 16, 0xFFFF0000u));
        LoadFile(w);
    }
    double Real(const char* name, std::vector<RValue> args) {
        RValue& r = call.Run(name, std::move(args));
        EXPECT_TRUE(RValue_Kind(&r) == VALUE_REAL || RValue_Kind(&r) == VALUE_BOOL) << name;
        return r.real;
    }
    static RValue Number(double value) {
        RValue v;
        v.flags = 0;
        RValue_InitReal(&v, value);
        return v;
    }
    static RValue Pointer(const void* p) {
        RValue v;
        v.flags = 0;
        v.ptr = const_cast<void*>(p);
        v.kind = VALUE_PTR;
        return v;
    }
    double Ready(const char* group) { return Real("texture_is_ready", {Text(group)}); }
};

TEST_F(TextureBuiltinTest, UnknownGroupNamesAreReportedAndGiveTheDefaultResult) {
    MakeGame();
    struct Case {
        const char* builtin;
        double result;
        const char* message;
    } cases[] = {
        {"texture_is_ready", 0, "texture_is_ready(): Texture group nope not found\n"},
        {"texture_prefetch", -1, "texture_prefetch(): Texture group nope not found\n"},
        {"texture_flush", -1, "texture_flush(): Texture group nope not found\n"},
        {"texturegroup_load", -1, "texturegroup_load(): Texture group \"nope\" not found\n"},
        {"texturegroup_unload", -1, "texturegroup_unload(): Texture group nope not found\n"},
        {"texturegroup_get_status", -1, "texturegroup_get_status(): Texture group nope not found\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.builtin);
        Log().clear();
        EXPECT_EQ(Real(c.builtin, {Text("nope")}), c.result);
        EXPECT_TRUE(Logged(c.message)) << Log();
    }
    // Non-strings change nothing and print nothing for the group built-ins.
    Log().clear();
    EXPECT_EQ(Real("texturegroup_load", {Number(1)}), -1);
    EXPECT_EQ(Real("texturegroup_get_status", {Number(1)}), -1);
    EXPECT_EQ(Log(), "");
}

TEST_F(TextureBuiltinTest, GroupsAreListedInSlotOrderAndFoundInAnyCase) {
    EXPECT_EQ(RValue_Kind(&call.Run("texturegroup_get_names", {})), VALUE_UNDEFINED) << "no group in use";
    MakeGame();
    for (const char* name : {"pages", "PAGES", "Pages", "default"}) EXPECT_EQ(Real("texturegroup_exists", {Text(name)}), 1) << name;
    EXPECT_EQ(Real("texturegroup_exists", {Text("Page")}), 0);
    EXPECT_EQ(Real("texturegroup_exists", {Number(0)}), 0);

    RValue& names = call.Run("texturegroup_get_names", {});
    ASSERT_EQ(Array_GetLength(&names), 2);
    EXPECT_STREQ(RValue_StringOrEmpty(&names.arr->items[0]), "Default");
    EXPECT_STREQ(RValue_StringOrEmpty(&names.arr->items[1]), "Pages");

    RValue& textures = call.Run("texturegroup_get_textures", {Text("pages")});
    ASSERT_EQ(Array_GetLength(&textures), 2);
    EXPECT_EQ(RValue_Kind(&textures.arr->items[1]), VALUE_PTR);
    EXPECT_EQ(intptr_t(textures.arr->items[1].ptr), g_TextureIds[2]);
    RValue& tilesets = call.Run("texturegroup_get_tilesets", {Text("Default")});
    ASSERT_EQ(Array_GetLength(&tilesets), 1);
    EXPECT_EQ(RValue_Kind(&tilesets.arr->items[0]), VALUE_REF);
    EXPECT_EQ(tilesets.arr->items[0].v64, int64_t(0x100000D) << 32 | 3);
    EXPECT_EQ(Array_GetLength(&call.Run("texturegroup_get_sprites", {Text("nope")})), 0);
    EXPECT_EQ(ErrorFrom([&] { call.Run("texturegroup_get_sprites", {Text("Pages"), Text("Pages")}); }),
              "texturegroup_get_sprites() - needs the name of the texture group");
    EXPECT_EQ(ErrorFrom([&] { call.Run("texturegroup_get_fonts", {}); }),
              "texturegroup_get_fonts() - needs the name of the texture group");
}

TEST_F(TextureBuiltinTest, ReadyAfterFlushAndPrefetchWithOneLogLinePerGroupTexture) {
    MakeGame();
    EXPECT_EQ(Ready("Default"), 0) << "never drawn: no GPU object yet";
    EXPECT_EQ(Real("texture_prefetch", {Text("Default")}), -1);
    EXPECT_EQ(Ready("Default"), 1);
    EXPECT_EQ(Real("texture_is_ready", {Number(g_TextureIds[0])}), 1);

    std::vector<uint32_t> px = Solid(4, 4, 0xFFFFFFFFu);
    int32_t loose = GR_Texture_CreateFromPixels(4, 4, px.data(), 64, eSurfaceFormat_RGBA8, 0);
    call.Run("texture_prefetch", {Number(loose)});
    EXPECT_EQ(Real("texture_is_ready", {Number(loose)}), 1);

    Real("texture_debug_messages", {Number(1)});
    Log().clear();
    EXPECT_EQ(Real("texture_flush", {Text("Default")}), -1);
    EXPECT_EQ(Ready("Default"), 0);
    call.Run("texture_flush", {Number(loose)});
    EXPECT_EQ(Real("texture_is_ready", {Number(loose)}), 0);
    EXPECT_EQ(Log(), "Texture flushed - Group: \"Default\", Texture ID: " + std::to_string(g_TextureIds[0]) +
                         ", Width: 8, Height 8\n")
        << "a texture of no group logs at level 2 only";
    // Flushed textures keep their CPU side and come back on use.
    call.Run("texture_prefetch", {Number(g_TextureIds[0])});
    EXPECT_EQ(Ready("Default"), 1);
    Real("texture_debug_messages", {Number(0)});
    GR_Texture_Free(loose);
}

TEST_F(TextureBuiltinTest, ADynamicGroupLoadsOnWorkersAndReportsItsStatus) {
    MakeGame();
    manager.asynchronous = true;
    EXPECT_EQ(Real("texturegroup_get_status", {Text("Pages")}), 0);
    EXPECT_EQ(Ready("Pages"), 0);
    EXPECT_EQ(Real("texturegroup_load", {Text("Pages")}), 0);
    ASSERT_TRUE(PumpUntil([&] { return Idle(); }));
    EXPECT_EQ(Real("texturegroup_get_status", {Text("pages")}), 3) << "loaded with prefetch: fetched";
    EXPECT_EQ(Ready("Pages"), 1);
    EXPECT_EQ(Real("texture_flush", {Text("Pages")}), -1);
    EXPECT_EQ(Ready("Pages"), 0);
    EXPECT_EQ(Real("texturegroup_get_status", {Text("Pages")}), 2) << "loaded, no longer fetched";
    EXPECT_EQ(Real("texturegroup_unload", {Text("Pages")}), 0);
    EXPECT_EQ(Real("texturegroup_get_status", {Text("Pages")}), 0);
    // A prefetch of a group that is not loaded loads it, with fetching.
    EXPECT_EQ(Real("texture_prefetch", {Text("Pages")}), -1);
    ASSERT_TRUE(PumpUntil([&] { return Idle(); }));
    EXPECT_EQ(Ready("Pages"), 1);
    // Without prefetch the pages load and stay off the GPU.
    EXPECT_EQ(Real("texturegroup_unload", {Text("Pages")}), 0);
    EXPECT_EQ(Real("texturegroup_load", {Text("Pages"), Number(0)}), 0);
    ASSERT_TRUE(PumpUntil([&] { return Idle(); }));
    EXPECT_EQ(Real("texturegroup_get_status", {Text("Pages")}), 2);

    Log().clear();
    EXPECT_EQ(Real("texturegroup_load", {Text("Default")}), -1);
    EXPECT_TRUE(Logged("is of type Default")) << Log();
    EXPECT_EQ(Real("texturegroup_unload", {Text("Default")}), -1);
}

// A sprite's prefetch fetches its frames' textures and then prefetches the group of the last one,
// so the pages it does not use come too.
TEST_F(TextureBuiltinTest, SpritePrefetchBringsTheWholeGroupOfItsFrames) {
    MakeGame();
    manager.asynchronous = true;
    TexturePageItem item{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, int16_t(g_TextureIds[1])};
    int32_t sprite = Sprite_AddEmpty("spr_on_pages");
    CSprite* s = Sprite_GetByIndex(sprite);
    s->frames = static_cast<TexturePageItem**>(MemoryManager_Alloc(sizeof(void*), __FILE__, __LINE__, true));
    s->frames[0] = &item;
    s->frameCount = 1;
    s->width = s->height = 16;
    s->fromGameData = 1;
    EXPECT_EQ(Ready("Pages"), 0);
    EXPECT_EQ(Real("sprite_prefetch", {Number(sprite)}), 0);
    ASSERT_TRUE(PumpUntil([&] { return Idle(); }));
    EXPECT_EQ(Ready("Pages"), 1) << "both pages, though the sprite uses one";
    Sprite_Delete(sprite);
}

TEST_F(TextureBuiltinTest, SetModeArguments) {
    MakeGame();
    TestSprite placeholder;
    placeholder.texture = GR_Texture_CreateFromPixels(4, 4, Solid(4, 4, 0xFF00FFFFu).data(), 64, eSurfaceFormat_RGBA8, 0);
    int32_t sprite = Sprite_Add(placeholder);
    g_DebugOverlayMask = 0x2;
    struct Case {
        const char* name;
        std::vector<double> args;  // NaN: undefined
        bool implicit;
        uint32_t mask;
        int32_t placeholder;
        const char* message;
    } cases[] = {
        {"explicit", {1}, false, 0x2, -1, nullptr},
        {"autoload again", {0}, true, 0x2, -1, nullptr},
        {"debug on opens the window", {NAN, 1}, true, 0x40000082, -1, nullptr},
        {"debug off closes only the window", {NAN, 0}, true, 0x40000002, -1, nullptr},
        {"default sprite", {NAN, NAN, double(sprite)}, true, 0x40000002, sprite, nullptr},
        {"missing sprite", {NAN, NAN, 99}, true, 0x40000002, -1,
         "texturegroup_mode: Specified sprite 99 does not exist, switching back to default\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log().clear();
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(std::isnan(a) ? Undefined() : Number(a));
        EXPECT_EQ(Real("texturegroup_set_mode", std::move(args)), -1);
        EXPECT_EQ(manager.implicitLoading, c.implicit);
        EXPECT_EQ(g_DebugOverlayMask, c.mask);
        EXPECT_EQ(manager.placeholderSprite, c.placeholder);
        if (c.message) {
            EXPECT_EQ(Log(), c.message);
        }
    }
    g_DebugOverlayMask = 0;
    // Explicit mode with a default sprite: a page not loaded shows the sprite's texture and is
    // not ready, until its group is loaded.
    call.Run("texturegroup_set_mode", {Number(1), Undefined(), Number(sprite)});
    GR_Texture* slot = GR_Texture_Get(g_TextureIds[1], false, false, false, true);
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(slot->borrowed);
    EXPECT_EQ(slot->texture, GR_Texture_Exists(placeholder.texture)->texture);
    EXPECT_EQ(Real("texture_is_ready", {Number(g_TextureIds[1])}), 0);
    EXPECT_EQ(manager.pageCount, 0) << "explicit mode starts no load";
    manager.asynchronous = false;
    EXPECT_EQ(Real("texturegroup_load", {Text("Pages")}), 0);
    EXPECT_FALSE(slot->borrowed);
    EXPECT_EQ(Real("texture_is_ready", {Number(g_TextureIds[1])}), 1);
    manager.placeholderSprite = -1;
}

TEST_F(TextureBuiltinTest, TextureArgumentsAreIdsOrKnownPageItems) {
    MakeGame();
    TexturePageItem* item = TexturePageItem_Make();
    item->texture = int16_t(g_TextureIds[2]);
    TexturePageItem stranger{};
    stranger.texture = 1;
    struct Case {
        const char* name;
        RValue value;
        int32_t id;
    } cases[] = {
        {"none", Number(-1), -1},
        {"zero", Number(0), 0},
        {"an id below the count", Number(2), 2},
        {"a known item", Pointer(item), g_TextureIds[2]},
        {"an unknown address", Pointer(&stranger), -1},
        {"a number past the table", Number(1e6), -1},
        {"undefined", Undefined(), -1},
    };
    for (const Case& c : cases) EXPECT_EQ(TextureId_FromValue(&c.value), c.id) << c.name;
    EXPECT_EQ(Real("texture_is_ready", {Pointer(&stranger)}), 0);
    EXPECT_EQ(Real("texture_flush", {Number(1e6)}), -1);
    TexturePageItem_Free(item);
}

// A tile set on a 1024 x 512 page (listed beside the game, never loaded here) at 256, 128.
class TilesetBuiltinTest : public TextureBuiltinTest {
protected:
    void MakeTileset() {
        Writer w;
        std::vector<Writer::PageItemEntry> items(1);
        items[0].label = w.NewLabel();
        items[0] = {256, 128, 64, 32, 3, 4, 64, 32, 64, 32, 0, items[0].label};
        w.PageItems(items);
        Writer::TextureEntry page;
        page.width = 1024;
        page.height = 512;
        w.Textures({page});
        datafile::TileSetEntry t;
        t.name = "ts_cave";
        t.pageItem = items[0].label;
        t.tileWidth = 8;
        t.tileHeight = 8;
        t.columns = 8;
        t.tileCount = 6;
        t.framesPerTile = 3;
        t.frameLength = 100000;
        t.spriteIndex = 4;
        // Static rows (all zero, only the tile itself, starting with 0, the tile before a 0) and
        // two animated ones.
        t.tileIds = {0, 0, 0, 1, 1, 1, 2, 8, 0, 0, 3, 3, 4, 0, 9, 5, 6, 7};
        datafile::WriteTileSets(w, {t});
        LoadFile(w);
        // Nothing loads the page: it keeps its listed size.
        manager.implicitLoading = false;
    }
    static double Member(VXObjectBase* o, const char* name) {
        RValue* v = VXObjectBase_FindNamedMember(o, name);
        return v ? RValue_ToReal(v) : -999;
    }
    static std::vector<double> Reals(const RValue& array) {
        std::vector<double> out;
        for (int32_t i = 0; i < Array_GetLength(&array); ++i) out.push_back(array.arr->items[i].real);
        return out;
    }
};

TEST_F(TilesetBuiltinTest, InfoNameAndFrames) {
    MakeTileset();
    RValue& info = call.Run("tileset_get_info", {Number(0)});
    ASSERT_EQ(RValue_Kind(&info), VALUE_OBJECT);
    EXPECT_EQ(Member(info.obj, "texture"), g_TextureIds[0]);
    EXPECT_EQ(Member(info.obj, "tile_count"), 6);
    EXPECT_EQ(Member(info.obj, "frame_count"), 3);
    EXPECT_EQ(Member(info.obj, "frame_length_ms"), 100);
    EXPECT_EQ(Member(info.obj, "sprite_index"), 4);
    RValue* frames = VXObjectBase_FindNamedMember(info.obj, "frames");
    ASSERT_TRUE(frames && RValue_Kind(frames) == VALUE_OBJECT);
    for (const char* left : {"0", "1", "3", "4"}) EXPECT_EQ(VXObjectBase_FindNamedMember(frames->obj, left), nullptr) << left;
    RValue* two = VXObjectBase_FindNamedMember(frames->obj, "2");
    RValue* five = VXObjectBase_FindNamedMember(frames->obj, "5");
    ASSERT_TRUE(two && five);
    EXPECT_EQ(Reals(*two), (std::vector<double>{2, 8}));
    EXPECT_EQ(Reals(*five), (std::vector<double>{5, 6, 7}));

    EXPECT_STREQ(RValue_StringOrEmpty(&call.Run("tileset_get_name", {Number(0)})), "ts_cave");
    EXPECT_STREQ(RValue_StringOrEmpty(&call.Run("tileset_get_name", {Number(9)})), "<undefined>");
    EXPECT_EQ(RValue_Kind(&call.Run("tileset_get_info", {Number(9)})), VALUE_UNDEFINED);
    RValue ref;
    ref.flags = 0;
    ref.kind = VALUE_REF;
    ref.v64 = int64_t(0x100000D) << 32;
    EXPECT_STREQ(RValue_StringOrEmpty(&call.Run("tileset_get_name", {ref})), "ts_cave");
}

TEST_F(TilesetBuiltinTest, UvsOfTileSetsAndPageItems) {
    MakeTileset();
    const std::vector<double> expected = {0.25, 0.25, 0.3125, 0.3125, 3, 4, 1, 1};
    EXPECT_EQ(Reals(call.Run("tileset_get_uvs", {Number(0)})), expected);
    RValue& texture = call.Run("tileset_get_texture", {Number(0)});
    ASSERT_EQ(RValue_Kind(&texture), VALUE_PTR);
    EXPECT_EQ(texture.ptr, Background_GetByIndex(0)->pageItem);
    RValue item = texture;
    EXPECT_EQ(Reals(call.Run("texture_get_uvs", {item})), expected) << "the same item as a texture argument";
    const std::vector<double> whole = {0, 0, 1, 1, 0, 0, 1, 1};
    EXPECT_EQ(Reals(call.Run("texture_get_uvs", {Number(g_TextureIds[0])})), whole) << "a plain id";
    EXPECT_EQ(Reals(call.Run("texture_get_uvs", {Number(-1)})), whole);
    for (const char* name : {"tileset_get_uvs", "tileset_get_texture"})
        EXPECT_EQ(ErrorFrom([&] { call.Run(name, {Number(9)}); }), "Trying to get texture from non-existing tileset.");
    EXPECT_EQ(Real("texture_get_width", {Number(-1)}), 1);
    EXPECT_EQ(Real("texture_get_height", {Number(12345)}), 1) << "a number that names no texture";
}

TEST_F(TextureBuiltinTest, GlobalScaleTakesPositivePowersOfTwo) {
    MakeGame();
    for (double scale : {1, 2, 4, 8}) {
        EXPECT_EQ(ErrorFrom([&] { call.Run("texture_global_scale", {Number(scale)}); }), "<no error>");
        EXPECT_EQ(g_TextureGlobalScale, int32_t(scale));
    }
    for (double scale : {0, 3, -2})
        EXPECT_EQ(ErrorFrom([&] { call.Run("texture_global_scale", {Number(scale)}); }),
                  "texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)")
            << scale;
    EXPECT_EQ(g_TextureGlobalScale, 8);
    g_TextureGlobalScale = 1;
}

TEST_F(TextureBuiltinTest, PreloadAndPriorityLoadAPage) {
    MakeGame();
    manager.asynchronous = false;
    call.Run("texture_preload", {Number(g_TextureIds[1])});
    EXPECT_TRUE(Owns(Page(1)));
    call.Run("texture_set_priority", {Number(g_TextureIds[2]), Number(5)});
    EXPECT_TRUE(Owns(Page(2)));
}

} // namespace
