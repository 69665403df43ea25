// Sounds started through the engine render like the same data played straight on a device
// source, scaled by their gains (rendered into memory on a null device).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "MixScene.h"
#include "TestMedia.h"
#include "VXAL/src/AudioEngineState.h"
#include "VXAL/src/AudioVoice.h"
#include "VXAL/src/Audio_Assets.h"
#include "VXAL/src/Audio_Groups.h"
#include "VXAL/src/Audio_SourceIds.h"
#include "VXAL/src/Audio_Voices.h"
#include "VXAL/src/SoundAsset.h"
#include "VXAL/src/SourceCommandQueues.h"
#include "VXAL/src/VXAL_Error.h"

namespace {

using vxal_test::Floats;

constexpr uint32_t kPeriod = 256;
constexpr int kPeriods = 12;

class Scenes : public ::testing::Test {
protected:
    void SetUp() override {
        const std::vector<uint8_t> wav =
            vxal_test::BuildWav(vxal_test::WaveLayout(vxal_test::Wave::Sweep, 2400, 1, 48000, 16));
        pcm = vxal_test::WavePcm(vxal_test::Wave::Sweep, 2400, 1, 48000, 16);
        image.resize(4 + wav.size());
        const uint32_t n = static_cast<uint32_t>(wav.size());
        std::memcpy(image.data(), &n, 4);
        std::memcpy(image.data() + 4, wav.data(), wav.size());
    }
    std::vector<uint8_t> image, pcm;
};

// The reference: the samples on a plain device source at the listener.
std::vector<float> Reference(const std::vector<uint8_t>& pcm) {
    vxal_test::Scene scene(AL_FORMAT_STEREO_FLOAT32, kPeriod);
    const int32_t buffer = scene.Buffer(AL_FORMAT_MONO16, pcm.data(), pcm.size(), 48000);
    const int32_t source = scene.Source(buffer);
    VXOpenAL_SourceSetInt(source, AL_SOURCE_RELATIVE, 1);
    VXOpenAL_SourceSetPointer(source, AL_SOURCE_BUS, scene.mixer.GetMainBus());
    scene.Tick(0);
    VXOpenAL_SourcePlay(source);
    return Floats(scene.Render(kPeriods));
}

TEST_F(Scenes, AnAssetPlaysLikeItsSamplesScaledByItsGroupGain) {
    const std::vector<float> reference = Reference(pcm);
    float peak = 0.0f;
    for (float v : reference) peak = std::max(peak, std::fabs(v));
    ASSERT_GT(peak, 0.1f);
    for (float groupGain : {1.0f, 0.5f}) {
        SCOPED_TRACE(groupGain);
        vxal_test::Scene scene(AL_FORMAT_STEREO_FLOAT32, kPeriod);
        ASSERT_TRUE(CreateAudioEngineState());
        SourceCommandQueues tracker;
        Audio_SetSourceCommandQueues(&tracker);
        Audio_CreateSources(4);
        int32_t group = -1;
        ASSERT_EQ(VXAL_GroupCreate("default", "", &group), VXAL_OK);
        SoundAssetDesc desc;
        desc.name = "sweep";
        desc.kind = 101;
        int32_t sound = -1;
        ASSERT_EQ(VXAL_SoundAdd(&desc, &sound), VXAL_OK);
        ASSERT_EQ(VXAL_AssetSetImage(0, 0, image.data()), VXAL_OK);
        Prepare(Audio_GetSoundAsset(sound));
        ASSERT_EQ(VXAL_GroupSetGain(0, groupGain, 0), VXAL_OK);

        scene.Tick(0);
        SoundPlayParams params;
        params.sound = sound;
        int32_t id = -1;
        ASSERT_EQ(VXAL_SoundPlay(&params, &id), VXAL_OK);
        ASSERT_GT(id, 0);
        const std::vector<float> out = Floats(scene.Render(kPeriods));
        ASSERT_EQ(out.size(), reference.size());
        size_t differences = 0;
        for (size_t i = 0; i < out.size(); ++i) differences += out[i] != reference[i] * groupGain;
        EXPECT_EQ(differences, 0u);

        Audio_DeleteSources("Scenes");
        Audio_DeleteVoices();
        Audio_ClearAssetTables();
        Audio_GetGroupManager().Clear();
        Audio_SetSourceCommandQueues(nullptr);
        DestroyAudioEngineState();
        FadingGainList_Clear();
    }
}

} // namespace
