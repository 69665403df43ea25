// Texture and texture-group built-ins: readiness, prefetch and flush of textures and groups, the
// texture debug level, the group listings, group loading and the load manager's mode; and the
// tile-set queries of this group (tileset_get_info, tileset_get_name).
#include "Files/Function/Function_Resource_Texture.h"

#include <cstring>
#include <string>
#include <vector>

#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/DebugOverlay/DebugOverlay_Main.h"
#include "Files/Function/Function_Graphics_Arrays.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/Function/Function_Resource_Asset.h"
#include "Files/Function/Function_Resource_Internal.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureGroup.h"
#include "Files/Graphics/Graphics_TextureLoad.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Room/Room_LayerBuiltins.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"

namespace {

bool IsString(const RValue* value) { return RValue_Kind(value) == VALUE_STRING; }

// The group a string argument names; null (index -1) when none.
TextureGroup* GroupArg(const RValue* value, int32_t* index) {
    *index = -1;
    return TextureGroup_FindByName(RValue_StringOrEmpty(value), index);
}

const char* GroupName(const RValue* value) { return RValue_StringOrEmpty(value); }

// The group a string argument names, or null after "<builtin>(): Texture group <name> not found".
TextureGroup* NamedGroup(const RValue* value, const char* builtin, int32_t* index) {
    TextureGroup* group = GroupArg(value, index);
    if (!group) g_DebugConsole.Output("%s(): Texture group %s not found\n", builtin, GroupName(value));
    return group;
}

// A slot that owns its texture object and has made it on the GPU; a slot lent the default
// sprite's or the fallback's texture is not ready.
GR_Texture* ReadySlot(int32_t id) {
    GR_Texture* slot = GR_Texture_Exists(id);
    if (!slot || slot->borrowed || !slot->texture) return nullptr;
    return slot;
}

bool IsReady(int32_t id) {
    GR_Texture* slot = ReadySlot(id);
    return slot && (slot->texture->flags & kTexUnpacked) != 0;
}

// Loads the texture as a draw would, then makes its GPU object now when it has one; the slot
// unless it shows a placeholder.
GR_Texture* FetchTexture(int32_t id) {
    GR_Texture_Get(id, false, true, false, true);
    GR_Texture* slot = GR_Texture_Exists(id);
    if (!slot || slot->borrowed) return nullptr;
    if (slot->texture) D3DTexture_Prefetch(slot->texture);
    return slot;
}

void FlushTexture(int32_t id) {
    if (GR_Texture* slot = ReadySlot(id)) GR_UnbindTexture(slot->texture);
}

KW_BUILTIN(F_texture_is_ready) {
    (void)self, (void)other;
    KW_ARGS(1);
    RValue_AssignReal(&result, 0);
    int32_t index = -1;
    if (IsString(&args[0])) {
        TextureGroup* group = NamedGroup(&args[0], "texture_is_ready", &index);
        if (!group) return;
        bool ready = true;
        for (int32_t i = 0; i < group->textureCount && ready; ++i) ready = IsReady(group->textures[i]);
        RValue_AssignReal(&result, ready ? 1 : 0);
        return;
    }
    RValue_AssignReal(&result, IsReady(TextureId_FromValue(&args[0])) ? 1 : 0);
}

KW_BUILTIN(F_texture_prefetch) {
    (void)self, (void)other;
    KW_ARGS(1);
    RValue_AssignReal(&result, -1);
    int32_t index = -1;
    if (IsString(&args[0])) {
        TextureGroup* group = NamedGroup(&args[0], "texture_prefetch", &index);
        if (!group) return;
        // A load may grow the group table: walk by index and look the group up again.
        for (int32_t i = 0; (group = TextureGroup_Get(index)) && i < group->textureCount; ++i)
            FetchTexture(group->textures[i]);
        TextureGroup_Prefetch(index);
        return;
    }
    if (GR_Texture* slot = FetchTexture(TextureId_FromValue(&args[0]))) TextureGroup_Prefetch(slot->group);
}

KW_BUILTIN(F_texture_flush) {
    (void)self, (void)other;
    KW_ARGS(1);
    RValue_AssignReal(&result, -1);
    int32_t index = -1;
    if (IsString(&args[0])) {
        TextureGroup* group = NamedGroup(&args[0], "texture_flush", &index);
        if (!group) return;
        if (g_TextureLoadManager) g_TextureLoadManager->CancelGroupRequests(index, true);
        for (int32_t i = 0; i < group->textureCount; ++i) FlushTexture(group->textures[i]);
        return;
    }
    int32_t id = TextureId_FromValue(&args[0]);
    if (!GR_Texture_Exists(id)) return;
    if (g_TextureLoadManager) g_TextureLoadManager->CancelTextureRequests(id, false);
    FlushTexture(id);
}

KW_BUILTIN(F_texture_debug_messages) {
    (void)self, (void)other;
    KW_ARGS(1);
    g_TextureDebugMessages = Arg_GetInt32(args, 0);
    RValue_AssignReal(&result, -1);
}

KW_BUILTIN(F_texturegroup_exists) {
    (void)self, (void)other;
    KW_ARGS(1);
    int32_t index = -1;
    RValue_AssignBool(&result, IsString(&args[0]) && GroupArg(&args[0], &index) != nullptr);
}

KW_BUILTIN(F_texturegroup_get_names) {
    (void)self, (void)other, (void)argc, (void)args;
    int32_t inUse = 0;
    for (int32_t i = 0; i < TextureGroup_Count(); ++i)
        if (TextureGroup_Get(i)) ++inUse;
    if (inUse == 0) return;
    RValue_Release(&result);
    RValueArray* array = NewResultArray(&result);
    if (!array) return;
    ArrayResize(array, inUse);
    int32_t at = inUse - 1;
    for (int32_t i = TextureGroup_Count() - 1; i >= 0 && at >= 0; --i)
        if (TextureGroup* group = TextureGroup_Get(i)) RValue_SetString(&array->items[at--], group->name ? group->name : "");
}

enum class GroupList { Textures, Sprites, Fonts, Tilesets };

void ListGroup(RValue& result, int argc, const RValue* args, const char* name, GroupList which) {
    RValue_AssignReal(&result, -1);
    if (argc != 1) {
        RaiseRuntimeError("%s() - needs the name of the texture group", name);
        return;
    }
    // Names are matched as text, whatever kind of value holds them.
    char* text = RValue_PrintToNewText(&args[0]);
    TextureGroup* group = TextureGroup_FindByName(text ? text : "");
    MemoryManager_Free(text);
    const int32_t* values = nullptr;
    int32_t count = 0;
    int32_t kind = ASSET_SPRITE;
    if (group) switch (which) {
        case GroupList::Textures: values = group->textures, count = group->textureCount; break;
        case GroupList::Sprites: values = group->sprites, count = group->spriteCount, kind = ASSET_SPRITE; break;
        case GroupList::Fonts: values = group->fonts, count = group->fontCount, kind = ASSET_FONT; break;
        case GroupList::Tilesets: values = group->tilesets, count = group->tilesetCount, kind = ASSET_TILESET; break;
        }
    RValue_Release(&result);
    RValueArray* array = NewResultArray(&result);
    if (!array || !values || count <= 0) return;
    ArrayResize(array, count);
    for (int32_t i = 0; i < count; ++i) {
        RValue* item = &array->items[i];
        if (which == GroupList::Textures) {
            item->ptr = reinterpret_cast<void*>(intptr_t(values[i]));
            item->flags = 0;
            item->kind = VALUE_PTR;
        } else {
            // The lists of the data file's groups sit in its image at any byte offset.
            int32_t index = 0;
            std::memcpy(&index, values + i, sizeof index);
            AssetRef_Init(item, kind, index);
        }
    }
}

KW_BUILTIN(F_texturegroup_get_textures) {
    (void)self, (void)other;
    ListGroup(result, argc, args, "texturegroup_get_textures", GroupList::Textures);
}
KW_BUILTIN(F_texturegroup_get_sprites) {
    (void)self, (void)other;
    ListGroup(result, argc, args, "texturegroup_get_sprites", GroupList::Sprites);
}
KW_BUILTIN(F_texturegroup_get_fonts) {
    (void)self, (void)other;
    ListGroup(result, argc, args, "texturegroup_get_fonts", GroupList::Fonts);
}
KW_BUILTIN(F_texturegroup_get_tilesets) {
    (void)self, (void)other;
    ListGroup(result, argc, args, "texturegroup_get_tilesets", GroupList::Tilesets);
}

KW_BUILTIN(F_texturegroup_load) {
    (void)self, (void)other;
    KW_ARGS(2);
    RValue_AssignReal(&result, -1);
    if (!IsString(&args[0])) return;
    int32_t index = -1;
    TextureGroup* group = GroupArg(&args[0], &index);
    if (!group) {
        g_DebugConsole.Output("texturegroup_load(): Texture group \"%s\" not found\n", GroupName(&args[0]));
        return;
    }
    if (!g_TextureLoadManager) return;
    bool prefetch = argc >= 2 ? Arg_GetBool(args, 1) : true;
    // The load manager prints why a group of the data file cannot be loaded and lets it pass;
    // the script is told that nothing was loaded.
    bool fixed = group->loadType == TextureGroup_Default;
    bool loaded = g_TextureLoadManager->LoadGroup(index, prefetch, g_TextureLoadManager->asynchronous);
    if (loaded && !fixed) RValue_AssignReal(&result, 0);
}

KW_BUILTIN(F_texturegroup_unload) {
    (void)self, (void)other;
    KW_ARGS(1);
    RValue_AssignReal(&result, -1);
    if (!IsString(&args[0])) return;
    int32_t index = -1;
    if (!NamedGroup(&args[0], "texturegroup_unload", &index)) return;
    if (g_TextureLoadManager && g_TextureLoadManager->UnloadGroup(index)) RValue_AssignReal(&result, 0);
}

KW_BUILTIN(F_texturegroup_get_status) {
    (void)self, (void)other;
    KW_ARGS(1);
    RValue_AssignReal(&result, -1);
    if (!IsString(&args[0])) return;
    int32_t index = -1;
    if (!NamedGroup(&args[0], "texturegroup_get_status", &index)) return;
    int32_t status = TextureGroup_GetStatus(index);
    if (status < 0) {
        g_DebugConsole.Output("texturegroup_get_status(): Unable to determine status of texture group %s\n",
                              GroupName(&args[0]));
        return;
    }
    RValue_AssignReal(&result, status);
}

bool Given(int argc, const RValue* args, int32_t i) { return argc > i && RValue_Kind(&args[i]) != VALUE_UNDEFINED; }

KW_BUILTIN(F_texturegroup_set_mode) {
    (void)self, (void)other;
    KW_ARGS(3);
    RValue_AssignReal(&result, -1);
    TextureLoadManager* manager = g_TextureLoadManager;
    if (Given(argc, args, 0) && manager) manager->implicitLoading = !Arg_GetBool(args, 0);
    if (Given(argc, args, 1)) {
        bool debug = Arg_GetBool(args, 1);
        if (manager) manager->debug = debug;
        if (debug) g_DebugOverlayMask |= kDebugOverlayShown | kDebugWindowTextureGroups;
        else g_DebugOverlayMask &= ~kDebugWindowTextureGroups;
    }
    if (Given(argc, args, 2)) {
        int32_t sprite = Arg_GetInt32(args, 2);
        if (!Sprite_Exists(sprite)) {
            g_DebugConsole.Output("texturegroup_mode: Specified sprite %d does not exist, switching back to default\n",
                                  sprite);
            sprite = -1;
        }
        if (manager) manager->placeholderSprite = sprite;
    }
}

// ---- Tile sets ----

#define TILESET_INFO_MEMBERS(X)                                                                                     \
    X(width) X(height) X(texture) X(tile_width) X(tile_height) X(tile_horizontal_separator)                          \
    X(tile_vertical_separator) X(tile_border_x) X(tile_border_y) X(tile_columns) X(tile_count) X(frame_count)       \
    X(frame_length_ms) X(frames) X(sprite_index)

enum TilesetMember : int32_t {
#define TILESET_INFO_ENUM(name) T_##name,
    TILESET_INFO_MEMBERS(TILESET_INFO_ENUM)
#undef TILESET_INFO_ENUM
        kTilesetMemberCount
};

const char* const kTilesetMemberNames[kTilesetMemberCount] = {
#define TILESET_INFO_NAME(name) #name,
    TILESET_INFO_MEMBERS(TILESET_INFO_NAME)
#undef TILESET_INFO_NAME
};

// "frames": a member named by the tile's number for each animated tile, holding the ids its
// animation shows up to the first 0. Rows that start with 0 or only repeat the tile are static.
void AnimatedTiles(RValue* out, const CBackground* tileset) {
    RValue_NewStruct(out);
    InitStructObject(out);
    VXObjectBase* frames = out->obj;
    int32_t perTile = tileset->framesPerTile;
    if (!tileset->tileIds || perTile <= 0) return;
    std::vector<double> row;
    for (int32_t tile = 0; tile < tileset->tileCount; ++tile) {
        const uint32_t* ids = tileset->tileIds + int64_t(tile) * perTile;
        row.clear();
        bool animated = false;
        for (int32_t f = 0; f < perTile && ids[f] != 0; ++f) {
            row.push_back(double(ids[f]));
            if (int64_t(ids[f]) != tile) animated = true;
        }
        if (row.empty() || !animated) continue;
        RValue array;
        array.flags = 0;
        RValue_InitUndefined(&array);
        Array_CreateFromRealList(&array, row.data(), int32_t(row.size()));
        frames->AddNamedValue(std::to_string(tile).c_str(), &array, MEMBER_ATTRIBUTES_DATA);
        RValue_Release(&array);
    }
}

void F_tileset_get_info_impl(RValue& result, const RValue* args) {
    const CBackground* t = Background_GetByIndex(Arg_GetInt32(args, 0));
    if (!t) return;
    RValue_Release(&result);
    RValue_NewStruct(&result);
    InitStructObject(&result);
    VXObjectBase* info = result.obj;
    auto real = [&](TilesetMember m, double value) {
        info->AddNamedReal(kTilesetMemberNames[m], value, MEMBER_ATTRIBUTES_DATA);
    };
    real(T_width, t->width);
    real(T_height, t->height);
    real(T_texture, t->pageItem ? t->pageItem->texture : t->textureId);
    real(T_tile_width, t->tileWidth);
    real(T_tile_height, t->tileHeight);
    real(T_tile_horizontal_separator, t->separationX);
    real(T_tile_vertical_separator, t->separationY);
    real(T_tile_border_x, t->borderX);
    real(T_tile_border_y, t->borderY);
    real(T_tile_columns, t->columns);
    real(T_tile_count, t->tileCount);
    real(T_frame_count, t->framesPerTile);
    real(T_frame_length_ms, double(t->frameLength) / 1000.0);
    RValue frames;
    frames.flags = 0;
    RValue_InitUndefined(&frames);
    AnimatedTiles(&frames, t);
    info->AddNamedValue(kTilesetMemberNames[T_frames], &frames, MEMBER_ATTRIBUTES_DATA);
    RValue_Release(&frames);
    real(T_sprite_index, t->spriteIndex);
}

const resourcefn::Row kTextureRows[] = {
    {"texture_is_ready", F_texture_is_ready, 1},
    {"texture_prefetch", F_texture_prefetch, 1},
    {"texture_flush", F_texture_flush, 1},
    {"texturegroup_get_textures", F_texturegroup_get_textures, 1},
    {"texturegroup_get_sprites", F_texturegroup_get_sprites, 1},
    {"texturegroup_get_fonts", F_texturegroup_get_fonts, 1},
    {"texturegroup_get_tilesets", F_texturegroup_get_tilesets, 1},
    {"texturegroup_get_names", F_texturegroup_get_names, 0},
    {"texturegroup_load", F_texturegroup_load, -1},
    {"texturegroup_unload", F_texturegroup_unload, 1},
    {"texturegroup_get_status", F_texturegroup_get_status, 1},
    {"texturegroup_set_mode", F_texturegroup_set_mode, -1},
    {"texturegroup_exists", F_texturegroup_exists, 1},
    {"texture_debug_messages", F_texture_debug_messages, 1},
};

} // namespace

int32_t TextureId_FromValue(const RValue* value) {
    if (!value || RValue_Kind(value) == VALUE_UNDEFINED || RValue_Kind(value) == VALUE_UNSET) return -1;
    int64_t v = Arg_GetNumberOrPointer(value, 0);
    if (v == 0 || v == -1) return int32_t(v);
    if (v > 0 && v < GR_Texture_Count()) return int32_t(v);
    // Only an item the runner made or read is dereferenced; any other number names nothing.
    if (v > 0 && uint64_t(v) <= uint64_t(UINTPTR_MAX)) {
        auto* item = reinterpret_cast<const TexturePageItem*>(uintptr_t(v));
        if (TexturePageItem_IsKnown(item)) return item->texture;
    }
    return -1;
}

namespace resourcefn {
RowList TextureRows() { return graphicsfn::Rows(kTextureRows); }
} // namespace resourcefn

void F_tileset_get_info(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    KW_ARGS(1);
    F_tileset_get_info_impl(result, args);
}

void F_tileset_get_name(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    KW_ARGS(1);
    RValue_Release(&result);
    RValue_InitString(&result, Background_GetName(Arg_GetInt32(args, 0)));
}
