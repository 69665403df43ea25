// A skeleton instance's skins (by name and skin structs), its custom attachments made from
// sprite frames, the attachments its slots show, and its draw-collision flag.
#include <memory>
#include <string>

#include "Files/Animation/Kit/Kit.h"
#include "Files/Animation/SkeletonInstance_Class.h"
#include "Files/Animation/SkeletonSkin_Class.h"
#include "Files/Animation/SkeletonSprite_Class.h"
#include "Files/Code/Code_Error.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Sprite/Sprite_Class.h"

void Skeleton_SetSlotsToSetupPose(kit::Skeleton* skeleton) {
    if (skeleton) skeleton->SetSlotsToSetupPose();
}

void Skeleton_DisposeCustomAtlas(kit::Atlas* atlas) {
    if (!atlas) return;
    // The page hook gives records back only while a sprite's own atlas is freed; these pages
    // borrow a sprite's texture, so only their records are freed here.
    for (auto& page : atlas->pages) {
        delete static_cast<SkeletonPageTexture*>(page->rendererObject);
        page->rendererObject = nullptr;
    }
    kit::Atlas_Dispose(atlas);
}

// ---- Skins ------------------------------------------------------------------------------------

void CSkeletonInstance::SetSkinByName(const char* name) {
    ReleaseSkinStruct();
    if (!skeleton || !skeletonData) return;
    std::string wanted;
    if (name) wanted = name;
    else if (skeletonData->defaultSkin) wanted = skeletonData->defaultSkin->name;
    else return;
    if (skeleton->skin && skeleton->skin->name == wanted) return;
    skeleton->SetSkinByName(wanted);
    Skeleton_SetSlotsToSetupPose(skeleton);
}

void CSkeletonInstance::SetSkinStruct(VXObjectBase* object) {
    if (!object || object->m_objectKind != OBJECT_KIND_SKELETON_SKIN || !skeleton) return;
    auto* wanted = static_cast<CSkeletonSkin*>(object);
    // Another skeleton's skin would show attachments whose meshes name bones this one may not
    // have and whose regions lie in an atlas that may be gone.
    if (!wanted->skin || wanted->source != skeletonData) {
        g_DebugConsole.Output("Skin %s was made for another skeleton\n", wanted->skin ? wanted->skin->name.c_str() : "");
        return;
    }
    if (skeleton->skin == wanted->skin) return;
    ReleaseSkinStruct();
    skinStruct = wanted;
    wanted->AddUser(this);
    skeleton->SetSkin(wanted->skin);
    Skeleton_SetSlotsToSetupPose(skeleton);
}

const char* CSkeletonInstance::GetSkin() { return skeleton && skeleton->skin ? skeleton->skin->name.c_str() : ""; }

VXObjectBase* CSkeletonInstance::CreateSkin(const char* name, const char* const* skins, int32_t count) {
    auto skin = std::make_unique<kit::Skin>(name ? name : "");
    for (int32_t k = 0; k < count; ++k) {
        const char* part = skins[k] ? skins[k] : "";
        const kit::Skin* found = skeletonData ? skeletonData->FindSkin(part) : nullptr;
        if (!found) {
            g_DebugConsole.Output("Skin %s not found in skeleton\n", part);
            continue;
        }
        skin->AddSkin(*found);
    }
    return new CSkeletonSkin(skin.release(), true, skeletonData);
}

void CSkeletonInstance::SetDrawCollision(bool on) { drawCollision = on; }

// ---- Custom attachments -----------------------------------------------------------------------

void CSkeletonInstance::CreateAttachment(const char* name, const char* pageName, int32_t textureId, int32_t width,
                                         int32_t height, float u, float v, float u2, float v2, float x, float y,
                                         float scaleX, float scaleY, float rotation, const kit::Colour& colour,
                                         bool replace) {
    if (!name) return;
    const GR_Texture* texture = GR_Texture_Get(textureId, false, false, false, true);
    int32_t at = -1;
    for (int32_t i = 0; i < customCount; ++i)
        if (customAttachments[i]->name == name) {
            at = i;
            break;
        }
    // Checked before anything is made: the error may leave by an exception.
    if (at >= 0 && !replace) {
        RaiseRuntimeError("Custom attachment with name '%s' already exists", name);
        return;
    }

    kit::Atlas* atlas = kit::Atlas_CreateEmpty();
    auto page = std::make_unique<kit::AtlasPage>();
    page->atlas = atlas;
    page->name = pageName ? pageName : "";
    page->width = texture ? texture->width : 0;
    page->height = texture ? texture->height : 0;
    auto* record = new SkeletonPageTexture();
    record->textureId = textureId;
    record->borrowed = true;
    page->rendererObject = record;
    auto region = std::make_unique<kit::AtlasRegion>();
    region->name = name;
    region->page = page.get();
    region->width = region->originalWidth = width;
    region->height = region->originalHeight = height;
    region->u = u;
    region->v = v;
    region->u2 = u2;
    region->v2 = v2;
    atlas->pages.push_back(std::move(page));
    atlas->regions.push_back(std::move(region));

    // The loader finds the region by name in the one-page atlas; it needs no skin, so a
    // skeleton without skins takes custom attachments too.
    kit::AtlasAttachmentLoader loader(atlas);
    std::string error;
    std::shared_ptr<kit::Attachment> made = loader.NewAttachment(kit::AttachmentType::Region, name, name, &error);
    if (!made || made->type != kit::AttachmentType::Region) {
        Skeleton_DisposeCustomAtlas(atlas);
        return;
    }
    auto* attachment = new kit::RegionAttachment(*static_cast<const kit::RegionAttachment*>(made.get()));
    attachment->width = float(attachment->region->width);
    attachment->height = float(attachment->region->height);
    attachment->x = x;
    attachment->y = y;
    attachment->scaleX = scaleX;
    attachment->scaleY = scaleY;
    attachment->rotation = rotation;
    attachment->colour = colour;
    attachment->UpdateOffset();

    if (at >= 0) {
        ReplaceSlotAttachment(customAttachments[at], attachment);
        Skeleton_DisposeCustomAtlas(customAtlases[at]);
        delete customAttachments[at];
        customAttachments[at] = attachment;
        customAtlases[at] = atlas;
        return;
    }
    auto** attachments = new kit::Attachment*[size_t(customCount) + 1];
    auto** atlases = new kit::Atlas*[size_t(customCount) + 1];
    for (int32_t i = 0; i < customCount; ++i) {
        attachments[i] = customAttachments[i];
        atlases[i] = customAtlases[i];
    }
    attachments[customCount] = attachment;
    atlases[customCount] = atlas;
    delete[] customAttachments;
    delete[] customAtlases;
    customAttachments = attachments;
    customAtlases = atlases;
    ++customCount;
}

void CSkeletonInstance::CreateSpriteAttachment(const char* name, CSprite* sprite, int32_t frame, float xOffset,
                                               float yOffset, float xScale, float yScale, float angle,
                                               uint32_t colour, float alpha, bool replace) {
    if (!sprite) return;
    const char* spriteName = sprite->name ? sprite->name : "";
    const TexturePageItem* item = nullptr;
    if (sprite->frames && sprite->frameCount > 0) {
        int32_t f = frame % sprite->frameCount;
        if (f < 0) f += sprite->frameCount;
        item = sprite->frames[f];
    }
    if (!item) {
        g_OutputConsole.Output("ERROR: Sprite '%s' is not valid for use as an attachment\n", spriteName);
        return;
    }
    int32_t textureId = item->texture;
    const GR_Texture* texture = GR_Texture_Get(textureId, false, false, false, true);
    float texelWidth = texture ? texture->texelWidth : 0, texelHeight = texture ? texture->texelHeight : 0;
    int32_t sx = item->sourceX, sy = item->sourceY, sw = item->sourceWidth, sh = item->sourceHeight;
    float u = float(sx) * texelWidth, v = float(sy) * texelHeight;
    float u2 = float(sx + sw) * texelWidth, v2 = float(sy + sh) * texelHeight;
    if (sw != item->boundingWidth || sh != item->boundingHeight)
        g_DebugConsole.Output("WARNING: Sprite '%s' is cropped, sprites used by Spine must be uncropped\n", spriteName);
    kit::Colour tint;
    tint.r = float(colour & 0xFF) / 255.0f;
    tint.g = float((colour >> 8) & 0xFF) / 255.0f;
    tint.b = float((colour >> 16) & 0xFF) / 255.0f;
    tint.a = alpha;
    CreateAttachment(name, spriteName, textureId, sw, sh, u, v, u2, v2, xOffset - float(item->targetX),
                     yOffset - float(item->targetY), xScale, yScale, angle, tint, replace);
}

bool CSkeletonInstance::DestroyAttachment(const char* name) {
    if (!name) return false;
    for (int32_t i = 0; i < customCount; ++i) {
        if (customAttachments[i]->name != name) continue;
        ReplaceSlotAttachment(customAttachments[i], nullptr);
        Skeleton_DisposeCustomAtlas(customAtlases[i]);
        delete customAttachments[i];
        for (int32_t k = i + 1; k < customCount; ++k) {
            customAttachments[k - 1] = customAttachments[k];
            customAtlases[k - 1] = customAtlases[k];
        }
        --customCount;
        return true;
    }
    return false;
}

const char* CSkeletonInstance::FindAttachment(const char* slot, const char* name, bool customOnly) {
    if (!name) return nullptr;
    if (!customOnly && skeletonData) {
        const kit::SlotData* data = slot ? skeletonData->FindSlot(slot) : nullptr;
        int32_t index = data ? data->index : -1;
        for (const auto& skin : skeletonData->skins)
            if (const kit::Attachment* a = skin->GetAttachment(index, name)) return a->name.c_str();
    }
    for (int32_t i = 0; i < customCount; ++i)
        if (customAttachments[i]->name == name) return customAttachments[i]->name.c_str();
    return nullptr;
}

// ---- Slot attachments -------------------------------------------------------------------------

const char* CSkeletonInstance::GetAttachment(const char* slot) {
    kit::Slot* s = skeleton && slot ? skeleton->FindSlot(slot) : nullptr;
    return s && s->attachment ? s->attachment->name.c_str() : "";
}

void CSkeletonInstance::SetAttachment(const char* slot, const char* name, bool customOnly) {
    if (!skeleton || !skeleton->skin) {
        g_DebugConsole.Output(skeleton ? "Skeleton instance has no skin set so cannot set attachment \"%s\" on slot \"%s\"\n"
                                       : "Skeleton instance invalid - attempting to set attachment \"%s\" on slot \"%s\"\n",
                              name ? name : "", slot ? slot : "");
        return;
    }
    kit::Slot* target = slot ? skeleton->FindSlot(slot) : nullptr;
    if (!target) return;
    if (!name) {
        target->attachment = nullptr;
        return;
    }
    if (!customOnly) {
        int32_t index = target->data->index;
        if (kit::Attachment* a = skeleton->skin->GetAttachment(index, name)) {
            target->attachment = a;
            return;
        }
        for (const auto& skin : skeletonData->skins) {
            if (skin.get() == skeleton->skin) continue;
            if (kit::Attachment* a = skin->GetAttachment(index, name)) {
                target->attachment = a;
                return;
            }
        }
    }
    for (int32_t i = 0; i < customCount; ++i)
        if (customAttachments[i]->name == name) {
            target->attachment = customAttachments[i];
            return;
        }
}

void CSkeletonInstance::ReplaceSlotAttachment(const kit::Attachment* oldAttachment, kit::Attachment* newAttachment) {
    if (!skeleton || !oldAttachment) return;
    for (kit::Slot& slot : skeleton->slots)
        if (slot.attachment == oldAttachment) slot.attachment = newAttachment;
}
