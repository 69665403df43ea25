// libFuzzer target for our skeleton JSON: the input is read against a fixed atlas; a skeleton
// that reads is then posed through every animation (mixes, events, bounds, clipping), so the
// references the reader let through are used. Every input reads or fails cleanly. The normal
// test run replays the corpus.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "Files/Animation/Kit/Kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string atlasText =
        "page hero.png\nsize 64 64\nregion body\nbounds 0 0 32 32\nregion head\nbounds 32 0 16 16\n"
        "region a\nbounds 32 16 8 8\nregion b\nbounds 40 16 8 8\n";
    static kit::Atlas* atlas = [] {
        kit::SetYDown(true);
        return kit::Atlas_Create(atlasText.data(), atlasText.size(), "", nullptr, nullptr);
    }();
    // An exact copy, so that a read past the text is caught.
    char* text = static_cast<char*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(text, data, size);
    kit::SkeletonJson reader(atlas);
    std::unique_ptr<kit::SkeletonData> skeletonData(reader.ReadSkeletonData(text, size));
    std::free(text);
    if (!skeletonData) {
        if (reader.Error().empty()) std::abort();
        return 0;
    }
    kit::Skeleton skeleton(skeletonData.get());
    for (const auto& skin : skeletonData->skins) {
        skeleton.SetSkin(skin.get());
        skeleton.SetSlotsToSetupPose();
    }
    kit::AnimationStateData mixes(skeletonData.get());
    mixes.defaultMix = 0.1f;
    kit::AnimationState state(&mixes);
    state.listener = [](kit::AnimationState*, int32_t, kit::TrackEntry* entry, const kit::Event* event) {
        if (!entry || !event || !event->data) std::abort();
    };
    kit::SkeletonBounds bounds;
    kit::SkeletonClipping clipper;
    int32_t track = 0;
    for (const auto& animation : skeletonData->animations) {
        state.SetAnimation(track % 3, animation.get(), track % 2 == 0);
        ++track;
        for (float step : {0.0f, 0.05f, 0.3f, 1.7f}) {
            state.Update(step);
            state.Apply(skeleton);
            skeleton.UpdateWorldTransform();
            bounds.Update(skeleton, true);
            bounds.ContainsPoint(0, 0);
            bounds.IntersectsSegment(-50, -50, 50, 50);
            for (kit::Slot* slot : skeleton.drawOrder) {
                kit::Attachment* a = slot->attachment;
                if (!a) continue;
                if (a->type == kit::AttachmentType::Clipping)
                    clipper.ClipStart(*slot, static_cast<kit::ClippingAttachment*>(a));
                if (a->type == kit::AttachmentType::Mesh) {
                    auto* mesh = static_cast<kit::MeshAttachment*>(a);
                    std::unique_ptr<float[]> world(new float[size_t(mesh->worldVerticesLength) + 2]);
                    mesh->ComputeWorldVertices(*slot, 0, mesh->worldVerticesLength, world.get(), 0, 2);
                    if (clipper.IsClipping())
                        clipper.ClipTriangles(world.get(), mesh->triangles.data(), int32_t(mesh->triangles.size() / 3),
                                              mesh->uvs.data());
                }
                clipper.ClipEnd(*slot);
            }
            clipper.ClipEnd();
        }
    }
    return 0;
}
