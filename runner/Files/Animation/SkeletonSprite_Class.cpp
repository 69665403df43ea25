// The skeleton record of a sprite: the three loaders, the page hooks and page table, the
// queries of the skeleton built-ins and sprite_get_info, and the slot hit test.
#include "Files/Animation/SkeletonSprite_Class.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "Files/Animation/Kit/Kit.h"
#include "Files/Animation/SkeletonInstance_Class.h"
#include "Files/Animation/SkeletonSkin_Class.h"
#include "Files/Animation/Skeleton_Load.h"
#include "Files/Animation/Skeleton_Scramble.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Graphics/Graphics_PNG.h"
#include "Files/Graphics/Graphics_QOI.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Graphics_API/JPEG_Main.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"

SkeletonPageTable g_SkeletonPageTable;
bool Skeleton_FreeingSprite = false;

namespace {

constexpr int32_t kMaxImageSide = 16384;

// A whole file from the save area when it is there, else from the bundle; null when neither.
struct FileBytes {
    uint8_t* data = nullptr;
    uint32_t size = 0;
    ~FileBytes() { MemoryManager_Free(data); }
};
bool ReadSkeletonFile(const std::string& name, FileBytes* out) {
    out->data = ReadSaveFile(name.c_str(), &out->size);
    if (!out->data) out->data = ReadBundleFile(name.c_str(), &out->size);
    return out->data != nullptr;
}

int32_t I32At(const uint8_t* p) {
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return int32_t(v);
}

// An image file's pixels in 32-bit RGBA, with the freeing its decoder asks for.
struct DecodedImage {
    uint8_t* pixels = nullptr;
    int32_t width = -1, height = -1;
    void (*release)(uint8_t*) = nullptr;
    ~DecodedImage() {
        if (pixels && release) release(pixels);
    }
};

void ReleasePng(uint8_t*) { FreePNGReader(); }
void ReleaseNothing(uint8_t*) {}

// Decodes a page image by its first bytes; false (no pixels) for an unknown or broken one.
bool DecodePageImage(const uint8_t* data, uint32_t size, const char* path, DecodedImage* out) {
    if (!data || size < 4) return false;
    if (data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
        out->pixels = ReadJPEG(data, size, &out->width, &out->height);
        out->release = FreeJPEGPixels;
    } else if (std::memcmp(data, "RAW ", 4) == 0) {
        if (size < 16) return false;
        int32_t w = I32At(data + 4), h = I32At(data + 8);
        // Sizes are checked before the pixels are touched.
        if (w < 1 || h < 1 || w > kMaxImageSide || h > kMaxImageSide || uint64_t(size - 16) < uint64_t(w) * uint64_t(h) * 4)
            return false;
        out->pixels = const_cast<uint8_t*>(data + 16);
        out->width = w;
        out->height = h;
        out->release = ReleaseNothing;
    } else if (std::memcmp(data, "GIF8", 4) == 0) {
        out->pixels = ReadGIF(data, size, &out->width, &out->height, false, false);
        out->release = FreeGIFPixels;
    } else if (data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G') {
        out->pixels = DecodePNG(data, size, &out->width, &out->height, false);
        out->release = ReleasePng;
    } else if (std::memcmp(data, "fioq", 4) == 0 || std::memcmp(data, "2zoq", 4) == 0) {
        out->pixels = DecodeQOI(data, size, &out->width, &out->height);
        out->release = FreeQOIPixels;
    } else if (data[0] == 0x13 && data[1] == 0xAB && data[2] == 0xA1 && data[3] == 0x5C) {
        // Compressed pages cannot be made from RGBA pixels; the page stays without texture.
        g_DebugConsole.Output("Skeleton page %s: ASTC images are not supported; the page has no texture\n", path);
        return false;
    } else {
        return false;
    }
    if (!out->pixels) return false;
    return out->width > 0 && out->height > 0 && out->width <= kMaxImageSide && out->height <= kMaxImageSide;
}

void AppendString(int32_t list, const std::string& text) {
    CDS_List* l = g_DsLists.Get(list);
    if (!l) return;
    RValue v{};
    RValue_InitString(&v, text.c_str());
    l->Add(&v);
    RValue_Release(&v);
}

template <typename T>
void ListNames(const kit::SkeletonData* data, const std::vector<std::unique_ptr<T>>& items, int32_t list) {
    if (!data || !g_DsLists.Get(list)) return;
    for (const auto& item : items) AppendString(list, item->name);
}

} // namespace

// ---- Page table -------------------------------------------------------------------------------

void SkeletonPageTable::Reserve(int32_t n) {
    if (n <= capacity) return;
    capacity = n;
    items.resize(size_t(n), nullptr);
    widths.resize(size_t(n), 0);
    heights.resize(size_t(n), 0);
    values.resize(size_t(n), 0);
}

// ---- Kit set-up and hooks ---------------------------------------------------------------------

void Skeleton_PrepareKit() {
    // Set once: asynchronous loads read the hooks and the y-down flag on workers.
    static const bool prepared = [] {
        kit::PageHooks hooks;
        hooks.create = Skeleton_CreatePageTexture;
        hooks.dispose = Skeleton_DisposePageTexture;
        kit::SetPageHooks(hooks);
        kit::SetYDown(true);
        return true;
    }();
    (void)prepared;
}

void Skeleton_Unscramble(uint8_t* bytes, size_t length) { Skeleton_ScrambleBytes(bytes, length, true); }

void Skeleton_CreatePageTexture(kit::AtlasPage* page, const char* path) {
    if (page->atlas && page->atlas->rendererObject) {
        // An asynchronous load: only the path is recorded; the texture comes later.
        Skeleton_RecordAsyncPage(page, path);
        return;
    }
    SkeletonPageTable& table = g_SkeletonPageTable;
    if (table.count != 0) {
        int32_t at = std::min(table.position, table.count - 1);
        auto* record = new SkeletonPageTexture();
        record->pageItem = table.items[size_t(at)];
        page->rendererObject = record;
        page->width = table.widths[size_t(at)];
        page->height = table.heights[size_t(at)];
        // Pages beyond the table reuse its last entry.
        if (table.position < table.count - 1) ++table.position;
        return;
    }
    FileBytes file;
    if (!ReadSkeletonFile(path, &file)) return;
    DecodedImage image;
    if (!DecodePageImage(file.data, file.size, path, &image)) return;
    // The texture takes the image's own size, so that the byte count always matches it.
    int32_t id = GR_Texture_CreateFromPixels(image.width, image.height, image.pixels, image.width * image.height * 4,
                                             eSurfaceFormat_RGBA8, 0);
    if (id < 0) return;
    auto* record = new SkeletonPageTexture();
    record->textureId = id;
    page->rendererObject = record;
    page->width = image.width;
    page->height = image.height;
}

void Skeleton_DisposePageTexture(kit::AtlasPage* page) {
    if (!Skeleton_FreeingSprite || !page->rendererObject) return;
    auto* record = static_cast<SkeletonPageTexture*>(page->rendererObject);
    if (record->textureId != -1 && !record->borrowed) GR_Texture_Free(record->textureId);
    delete record;
    page->rendererObject = nullptr;
}

// ---- Loading ----------------------------------------------------------------------------------

CSkeletonSprite::~CSkeletonSprite() { Free(); }

void CSkeletonSprite::Free() {
    CSkeletonSkin::ForgetSkeletonData(skeletonData);
    delete skeletonData;
    skeletonData = nullptr;
    delete jsonReader;
    jsonReader = nullptr;
    delete clipper;
    clipper = nullptr;
    if (atlas) {
        bool was = Skeleton_FreeingSprite;
        Skeleton_FreeingSprite = true;
        kit::Atlas_Dispose(atlas);
        Skeleton_FreeingSprite = was;
        atlas = nullptr;
    }
    premultiplied = false;
}

bool CSkeletonSprite::Parse(const char* json, size_t jsonLength, const char* atlasText, size_t atlasLength,
                            const char* folder, void* rendererObject) {
    Skeleton_PrepareKit();
    error.clear();
    atlas = kit::Atlas_Create(atlasText, atlasLength, folder, rendererObject, &error);
    if (!atlas) return false;
    jsonReader = new kit::SkeletonJson(atlas);
    skeletonData = jsonReader->ReadSkeletonData(json, jsonLength);
    if (!skeletonData) error = jsonReader->Error();
    return skeletonData != nullptr;
}

bool CSkeletonSprite::LoadFromGameData(const uint8_t* texts, int32_t jsonLength, int32_t atlasLength,
                                       int32_t pageCount, CSprite* sprite, int32_t itemCount) {
    Free();
    if (!texts || jsonLength < 0 || atlasLength < 0 || pageCount < 0) return false;
    SkeletonPageTable& table = g_SkeletonPageTable;
    table.Reserve(pageCount);
    table.count = pageCount;
    table.position = 0;
    const uint8_t* records = texts + size_t(jsonLength) + size_t(atlasLength);
    for (int32_t i = 0; i < pageCount; ++i) {
        const uint8_t* r = records + 12 * size_t(i);
        table.widths[size_t(i)] = I32At(r);
        table.heights[size_t(i)] = I32At(r + 4);
        table.values[size_t(i)] = I32At(r + 8);
        table.items[size_t(i)] = sprite && sprite->frames && i < itemCount ? sprite->frames[i] : nullptr;
    }
    return ParseScrambled(texts, jsonLength, atlasLength);
}

bool CSkeletonSprite::LoadFromMemory(const uint8_t* texts, int32_t jsonLength, int32_t atlasLength, int32_t value,
                                     int32_t width, int32_t height, CSprite* sprite, int32_t itemCount) {
    Free();
    if (!texts || jsonLength < 0 || atlasLength < 0) return false;
    SkeletonPageTable& table = g_SkeletonPageTable;
    table.Reserve(1);
    table.count = 1;
    table.position = 0;
    table.widths[0] = width;
    table.heights[0] = height;
    table.values[0] = value;
    // The block names no page item for its page; the sprite's first one serves when it has one.
    table.items[0] = sprite && sprite->frames && itemCount > 0 ? sprite->frames[0] : nullptr;
    return ParseScrambled(texts, jsonLength, atlasLength);
}

bool CSkeletonSprite::ParseScrambled(const uint8_t* texts, int32_t jsonLength, int32_t atlasLength) {
    std::string json(reinterpret_cast<const char*>(texts), size_t(jsonLength));
    std::string atlasText(reinterpret_cast<const char*>(texts) + jsonLength, size_t(atlasLength));
    Skeleton_Unscramble(reinterpret_cast<uint8_t*>(json.data()), json.size());
    Skeleton_Unscramble(reinterpret_cast<uint8_t*>(atlasText.data()), atlasText.size());
    const bool ok = Parse(json.data(), json.size(), atlasText.data(), atlasText.size(), "", nullptr);
    g_SkeletonPageTable.count = 0;
    return ok;
}

void Skeleton_SplitPath(const char* path, std::string* baseName, std::string* folder) {
    size_t n = std::strlen(path), end = n;
    bool dot = false;
    for (size_t i = n; i-- > 0;) {
        char c = path[i];
        if (c == '/' || c == '\\') {
            *folder = std::string(path, i + 1);
            *baseName = std::string(path + i + 1, end - (i + 1));
            return;
        }
        if (c == '.' && !dot) {
            dot = true;
            end = i;
        }
    }
    // No folder: the name before its extension, beside the game.
    folder->clear();
    *baseName = std::string(path, end);
}

bool CSkeletonSprite::LoadFromFiles(const char* path, int32_t requestId) {
    Free();
    if (!path) return false;
    std::string baseName, folder;
    Skeleton_SplitPath(path, &baseName, &folder);
    g_SkeletonPageTable.count = 0;
    return requestId < 0 ? LoadSync(baseName, folder) : LoadAsync(baseName, folder, requestId);
}

bool CSkeletonSprite::LoadSync(const std::string& baseName, const std::string& folder) {
    FileBytes atlasFile, jsonFile;
    if (!ReadSkeletonFile(folder + baseName + ".atlas", &atlasFile) ||
        !ReadSkeletonFile(folder + baseName + ".json", &jsonFile))
        return false;
    Skeleton_PrepareKit();
    error.clear();
    atlas = kit::Atlas_Create(reinterpret_cast<const char*>(atlasFile.data), atlasFile.size, folder.c_str(), nullptr,
                              &error);
    if (!atlas) {
        g_DebugConsole.Output("Error: %s\n", error.c_str());
        return false;
    }
    // A skeleton without regions or pages has nothing to show here.
    if (!atlas->regions.empty()) {
        const kit::AtlasRegion& region = *atlas->regions.front();
        g_DebugConsole.Output("First region name: %s, x: %d, y: %d\n", region.name.c_str(), region.x, region.y);
    }
    if (!atlas->pages.empty()) {
        const kit::AtlasPage& page = *atlas->pages.front();
        g_DebugConsole.Output("First page name: %s, size: %d, %d\n", page.name.c_str(), page.width, page.height);
    }
    jsonReader = new kit::SkeletonJson(atlas);
    skeletonData = jsonReader->ReadSkeletonData(reinterpret_cast<const char*>(jsonFile.data), jsonFile.size);
    if (!skeletonData) {
        error = jsonReader->Error();
        g_DebugConsole.Output("Error: %s\n", error.c_str());
        return false;
    }
    g_DebugConsole.Output("Default skin name: %s\n",
                          skeletonData->defaultSkin ? skeletonData->defaultSkin->name.c_str() : "");
    return true;
}

// ---- Queries ----------------------------------------------------------------------------------

int32_t CSkeletonSprite::GetAtlasPageCount() const { return atlas ? int32_t(atlas->pages.size()) : 0; }

int32_t CSkeletonSprite::GetAtlasPageTexture(int32_t n) const {
    if (!atlas || atlas->pages.empty()) return -1;
    if (n < 0 || size_t(n) >= atlas->pages.size()) n = 0;
    const auto* record = static_cast<const SkeletonPageTexture*>(atlas->pages[size_t(n)]->rendererObject);
    if (!record) return -1;
    if (record->pageItem) return record->pageItem->texture;
    return record->textureId;
}

CSkeletonInstance* CSkeletonSprite::CreateInstance() {
    auto* instance = new CSkeletonInstance();
    instance->Init(this);
    return instance;
}

void CSkeletonSprite::ListAnimations(int32_t list) {
    if (skeletonData) ListNames(skeletonData, skeletonData->animations, list);
}
void CSkeletonSprite::ListSkins(int32_t list) {
    if (skeletonData) ListNames(skeletonData, skeletonData->skins, list);
}
void CSkeletonSprite::ListBones(int32_t list) {
    if (skeletonData) ListNames(skeletonData, skeletonData->bones, list);
}
void CSkeletonSprite::ListSlots(int32_t list) {
    if (skeletonData) ListNames(skeletonData, skeletonData->slots, list);
}

void CSkeletonSprite::GetSlotData(int32_t list) {
    if (!skeletonData || !g_DsLists.Get(list)) return;
    for (const auto& slot : skeletonData->slots) {
        const char* attachment = slot->attachmentName.empty() ? "(none)" : slot->attachmentName.c_str();
        int32_t map = BuildDsMap(3, "name", 0.0, slot->name.c_str(), "bone", 0.0, slot->bone->name.c_str(),
                                 "attachment", 0.0, attachment);
        DsList_AddMap(list, map);
    }
}

std::vector<std::string> CSkeletonSprite::GetSkinInfo(const char* slotName) const {
    std::vector<std::string> names;
    if (!skeletonData || !slotName) return names;
    const kit::SlotData* slot = skeletonData->FindSlot(slotName);
    if (!slot) return names;
    for (const auto& skin : skeletonData->skins)
        for (const kit::Skin::Entry& entry : skin->entries)
            if (entry.slotIndex == slot->index) names.push_back(entry.name);
    std::sort(names.begin(), names.end());  // byte-wise
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

float Skeleton_AnimationDuration(const kit::SkeletonData* data, const char* name) {
    const kit::Animation* animation = data && name ? data->FindAnimation(name) : nullptr;
    if (!animation) {
        g_DebugConsole.Output("WARNING: Could not find animation \"%s\"\n", name ? name : "");
        return 0;
    }
    return animation->duration;
}

int32_t Skeleton_AnimationFrames(const kit::SkeletonData* data, const char* name) {
    const kit::Animation* animation = data && name ? data->FindAnimation(name) : nullptr;
    if (!animation) {
        g_DebugConsole.Output("WARNING: Could not find animation \"%s\"\n", name ? name : "");
        return 0;
    }
    double fps = double(int32_t(GameSpeed_GetFPS()));
    return int32_t(fps * double(animation->duration) + 0.5);
}

float CSkeletonSprite::GetAnimationDuration(const char* name) const { return Skeleton_AnimationDuration(skeletonData, name); }
int32_t CSkeletonSprite::GetAnimationFrames(const char* name) const { return Skeleton_AnimationFrames(skeletonData, name); }
float CSkeletonSprite::FirstAnimationDuration() const {
    return skeletonData && !skeletonData->animations.empty() ? skeletonData->animations.front()->duration : 0;
}

// ---- Slot hit test ----------------------------------------------------------------------------

namespace {

// (by - ay)(px - ax) - (bx - ax)(py - ay) for the edge a -> b.
float EdgeSide(float ax, float ay, float bx, float by, float px, float py) {
    return (by - ay) * (px - ax) - (bx - ax) * (py - ay);
}

} // namespace

bool Skeleton_MeshContainsPoint(const kit::Slot& slot, const kit::MeshAttachment& mesh, float px, float py) {
    std::vector<float> world(size_t(mesh.worldVerticesLength));
    mesh.ComputeWorldVertices(slot, 0, mesh.worldVerticesLength, world.data(), 0, 2);
    for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
        bool inside = true;
        for (int k = 0; k < 3 && inside; ++k) {
            size_t a = mesh.triangles[t + size_t(k)], b = mesh.triangles[t + size_t((k + 1) % 3)];
            inside = EdgeSide(world[2 * a], world[2 * a + 1], world[2 * b], world[2 * b + 1], px, py) < 0;
        }
        if (inside) return true;
    }
    return false;
}

void CSkeletonSprite::FindSlotsAtPoint(CInstance* instance, const char* animation, const char* skin, float frame,
                                       float xScale, float yScale, float angle, float px, float py, int32_t list) {
    CDS_List* names = g_DsLists.Get(list);
    if (!names) return;
    names->Clear();
    Skeleton_PrepareKit();
    CSkeletonInstance* state = instance ? instance->GetSkeletonInstance() : nullptr;
    std::unique_ptr<CSkeletonInstance, void (*)(CSkeletonInstance*)> temporary(nullptr, [](CSkeletonInstance* s) {
        s->Destroy();
    });
    if (state) {
        if (animation) state->SetAnimation(animation, true, nullptr);
        if (skin) state->SetSkinByName(skin);
    } else {
        temporary.reset(new CSkeletonInstance());
        temporary->Init(this);
        state = temporary.get();
        state->SetAnimation(animation, true, nullptr);
        state->SetSkinByName(skin);
    }
    state->Update(frame, xScale, yScale, angle, instance, nullptr);
    if (!state->skeleton) return;
    std::vector<std::string> hits;
    for (const kit::Slot* slot : state->skeleton->drawOrder) {
        const kit::Attachment* attachment = slot->attachment;
        if (!attachment) continue;
        bool hit = false;
        if (attachment->type == kit::AttachmentType::Region) {
            float c[8];
            static_cast<const kit::RegionAttachment*>(attachment)->ComputeWorldVertices(*slot, c, 0, 2);
            hit = true;
            for (int k = 0; k < 4 && hit; ++k) {
                int j = (k + 1) % 4;
                hit = EdgeSide(c[2 * k], c[2 * k + 1], c[2 * j], c[2 * j + 1], px, py) < 0;
            }
        } else if (attachment->type == kit::AttachmentType::BoundingBox) {
            const auto* box = static_cast<const kit::BoundingBoxAttachment*>(attachment);
            std::vector<float> p(size_t(box->worldVerticesLength));
            box->ComputeWorldVertices(*slot, 0, box->worldVerticesLength, p.data(), 0, 2);
            size_t n = p.size() / 2;
            hit = n >= 2;
            for (size_t k = 0; k < n && hit; ++k) {
                size_t j = (k + 1) % n;
                hit = EdgeSide(p[2 * k], p[2 * k + 1], p[2 * j], p[2 * j + 1], px, py) > 0;
            }
        } else if (attachment->type == kit::AttachmentType::Mesh) {
            hit = Skeleton_MeshContainsPoint(*slot, *static_cast<const kit::MeshAttachment*>(attachment), px, py);
        }
        if (hit) hits.push_back(slot->data->name);
    }
    for (auto it = hits.rbegin(); it != hits.rend(); ++it) AppendString(list, *it);
}
