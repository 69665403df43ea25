// Asset lookup across every asset table, asset references, and the argument readers and small
// operations that several resource families share.
#include "Files/Function/Function_Resource_Asset.h"

#include <cstring>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Function/Function_Resource_Internal.h"
#include "Files/Object/Object_Main.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sequence/Sequence_Main.h"
#include "Files/Shader/Shader_Main.h"
#include "Files/Sound/Audio_Interface.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr const char* kTag = "Files/Function/Function_Resource";
constexpr int32_t kAssetKindCount = 14;
constexpr int32_t kCurveTag = REFTAG_ASSET_FAMILY | ASSET_ANIMCURVE;
constexpr int32_t kSequenceTag = REFTAG_ASSET_FAMILY | ASSET_SEQUENCE;

int32_t FindBuiltin(const char* name) {
    // Internal built-ins ("@@...") are no assets.
    if (name[0] == '@' && name[1] == '@') return -1;
    for (int32_t i = 0; i < g_BuiltinFunctionCount; ++i)
        if (g_BuiltinFunctions[i].name && std::strcmp(g_BuiltinFunctions[i].name, name) == 0) return i;
    return -1;
}

const char* ScriptOrBuiltinName(int32_t index) {
    if (index >= FUNCTION_ID_SCRIPT_BASE) return Script_Exists(index) ? Script_GetName(index) : nullptr;
    return index < g_BuiltinFunctionCount ? g_BuiltinFunctions[index].name : nullptr;
}

} // namespace

int Asset_Find(const char* name, int* outKind) {
    if (!name) return -1;
    // The tables in their fixed order: the first that knows the name wins.
    struct Table {
        int32_t kind;
        int32_t (*find)(const char*);
    };
    static const Table kTables[] = {
        {ASSET_OBJECT, Object_Find},
        {ASSET_SPRITE, Sprite_Find},
        {ASSET_SOUND, Audio_Find},
        {ASSET_TILESET, Background_Find},
        {ASSET_PATH, Path_Find},
        {ASSET_FONT, Font_FindByName},
        {ASSET_TIMELINE, TimeLine_Find},
        {ASSET_SCRIPT, Script_FindId},
        {ASSET_SCRIPT, FindBuiltin},
        {ASSET_ROOM, Room_Find},
        {ASSET_SHADER, Shader_FindByName},
        {ASSET_SEQUENCE, Sequence_Find},
        {ASSET_ANIMCURVE, AnimCurve_Find},
    };
    for (const Table& table : kTables) {
        int32_t index = table.find(name);
        if (index >= 0) {
            if (outKind) *outKind = table.kind;
            return index;
        }
    }
    int32_t index = ParticleSystem_FindAsset(name);
    if (index >= 0 && outKind) *outKind = ASSET_PARTICLESYSTEM;
    return index;
}

const char* Asset_GetName(int index, int assetKind) {
    if (index < 0) return nullptr;
    switch (assetKind) {
    case ASSET_OBJECT: return Object_Exists(index) ? Object_GetName(index) : nullptr;
    case ASSET_SPRITE: return Sprite_Exists(index) ? Sprite_GetName(index) : nullptr;
    case ASSET_SOUND: return Audio_SoundExists(index) ? Audio_SoundGetName(index) : nullptr;
    case ASSET_ROOM: return Room_Exists(index) ? Room_GetName(index) : nullptr;
    case ASSET_PATH: return Path_Exists(index) ? Path_GetName(index) : nullptr;
    case ASSET_SCRIPT: return ScriptOrBuiltinName(index);
    case ASSET_FONT: return Font_Exists(index) ? Font_GetName(index) : nullptr;
    case ASSET_TIMELINE: return TimeLine_Exists(index) ? TimeLine_GetName(index) : nullptr;
    case ASSET_SHADER: return Shader_Exists(index) ? Shader_GetName(index) : nullptr;
    case ASSET_SEQUENCE: return Sequence_Exists(index) ? Sequence_GetName(index) : nullptr;
    case ASSET_ANIMCURVE: return AnimCurve_Exists(index) ? AnimCurve_GetName(index) : nullptr;
    case ASSET_PARTICLESYSTEM: return ParticleSystem_GetAssetName(index);
    case ASSET_TILESET: return Background_Exists(index) ? Background_GetName(index) : nullptr;
    default: return nullptr;
    }
}

const char* Asset_GetKindName(int32_t kind) {
    static const char* const kNames[kAssetKindCount] = {
        "object",   "sprite", "sound",    "room",            "path",            "script",  "font",
        "timeline", "shader", "sequence", "animation curve", "particle system", "unknown", "tile set",
    };
    return kind >= 0 && kind < kAssetKindCount ? kNames[kind] : "unknown";
}

void AssetRef_Init(RValue* out, int32_t kind, int32_t index) {
    out->v64 = Ref_MakePayload(REFTAG_ASSET_FAMILY | kind, static_cast<uint32_t>(index));
    out->flags = 0;
    out->kind = VALUE_REF;
}

void AssetRef_FromName(const char* name, RValue* out) {
    RValue_Release(out);
    int kind = -1;
    int32_t index = Asset_Find(name, &kind);
    if (index < 0) RValue_InitReal(out, -1);
    else AssetRef_Init(out, kind, index);
}

int32_t AssetRef_Decode(const RValue* value, int32_t* outKind) {
    if (RValue_Kind(value) != VALUE_REF) return -1;
    int32_t tag = Ref_Tag(value->v64);
    if (tag < REFTAG_ASSET_FAMILY || tag > (REFTAG_ASSET_FAMILY | ASSET_TILESET)) return -1;
    if (outKind) *outKind = tag & 0xFF;
    return Ref_Index(value->v64);
}

const char** Arg_GetStringList(const RValue* args, int32_t i, const char* caller, int32_t* outCount) {
    *outCount = 0;
    const RValue* value = &args[i];
    if (value->kind == VALUE_STRING) {
        auto* list = static_cast<const char**>(MemoryManager_Alloc(sizeof(const char*), kTag, __LINE__, true));
        list[0] = RValue_StringOrEmpty(value);
        *outCount = 1;
        return list;
    }
    if (value->kind == VALUE_ARRAY && value->arr && value->arr->items) {
        const RValueArray* array = value->arr;
        size_t room = array->length > 0 ? static_cast<size_t>(array->length) : 1;
        auto* list = static_cast<const char**>(MemoryManager_Alloc(sizeof(const char*) * room, kTag, __LINE__, true));
        for (int32_t k = 0; k < array->length; ++k)
            if (array->items[k].kind == VALUE_STRING) list[(*outCount)++] = RValue_StringOrEmpty(&array->items[k]);
        return list;
    }
    if (value->kind == VALUE_ARRAY) g_DebugConsole.Output("%s: array parameter %d invalid\n", caller, i + 1);
    else g_DebugConsole.Output("%s: parameter %d should be string or array of strings\n", caller, i + 1);
    return nullptr;
}

VXObjectBase* AnimCurve_FromValue(const RValue* args, int32_t i) {
    if (RValue_Kind(&args[i]) == VALUE_OBJECT) {
        VXObjectBase* object = args[i].obj;
        return object && object->m_objectKind == OBJECT_KIND_ANIMCURVE ? object : nullptr;
    }
    return AnimCurve_GetByIndex(Arg_GetRefIndex(args, i, kCurveTag, AnimCurve_Count(), nullptr, false, false));
}

VXObjectBase* Sequence_FromValue(const RValue* args, int32_t i) {
    if (RValue_Kind(&args[i]) == VALUE_OBJECT) {
        VXObjectBase* object = args[i].obj;
        return object && object->m_objectKind == OBJECT_KIND_SEQUENCE ? object : nullptr;
    }
    if (RValue_Kind(&args[i]) == VALUE_STRING) return Sequence_GetByIndex(Sequence_Find(RValue_StringOrEmpty(&args[i])));
    return Sequence_GetByIndex(Arg_GetRefIndex(args, i, kSequenceTag, Sequence_Count(), nullptr, false, false));
}

void Sprite_InvalidateInstances(int32_t sprite) {
    if (!g_CurrentRoom) return;
    for (RoomInstanceList* list : {&g_CurrentRoom->active, &g_CurrentRoom->deactivated})
        for (CInstance* instance : *list) {
            int32_t collisionSprite = instance->mask_index >= 0 ? instance->mask_index : instance->sprite_index;
            if (collisionSprite == sprite) instance->MarkBoxDirty();
        }
}

void Layer_SetEffect(CRoomLayer* layer, const RValue* value) { CRoomLayer::SetEffect(layer, value); }

// ---- asset_get_index, asset_get_type, asset_get_ids ----

namespace {

KW_BUILTIN(F_asset_get_index) {
    (void)self, (void)other;
    KW_ARGS(1);
    RValue_Release(&result);
    RValue_InitReal(&result, -1);
    if (args[0].kind == VALUE_REF) {
        if (Ref_Tag(args[0].v64) & REFTAG_ASSET_FAMILY) RValue_InitReal(&result, static_cast<uint32_t>(args[0].v64));
        return;
    }
    AssetRef_FromName(Arg_GetString(args, 0), &result);
}

KW_BUILTIN(F_asset_get_type) {
    (void)self, (void)other;
    KW_ARGS(1);
    RValue_Release(&result);
    RValue_InitReal(&result, -1);
    if (args[0].kind == VALUE_REF) {
        int32_t tag = Ref_Tag(args[0].v64);
        if (tag & REFTAG_ASSET_FAMILY) RValue_InitReal(&result, tag & 0xFF);
        return;
    }
    int kind = -1;
    if (Asset_Find(Arg_GetString(args, 0), &kind) >= 0) RValue_InitReal(&result, kind);
}

void CollectIds(int32_t kind, std::vector<int32_t>* ids) {
    switch (kind) {
    case ASSET_OBJECT: Object_GetIds(ids); break;
    case ASSET_SPRITE: Sprite_GetIds(*ids); break;
    case ASSET_SOUND: Audio_SoundList(*ids); break;
    case ASSET_ROOM: Room_GetIds(ids); break;
    case ASSET_PATH: Path_GetIds(ids); break;
    case ASSET_SCRIPT:
        for (int32_t i = 0; i < Script_Count(); ++i) ids->push_back(FUNCTION_ID_SCRIPT_BASE + i);
        break;
    case ASSET_FONT: Font_CollectIds(ids); break;
    case ASSET_TIMELINE: TimeLine_GetIds(ids); break;
    case ASSET_SHADER: Shader_CollectIds(ids); break;
    case ASSET_SEQUENCE: Sequence_GetIds(ids); break;
    case ASSET_ANIMCURVE: AnimCurve_GetIds(ids); break;
    case ASSET_PARTICLESYSTEM: ParticleSystem_GetAssetIds(ids); break;
    case ASSET_TILESET: Background_GetIds(ids); break;
    default: break;
    }
}

KW_BUILTIN(F_asset_get_ids) {
    (void)self, (void)other;
    KW_ARGS(1);
    int32_t kind = Arg_GetInt32(args, 0);
    std::vector<int32_t> ids;
    CollectIds(kind, &ids);
    RValueArray* array = NewResultArray(&result);
    if (!array) return;
    ArrayResize(array, static_cast<int32_t>(ids.size()));
    for (size_t k = 0; k < ids.size() && static_cast<int32_t>(k) < array->length; ++k)
        AssetRef_Init(&array->items[k], kind, ids[k]);
}

const resourcefn::Row kAssetRows[] = {
    {"asset_get_index", F_asset_get_index, 1},
    {"asset_get_type", F_asset_get_type, 1},
    {"asset_get_ids", F_asset_get_ids, 1},
};

} // namespace

namespace resourcefn {
RowList AssetRows() { return graphicsfn::Rows(kAssetRows); }
} // namespace resourcefn
