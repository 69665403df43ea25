#include "Files/Tags/TagManager.h"

#include <cstring>

#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Function/Function_Resource_Asset.h"
#include "Files/Object/Object_Class.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr const char* kTag = "Files/Tags/TagManager";
constexpr uint32_t kTagsVersion = 1;

// Tag names are compared byte by byte, not by pointer.
struct TagName {
    const char* text;
    bool operator==(const TagName& other) const { return std::strcmp(text, other.text) == 0; }
};
uint32_t TagName_SlotHash(TagName name) {
    uint32_t h = HashString(name.text) & 0x7FFFFFFF;
    return h ? h : 1;
}

using NameMap = OpenMap<TagName, const char*, TagName_SlotHash>;
// Asset keys hash as 1 - key * 0x61C8864F, which is Hash_Int's rule.
using AssetMap = OpenMap<int32_t, AssetTagList*, Hash_Int>;

struct Store {
    NameMap names{8};
    AssetMap assets{8};
    std::vector<char*> ownedNames; // names that scripts created
};
Store* g_Store = nullptr;

Store& TheStore() {
    if (!g_Store) g_Store = new Store();
    return *g_Store;
}

int32_t AssetKey(int32_t index, int32_t kind) {
    return static_cast<int32_t>((static_cast<uint32_t>(kind) << 24) | (static_cast<uint32_t>(index) & 0xFFFFFF));
}

AssetTagList* NewList(int32_t capacity) {
    auto* list = static_cast<AssetTagList*>(MemoryManager_Alloc(sizeof(AssetTagList), kTag, __LINE__, true));
    list->capacity = capacity;
    if (capacity > 0)
        list->tags = static_cast<const char**>(
            MemoryManager_Alloc(sizeof(const char*) * static_cast<size_t>(capacity), kTag, __LINE__, true));
    return list;
}

void FreeList(AssetTagList* list) {
    if (!list) return;
    MemoryManager_Free(list->tags);
    MemoryManager_Free(list);
}

void StoreList(int32_t key, AssetTagList* list) {
    // A repeated key replaces the earlier list.
    if (AssetTagList** old = TheStore().assets.Find(key)) FreeList(*old);
    TheStore().assets.Insert(key, list);
}

bool Damaged(const char* what) {
    g_OutputConsole.Output("TAGS: %s lies outside the file\n", what);
    return false;
}

bool HasTag(const AssetTagList* list, const char* tag) {
    for (int32_t i = 0; i < list->count; ++i)
        if (list->tags[i] == tag) return true;
    return false;
}

bool HasAnyOf(const AssetTagList* list, const char* const* names, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (HasTag(list, names[i])) return true;
    return false;
}

} // namespace

bool AssetTags_LoadChunk(const uint8_t* payload, uint32_t length, const uint8_t* image) {
    return TagManager_Load(payload, length, image);
}

void TagManager_Free() {
    if (!g_Store) return;
    g_Store->assets.ForEach([](int32_t, AssetTagList* list) { FreeList(list); });
    for (char* name : g_Store->ownedNames) MemoryManager_Free(name);
    delete g_Store;
    g_Store = nullptr;
}

bool TagManager_Load(const uint8_t* payload, uint32_t length, const uint8_t*) {
    TagManager_Free();
    TheStore();
    auto word = [&](uint64_t at, uint32_t* out) {
        if (at + 4 > length) return false;
        std::memcpy(out, payload + at, 4);
        return true;
    };
    uint32_t version = 0;
    if (!word(0, &version)) return Damaged("the version");
    if (version != kTagsVersion) {
        g_SilentConsole.Output("unknown TAGS_VERSION:%d expected:%d\n", static_cast<int32_t>(version),
                               static_cast<int32_t>(kTagsVersion));
        return true;
    }
    uint32_t tagCount = 0;
    if (!word(4, &tagCount) || 8 + 4 * static_cast<uint64_t>(tagCount) > length) return Damaged("the tag list");
    for (uint32_t i = 0; i < tagCount; ++i) {
        uint32_t offset = 0;
        const char* name = nullptr;
        word(8 + 4 * static_cast<uint64_t>(i), &offset);
        if (!Image_ReadString(offset, &name)) return Damaged("a tag name");
        if (name) TheStore().names.Insert(TagName{name}, name);
    }
    const uint64_t assetsAt = 8 + 4 * static_cast<uint64_t>(tagCount);
    uint32_t assetCount = 0;
    if (!word(assetsAt, &assetCount) || assetsAt + 4 + 4 * static_cast<uint64_t>(assetCount) > length)
        return Damaged("the asset list");
    for (uint32_t a = 0; a < assetCount; ++a) {
        uint32_t record = 0, key = 0, count = 0;
        word(assetsAt + 4 + 4 * static_cast<uint64_t>(a), &record);
        if (!Image_ReadU32(record, &key) || !Image_ReadU32(record + 4, &count) ||
            !Image_InRange(static_cast<uint64_t>(record) + 8, 4 * static_cast<uint64_t>(count)))
            return Damaged("an asset record");
        AssetTagList* list = NewList(static_cast<int32_t>(count));
        list->count = static_cast<int32_t>(count);
        for (uint32_t t = 0; t < count; ++t) {
            uint32_t offset = 0;
            Image_ReadU32(record + 8 + 4 * t, &offset);
            if (!Image_ReadString(offset, &list->tags[t])) {
                FreeList(list);
                return Damaged("a tag name of an asset");
            }
        }
        StoreList(static_cast<int32_t>(key), list);
    }
    return true;
}

int32_t TagManager_Intern(const char** names, int32_t count, bool create) {
    Store& store = TheStore();
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        const char* name = names[i];
        if (!name) continue;
        if (const char** interned = store.names.Find(TagName{name})) {
            names[kept++] = *interned;
        } else if (create && name[0] != '\0') {
            size_t bytes = std::strlen(name) + 1;
            auto* copy = static_cast<char*>(MemoryManager_Alloc(bytes, kTag, __LINE__, false));
            std::memcpy(copy, name, bytes);
            store.ownedNames.push_back(copy);
            store.names.Insert(TagName{copy}, copy);
            names[kept++] = copy;
        }
    }
    return kept;
}

const AssetTagList* TagManager_GetTags(int32_t index, int32_t kind) {
    if (!g_Store) return nullptr;
    AssetTagList** found = g_Store->assets.Find(AssetKey(index, kind));
    return found ? *found : nullptr;
}

bool TagManager_AddTags(int32_t index, int32_t kind, const char** names, int32_t count) {
    if (index < 0) return false;
    int32_t key = AssetKey(index, kind);
    AssetTagList** found = TheStore().assets.Find(key);
    AssetTagList* list = found ? *found : nullptr;
    if (!list) {
        list = NewList(0);
        TheStore().assets.Insert(key, list);
    }
    count = TagManager_Intern(names, count, true);
    if (list->count + count > list->capacity) {
        int32_t capacity = list->count + count;
        list->tags = static_cast<const char**>(
            MemoryManager_Realloc(list->tags, sizeof(const char*) * static_cast<size_t>(capacity), kTag, __LINE__, false));
        list->capacity = capacity;
    }
    const int32_t before = list->count;
    for (int32_t i = 0; i < count; ++i)
        if (!HasTag(list, names[i])) list->tags[list->count++] = names[i];
    return list->count > before;
}

bool TagManager_RemoveTags(int32_t index, int32_t kind, const char** names, int32_t count) {
    if (index < 0 || !g_Store) return false;
    AssetTagList** found = g_Store->assets.Find(AssetKey(index, kind));
    if (!found) return false;
    AssetTagList* list = *found;
    count = TagManager_Intern(names, count, false);
    bool removed = false;
    for (int32_t i = 0; i < count; ++i)
        for (int32_t t = 0; t < list->count; ++t)
            if (list->tags[t] == names[i]) {
                // The last tag fills the hole, so the order of the others changes.
                list->tags[t] = list->tags[--list->count];
                removed = true;
                break;
            }
    return removed;
}

bool TagManager_HasTags(int32_t index, int32_t kind, const char** names, int32_t count, bool all) {
    const AssetTagList* list = TagManager_GetTags(index, kind);
    if (!list) return false;
    int32_t kept = TagManager_Intern(names, count, false);
    if (all && kept < count) return false;
    for (int32_t i = 0; i < kept; ++i) {
        bool has = HasTag(list, names[i]);
        if (all && !has) return false;
        if (!all && has) return true;
    }
    return all;
}

bool TagManager_ClearTags(int32_t index, int32_t kind) {
    if (index < 0 || !g_Store) return false;
    AssetTagList** found = g_Store->assets.Find(AssetKey(index, kind));
    if (!found) return false;
    (*found)->count = 0;
    return true;
}

void TagManager_GetAssetIds(const char* const* names, int32_t count, int32_t kind, std::vector<TaggedAsset>* out) {
    if (!g_Store) return;
    g_Store->assets.ForEach([&](int32_t key, AssetTagList* list) {
        int32_t entryKind = static_cast<int32_t>(static_cast<uint32_t>(key) >> 24);
        if (kind != -1 && entryKind != kind) return;
        if (!HasAnyOf(list, names, count)) return;
        int32_t index = key & 0xFFFFFF;
        // A script is listed by its function id, found through its name.
        if (entryKind == ASSET_SCRIPT) index = Asset_Find(Script_GetName(index), nullptr);
        out->push_back({entryKind, index});
    });
}

void TagManager_GetAssetNames(const char* const* names, int32_t count, std::vector<const char*>* out) {
    if (!g_Store) return;
    g_Store->assets.ForEach([&](int32_t key, AssetTagList* list) {
        if (!HasAnyOf(list, names, count)) return;
        const char* name = Asset_GetName(key & 0xFFFFFF, static_cast<int32_t>(static_cast<uint32_t>(key) >> 24));
        if (name) out->push_back(name);
    });
}
