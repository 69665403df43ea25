// Asset tag built-ins: tagging, untagging and testing one asset, and listing the assets that
// carry any of a list of tags.
#include <vector>

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_String.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Function/Function_Resource_Asset.h"
#include "Files/Function/Function_Resource_Internal.h"
#include "Files/Tags/TagManager.h"
#include "Platform/MemoryManager.h"

namespace {

struct AssetArg {
    int32_t index = -1;
    int32_t kind = -1;
};

// The asset argument rule: a name or an asset reference, with an optional kind that must agree,
// or a number with a kind that is then required. `most` counts the kind. False after an error.
bool ReadAssetArg(const char* name, int argc, const RValue* args, int32_t most, AssetArg* out) {
    if (argc < most - 1 || argc > most) {
        RaiseRuntimeError("%s() - wrong number of arguments", name);
        return false;
    }
    const uint32_t kind = RValue_Kind(&args[0]);
    if (kind == VALUE_STRING) {
        out->index = Asset_Find(RValue_StringOrEmpty(&args[0]), &out->kind);
    } else if (kind == VALUE_REF) {
        out->index = AssetRef_Decode(&args[0], &out->kind);
    } else {
        if (argc != most) {
            RaiseRuntimeError("%s() - asset type argument is required for numeric asset indexes", name);
            return false;
        }
        out->index = Arg_GetInt32(args, 0);
        out->kind = Arg_GetInt32(args, argc - 1);
        return true;
    }
    if (out->index < 0) {
        out->kind = -1;
        return true;
    }
    if (argc == most) {
        int32_t given = Arg_GetInt32(args, argc - 1);
        if (given != out->kind) {
            const char* assetName = Asset_GetName(out->index, out->kind);
            RaiseRuntimeError("%s() - asset '%s' is a %s, but optional asset type argument specified a %s", name,
                              assetName ? assetName : "", Asset_GetKindName(out->kind), Asset_GetKindName(given));
            return false;
        }
    }
    return true;
}

// A tag list read from an argument, freed when the call ends however it ends.
struct TagList {
    const char** names = nullptr;
    int32_t count = 0;
    TagList(const RValue* args, int32_t i, const char* caller) { names = Arg_GetStringList(args, i, caller, &count); }
    ~TagList() { MemoryManager_Free(names); }
    TagList(const TagList&) = delete;
    TagList& operator=(const TagList&) = delete;
};

using TagOperation = bool (*)(int32_t index, int32_t kind, const char** names, int32_t count);

// asset_add_tags and asset_remove_tags: the asset, then the tags.
void ChangeTags(RValue& result, int argc, RValue* args, const char* name, TagOperation operation) {
    RValue_Release(&result);
    RValue_InitReal(&result, 0);
    AssetArg asset;
    if (!ReadAssetArg(name, argc, args, 3, &asset)) return;
    TagList tags(args, 1, name);
    if (!tags.names || asset.index < 0) return;
    RValue_InitReal(&result, operation(asset.index, asset.kind, tags.names, tags.count) ? 1 : 0);
}

void TestTags(RValue& result, int argc, RValue* args, const char* name, bool all) {
    RValue_Release(&result);
    RValue_InitReal(&result, 0);
    AssetArg asset;
    if (!ReadAssetArg(name, argc, args, 3, &asset)) return;
    TagList tags(args, 1, "asset_has_tag");
    if (!tags.names) return;
    RValue_InitReal(&result, TagManager_HasTags(asset.index, asset.kind, tags.names, tags.count, all) ? 1 : 0);
}

KW_BUILTIN(F_asset_add_tags) {
    (void)self, (void)other;
    ChangeTags(result, argc, args, "asset_add_tags", TagManager_AddTags);
}

KW_BUILTIN(F_asset_remove_tags) {
    (void)self, (void)other;
    ChangeTags(result, argc, args, "asset_remove_tags", TagManager_RemoveTags);
}

KW_BUILTIN(F_asset_has_tags) {
    (void)self, (void)other;
    TestTags(result, argc, args, "asset_has_tags", true);
}

KW_BUILTIN(F_asset_has_any_tag) {
    (void)self, (void)other;
    TestTags(result, argc, args, "asset_has_any_tag", false);
}

KW_BUILTIN(F_asset_get_tags) {
    (void)self, (void)other;
    RValueArray* array = NewResultArray(&result);
    AssetArg asset;
    if (!array || !ReadAssetArg("asset_get_tags", argc, args, 2, &asset)) return;
    const AssetTagList* list = TagManager_GetTags(asset.index, asset.kind);
    if (!list || list->count <= 0) return;
    ArrayResize(array, list->count);
    // A record may name no text for a tag (offset 0): it reads as an empty name.
    for (int32_t i = 0; i < list->count && i < array->length; ++i)
        RValue_InitString(&array->items[i], list->tags[i] ? list->tags[i] : "");
}

KW_BUILTIN(F_asset_clear_tags) {
    (void)self, (void)other;
    RValue_Release(&result);
    RValue_InitReal(&result, 0);
    AssetArg asset;
    if (!ReadAssetArg("asset_clear_tags", argc, args, 2, &asset)) return;
    RValue_InitReal(&result, TagManager_ClearTags(asset.index, asset.kind) ? 1 : 0);
}

KW_BUILTIN(F_tag_get_asset_ids) {
    (void)self, (void)other;
    RValueArray* array = NewResultArray(&result);
    if (argc != 2) {
        RaiseRuntimeError("tag_get_asset_ids() - wrong number of arguments");
        return;
    }
    TagList tags(args, 0, "tag_get_asset_ids");
    if (!tags.names || !array) return;
    int32_t kind = Arg_GetInt32(args, 1);
    int32_t kept = TagManager_Intern(tags.names, tags.count, false);
    if (kept == 0) return;
    std::vector<TaggedAsset> assets;
    TagManager_GetAssetIds(tags.names, kept, kind, &assets);
    ArrayResize(array, static_cast<int32_t>(assets.size()));
    for (size_t i = 0; i < assets.size() && static_cast<int32_t>(i) < array->length; ++i)
        AssetRef_Init(&array->items[i], assets[i].kind, assets[i].index);
}

KW_BUILTIN(F_tag_get_assets) {
    (void)self, (void)other;
    RValueArray* array = NewResultArray(&result);
    if (argc != 1) {
        RaiseRuntimeError("tag_get_assets() - wrong number of arguments");
        return;
    }
    TagList tags(args, 0, "tag_get_assets");
    if (!tags.names || !array) return;
    int32_t kept = TagManager_Intern(tags.names, tags.count, false);
    if (kept == 0) return;
    std::vector<const char*> names;
    TagManager_GetAssetNames(tags.names, kept, &names);
    ArrayResize(array, static_cast<int32_t>(names.size()));
    for (size_t i = 0; i < names.size() && static_cast<int32_t>(i) < array->length; ++i)
        RValue_InitString(&array->items[i], names[i]);
}

const resourcefn::Row kTagRows[] = {
    {"tag_get_asset_ids", F_tag_get_asset_ids, 2},
    {"tag_get_assets", F_tag_get_assets, 1},
    {"asset_get_tags", F_asset_get_tags, 1},
    {"asset_add_tags", F_asset_add_tags, 2},
    {"asset_remove_tags", F_asset_remove_tags, 2},
    {"asset_has_tags", F_asset_has_tags, 2},
    {"asset_has_any_tag", F_asset_has_any_tag, 2},
    {"asset_clear_tags", F_asset_clear_tags, 1},
};

} // namespace

namespace resourcefn {
RowList TagRows() { return graphicsfn::Rows(kTagRows); }
} // namespace resourcefn
