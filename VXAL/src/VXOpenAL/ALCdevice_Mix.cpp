// The device mix: each period every active source of the current context is resampled from
// its buffers (linear interpolation, 14-bit fixed-point positions), weighted and panned into
// its bus with gain ramps; the mixer then runs the buses into the output, which is converted
// to the device's format. The advance afterwards moves the sources on by what was played.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "VXAL/src/AudioEngineState.h"
#include "VXAL/src/AudioMixer.h"
#include "VXAL/src/BufferQueue.h"
#include "VXAL/src/SourceCommandQueues.h"
#include "VXAL/src/VXAL_Callbacks.h"
#include "VXAL/src/VXAL_Clock.h"
#include "VXAL/src/VXOpenAL/ALCdevice.h"
#include "VXAL/src/VXOpenAL/ALbufferObject.h"
#include "VXAL/src/VXOpenAL/ALdeviceContext.h"
#include "VXAL/src/VXOpenAL/ALsource.h"
#include "VXAL/src/VXOpenAL/DeviceChange.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"

namespace {

constexpr int kFractionBits = 14;
constexpr uint32_t kFractionMask = (1u << kFractionBits) - 1;
constexpr float kHalfPower = 0.70710677f;

// Position step per output frame in 1/16384 frames, in single precision in this order.
uint32_t StepOf(const ALsource* source, const ALbufferObject* buffer, const ALCdevice_struct* device) {
    if (device->frequency == 0) return 0;
    float step = source->pitchFactor * source->pitch;
    step = step * static_cast<float>(buffer->frequency);
    step = step / static_cast<float>(device->frequency);
    step = step * 16384.0f;
    // A step beyond a whole buffer per frame, or not a number, is no use to anyone.
    if (!(step > 0.0f)) return 0;
    return step >= 1073741824.0f ? 1073741824u : static_cast<uint32_t>(step);
}

// A read position: a frame of a buffer.
struct Cursor {
    const ALbufferObject* buffer;
    uint32_t frame;
};

// The frame after `at` for interpolation: the loop start across the loop end, the next queued
// buffer across a buffer's end, else the frame itself at the very end.
Cursor PartnerOf(Cursor at, bool looping) {
    const ALbufferObject* b = at.buffer;
    const uint64_t next = uint64_t{at.frame} + 1;
    if (looping && at.frame < b->loopEnd && next >= b->loopEnd) {
        return {b, static_cast<uint32_t>(b->loopStart + (next - b->loopEnd))};
    }
    if (next >= b->length) {
        const ALbufferObject* following = b->queueNext;
        const uint64_t into = next - b->length;
        if (following && into < following->length) return {following, static_cast<uint32_t>(into)};
        return at;
    }
    return {b, static_cast<uint32_t>(next)};
}

// One step of a mixing function's read position. False when it ran past the last queued
// buffer.
template <int Bytes>
bool ResampleStep(Cursor& cur, uint32_t& fraction, uint32_t step, bool looping, Cursor& partner) {
    fraction += step;
    const uint64_t before = cur.frame;
    uint64_t frame = before + (fraction >> kFractionBits);
    fraction &= kFractionMask;
    const ALbufferObject* b = cur.buffer;
    if (looping && before < b->loopEnd && frame >= b->loopEnd && b->loopEnd > b->loopStart) {
        frame = b->loopStart + (frame - b->loopEnd) % (b->loopEnd - b->loopStart);
    } else {
        while (frame >= b->length) {
            frame -= b->length;
            b = b->queueNext;
            if (!b) return false;
        }
    }
    cur = {b, static_cast<uint32_t>(frame)};
    partner = PartnerOf(cur, looping);
    return true;
}

template <typename Sample>
float ToFloat(Sample value);
template <>
float ToFloat(uint8_t value) {
    return (static_cast<float>(value) - 128.0f) / 128.0f;
}
template <>
float ToFloat(int16_t value) {
    return static_cast<float>(value) / 32768.0f;
}
template <>
float ToFloat(float value) {
    return value;
}

template <typename Sample, int Channels>
float SampleAt(Cursor at, int channel) {
    // Sample data may sit at any address (a WAV image inside a data or group file), so it is
    // read bytewise.
    const auto* bytes = static_cast<const uint8_t*>(at.buffer->data);
    Sample value;
    std::memcpy(&value, bytes + (static_cast<size_t>(at.frame) * Channels + channel) * sizeof(Sample), sizeof value);
    return ToFloat<Sample>(value);
}

// Writes up to `count` resampled frames of the source into `out` and returns how many are
// valid. Works on copies: the source's position is the advance's to move.
template <typename Sample, int Channels>
int MixFrames(float* out, int count, const ALbufferObject* buffer, const ALsource* source,
              const ALCdevice_struct* device) {
    const uint32_t step = StepOf(source, buffer, device);
    Cursor cur{buffer, source->offset};
    if (cur.frame >= buffer->length) return 0;
    uint32_t fraction = source->offsetFraction & kFractionMask;
    Cursor partner = PartnerOf(cur, source->looping);
    for (int i = 0; i < count; ++i) {
        const float u = static_cast<float>(fraction) / 16384.0f;
        for (int c = 0; c < Channels; ++c) {
            out[i * Channels + c] =
                (1.0f - u) * SampleAt<Sample, Channels>(cur, c) + u * SampleAt<Sample, Channels>(partner, c);
        }
        if (!ResampleStep<sizeof(Sample)>(cur, fraction, step, source->looping, partner)) return i;
    }
    return count;
}

using MixFunction = int (*)(float*, int, const ALbufferObject*, const ALsource*, const ALCdevice_struct*);

int Mix_Mono8(float* o, int n, const ALbufferObject* b, const ALsource* s, const ALCdevice_struct* d) {
    return MixFrames<uint8_t, 1>(o, n, b, s, d);
}
int Mix_Mono16(float* o, int n, const ALbufferObject* b, const ALsource* s, const ALCdevice_struct* d) {
    return MixFrames<int16_t, 1>(o, n, b, s, d);
}
int Mix_MonoFloat(float* o, int n, const ALbufferObject* b, const ALsource* s, const ALCdevice_struct* d) {
    return MixFrames<float, 1>(o, n, b, s, d);
}
int Mix_Stereo8(float* o, int n, const ALbufferObject* b, const ALsource* s, const ALCdevice_struct* d) {
    return MixFrames<uint8_t, 2>(o, n, b, s, d);
}
int Mix_Stereo16(float* o, int n, const ALbufferObject* b, const ALsource* s, const ALCdevice_struct* d) {
    return MixFrames<int16_t, 2>(o, n, b, s, d);
}
int Mix_StereoFloat(float* o, int n, const ALbufferObject* b, const ALsource* s, const ALCdevice_struct* d) {
    return MixFrames<float, 2>(o, n, b, s, d);
}

// By source channels 0 to 2 and bytes per sample 0 to 4.
const MixFunction kMixFunctions[3][5] = {
    {nullptr, nullptr, nullptr, nullptr, nullptr},
    {nullptr, Mix_Mono8, Mix_Mono16, nullptr, Mix_MonoFloat},
    {nullptr, Mix_Stereo8, Mix_Stereo16, nullptr, Mix_StereoFloat},
};

MixFunction MixFunctionFor(int channels, int bytes) {
    if (channels < 0 || channels > 2 || bytes < 0 || bytes > 4) return nullptr;
    return kMixFunctions[channels][bytes];
}

bool IsLeft(int speaker) { return speaker == SPEAKER_FRONT_LEFT || speaker == SPEAKER_BACK_LEFT; }
bool IsRight(int speaker) { return speaker == SPEAKER_FRONT_RIGHT || speaker == SPEAKER_BACK_RIGHT; }

// 16-bit output: x 32768, limited, truncated toward zero; NaN gives silence.
int16_t ToPcm16(float value) {
    if (std::isnan(value)) return 0;
    const float scaled = value * 32768.0f;
    if (scaled <= -32768.0f) return -32768;
    if (scaled >= 32767.0f) return 32767;
    return static_cast<int16_t>(scaled);
}

// A period the mixer could not make (its buffers could not grow): silence in the device's format.
void Silence(const ALCdevice_struct* device, void* output, size_t samples) {
    memset(output, 0, samples * static_cast<size_t>(std::max(VXOpenAL_FormatBytes(device->format), 0)));
}

void Convert(const ALCdevice_struct* device, const float* mixed, void* output, size_t samples) {
    switch (VXOpenAL_FormatBytes(device->format)) {
    case 2: {
        auto* out = static_cast<int16_t*>(output);
        for (size_t i = 0; i < samples; ++i) out[i] = ToPcm16(mixed[i]);
        break;
    }
    case 4: memcpy(output, mixed, samples * sizeof(float)); break;
    default: break; // 8-bit devices are never opened
    }
}

} // namespace

float ALCdevice_SourceChannelGain(const ALCdevice_struct* device, int sourceChannels, int outputChannels, int j, int k) {
    if (sourceChannels == 1) return 1.0f;
    if (sourceChannels != 2 || k < 0 || k >= kMaxOutputChannels) return 0.0f;
    const int speaker = device->channelMap[k];
    const bool own = j == 0 ? IsLeft(speaker) : IsRight(speaker);
    switch (outputChannels) {
    case 1: return kHalfPower;
    case 2: return speaker == (j == 0 ? SPEAKER_FRONT_LEFT : SPEAKER_FRONT_RIGHT) ? 1.0f : 0.0f;
    case 4: return own ? 1.0f : 0.0f;
    case 6: return own ? 1.0f : speaker == SPEAKER_FRONT_CENTER ? kHalfPower : 0.0f;
    case 7:
        if (own) return 1.0f;
        return speaker == SPEAKER_FRONT_CENTER || speaker == SPEAKER_BACK_CENTER ? kHalfPower : 0.0f;
    case 8:
        if (own) return 1.0f;
        if (speaker == SPEAKER_FRONT_CENTER) return kHalfPower;
        return speaker == (j == 0 ? SPEAKER_SIDE_LEFT : SPEAKER_SIDE_RIGHT) ? 0.5f : 0.0f;
    default: return 0.0f;
    }
}

void MixChannelsRamped(const ALCdevice_struct* device, int sourceChannels, const float* source, int outputChannels,
                       float* destination, const float* from, const float* to, int rampFrames, int frames) {
    for (int j = 0; j < sourceChannels; ++j) {
        for (int k = 0; k < outputChannels; ++k) {
            const float w = ALCdevice_SourceChannelGain(device, sourceChannels, outputChannels, j, k);
            float g = w * from[k];
            const float step = rampFrames < 1 ? 0.0f : (w * to[k] - g) / static_cast<float>(rampFrames);
            int n = 0;
            if (std::fabs(step) > 1.1920929e-7f) {
                for (const int ramp = std::min(rampFrames, frames); n < ramp; ++n) {
                    destination[n * outputChannels + k] += g * source[n * sourceChannels + j];
                    g += step;
                }
                g = w * to[k];
            }
            for (; n < frames; ++n) destination[n * outputChannels + k] += g * source[n * sourceChannels + j];
        }
    }
}

void ALCdevice_Mix(ALCdevice_struct* device, void* output, uint32_t frames, bool spatialise) {
    (void)spatialise; // both render loops always pan
    ALdeviceContext* context = GetCurrentALContext();
    AudioMixer* mixer = Audio_GetMixer();
    if (!device || !context || !mixer || !mixer->GetMainBus()) return;
    const int outputChannels = std::clamp(device->NumChan, 0, kMaxOutputChannels);
    const int count = static_cast<int>(frames);
    const int64_t lastMix = MixClock_GetLastMixTime();
    const bool toBuses = device->listenerMask == 1;

    VXALLockScope mixerLock(mixer->GetLock());
    {
        VXALLockScope sourceLock(context->sourceLock);
        for (ALsource* source : context->sources) {
            if (source->state != AL_INITIAL && source->state != AL_STOPPED) BufferNewData(source);
        }
        // The set as the streaming steps left it; nothing below changes it.
        const std::vector<ALsource*>& active = context->activeSources;
        int sourceChannels = 0;
        for (const ALsource* source : active) {
            if (!(source->listenerMask & device->listenerMask) || !source->currentBuffer) continue;
            sourceChannels = std::max(sourceChannels, VXOpenAL_FormatChannels(source->currentBuffer->format));
        }
        if (!mixer->PrepareBuffers(sourceChannels, outputChannels, count)) {
            Silence(device, output, static_cast<size_t>(outputChannels) * frames);
            return;
        }
        float* scratch = mixer->GetScratchBuffer().GetData();

        for (ALsource* source : active) {
            if (!(source->listenerMask & device->listenerMask)) continue;
            if (!source->bus) source->bus = mixer->GetMainBus();
            float* destination = toBuses ? source->bus->GetBuffer().GetData() : mixer->GetMixBuffer().GetData();
            const ALbufferObject* buffer = source->currentBuffer;
            if (!buffer) continue;

            // A source started between periods begins at the offset its request had from the
            // last mix, so that sounds started in one tick begin on the same frame.
            int mixed = count;
            source->firstPeriodFrames = 0;
            if (source->offset == 0 && source->offsetFraction == 0 && lastMix > 0) {
                const double delay =
                    std::trunc(static_cast<double>(source->startTime - lastMix) / 1e9 * device->frequency);
                if (delay > 0 && delay < count) {
                    destination += static_cast<size_t>(delay) * outputChannels;
                    mixed = count - static_cast<int>(delay);
                    source->firstPeriodFrames = mixed;
                }
            }

            const bool firstMix = source->freshStart;
            if (firstMix) {
                source->currentGain = source->targetGain;
                source->ComputeMixGains(context, device, source->targetGain, &source->previousGains);
                source->freshStart = false;
            }
            SourceMixGains gains{};
            source->ComputeMixGains(context, device, source->targetGain, &gains);

            const int channels = VXOpenAL_FormatChannels(buffer->format);
            const int bytes = VXOpenAL_FormatBytes(buffer->format);
            const MixFunction mix = MixFunctionFor(channels, bytes);
            if (!mix) {
                VXALLog_Printf(2, "no mixing function for %d source channels %d source bytes\n", channels, bytes);
                continue;
            }
            source->pitchFactor = gains.pitchFactor;
            const int produced = mix(scratch, mixed, buffer, source, device);
            MixChannelsRamped(device, channels, scratch, outputChannels, destination, source->previousGains.gains,
                              gains.gains, firstMix ? 0 : mixed, std::min(mixed, produced));
            source->previousGains = gains;
            source->currentGain = source->targetGain;
        }
    }

    AudioBuffer* result = &mixer->GetMixBuffer();
    if (toBuses) {
        result = &mixer->GetScratchBuffer();
        if (!result->Resize(outputChannels, count)) {
            Silence(device, output, static_cast<size_t>(outputChannels) * frames);
            return;
        }
        mixer->ProcessBuses(result->GetData(), outputChannels, count);
        AudioEngineState* state = *GetAudioEngineState();
        if (state && state->GetDebugFlags() != 0) state->CaptureDebugBuffer(*result);
    }
    Convert(device, result->GetData(), output, static_cast<size_t>(outputChannels) * frames);

    const int64_t now = VXALClock_Nanoseconds();
    MixClock_SetLastMixTime(now);
    MixClock_SetNextDeadline(now, frames, device->frequency);
}

void ALCdevice_struct::AdvanceSources(uint32_t frames) {
    ALdeviceContext* context = GetCurrentALContext();
    if (!context) return;
    std::vector<int32_t> ended;
    {
        VXALLockScope lock(context->sourceLock);
        // Stopping a source edits the active set, never the source list.
        for (ALsource* source : context->sources) {
            if (source->state == AL_PLAYING && source->currentBuffer) {
                const ALbufferObject* b = source->currentBuffer;
                const uint32_t n = source->firstPeriodFrames > 0 ? static_cast<uint32_t>(source->firstPeriodFrames) : frames;
                source->firstPeriodFrames = 0; // it describes the period just mixed only
                const uint32_t acc = n * StepOf(source, b, this) + source->offsetFraction;
                const uint32_t whole = acc >> kFractionBits;
                uint64_t position = uint64_t{source->offset} + whole;
                source->offsetFraction = acc & kFractionMask;
                for (;;) {
                    if (source->looping && position >= b->loopEnd && position - whole < b->loopEnd &&
                        b->loopEnd > b->loopStart) {
                        position = (position - b->loopEnd) % (b->loopEnd - b->loopStart) + b->loopStart;
                        continue;
                    }
                    if (position < b->length) break;
                    if (source->sourceType != AL_STREAMING) {
                        VXOpenAL_SourceSetStopped(context, source, true);
                        break;
                    }
                    position -= b->length;
                    ALbufferObject* next = b->queueNext;
                    source->currentBuffer = next;
                    if (next) {
                        ++source->buffersProcessed;
                        source->UnqueueProcessed(context);
                        b = next;
                        continue;
                    }
                    if (source->streamQueue &&
                        (source->streamQueue->GetFlags() & (BufferQueue::kStreamEnded | BufferQueue::kDecoderDone)) == 0) {
                        ++source->buffersProcessed;
                        source->UnqueueProcessed(context);
                        source->Suspend(context); // waits, starting, for more data
                    } else {
                        VXOpenAL_SourceSetStopped(context, source, true);
                    }
                    break;
                }
                if (source->state != AL_STOPPED) source->offset = static_cast<uint32_t>(position);
            } else if (source->state == AL_STOPPING && source->currentGain == 0.0f) {
                VXOpenAL_SourceSetStopped(context, source, false);
            }
        }
        ended.swap(context->stoppedIds);
    }
    if (ended.empty()) return;
    if (SourceCommandQueues* queues = Audio_GetSourceCommandQueues()) queues->ReportEnded(ended);
}

void ALCdevice_struct::CatchUpAfterSwitch(uint32_t frames) {
    if (!catchUp) return;
    const int64_t excess = MixClock_WaitUntilDeadline(frames, frequency);
    if (excess > 0) AdvanceSources(static_cast<uint32_t>(std::min<int64_t>(excess, UINT32_MAX)));
    catchUp = false;
}
