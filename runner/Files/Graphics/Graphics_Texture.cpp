#include "Files/Graphics/Graphics_Texture.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

#include "Files/Debug/Debug_Console.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_TextureGroup.h"
#include "Files/Graphics/Graphics_TextureLoad.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"

int32_t g_TextureDebugMessages = 0;
int32_t g_TextureGlobalScale = 1;

namespace {

// Slot records stay where they are for the whole run (callers keep slot pointers).
std::vector<std::unique_ptr<GR_Texture>> g_Textures;
std::vector<EmbeddedImage> g_EmbeddedImages;
const EmbeddedImage* g_Fallback = nullptr;

// Page items the runner knows: the data image's (sorted, for a binary search) and its own.
std::vector<const TexturePageItem*> g_DataItems;
std::unordered_set<const TexturePageItem*> g_MadeItems;

void ResetSlot(GR_Texture* slot) {
    std::memset(slot, 0, sizeof *slot);
    slot->group = -1;
    slot->pageIndex = -1;
}

GR_Texture* Slot(int32_t id) { return id >= 0 && size_t(id) < g_Textures.size() ? g_Textures[size_t(id)].get() : nullptr; }

bool OwnsTexture(const GR_Texture* slot) { return slot->texture && !slot->borrowed; }

void SetSizes(GR_Texture* slot, int32_t width, int32_t height, int32_t gpuWidth, int32_t gpuHeight) {
    slot->width = int16_t(width);
    slot->height = int16_t(height);
    slot->gpuWidth = int16_t(gpuWidth);
    slot->gpuHeight = int16_t(gpuHeight);
    slot->texelWidth = gpuWidth > 0 ? 1.0f / float(gpuWidth) : 1.0f;
    slot->texelHeight = gpuHeight > 0 ? 1.0f / float(gpuHeight) : 1.0f;
}

// A new in-use slot owning `texture`.
int32_t Claim(D3DTexture* texture, int32_t width, int32_t height, int32_t gpuWidth, int32_t gpuHeight) {
    int32_t id = GR_Texture_Alloc();
    GR_Texture* slot = g_Textures[size_t(id)].get();
    slot->texture = texture;
    if (texture) texture->textureId = id;
    SetSizes(slot, width, height, gpuWidth, gpuHeight);
    slot->inUse = 1;
    return id;
}

// Destroys a slot's own object; slots that borrowed it as their placeholder drop it too, or
// they would hold a dangling pointer.
void DestroyOwned(GR_Texture* slot) {
    D3DTexture* texture = slot->texture;
    slot->texture = nullptr;
    for (auto& other : g_Textures)
        if (other->borrowed && other->texture == texture) {
            other->texture = nullptr;
            other->borrowed = 0;
        }
    D3DTexture_Free(texture);
}

// Lends the placeholder's texture to the slot when that slot owns one.
GR_Texture* Lend(GR_Texture* slot, int32_t placeholder, bool acceptPending) {
    if (!GR_Texture_EnsureLoaded(placeholder, acceptPending, true, false, false)) return nullptr;
    GR_Texture* source = Slot(placeholder);
    if (!source || !OwnsTexture(source) || source == slot) return nullptr;
    slot->texture = source->texture;
    slot->borrowed = 1;
    return slot;
}

const TexturePageItem* KnownItem(int64_t value) {
    if (value <= 0 || uint64_t(value) > uint64_t(UINTPTR_MAX)) return nullptr;
    auto* item = reinterpret_cast<const TexturePageItem*>(uintptr_t(value));
    return TexturePageItem_IsKnown(item) ? item : nullptr;
}

float UsedFraction(int64_t value, bool width) {
    if (value == -1) return 1.0f;
    int32_t id = -1;
    if (value >= 0 && value <= INT32_MAX && GR_Texture_EnsureLoaded(int32_t(value), true, false, false, true)) {
        id = int32_t(value);
    } else if (const TexturePageItem* item = KnownItem(value)) {
        id = item->texture;
    } else {
        return 1.0f;
    }
    GR_Texture* slot = GR_Texture_Get(id, true, false, false, true);
    if (!slot) return 1.0f;
    return width ? float(slot->width) * slot->texelWidth : float(slot->height) * slot->texelHeight;
}

uint32_t LoadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void LogTexture(D3DTexture* texture, const char* what) {
    if (!texture || texture->textureId == -1) return;
    int32_t id = texture->textureId;
    if (TextureGroup* group = TextureGroup_FindContaining(id)) {
        g_OutputConsole.Output("Texture %s - Group: \"%s\", Texture ID: %d, Width: %d, Height %d\n", what,
                               group->name ? group->name : "", id, texture->width, texture->height);
    } else if (g_TextureDebugMessages > 1) {
        g_OutputConsole.Output("Texture %s - Group: None, Texture ID: %d, Width: %d, Height %d\n", what, id,
                               texture->width, texture->height);
    }
}

} // namespace

bool TexturePageItem_IsKnown(const TexturePageItem* item) {
    if (!item) return false;
    if (std::binary_search(g_DataItems.begin(), g_DataItems.end(), item)) return true;
    return g_MadeItems.count(item) != 0;
}

void TexturePageItem_AddDataItems(TexturePageItem* const* items, uint32_t count) {
    g_DataItems.insert(g_DataItems.end(), items, items + count);
    std::sort(g_DataItems.begin(), g_DataItems.end());
}

void TexturePageItem_ForgetDataItems() { g_DataItems.clear(); }

TexturePageItem* TexturePageItem_Make() {
    auto* item = new TexturePageItem{};
    g_MadeItems.insert(item);
    return item;
}

void TexturePageItem_Free(TexturePageItem* item) {
    if (!item) return;
    g_MadeItems.erase(item);
    delete item;
}

int32_t GR_Texture_Alloc() {
    for (size_t i = 0; i < g_Textures.size(); ++i)
        if (!g_Textures[i]->inUse) {
            ResetSlot(g_Textures[i].get());
            return int32_t(i);
        }
    auto slot = std::make_unique<GR_Texture>();
    ResetSlot(slot.get());
    g_Textures.push_back(std::move(slot));
    return int32_t(g_Textures.size() - 1);
}

int32_t GR_Texture_AddPage(const uint8_t* block, uint32_t byteCount, bool scalable) {
    if (!block) return Claim(nullptr, 1, 1, 1, 1);
    TextureImageInfo info{};
    D3DTexture* texture = D3DTexture_CreateFromImage(block, int32_t(byteCount), &info, scalable);
    if (!texture) return Claim(nullptr, 1, 1, 1, 1);
    return Claim(texture, info.width, info.height, info.width, info.height);
}

int32_t GR_Texture_CreateFromPixels(int32_t width, int32_t height, const void* data, int32_t byteCount,
                                    int32_t format, uint32_t creationFlags) {
    TextureImageInfo info{};
    D3DTexture* texture;
    int64_t plain = int64_t(width) * height * SurfaceFormat_BytesPerPixel(format);
    if (int64_t(byteCount) == plain || (creationFlags & kCreateRawCopy))
        texture = D3DTexture_Create(data, byteCount, width, height, &info, format, creationFlags);
    else
        texture = D3DTexture_CreateFromImage(static_cast<const uint8_t*>(data), byteCount, &info, false);
    if (!texture) return -1;
    return Claim(texture, width, height, info.width, info.height);
}

int32_t GR_Texture_CreateFromBitmap(const CBitmap32* bitmap) {
    if (!bitmap) return -1;
    int32_t w = bitmap->GetWidth(), h = bitmap->GetHeight();
    return GR_Texture_CreateFromPixels(w, h, bitmap->GetBits(), w * h * 4, eSurfaceFormat_RGBA8, 0);
}

int32_t GR_Texture_CreateFromAlpha8(int32_t width, int32_t height, const uint8_t* coverage) {
    if (width <= 0 || height <= 0 || !coverage) return -1;
    size_t count = size_t(width) * size_t(height);
    auto* pixels = static_cast<uint32_t*>(MemoryManager_Alloc(count * 4, __FILE__, __LINE__, false));
    if (!pixels) return -1;
    for (size_t i = 0; i < count; ++i) pixels[i] = 0x00FFFFFFu | uint32_t(coverage[i]) << 24;
    D3DTexture* texture = D3DTexture_Alloc(width, height, 0, 0, eSurfaceFormat_RGBA8);
    int32_t id = Claim(texture, width, height, texture->width, texture->height);
    GR_Texture* slot = GR_Texture_Get(id, false, true, true, true);
    bool copied = slot && Graphics::CopySurface(slot->texture, slot->width, slot->height, pixels, int32_t(count * 4),
                                                eSurfaceFormat_RGBA8);
    MemoryManager_Free(pixels);
    if (!copied) {
        GR_Texture_Free(id);
        return -1;
    }
    return id;
}

int32_t GR_Texture_CreateRenderTarget(int32_t width, int32_t height, bool isTarget, bool withStencil, int32_t format) {
    uint32_t flags = 0;
    if (isTarget) flags = withStencil ? (kCreateTarget | kCreateStencil) : kCreateTarget;
    if (format == eSurfaceFormat_Depth || format == eSurfaceFormat_DepthStencil) flags |= kCreateDepth;
    D3DTexture* texture = D3DTexture_Alloc(width, height, 0, flags, format);
    texture->flags |= kTexClearOnFirstBind;
    return Claim(texture, width, height, texture->width, texture->height);
}

int32_t GR_Texture_AddImage(const uint8_t* block, int32_t byteCount) {
    TextureImageInfo info{};
    D3DTexture* texture = D3DTexture_CreateFromImage(block, byteCount, &info, false);
    if (!texture) return -1;
    return Claim(texture, info.width, info.height, info.width, info.height);
}

void GR_Texture_Adopt(GR_Texture* slot, int32_t id, D3DTexture* texture, const TextureImageInfo& info) {
    texture->textureId = id;
    SetSizes(slot, info.width, info.height, info.width, info.height);
    slot->texture = texture;
    slot->borrowed = 0;
    if (slot->mipLevels > 0) {
        texture->flags |= kTexMarkedForMips;
        texture->mipCount = slot->mipLevels;
    }
}

void GR_Texture_Free(int32_t id) {
    GR_Texture* slot = Slot(id);
    if (!slot) return;
    if (OwnsTexture(slot)) DestroyOwned(slot);
    if (TextureGroup* group = TextureGroup_Get(slot->group)) group->loaded = 0;
    if (slot->pageIndex == -1) slot->inUse = 0;
}

void GR_Texture_FreeAll() {
    for (size_t i = 0; i < g_Textures.size(); ++i) GR_Texture_Free(int32_t(i));
    GR_Texture_ResetTable();
}

void GR_Texture_ForgetGameData() {
    GR_Texture_FreeAll();
    TextureGroup_FreeAll();
    EmbeddedImage_Reset();
    TexturePageItem_ForgetDataItems();
}

void GR_Texture_ResetTable() {
    g_Textures.clear();
    g_Textures.shrink_to_fit();
}

int32_t GR_Texture_Count() { return int32_t(g_Textures.size()); }

GR_Texture* GR_Texture_Exists(int32_t id) {
    GR_Texture* slot = Slot(id);
    return slot && slot->inUse ? slot : nullptr;
}

GR_Texture* GR_Texture_Get(int32_t id, bool acceptPending, bool force, bool synchronous, bool wholeGroup) {
    GR_Texture* slot = GR_Texture_Exists(id);
    if (!slot) return nullptr;
    if (GR_Texture_EnsureLoaded(id, acceptPending, force, synchronous, wholeGroup)) return slot;
    if (OwnsTexture(slot)) {
        g_DebugConsole.Output("State error for texture %d\n", id);
        return slot;
    }
    int32_t placeholder = g_TextureLoadManager ? g_TextureLoadManager->placeholderSprite : -1;
    if (placeholder >= 0) {
        if (const CSprite* sprite = Sprite_GetByIndex(placeholder)) {
            int32_t first = sprite->frames && sprite->frameCount > 0 && sprite->frames[0] ? sprite->frames[0]->texture
                            : sprite->textureCount > 0                                  ? sprite->textureIds[0]
                                                                                        : -1;
            if (Lend(slot, first, true)) return slot;
        }
    }
    if (g_Fallback && g_Fallback->item && Lend(slot, g_Fallback->item->texture, false)) return slot;
    return nullptr;
}

D3DTexture* GR_Texture_GetHandle(int32_t id) {
    GR_Texture* slot = GR_Texture_Get(id, false, false, false, true);
    return slot && !slot->borrowed ? slot->texture : nullptr;
}

float GR_Texture_GetWidth(int64_t value) { return UsedFraction(value, true); }
float GR_Texture_GetHeight(int64_t value) { return UsedFraction(value, false); }

TextureValue GR_Texture_ResolveValue(int64_t value, int32_t* id) {
    auto low = int32_t(uint32_t(uint64_t(value)));
    *id = -1;
    if (low >= 0 && GR_Texture_EnsureLoaded(low, true, false, false, true)) {
        *id = low;
        return TextureValue::Texture;
    }
    if (value == -1) return TextureValue::None;
    if (value >= 0 && value < GR_Texture_Count()) return TextureValue::UnusableId;
    const TexturePageItem* item = KnownItem(value);
    if (!item || !GR_Texture_EnsureLoaded(item->texture, true, false, false, true)) return TextureValue::Unknown;
    *id = item->texture;
    return TextureValue::Texture;
}

void GR_Texture_Preload(int32_t id) {
    if (GR_Texture_EnsureLoaded(id, false, false, false, true)) GR_Texture_Get(id, false, true, false, true);
}

void GR_Texture_SetPriority(int32_t id) { GR_Texture_Get(id, false, false, false, true); }

void GR_Texture_UpdateGroupStatus(int32_t id) {
    if (GR_Texture* slot = GR_Texture_Exists(id)) TextureGroup_UpdateStatus(slot->group);
}

bool EmbeddedImage_LoadChunk(const uint8_t* payload, uint32_t length, const uint8_t*) {
    EmbeddedImage_Reset();
    if (length < 8) return false;
    if (int32_t(LoadU32(payload)) != 1) return false;
    uint32_t count = LoadU32(payload + 4);
    if (uint64_t(count) * 8 > length - 8) return false;
    std::vector<EmbeddedImage> images;
    images.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t nameAt = LoadU32(payload + 8 + 8 * i), itemAt = LoadU32(payload + 12 + 8 * i);
        const char* name = nullptr;
        if (!Image_ReadString(nameAt, &name)) return false;
        TexturePageItem* item = nullptr;
        if (itemAt != 0) {
            if (!Image_InRange(itemAt, sizeof(TexturePageItem))) return false;
            item = reinterpret_cast<TexturePageItem*>(g_GameData + itemAt);
        }
        images.push_back({name, item});
    }
    g_EmbeddedImages = std::move(images);
    return true;
}

const EmbeddedImage* EmbeddedImage_FindByName(const char* name, bool substring) {
    if (!name) return nullptr;
    for (const EmbeddedImage& image : g_EmbeddedImages) {
        if (!image.name) continue;
        if (substring ? std::strstr(image.name, name) != nullptr : std::strcmp(image.name, name) == 0) return &image;
    }
    return nullptr;
}

int32_t EmbeddedImage_Count() { return int32_t(g_EmbeddedImages.size()); }

void EmbeddedImage_Reset() {
    g_EmbeddedImages.clear();
    g_Fallback = nullptr;
}

void GR_SetFallbackTexture() { g_Fallback = EmbeddedImage_FindByName("fallbacktexture", true); }

const EmbeddedImage* GR_GetFallbackTexture() { return g_Fallback; }

void Texture_LogFlush(D3DTexture* texture) { LogTexture(texture, "flushed"); }
void Texture_LogUnpack(D3DTexture* texture) { LogTexture(texture, "unpacked"); }
