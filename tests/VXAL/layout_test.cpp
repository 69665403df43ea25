#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "VXAL/src/VXOpenAL/ALCdevice.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"

namespace {

struct Expectation {
    int row;
    std::vector<std::pair<int, float>> gains; // speaker, gain; every other speaker 0
};

void CheckLayout(int32_t format, int channels, const std::vector<int32_t>& map,
                 const std::vector<Expectation>& rows) {
    ALCdevice_struct device;
    device.format = format;
    ALCdevice_InitSpeakerLayout(&device);
    EXPECT_EQ(device.NumChan, channels) << std::hex << format;
    for (int i = 0; i < kMaxOutputChannels; ++i) {
        EXPECT_EQ(device.channelMap[i], i < static_cast<int>(map.size()) ? map[i] : 0) << std::hex << format << " " << i;
    }
    for (const Expectation& expected : rows) {
        for (int speaker = 0; speaker < kMaxOutputChannels; ++speaker) {
            float gain = 0.0f;
            for (const auto& [s, g] : expected.gains) {
                if (s == speaker) gain = g;
            }
            EXPECT_NEAR(device.panningTable[expected.row][speaker], gain, 1e-6)
                << std::hex << format << std::dec << " row " << expected.row << " speaker " << speaker;
        }
    }
    // Equal power everywhere, on at most two speakers, never on the low-frequency channel.
    for (int k = 0; k < kPanTableRows; ++k) {
        float power = 0.0f;
        int used = 0;
        for (int s = 0; s < kMaxOutputChannels; ++s) {
            power += device.panningTable[k][s] * device.panningTable[k][s];
            used += device.panningTable[k][s] != 0.0f;
        }
        EXPECT_NEAR(power, 1.0f, 1e-5) << k;
        EXPECT_LE(used, 2) << k;
        EXPECT_EQ(device.panningTable[k][SPEAKER_LFE], 0.0f) << k;
    }
}

constexpr float kHalf = 0.70710678f;

TEST(SpeakerLayoutTest, Mono) {
    CheckLayout(AL_FORMAT_MONO16, 1, {SPEAKER_FRONT_CENTER},
                {{0, {{SPEAKER_FRONT_CENTER, 1.0f}}}, {200, {{SPEAKER_FRONT_CENTER, 1.0f}}}});
}

TEST(SpeakerLayoutTest, Stereo) {
    CheckLayout(AL_FORMAT_STEREO_FLOAT32, 2, {SPEAKER_FRONT_LEFT, SPEAKER_FRONT_RIGHT},
                {{0, {{SPEAKER_FRONT_LEFT, kHalf}, {SPEAKER_FRONT_RIGHT, kHalf}}},
                 {128, {{SPEAKER_FRONT_RIGHT, 1.0f}}},
                 {256, {{SPEAKER_FRONT_LEFT, kHalf}, {SPEAKER_FRONT_RIGHT, kHalf}}},
                 {384, {{SPEAKER_FRONT_LEFT, 1.0f}}}});
}

TEST(SpeakerLayoutTest, Quad) {
    CheckLayout(AL_FORMAT_QUAD16, 4, {SPEAKER_FRONT_LEFT, SPEAKER_FRONT_RIGHT, SPEAKER_BACK_LEFT, SPEAKER_BACK_RIGHT},
                {{0, {{SPEAKER_FRONT_LEFT, kHalf}, {SPEAKER_FRONT_RIGHT, kHalf}}},
                 {64, {{SPEAKER_FRONT_RIGHT, 1.0f}}}, // 45 degrees
                 {256, {{SPEAKER_BACK_LEFT, kHalf}, {SPEAKER_BACK_RIGHT, kHalf}}}});
}

TEST(SpeakerLayoutTest, FivePointOne) {
    CheckLayout(AL_FORMAT_51CHN32, 6,
                {SPEAKER_FRONT_LEFT, SPEAKER_FRONT_RIGHT, SPEAKER_FRONT_CENTER, SPEAKER_LFE, SPEAKER_BACK_LEFT,
                 SPEAKER_BACK_RIGHT},
                {{0, {{SPEAKER_FRONT_CENTER, 1.0f}}},
                 {128, {{SPEAKER_FRONT_RIGHT, std::cos(60.0f / 80.0f * 1.5707964f)},
                        {SPEAKER_BACK_RIGHT, std::sin(60.0f / 80.0f * 1.5707964f)}}},
                 {256, {{SPEAKER_BACK_LEFT, kHalf}, {SPEAKER_BACK_RIGHT, kHalf}}}});
}

TEST(SpeakerLayoutTest, SixPointOneUsesTheSidesAndTheBackCentre) {
    ALCdevice_struct device;
    device.format = AL_FORMAT_61CHN16;
    ALCdevice_InitSpeakerLayout(&device);
    EXPECT_EQ(device.NumChan, 7);
    EXPECT_EQ(device.channelMap[4], SPEAKER_BACK_CENTER);
    EXPECT_EQ(device.channelMap[6], SPEAKER_SIDE_RIGHT);
    for (int k = 129; k < 256; ++k) { // between 90 and 180 degrees
        EXPECT_GT(device.panningTable[k][SPEAKER_SIDE_RIGHT] + device.panningTable[k][SPEAKER_BACK_CENTER], 0.99f) << k;
    }
    for (int k = 257; k < 384; ++k) { // between -180 and -90 degrees
        EXPECT_GT(device.panningTable[k][SPEAKER_BACK_CENTER] + device.panningTable[k][SPEAKER_SIDE_LEFT], 0.99f) << k;
    }
    EXPECT_NEAR(device.panningTable[128][SPEAKER_SIDE_RIGHT], 1.0f, 1e-6);
    EXPECT_NEAR(device.panningTable[256][SPEAKER_BACK_CENTER], 1.0f, 1e-6);
    CheckLayout(AL_FORMAT_61CHN16, 7,
                {SPEAKER_FRONT_LEFT, SPEAKER_FRONT_RIGHT, SPEAKER_FRONT_CENTER, SPEAKER_LFE, SPEAKER_BACK_CENTER,
                 SPEAKER_SIDE_LEFT, SPEAKER_SIDE_RIGHT},
                {{0, {{SPEAKER_FRONT_CENTER, 1.0f}}}, {384, {{SPEAKER_SIDE_LEFT, 1.0f}}}});
}

TEST(SpeakerLayoutTest, SevenPointOneMap) {
    CheckLayout(AL_FORMAT_71CHN8, 8,
                {SPEAKER_FRONT_LEFT, SPEAKER_FRONT_RIGHT, SPEAKER_FRONT_CENTER, SPEAKER_LFE, SPEAKER_BACK_LEFT,
                 SPEAKER_BACK_RIGHT, SPEAKER_SIDE_LEFT, SPEAKER_SIDE_RIGHT},
                {{0, {{SPEAKER_FRONT_CENTER, 1.0f}}}, {128, {{SPEAKER_SIDE_RIGHT, 1.0f}}}});
}

TEST(SpeakerLayoutTest, RowDirectionsFollowTheQuarterTurns) {
    // In stereo, the right speaker's share grows with the angle from the left: row k of the
    // first quarter stands at atan(k / (128 - k)).
    ALCdevice_struct device;
    device.format = AL_FORMAT_STEREO16;
    ALCdevice_InitSpeakerLayout(&device);
    for (int k : {1, 32, 64, 100, 127}) {
        const double d = std::atan(static_cast<double>(k) / (128 - k));
        const double t = (d + M_PI / 2) * (M_PI / 2) / M_PI;
        EXPECT_NEAR(device.panningTable[k][SPEAKER_FRONT_RIGHT], std::sin(t), 1e-6) << k;
    }
}

} // namespace
