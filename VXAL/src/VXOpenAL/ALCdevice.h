#pragma once
// The output device record's base: output format and the speaker data that the mix and the
// gain computation read. The output devices derive from it.
#include <cstdint>

enum SpeakerId : int32_t {
    SPEAKER_FRONT_LEFT = 0,
    SPEAKER_FRONT_RIGHT = 1,
    SPEAKER_FRONT_CENTER = 2,
    SPEAKER_LFE = 3,
    SPEAKER_BACK_LEFT = 4,
    SPEAKER_BACK_RIGHT = 5,
    SPEAKER_BACK_CENTER = 6,
    SPEAKER_SIDE_LEFT = 7,
    SPEAKER_SIDE_RIGHT = 8,
};

constexpr int kPanTableRows = 512;
constexpr int kMaxOutputChannels = 9;

struct ALCdevice_struct {
    int32_t format = 0x1103;
    uint32_t frequency = 48000;
    uint32_t updateSize = 1600; // frames the null device mixes at a time
    uint32_t listenerMask = 1;
    int32_t NumChan = 2;
    int32_t channelMap[kMaxOutputChannels] = {}; // speaker of each output channel
    float panningTable[kPanTableRows][kMaxOutputChannels] = {}; // per direction, per speaker
    // Set when the device is made after a device change: its first period skips the time
    // during which no device played.
    bool catchUp;

    ALCdevice_struct();
    virtual ~ALCdevice_struct();
    // Stores the channel map of the multi-channel formats.
    virtual void SetChannelMap();
};

// Fills NumChan, the panning table and the channel map for the device's format.
void ALCdevice_InitSpeakerLayout(ALCdevice_struct* device);
