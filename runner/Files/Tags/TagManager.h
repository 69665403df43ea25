#pragma once
// The asset tag store: tag names interned in one map, and each tagged asset's list of tags in a
// second map keyed by (kind << 24) | (index & 0xFFFFFF). Filled from the TAGS chunk, changed by
// scripts at run time, kept until shutdown. Listings walk the maps' slots in order, so they
// follow the keys' hashes. Main thread only.
#include <cstdint>
#include <vector>

struct AssetTagList {
    int32_t count;
    int32_t capacity;
    const char** tags; // interned texts, in the order they were given
};

// The TAGS chunk: false (after a line naming the fault) when a record, count or text leaves the
// file; true for a wrong version, which leaves the store empty and lets the load go on.
bool TagManager_Load(const uint8_t* payload, uint32_t length, const uint8_t* image);
// Empties the store (shutdown, and before a new chunk is read).
void TagManager_Free();

// Replaces each name of the list by its interned text and packs the list; returns how many were
// kept. Unknown names are dropped, or, with `create`, copied and added when not empty.
int32_t TagManager_Intern(const char** names, int32_t count, bool create);

bool TagManager_AddTags(int32_t index, int32_t kind, const char** names, int32_t count);
bool TagManager_RemoveTags(int32_t index, int32_t kind, const char** names, int32_t count);
bool TagManager_HasTags(int32_t index, int32_t kind, const char** names, int32_t count, bool all);
const AssetTagList* TagManager_GetTags(int32_t index, int32_t kind);
bool TagManager_ClearTags(int32_t index, int32_t kind);

// The assets that have at least one of the (interned) names, once each, in slot order: as
// (kind, index) pairs of that kind (-1: every kind; a script's index becomes its id), or as the
// names of those assets that have one.
struct TaggedAsset {
    int32_t kind;
    int32_t index;
};
void TagManager_GetAssetIds(const char* const* names, int32_t count, int32_t kind, std::vector<TaggedAsset>* out);
void TagManager_GetAssetNames(const char* const* names, int32_t count, std::vector<const char*>* out);
