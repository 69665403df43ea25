// The game's sounds and audio groups as the game data file lists them, and the group files
// read when a game loads a group. Every count, offset, string and image length is checked
// against the bytes that hold it: a sound entry that lies registers a placeholder, an image
// that lies is no image, and nothing is read outside the file.
#include <cstdio>
#include <cstring>

#include "Files/Debug/Debug_Console.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sound/Audio_Interface.h"
#include "Platform/MemoryManager.h"
#include "VXAL/src/Audio_Assets.h"
#include "VXAL/src/Audio_Groups.h"
#include "VXAL/src/SoundAsset.h"
#include "VXAL/src/VXAL_Error.h"

namespace {

constexpr uint32_t kTagAUDO = 0x4F445541; // "AUDO" read little-endian
constexpr int32_t kKindStreamed = 100;
constexpr int32_t kKindPlaceholder = 104;

uint32_t LoadU32At(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The count of a table body {u32 count, u32 offsets[count]}, or false when the offsets do not
// all fit in the body.
bool TableCount(const uint8_t* body, uint32_t length, uint32_t* count) {
    if (length < 4) return false;
    *count = LoadU32At(body);
    return uint64_t{*count} * 4 + 4 <= length;
}

// The length-prefixed image at `offset` of a file of `size` bytes, or null when it leaves it.
const uint8_t* ImageAt(const uint8_t* file, uint64_t size, uint32_t offset) {
    if (offset == 0 || uint64_t{offset} + 4 > size) return nullptr;
    const uint64_t length = LoadU32At(file + offset);
    if (uint64_t{offset} + 4 + length > size) return nullptr;
    return file + offset;
}

// Gives each sound of the group its image from an AUDO table.
void AttachImages(const uint8_t* table, uint32_t count, const uint8_t* file, uint64_t size, int32_t group) {
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* image = ImageAt(file, size, LoadU32At(table + 4 + 4 * uint64_t{i}));
        Audio_CheckError(VXAL_AssetSetImage(group, static_cast<int32_t>(i), image));
    }
}

// One group file read and not yet handed to the engine.
struct PendingGroupLoad {
    int32_t group;
    const char* fileName; // the engine's text
    uint8_t* bytes;       // from the memory manager
    uint32_t size;
    PendingGroupLoad* next;
};
PendingGroupLoad* PendingGroupLoads = nullptr;

// A sound entry, read only when all of its 40 bytes and its texts lie inside the image.
bool ReadSoundEntry(uint32_t entry, SoundAssetDesc* desc, char* path, int pathSize) {
    uint32_t nameOffset, kind, fileOffset;
    if (!Image_InRange(entry, 40) || !Image_ReadU32(entry, &nameOffset) || !Image_ReadU32(entry + 4, &kind) ||
        !Image_ReadU32(entry + 12, &fileOffset))
        return false;
    if (!Image_ReadString(nameOffset, &desc->name)) return false;
    desc->kind = static_cast<int32_t>(kind);
    if (desc->kind == kKindStreamed) {
        const char* fileName = nullptr;
        if (!Image_ReadString(fileOffset, &fileName)) return false;
        if (fileName) {
            ResolveBundlePath(path, pathSize, fileName);
            desc->fileName = path;
        }
    }
    uint32_t group, index;
    if (!Image_ReadF32(entry + 20, &desc->gain) || !Image_ReadU32(entry + 28, &group) ||
        !Image_ReadU32(entry + 32, &index) || !Image_ReadF32(entry + 36, &desc->duration))
        return false;
    desc->groupId = static_cast<int32_t>(group);
    desc->indexInGroup = static_cast<int32_t>(index);
    return true;
}

} // namespace

bool Audio_RegisterSounds(const uint8_t* payload, uint32_t length, const uint8_t*) {
    if (g_NoAudio) return false;
    uint32_t count = 0;
    if (!TableCount(payload, length, &count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = LoadU32At(payload + 4 + 4 * uint64_t{i});
        char path[1024] = {};
        SoundAssetDesc desc;
        if (entry == 0 || !ReadSoundEntry(entry, &desc, path, sizeof path)) {
            // Keeps the indices of the sounds after it.
            desc = SoundAssetDesc{};
            desc.name = "unused";
            desc.kind = kKindPlaceholder;
            desc.gain = 1.0f;
            desc.groupId = -1;
            desc.indexInGroup = -1;
            desc.duration = -1.0f;
        }
        int32_t index = -1;
        Audio_CheckError(VXAL_SoundAdd(&desc, &index));
    }
    return true;
}

bool Audio_RegisterGroups(const uint8_t* payload, uint32_t length, const uint8_t*) {
    if (g_NoAudio) return false;
    uint32_t count = 0;
    if (!TableCount(payload, length, &count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = LoadU32At(payload + 4 + 4 * uint64_t{i});
        const char* name = "unused";
        const char* fileName = "unused.dat";
        uint32_t nameOffset = 0, fileOffset = 0;
        const char *readName = nullptr, *readFile = nullptr;
        if (entry != 0 && Image_ReadU32(entry, &nameOffset) && Image_ReadU32(entry + 4, &fileOffset) &&
            Image_ReadString(nameOffset, &readName) && Image_ReadString(fileOffset, &readFile)) {
            name = readName ? readName : "";
            fileName = readFile ? readFile : "";
        }
        int32_t id = -1;
        Audio_CheckError(VXAL_GroupCreate(name, fileName, &id));
    }
    return true;
}

bool Audio_AttachGroupImages(const uint8_t* payload, uint32_t length, const uint8_t* image) {
    if (g_NoAudio) return false;
    uint32_t count = 0;
    if (!TableCount(payload, length, &count) || !image) return false;
    AttachImages(payload, count, image, g_GameDataSize, 0);
    return true;
}

void Audio_ProcessGroupLoads() {
    while (PendingGroupLoad* load = PendingGroupLoads) {
        PendingGroupLoads = load->next;
        const uint8_t* file = load->bytes;
        const uint32_t tag = load->size >= 12 ? LoadU32At(file + 8) : 0;
        const uint32_t chunkSize = load->size >= 16 ? LoadU32At(file + 12) : 0;
        uint32_t count = 0;
        if (tag == kTagAUDO && chunkSize != 0 && TableCount(file + 16, load->size - 16, &count)) {
            AttachImages(file + 16, count, file, load->size, load->group);
            const uint32_t result = VXAL_GroupLoad(load->group, load->bytes);
            // On success the engine holds the bytes until the group is unloaded.
            if (result != VXAL_OK) MemoryManager_Free(load->bytes);
            delete load;
            Audio_CheckError(result);
            continue;
        }
        std::printf("Format error loading %s, id=%08x, size=%08x\n", load->fileName, tag, chunkSize);
        std::fflush(stdout);
        MemoryManager_Free(load->bytes);
        delete load;
    }
}

bool Audio_GroupLoad(int32_t group) {
    AUDIO_GUARD(false);
    int32_t count = 0;
    Audio_CheckError(VXAL_GroupGetCount(&count));
    if (group <= 0 || group >= count) return false;
    int32_t state = -1;
    if (Audio_CheckError(VXAL_GroupGetState(group, &state)) != VXAL_OK) return false;
    if (state == 0) {
        const char* fileName = nullptr;
        Audio_CheckError(VXAL_GroupGetFileName(group, &fileName));
        uint32_t size = 0;
        uint8_t* bytes = fileName ? ReadBundleFile(fileName, &size) : nullptr;
        if (!bytes) {
            std::printf("Failed to load %s\n", fileName ? fileName : "");
            std::fflush(stdout);
            return false;
        }
        PendingGroupLoads = new PendingGroupLoad{group, fileName, bytes, size, PendingGroupLoads};
        Audio_ProcessGroupLoads();
        return true;
    }
    const char* name = nullptr;
    if (VXAL_GroupGetName(group, &name) != VXAL_OK || !name) name = "";
    const char* what = state == 1   ? "currently loading"
                       : state == 2 ? "already loaded"
                       : state == 3 ? "currently unloading"
                                    : "in an unknown state";
    g_DebugConsole.Output("audio_group_load() -> Group '%s' is %s\n", name, what);
    return false;
}
