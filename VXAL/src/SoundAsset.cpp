#include "VXAL/src/SoundAsset.h"

#include <cstring>
#include <string>

#include "VXAL/src/Audio_Assets.h"
#include "VXAL/src/BufferQueue.h"
#include "VXAL/src/VXAL_Callbacks.h"
#include "VXAL/src/VXAL_Error.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"
#include "VXAL/src/VorbisStream.h"
#include "VXAL/src/WavFileStream.h"

namespace {

constexpr char kUnit[] = "VXAL/src/SoundAsset";

struct KindFlags {
    bool streamed, compressed, decodeOnLoad, placeholder;
};

KindFlags FlagsOfKind(int32_t kind) {
    if ((kind >= 1 && kind <= 99) || kind == 100) return {true, true, false, false};
    if (kind == 102) return {false, true, false, false};
    if (kind == 103) return {false, false, true, false};
    if (kind == 104) return {false, false, false, true};
    return {false, false, false, false};
}

// The asset's index in the game's sound table, -1 for a record that is not in it.
int32_t AssetIndexOf(const SoundAsset* asset) {
    const SoundAssetTable& table = Audio_Assets();
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].get() == asset) return static_cast<int32_t>(i);
    return -1;
}

} // namespace

void SoundAsset_Release(SoundAsset* asset) {
    FreeALBuffer(asset);
    asset->queueVoice = nullptr;
    FadingGainList_Remove(&asset->gain);
}

void SoundAsset::InitFromDesc(const SoundAssetDesc& desc) {
    name = desc.name ? desc.name : "";
    if (desc.fileName) fileName = desc.fileName;
    gain.Set(desc.gain, 0);
    pitch = 1.0f;
    indexInGroup = desc.indexInGroup;
    image = nullptr;
    deviceBuffer = 0;
    format.duration = static_cast<double>(desc.duration);
    defaultPosition = 0.0f;
    groupId = desc.groupId;
    const KindFlags flags = FlagsOfKind(desc.kind);
    streamed = flags.streamed;
    compressed = flags.compressed;
    decodeOnLoad = flags.decodeOnLoad;
    placeholder = flags.placeholder;
    imageData = nullptr;
    imageLength = 0;
}

void SoundAsset::SetLoopStart(double x) {
    double v = x > 0.0 ? x : 0.0;
    if (v != x) {
        VXALLog_Printf(3, "Warning: Loop start was clipped to %f as it cannot be negative (%f)\n", 0.0, x);
    } else {
        const double end = GetEffectiveLoopEnd();
        v = end < x ? end : x;
        if (v != x) {
            VXALLog_Printf(3, "Warning: Loop start (%f) was clipped to %f as it cannot be greater than the loop end (%f)\n",
                           x, v, end);
        }
    }
    loopStart = v;
}

void SoundAsset::SetLoopEnd(double x) {
    const double lower = x <= 0.0 ? 0.0 : loopStart;
    double v = x > lower ? x : lower;
    if (v != x) {
        VXALLog_Printf(3, "Warning: Loop end (%f) was clipped to %f as it cannot be less than the loop start (%f)\n", x,
                       v, lower);
        loopEnd = v;
        return;
    }
    const double duration = format.duration;
    v = x > duration ? duration : x;
    if (v != x) {
        VXALLog_Printf(3, "Warning: Loop end (%f) was clipped to %f as it cannot be greater than the duration\n", x, v);
    }
    loopEnd = v;
}

void Prepare(SoundAsset* asset) {
    if (!asset->image || asset->streamed) return;
    uint32_t bytes = 0;
    std::memcpy(&bytes, asset->image, sizeof bytes);
    const uint8_t* data = asset->image + sizeof bytes;
    if (asset->decodeOnLoad) {
        asset->imageData = data;
        asset->imageLength = bytes;
        asset->deviceBuffer = DecodeMemoryStream(asset);
        // The buffer owns the decoded block from now on and frees it with itself.
        VXOpenAL_BufferAdoptData(asset->deviceBuffer);
        VXAL_CheckALError("Flagging buffer", kUnit, "Prepare", __LINE__);
    } else if (asset->compressed) {
        asset->imageData = data;
        asset->imageLength = bytes;
    } else {
        // The device buffer borrows the image's samples; the image outlives it (the group
        // frees its device buffers before it lets go of the image).
        const int32_t id = bytes <= INT32_MAX ? WavImage_Parse(data, static_cast<int32_t>(bytes)) : 0;
        if (VXAL_CheckALError("Creating buffer from image", kUnit, "Prepare", __LINE__) != 0 || id == 0) {
            // The game's assets are many: say which one, by the index scripts use and its name.
            VXALLog_Printf(2, "Error: Failed to create AL buffer from file image: sound %d \"%s\"\n",
                           AssetIndexOf(asset), asset->name.c_str());
            return;
        }
        asset->deviceBuffer = id;
    }
}

int32_t DecodeMemoryStream(SoundAsset* asset) {
    VXALLog_Printf(4, "Decoding %s...\n", asset->name.c_str());
    int32_t id = 0;
    VXOpenAL_GenBuffers(1, &id);
    VXAL_CheckALError("Generating buffer", kUnit, "DecodeMemoryStream", __LINE__);
    const std::string subject = "sound " + std::to_string(AssetIndexOf(asset)) + " \"" + asset->name + "\"";
    std::unique_ptr<StreamBuffer> pcm = DecodeVorbisImage(asset->imageData, asset->imageLength, subject.c_str());
    if (!pcm) {
        VXOpenAL_DeleteBuffers(1, &id);
        VXAL_CheckALError("Deleting buffer", kUnit, "DecodeMemoryStream", __LINE__);
        return 0;
    }
    VXOpenAL_BufferData(id, pcm->GetFormat(), pcm->GetData(), pcm->GetSize(), pcm->GetFrequency());
    VXAL_CheckALError("Buffering data", kUnit, "DecodeMemoryStream", __LINE__);
    // The record goes; its block stays with the device buffer.
    StreamBuffer_Release(pcm.release());
    return id;
}

void FreeALBuffer(SoundAsset* asset) {
    if (!VXOpenAL_IsBuffer(asset->deviceBuffer)) return;
    VXOpenAL_DeleteBuffers(1, &asset->deviceBuffer);
    VXAL_CheckALError("Deleting buffer", kUnit, "FreeALBuffer", __LINE__);
    asset->deviceBuffer = -1;
}
