#include "VXAL/src/VXOpenAL/ALCdevice.h"

#include <cmath>

#include "VXAL/src/VXOpenAL/DeviceChange.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kHalfPi = kPi / 2.0f;
constexpr float kTwoPi = 2.0f * kPi;

// One output layout: the channels that get gains, the panned speakers in ascending angle
// (degrees) and the speaker of each output channel.
struct SpeakerLayout {
    int channels;
    int panned;
    SpeakerId speakers[7];
    float degrees[7];
    SpeakerId channelMap[kMaxOutputChannels];
};

const SpeakerLayout kMono{1, 1, {SPEAKER_FRONT_CENTER}, {0}, {SPEAKER_FRONT_CENTER}};
const SpeakerLayout kStereo{2, 2, {SPEAKER_FRONT_LEFT, SPEAKER_FRONT_RIGHT}, {-90, 90},
                            {SPEAKER_FRONT_LEFT, SPEAKER_FRONT_RIGHT}};
const SpeakerLayout kQuad{4,
                          4,
                          {SPEAKER_BACK_LEFT, SPEAKER_FRONT_LEFT, SPEAKER_FRONT_RIGHT, SPEAKER_BACK_RIGHT},
                          {-135, -45, 45, 135},
                          {SPEAKER_FRONT_LEFT, SPEAKER_FRONT_RIGHT, SPEAKER_BACK_LEFT, SPEAKER_BACK_RIGHT}};
const SpeakerLayout k51{6,
                        5,
                        {SPEAKER_BACK_LEFT, SPEAKER_FRONT_LEFT, SPEAKER_FRONT_CENTER, SPEAKER_FRONT_RIGHT,
                         SPEAKER_BACK_RIGHT},
                        {-110, -30, 0, 30, 110},
                        {SPEAKER_FRONT_LEFT, SPEAKER_FRONT_RIGHT, SPEAKER_FRONT_CENTER, SPEAKER_LFE, SPEAKER_BACK_LEFT,
                         SPEAKER_BACK_RIGHT}};
const SpeakerLayout k61{7,
                        6,
                        {SPEAKER_SIDE_LEFT, SPEAKER_FRONT_LEFT, SPEAKER_FRONT_CENTER, SPEAKER_FRONT_RIGHT,
                         SPEAKER_SIDE_RIGHT, SPEAKER_BACK_CENTER},
                        {-90, -30, 0, 30, 90, 180},
                        {SPEAKER_FRONT_LEFT, SPEAKER_FRONT_RIGHT, SPEAKER_FRONT_CENTER, SPEAKER_LFE, SPEAKER_BACK_CENTER,
                         SPEAKER_SIDE_LEFT, SPEAKER_SIDE_RIGHT}};
const SpeakerLayout k71{8,
                        7,
                        {SPEAKER_BACK_LEFT, SPEAKER_SIDE_LEFT, SPEAKER_FRONT_LEFT, SPEAKER_FRONT_CENTER,
                         SPEAKER_FRONT_RIGHT, SPEAKER_SIDE_RIGHT, SPEAKER_BACK_RIGHT},
                        {-150, -90, -30, 0, 30, 90, 150},
                        {SPEAKER_FRONT_LEFT, SPEAKER_FRONT_RIGHT, SPEAKER_FRONT_CENTER, SPEAKER_LFE, SPEAKER_BACK_LEFT,
                         SPEAKER_BACK_RIGHT, SPEAKER_SIDE_LEFT, SPEAKER_SIDE_RIGHT}};

const SpeakerLayout* LayoutOf(int32_t format) {
    switch (format) {
    case AL_FORMAT_MONO8:
    case AL_FORMAT_MONO16:
    case AL_FORMAT_MONO_FLOAT32: return &kMono;
    case AL_FORMAT_STEREO8:
    case AL_FORMAT_STEREO16:
    case AL_FORMAT_STEREO_FLOAT32: return &kStereo;
    case AL_FORMAT_QUAD8:
    case AL_FORMAT_QUAD16:
    case AL_FORMAT_QUAD32: return &kQuad;
    case AL_FORMAT_51CHN8:
    case AL_FORMAT_51CHN16:
    case AL_FORMAT_51CHN32: return &k51;
    case AL_FORMAT_61CHN8:
    case AL_FORMAT_61CHN16:
    case AL_FORMAT_61CHN32: return &k61;
    case AL_FORMAT_71CHN8:
    case AL_FORMAT_71CHN16:
    case AL_FORMAT_71CHN32: return &k71;
    default: return nullptr;
    }
}

// Direction of panning-table row k: 0 ahead, positive to the right, in (-pi, pi].
float RowDirection(int k) {
    const int quarter = k / 128;
    const int n = k % 128;
    const float q = static_cast<float>(n) / static_cast<float>(128 - n);
    static constexpr double kBase[4] = {0.0, M_PI / 2, -M_PI, -M_PI / 2};
    return static_cast<float>(kBase[quarter] + std::atan(static_cast<double>(q)));
}

float Radians(float degrees) { return static_cast<float>(degrees * M_PI / 180.0); }

} // namespace

ALCdevice_struct::ALCdevice_struct() : catchUp(!DeviceChange_Unchanged()) {}

ALCdevice_struct::~ALCdevice_struct() = default;

void ALCdevice_struct::SetChannelMap() {
    const SpeakerLayout* layout = LayoutOf(format);
    if (!layout || layout->channels <= 2) return; // mono and stereo keep the map they were given
    for (int i = 0; i < kMaxOutputChannels; ++i) channelMap[i] = i < layout->channels ? layout->channelMap[i] : 0;
}

void ALCdevice_InitSpeakerLayout(ALCdevice_struct* device) {
    const SpeakerLayout* layout = LayoutOf(device->format);
    // A format without a layout gets no channels: such a device stays silent.
    device->NumChan = layout ? layout->channels : 0;
    float angles[7] = {};
    const int n = layout ? layout->panned : 0;
    for (int i = 0; i < n; ++i) angles[i] = Radians(layout->degrees[i]);
    for (int k = 0; k < kPanTableRows; ++k) {
        float* row = device->panningTable[k];
        for (int s = 0; s < kMaxOutputChannels; ++s) row[s] = 0.0f;
        if (n == 1) {
            row[layout->speakers[0]] = 1.0f;
            continue;
        }
        if (n == 0) continue;
        const float d = RowDirection(k);
        bool found = false;
        for (int i = 0; i + 1 < n; ++i) {
            if (angles[i] <= d && d < angles[i + 1]) {
                const float t = (d - angles[i]) * kHalfPi / (angles[i + 1] - angles[i]);
                row[layout->speakers[i]] = std::cos(t);
                row[layout->speakers[i + 1]] = std::sin(t);
                found = true;
                break;
            }
        }
        if (!found) { // between the last speaker and the first, across the back
            const float wrapped = d < angles[0] ? d + kTwoPi : d;
            const float t = (wrapped - angles[n - 1]) * kHalfPi / (angles[0] + kTwoPi - angles[n - 1]);
            row[layout->speakers[n - 1]] = std::cos(t);
            row[layout->speakers[0]] = std::sin(t);
        }
    }
    for (int i = 0; i < kMaxOutputChannels; ++i) {
        device->channelMap[i] = layout && i < layout->channels && layout->channels <= 2 ? layout->channelMap[i] : 0;
    }
    device->SetChannelMap();
}
