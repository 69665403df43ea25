// Sound handles and the asset table: registration, names, kinds, images, loop points and the
// queries of the flat interface.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "StreamTestSupport.h"
#include "VXAL/src/Audio_Assets.h"
#include "VXAL/src/AudioVoice.h"
#include "VXAL/src/SoundAsset.h"
#include "VXAL/src/VXAL_Error.h"
#include "VXAL/src/VXOpenAL/ALbufferObject.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"

namespace {

using vxal_test::TakeLog;
constexpr auto Image = vxal_test::GroupImage;


class Assets : public ::testing::Test {
protected:
    void SetUp() override { vxal_test::InstallDefaults(); }
    void TearDown() override {
        Audio_ClearAssetTables();
        TakeLog();
    }
    int32_t Add(const char* name, int32_t kind, int32_t group = 0, int32_t index = 0, float duration = -1.0f) {
        SoundAssetDesc desc;
        desc.name = name;
        desc.kind = kind;
        desc.gain = 0.5f;
        desc.groupId = group;
        desc.indexInGroup = index;
        desc.duration = duration;
        int32_t out = -1;
        EXPECT_EQ(VXAL_SoundAdd(&desc, &out), VXAL_OK);
        return out;
    }
    vxal_test::ContextScope scope;
};

TEST_F(Assets, HandlesSplitIntoTheirTables) {
    Audio_Assets().resize(50001);
    Audio_BufferSounds().resize(50001);
    Audio_Queues().resize(50001);
    Audio_Assets()[50000] = std::make_unique<SoundAsset>();
    Audio_BufferSounds()[50000] = std::make_unique<SoundAsset>();
    Audio_Queues()[50000] = std::make_unique<SoundAsset>();
    EXPECT_EQ(Audio_GetSoundAsset(150000), Audio_BufferSounds()[50000].get());
    EXPECT_EQ(Audio_GetSoundAsset(250000), Audio_Queues()[50000].get());
    EXPECT_EQ(Audio_GetSoundAsset(450000), Audio_Assets()[50000].get());
    EXPECT_EQ(Audio_GetSoundAsset(350000), nullptr);
    EXPECT_EQ(Audio_GetSoundAsset(-1), nullptr);
    EXPECT_EQ(Audio_GetSoundAsset(49999), nullptr); // an empty slot

    // A function taking instances reads 450000 as one; -1 names no asset.
    float gain = 0;
    EXPECT_EQ(VXAL_AudioGetGain(450000, &gain), VXAL_ERR_NO_SUCH_INSTANCE);
    EXPECT_STREQ(VXAL_GetLastError(), "Index did not map to an existing sound instance\n");
    EXPECT_EQ(VXAL_AudioGetGain(-1, &gain), VXAL_ERR_NO_SUCH_OBJECT);
    EXPECT_STREQ(VXAL_GetLastError(), "Index did not map to an existing audio asset\n");
    EXPECT_EQ(VXAL_AudioGetGain(0, nullptr), VXAL_ERR_NULL_POINTER);
}

TEST_F(Assets, InstanceIdsStartAbove400000) {
    AudioVoice_ResetSoundIds();
    EXPECT_EQ(AudioVoice_NextSoundId(), 400001u);
    EXPECT_EQ(AudioVoice_NextSoundId(), 400002u);
    AudioVoice_ResetSoundIds();
}

TEST_F(Assets, KindsGiveTheirFlags) {
    struct Case {
        int32_t kind;
        bool streamed, compressed, decodeOnLoad, placeholder;
    };
    const Case cases[] = {{50, true, true, false, false},   {100, true, true, false, false},
                          {0, false, false, false, false},  {-3, false, false, false, false},
                          {101, false, false, false, false}, {102, false, true, false, false},
                          {103, false, false, true, false}, {104, false, false, false, true},
                          {200, false, false, false, false}};
    for (const Case& c : cases) {
        const SoundAsset* asset = Audio_GetSoundAsset(Add("s", c.kind));
        ASSERT_NE(asset, nullptr);
        EXPECT_EQ(asset->streamed, c.streamed) << c.kind;
        EXPECT_EQ(asset->compressed, c.compressed) << c.kind;
        EXPECT_EQ(asset->IsStreamed(), c.streamed || c.compressed) << c.kind;
        EXPECT_EQ(asset->decodeOnLoad, c.decodeOnLoad) << c.kind;
        EXPECT_EQ(asset->placeholder, c.placeholder) << c.kind;
        EXPECT_EQ(asset->deviceBuffer, 0);
        EXPECT_EQ(asset->gain.Get(), 0.5f);
    }
}

TEST_F(Assets, NamesCountsAndLists) {
    EXPECT_EQ(Add("snd_a", 101), 0);
    EXPECT_EQ(Add("", 104), 1);
    EXPECT_EQ(Add("snd_a", 101), 2);
    Audio_BufferSounds().resize(2);
    Audio_BufferSounds()[1] = std::make_unique<SoundAsset>();
    Audio_Streams().push_back(std::make_unique<SoundAsset>());

    int32_t index = -1;
    EXPECT_EQ(VXAL_SoundFind("snd_a", &index), VXAL_OK);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(VXAL_SoundFind("nothing", &index), VXAL_ERR_BAD_VALUE);
    EXPECT_STREQ(VXAL_GetLastError(), "Name did not map to an existing audio asset\n");

    int32_t count = 0;
    EXPECT_EQ(VXAL_SoundGetCount(&count), VXAL_OK);
    ASSERT_EQ(count, 4);
    std::vector<int32_t> list(static_cast<size_t>(count));
    EXPECT_EQ(VXAL_SoundList(list.data()), VXAL_OK);
    EXPECT_EQ(list, (std::vector<int32_t>{0, 2, 100001, 300000}));

    const char* name = "x";
    EXPECT_EQ(VXAL_SoundGetName(2, &name), VXAL_OK);
    EXPECT_STREQ(name, "snd_a");
    EXPECT_EQ(VXAL_SoundGetName(100001, &name), VXAL_OK);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(VXAL_SoundGetName(100000, &name), VXAL_ERR_NO_SUCH_OBJECT);
    EXPECT_EQ(VXAL_SoundGetFileName(0, &name), VXAL_OK);
    EXPECT_EQ(name, nullptr);

    bool exists = false;
    EXPECT_EQ(VXAL_SoundExists(2, &exists), VXAL_OK);
    EXPECT_TRUE(exists);
    EXPECT_EQ(VXAL_SoundExists(3, &exists), VXAL_OK);
    EXPECT_FALSE(exists);
    EXPECT_EQ(VXAL_SoundExists(400001, &exists), VXAL_OK);
    EXPECT_FALSE(exists);
}

TEST_F(Assets, QueriesReadTheRecord) {
    SoundAssetDesc desc;
    desc.name = "music";
    desc.fileName = "music.ogg";
    desc.kind = 100;
    desc.groupId = 3;
    desc.duration = 2.5f;
    int32_t index = -1;
    ASSERT_EQ(VXAL_SoundAdd(&desc, &index), VXAL_OK);
    EXPECT_EQ(VXAL_SoundAdd(nullptr, &index), VXAL_ERR_NULL_POINTER);
    EXPECT_EQ(VXAL_SoundAdd(&desc, nullptr), VXAL_ERR_NULL_POINTER);

    const char* file = nullptr;
    int32_t type = -1, group = -1;
    float duration = 0, pitch = 0;
    EXPECT_EQ(VXAL_SoundGetFileName(index, &file), VXAL_OK);
    EXPECT_STREQ(file, "music.ogg");
    EXPECT_EQ(VXAL_SoundGetType(index, &type), VXAL_OK);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(VXAL_SoundGetGroupId(index, &group), VXAL_OK);
    EXPECT_EQ(group, 3);
    EXPECT_EQ(VXAL_SoundGetDuration(index, &duration), VXAL_OK);
    EXPECT_EQ(duration, 2.5f);
    EXPECT_EQ(VXAL_AudioGetPitch(index, &pitch), VXAL_OK);
    EXPECT_EQ(pitch, 1.0f);
    EXPECT_EQ(VXAL_SoundGetType(400001, &type), VXAL_ERR_NO_SUCH_OBJECT);
}

TEST_F(Assets, ImagesAttachToTheFirstMatchAndPrepareByKind) {
    Add("wav", 101, 1, 0);
    Add("ogg", 102, 1, 1);
    Add("decoded", 103, 1, 2);
    Add("streamed", 100, 1, 3);
    const std::vector<uint8_t> wav = Image(vxal_test::BuildWav(vxal_test::WaveLayout(vxal_test::Wave::Sine440, 441, 1, 44100, 16)));
    const std::vector<uint8_t> ogg = Image(vxal_test::ReadFile(vxal_test::MediaPath("sine_mono.ogg")));
    ASSERT_GT(ogg.size(), 4u);

    EXPECT_EQ(VXAL_AssetSetImage(1, 9, wav.data()), VXAL_ERR_NO_SUCH_OBJECT);
    EXPECT_STREQ(VXAL_GetLastError(), "An audio asset from the given audio group with the given index could not be found\n");
    for (const SoundAssetTable::value_type& a : Audio_Assets()) EXPECT_EQ(a->image, nullptr);

    ASSERT_EQ(VXAL_AssetSetImage(1, 0, wav.data()), VXAL_OK);
    ASSERT_EQ(VXAL_AssetSetImage(1, 1, ogg.data()), VXAL_OK);
    ASSERT_EQ(VXAL_AssetSetImage(1, 2, ogg.data()), VXAL_OK);
    ASSERT_EQ(VXAL_AssetSetImage(1, 3, ogg.data()), VXAL_OK);
    for (const SoundAssetTable::value_type& a : Audio_Assets()) Prepare(a.get());

    SoundAsset* plain = Audio_GetSoundAsset(0);
    EXPECT_TRUE(VXOpenAL_IsBuffer(plain->deviceBuffer));
    SoundAsset* compressed = Audio_GetSoundAsset(1);
    EXPECT_EQ(compressed->deviceBuffer, 0);
    EXPECT_EQ(compressed->imageData, ogg.data() + 4);
    EXPECT_EQ(compressed->imageLength, ogg.size() - 4);
    SoundAsset* decoded = Audio_GetSoundAsset(2);
    EXPECT_TRUE(VXOpenAL_IsBuffer(decoded->deviceBuffer));
    const ALbufferObject* buffer = scope.context->FindBuffer(decoded->deviceBuffer);
    EXPECT_EQ(buffer->length, 44100u);
    EXPECT_TRUE(buffer->ownsData);
    EXPECT_EQ(Audio_GetSoundAsset(3)->imageData, nullptr); // streamed: played from its file

    bool logged = false;
    for (const auto& line : TakeLog()) logged |= line.level == 4 && line.text == "Decoding decoded...\n";
    EXPECT_TRUE(logged);

    // A new image frees the old device buffer first.
    const int32_t old = plain->deviceBuffer;
    ASSERT_EQ(VXAL_AssetSetImage(1, 0, wav.data()), VXAL_OK);
    EXPECT_FALSE(VXOpenAL_IsBuffer(old));
    EXPECT_EQ(plain->deviceBuffer, -1);
}

TEST_F(Assets, ABrokenWavImageIsLoggedAndLeavesTheAssetUnplayable) {
    Add("bad", 101);
    const std::vector<uint8_t> junk = Image({'n', 'o', 't', 'w', 'a', 'v', 'e', 0});
    ASSERT_EQ(VXAL_AssetSetImage(0, 0, junk.data()), VXAL_OK);
    Prepare(Audio_GetSoundAsset(0));
    EXPECT_EQ(Audio_GetSoundAsset(0)->deviceBuffer, 0);
    bool logged = false;
    for (const auto& line : TakeLog()) {
        logged |= line.level == 2 && line.text == "Error: Failed to create AL buffer from file image: sound 0 \"bad\"\n";
    }
    EXPECT_TRUE(logged);
}

TEST_F(Assets, LoopPointsClipWithWarnings) {
    struct Case {
        bool end;
        double loopStart, x, stored;
        const char* warning; // null: none
    };
    const Case cases[] = {
        {true, 0, 5, 3, "Warning: Loop end (5.000000) was clipped to 3.000000 as it cannot be greater than the duration\n"},
        {true, 1, 0, 0, nullptr},
        {true, 2, 1, 2, "Warning: Loop end (1.000000) was clipped to 2.000000 as it cannot be less than the loop start (2.000000)\n"},
        {false, 0, -1, 0, "Warning: Loop start was clipped to 0.000000 as it cannot be negative (-1.000000)\n"},
        {false, 0, 4, 3, "Warning: Loop start (4.000000) was clipped to 3.000000 as it cannot be greater than the loop end (3.000000)\n"},
        {false, 0, 1.5, 1.5, nullptr},
    };
    for (const Case& c : cases) {
        SoundAsset asset;
        asset.format.duration = 3.0;
        asset.loopStart = c.loopStart;
        TakeLog();
        if (c.end) {
            asset.SetLoopEnd(c.x);
            EXPECT_EQ(asset.loopEnd, c.stored) << c.x;
        } else {
            asset.SetLoopStart(c.x);
            EXPECT_EQ(asset.loopStart, c.stored) << c.x;
        }
        const auto log = TakeLog();
        if (c.warning) {
            ASSERT_EQ(log.size(), 1u) << c.x;
            EXPECT_EQ(log[0].level, 3);
            EXPECT_EQ(log[0].text, c.warning);
        } else {
            EXPECT_TRUE(log.empty()) << c.x;
        }
    }
}

} // namespace
