#pragma once
// The output device record's base: output format and the speaker data that the mix and the
// gain computation read, and the operations of output and input devices (each does nothing
// in the base). The output devices derive from it.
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
    // Failures are left as the device layer's last error.
    virtual void OpenOutput(const char* name);
    virtual void CloseOutput();
    virtual void PrepareOutput();
    virtual void StartOutput();
    virtual void StopOutput();
    virtual void OpenInput(uint32_t rate, uint32_t samples);
    virtual void CloseInput();
    virtual void StartInput();
    virtual void StopInput();
    // Bytes read.
    virtual uint32_t ReadInput(void* buffer, uint32_t samples);
    virtual uint32_t InputAvailable();

    // Moves every playing source of the current context on by `frames` output frames, then
    // reports the sources that ran out to the end-of-playback records.
    void AdvanceSources(uint32_t frames);
    // Before the first period of a device opened after a device change: waits until a whole
    // period of time has passed since the last mix and moves the sources over the gap.
    void CatchUpAfterSwitch(uint32_t frames);
};

// Fills NumChan, the panning table and the channel map for the device's format.
void ALCdevice_InitSpeakerLayout(ALCdevice_struct* device);

// Mixes `frames` frames of the current context into `output` in the device's format (16-bit
// or float samples). Writes nothing without a current context or mixer.
void ALCdevice_Mix(ALCdevice_struct* device, void* output, uint32_t frames, bool spatialise);

// Weight of source channel j on output channel k (stereo sources go to their side).
float ALCdevice_SourceChannelGain(const ALCdevice_struct* device, int sourceChannels, int outputChannels, int j, int k);

// Adds source frames (interleaved, `sourceChannels` wide) into the interleaved destination,
// each source/output pair ramping linearly from `from` to `to` over `rampFrames`.
void MixChannelsRamped(const ALCdevice_struct* device, int sourceChannels, const float* source, int outputChannels,
                       float* destination, const float* from, const float* to, int rampFrames, int frames);
