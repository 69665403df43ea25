#include "Files/Sound/Audio_Interface.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <unordered_set>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Sound/Audio_BusStruct.h"
#include "Files/Sound/Audio_EffectStruct.h"
#include "Platform/MemoryManager.h"
#include "VXAL/src/AudioVoice.h"
#include "VXAL/src/Audio_Assets.h"
#include "VXAL/src/Audio_Buses.h"
#include "VXAL/src/Audio_Debug.h"
#include "VXAL/src/Audio_Emitters.h"
#include "VXAL/src/Audio_Groups.h"
#include "VXAL/src/Audio_Inputs.h"
#include "VXAL/src/Audio_Properties.h"
#include "VXAL/src/Audio_Queues.h"
#include "VXAL/src/Audio_SyncGroups.h"
#include "VXAL/src/Audio_Voices.h"
#include "VXAL/src/VXAL_Error.h"

int32_t AudioInterfaceState = 0;
bool AudioErrorsFatal = true;

namespace {

// Handles whose streamed file was once found; a file does not leave the bundle during a run.
std::unordered_set<int32_t> StreamedSoundsChecked;

// The facade's DebugOverlayFlags value while the engine's debug view is on: the overlay shown
// with its audio window.
constexpr uint32_t kAudioDebugOverlay = 0x40000010;

} // namespace

bool Audio_Guard(const char* operation) {
    if (g_NoAudio) return false;
    if (AudioInterfaceState != 1) {
        ReportWarning("Warning: Prevented call into an uninitialised vxal from %s\n", operation);
        return false;
    }
    return true;
}

uint32_t Audio_CheckError(uint32_t code) {
    if (code == VXAL_OK || code == VXAL_NOTHING_LEFT) return code;
    const char* text = VXAL_GetLastError();
    switch (code) {
    case VXAL_ERR_FAILED:
    case VXAL_ERR_NOT_INITIALISED:
    case VXAL_ERR_NULL_POINTER:
    case VXAL_ERR_NO_SUCH_INSTANCE:
        ReportWarning("Error: %s", text);
        break;
    case VXAL_ERR_NOT_ALLOWED:
    case VXAL_ERR_NO_SUCH_OBJECT:
    case VXAL_ERR_BAD_VALUE:
        Audio_ReportError("%s", text);
        break;
    default:
        Audio_ReportError("Unknown vxal error - please report this as a bug!\n");
        break;
    }
    return code;
}

void Audio_ReportError(const char* format, ...) {
    char message[1024] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (AudioErrorsFatal)
        RaiseRuntimeErrorText(message);
    else
        ReportWarning("Error: %s", message);
}

void Audio_SetErrorsFatal(bool fatal) {
    AudioErrorsFatal = fatal;
}

// ---- Sounds and voices -----------------------------------------------------------------------

bool Audio_SoundExists(int32_t sound) {
    AUDIO_GUARD(false);
    bool exists = false;
    Audio_CheckError(VXAL_SoundExists(sound, &exists));
    return exists;
}

float Audio_SoundGetDuration(int32_t sound) {
    AUDIO_GUARD(-1.0f);
    float seconds = -1.0f;
    Audio_CheckError(VXAL_SoundGetDuration(sound, &seconds));
    return seconds;
}

float Audio_SoundGetGain(int32_t sound) {
    AUDIO_GUARD(0.0f);
    float gain = 0.0f;
    Audio_CheckError(VXAL_AudioGetGain(sound, &gain));
    return gain;
}

int32_t Audio_SoundGetGroupId(int32_t sound) {
    AUDIO_GUARD(-1);
    int32_t group = -1;
    Audio_CheckError(VXAL_SoundGetGroupId(sound, &group));
    return group;
}

int32_t Audio_SoundGetIdFromVoice(int32_t voice) {
    AUDIO_GUARD(-1);
    int32_t asset = -1;
    Audio_CheckError(VXAL_SoundGetIdFromVoice(voice, &asset));
    return asset;
}

int32_t Audio_SoundGetListenerMask(int32_t voice) {
    AUDIO_GUARD(0);
    uint32_t mask = 0;
    Audio_CheckError(VXAL_AudioGetListenerMask(voice, &mask));
    return static_cast<int32_t>(mask);
}

const char* Audio_SoundGetName(int32_t sound) {
    AUDIO_GUARD("<undefined>");
    const char* name = nullptr;
    Audio_CheckError(VXAL_SoundGetName(sound, &name));
    return name ? name : "<undefined>";
}

float Audio_SoundGetPitch(int32_t sound) {
    AUDIO_GUARD(1.0f);
    float pitch = 1.0f;
    Audio_CheckError(VXAL_AudioGetPitch(sound, &pitch));
    return pitch;
}

float Audio_SoundGetPlaybackPosition(int32_t voice) {
    AUDIO_GUARD(0.0f);
    float seconds = 0.0f;
    Audio_CheckError(VXAL_AudioGetPlaybackPosition(voice, &seconds));
    return seconds;
}

int32_t Audio_SoundGetType(int32_t sound) {
    AUDIO_GUARD(-1);
    int32_t type = -1;
    Audio_CheckError(VXAL_SoundGetType(sound, &type));
    return type;
}

bool Audio_SoundIsPaused(int32_t sound) {
    AUDIO_GUARD(false);
    bool paused = false;
    Audio_CheckError(VXAL_SoundIsPaused(sound, &paused));
    return paused;
}

bool Audio_SoundIsPlaying(int32_t sound) {
    AUDIO_GUARD(false);
    bool playing = false;
    Audio_CheckError(VXAL_SoundIsPlaying(sound, &playing));
    return playing;
}

void Audio_SoundList(std::vector<int32_t>& list) {
    AUDIO_GUARD();
    int32_t count = 0;
    if (Audio_CheckError(VXAL_SoundGetCount(&count)) != VXAL_OK || count <= 0) return;
    std::vector<int32_t> handles(static_cast<size_t>(count), 0);
    if (Audio_CheckError(VXAL_SoundList(handles.data())) != VXAL_OK) return;
    if (list.size() < handles.size()) list.resize(handles.size(), 0);
    std::copy(handles.begin(), handles.end(), list.begin());
}

int32_t Audio_Find(const char* name) {
    AUDIO_GUARD(-1);
    int32_t index = -1;
    // An unknown name is an ordinary answer for a look-up, not an error.
    VXAL_SoundFind(name, &index);
    return index;
}

int32_t Audio_SoundPlay(const SoundPlayParams& params) {
    AUDIO_GUARD(-1);
    const char* fileName = nullptr;
    Audio_CheckError(VXAL_SoundGetFileName(params.sound, &fileName));
    if (fileName && !StreamedSoundsChecked.contains(params.sound)) {
        if (!FileExistsInBundle(fileName)) {
            Audio_ReportError("Failed to find streamed sound with path '%s'\n", fileName);
            return -1;
        }
        StreamedSoundsChecked.insert(params.sound);
    }
    int32_t voice = -1;
    Audio_CheckError(VXAL_SoundPlay(&params, &voice));
    return voice;
}

void Audio_SoundPause(int32_t sound) {
    AUDIO_GUARD();
    Audio_CheckError(VXAL_SoundPause(sound));
}

void Audio_SoundResume(int32_t sound) {
    AUDIO_GUARD();
    Audio_CheckError(VXAL_SoundResume(sound));
}

void Audio_SoundStop(int32_t sound) {
    AUDIO_GUARD();
    Audio_CheckError(VXAL_SoundStop(sound));
}

void Audio_SoundPauseAll() {
    AUDIO_GUARD();
    Audio_CheckError(VXAL_SoundPauseAll());
}

void Audio_SoundResumeAll() {
    AUDIO_GUARD();
    Audio_CheckError(VXAL_SoundResumeAll());
}

void Audio_SoundStopAll(int32_t flag) {
    AUDIO_GUARD();
    Audio_CheckError(VXAL_SoundStopAll(flag != 0));
}

void Audio_SoundSetGain(int32_t sound, float gain, int32_t milliseconds) {
    AUDIO_GUARD();
    Audio_CheckError(VXAL_AudioSetGain(sound, gain, milliseconds));
}

void Audio_SoundSetListenerMask(int32_t voice, int32_t mask) {
    AUDIO_GUARD();
    Audio_CheckError(VXAL_AudioSetListenerMask(voice, static_cast<uint32_t>(mask)));
}

void Audio_SoundSetPitch(int32_t voice, float pitch) {
    AUDIO_GUARD();
    Audio_CheckError(VXAL_AudioSetPitch(voice, pitch));
}

void Audio_SoundSetPlaybackPosition(int32_t voice, float seconds) {
    AUDIO_GUARD();
    Audio_CheckError(VXAL_AudioSetPlaybackPosition(voice, seconds));
}

double Audio_LoopGetStart(int32_t sound) {
    AUDIO_GUARD(0.0);
    double seconds = 0.0;
    Audio_CheckError(VXAL_LoopGetStart(sound, &seconds));
    return seconds;
}

double Audio_LoopGetEnd(int32_t sound) {
    AUDIO_GUARD(0.0);
    double seconds = 0.0;
    Audio_CheckError(VXAL_LoopGetEnd(sound, &seconds));
    return seconds;
}

bool Audio_LoopGetState(int32_t voice) {
    AUDIO_GUARD(false);
    bool loop = false;
    Audio_CheckError(VXAL_LoopGetState(voice, &loop));
    return loop;
}

void Audio_LoopSetStart(int32_t sound, double seconds) {
    AUDIO_GUARD();
    Audio_CheckError(VXAL_LoopSetStart(sound, seconds));
}

void Audio_LoopSetEnd(int32_t sound, double seconds) {
    AUDIO_GUARD();
    Audio_CheckError(VXAL_LoopSetEnd(sound, seconds));
}

void Audio_LoopSetState(int32_t voice, bool loop) {
    AUDIO_GUARD();
    Audio_CheckError(VXAL_LoopSetState(voice, loop));
}

// ---- Emitters and listeners ------------------------------------------------------------------

int32_t Audio_EmitterCreate() {
    AUDIO_GUARD(-1);
    int32_t emitter = -1;
    Audio_CheckError(VXAL_EmitterCreate(&emitter));
    return emitter;
}

bool Audio_EmitterExists(int32_t emitter) {
    AUDIO_GUARD(false);
    bool exists = false;
    Audio_CheckError(VXAL_EmitterExists(emitter, &exists));
    return exists;
}

void Audio_EmitterFree(int32_t emitter) {
    AUDIO_GUARD();
    Audio_CheckError(VXAL_EmitterFree(emitter));
}

float Audio_EmitterGetGain(int32_t emitter) {
    AUDIO_GUARD(0.0f);
    float gain = 0.0f;
    Audio_CheckError(VXAL_EmitterGetGain(emitter, &gain));
    return gain;
}

float Audio_EmitterGetPitch(int32_t emitter) {
    AUDIO_GUARD(1.0f);
    float pitch = 1.0f;
    Audio_CheckError(VXAL_EmitterGetPitch(emitter, &pitch));
    return pitch;
}

int32_t Audio_EmitterGetListenerMask(int32_t emitter) {
    AUDIO_GUARD(1);
    uint32_t mask = 1;
    Audio_CheckError(VXAL_EmitterGetListenerMask(emitter, &mask));
    return static_cast<int32_t>(mask);
}

namespace {

// Position and velocity share their shape: three floats, all 0 unless the engine answers.
void ReadVector(uint32_t (*read)(int32_t, float*), int32_t emitter, float* x, float* y, float* z) {
    float xyz[3] = {0.0f, 0.0f, 0.0f};
    Audio_CheckError(read(emitter, xyz));
    *x = xyz[0];
    *y = xyz[1];
    *z = xyz[2];
}

} // namespace

void Audio_EmitterGetPosition(int32_t emitter, float* x, float* y, float* z) {
    *x = *y = *z = 0.0f;
    AUDIO_GUARD();
    ReadVector(VXAL_EmitterGetPosition, emitter, x, y, z);
}

void Audio_EmitterGetVelocity(int32_t emitter, float* x, float* y, float* z) {
    *x = *y = *z = 0.0f;
    AUDIO_GUARD();
    ReadVector(VXAL_EmitterGetVelocity, emitter, x, y, z);
}

void Audio_EmitterSetPosition(int32_t emitter, double x, double y, double z) {
    AUDIO_GUARD();
    Audio_CheckError(VXAL_EmitterSetPosition(emitter, x, y, z));
}

void Audio_EmitterSetVelocity(int32_t emitter, double x, double y, double z) {
    AUDIO_GUARD();
    Audio_CheckError(VXAL_EmitterSetVelocity(emitter, x, y, z));
}

void Audio_EmitterSetFalloff(int32_t emitter, double reference, double maximum, double factor) {
    AUDIO_GUARD();
    Audio_CheckError(VXAL_EmitterSetFalloff(emitter, reference, maximum, factor));
}

void Audio_EmitterSetGain(int32_t emitter, double gain, int32_t milliseconds) {
    AUDIO_GUARD();
    Audio_CheckError(VXAL_EmitterSetGain(emitter, gain, milliseconds));
}

void Audio_EmitterSetPitch(int32_t emitter, double pitch) {
    AUDIO_GUARD();
    Audio_CheckError(VXAL_EmitterSetPitch(emitter, pitch));
}

void Audio_EmitterSetListenerMask(int32_t emitter, int32_t mask) {
    AUDIO_GUARD();
    Audio_CheckError(VXAL_EmitterSetListenerMask(emitter, static_cast<uint32_t>(mask)));
}

int32_t Audio_ListenerGetCount() {
    AUDIO_GUARD(0);
    int32_t count = 0;
    Audio_CheckError(VXAL_ListenerGetCount(&count));
    return count;
}

float Audio_ListenerGetGain(int32_t listener) {
    AUDIO_GUARD(0.0f);
    float gain = 0.0f;
    Audio_CheckError(VXAL_ListenerGetGain(listener, &gain));
    return gain;
}

void Audio_ListenerSetGain(int32_t listener, float gain) {
    AUDIO_GUARD();
    Audio_CheckError(VXAL_ListenerSetGain(listener, gain));
}

int32_t Audio_ListenerGetGlobalMask() {
    AUDIO_GUARD(0);
    uint32_t mask = 0;
    Audio_CheckError(VXAL_ListenerGetGlobalMask(&mask));
    return static_cast<int32_t>(mask);
}

void Audio_ListenerSetGlobalMask(int32_t mask) {
    AUDIO_GUARD();
    Audio_CheckError(VXAL_ListenerSetGlobalMask(static_cast<uint32_t>(mask)));
}

void Audio_ListenerSetPosition(int32_t listener, double x, double y, double z) {
    AUDIO_GUARD();
    Audio_CheckError(VXAL_ListenerSetPosition(listener, x, y, z));
}

void Audio_ListenerSetVelocity(int32_t listener, double x, double y, double z) {
    AUDIO_GUARD();
    Audio_CheckError(VXAL_ListenerSetVelocity(listener, x, y, z));
}

void Audio_ListenerSetOrientation(int32_t listener, double atX, double atY, double atZ, double upX,
                                  double upY, double upZ) {
    AUDIO_GUARD();
    Audio_CheckError(VXAL_ListenerSetOrientation(listener, atX, atY, atZ, upX, upY, upZ));
}

int32_t Audio_ListenerGetData(int32_t listener) {
    AUDIO_GUARD(-1);
    float d[12] = {};
    if (Audio_CheckError(VXAL_ListenerGetData(listener, d)) != VXAL_OK) return -1;
    const char* none = nullptr;
    return BuildDsMap(12, "x", static_cast<double>(d[0]), none, "y", static_cast<double>(d[1]), none, "z",
                      static_cast<double>(d[2]), none, "vx", static_cast<double>(d[3]), none, "vy",
                      static_cast<double>(d[4]), none, "vz", static_cast<double>(d[5]), none, "lookat_x",
                      static_cast<double>(d[6]), none, "lookat_y", static_cast<double>(d[7]), none,
                      "lookat_z", static_cast<double>(d[8]), none, "up_x", static_cast<double>(d[9]), none,
                      "up_y", static_cast<double>(d[10]), none, "up_z", static_cast<double>(d[11]), none);
}

int32_t Audio_ListenerGetInfo(int32_t listener) {
    AUDIO_GUARD(-1);
    VXALListenerInfo info{};
    if (Audio_CheckError(VXAL_ListenerGetInfo(listener, &info)) != VXAL_OK) return -1;
    const char* none = nullptr;
    return BuildDsMap(3, "name", 0.0, info.name ? info.name : "", "mask", static_cast<double>(info.mask),
                      none, "index", static_cast<double>(info.index), none);
}

// ---- Groups ----------------------------------------------------------------------------------

std::vector<int32_t> Audio_GroupGetAssetIds(int32_t group) {
    AUDIO_GUARD({});
    int32_t count = 0;
    if (Audio_CheckError(VXAL_GroupGetAssetCount(group, &count)) != VXAL_OK || count <= 0) return {};
    std::vector<int32_t> ids(static_cast<size_t>(count), 0);
    if (Audio_CheckError(VXAL_GroupGetAssetIds(group, ids.data())) != VXAL_OK) return {};
    return ids;
}

float Audio_GroupGetGain(int32_t group) {
    AUDIO_GUARD(0.0f);
    float gain = 0.0f;
    Audio_CheckError(VXAL_GroupGetGain(group, &gain));
    return gain;
}

double Audio_GroupGetLoadProgress(int32_t group) {
    AUDIO_GUARD(0.0);
    double progress = 0.0;
    Audio_CheckError(VXAL_GroupGetLoadProgress(group, &progress));
    return progress;
}

const char* Audio_GroupGetName(int32_t group) {
    AUDIO_GUARD("<undefined>");
    const char* name = nullptr;
    Audio_CheckError(VXAL_GroupGetName(group, &name));
    return name ? name : "<undefined>";
}

bool Audio_GroupIsLoaded(int32_t group) {
    AUDIO_GUARD(false);
    int32_t state = 0;
    Audio_CheckError(VXAL_GroupGetState(group, &state));
    return state == 2;
}

bool Audio_GroupUnload(int32_t group) {
    AUDIO_GUARD(false);
    return Audio_CheckError(VXAL_GroupUnload(group)) == VXAL_OK;
}

void Audio_GroupSetGain(int32_t group, float gain, int32_t milliseconds) {
    AUDIO_GUARD();
    Audio_CheckError(VXAL_GroupSetGain(group, gain, milliseconds));
}

void Audio_GroupStopAll(int32_t group) {
    AUDIO_GUARD();
    Audio_CheckError(VXAL_GroupStopAll(group));
}

// ---- Buses and effects -----------------------------------------------------------------------

AudioBusStruct* Audio_BusCreate() {
    AUDIO_GUARD(nullptr);
    return Audio_CreateBusStruct();
}

void Audio_BusDestroy(int32_t handle) {
    // Structs the collector frees after shutdown have nothing left to destroy.
    if (AudioInterfaceState == 2) return;
    AUDIO_GUARD();
    if (handle != 0) Audio_CheckError(VXAL_BusDestroy(static_cast<uint32_t>(handle)));
    Audio_ForgetBusStruct(handle);
}

void Audio_BusClearEmitters(AudioBusStruct* bus) {
    AUDIO_GUARD();
    Audio_CheckError(VXAL_BusClearEmitters(static_cast<uint32_t>(bus->handle)));
}

std::vector<int32_t> Audio_BusGetEmitterIds(AudioBusStruct* bus) {
    AUDIO_GUARD({});
    int32_t count = 0;
    if (Audio_CheckError(VXAL_BusGetEmitterCount(static_cast<uint32_t>(bus->handle), &count)) != VXAL_OK ||
        count <= 0)
        return {};
    std::vector<int32_t> ids(static_cast<size_t>(count));
    if (Audio_CheckError(VXAL_BusGetEmitterIds(static_cast<uint32_t>(bus->handle), ids.data())) != VXAL_OK) return {};
    return ids;
}

double Audio_BusGetParameter(AudioBusStruct* bus, int32_t index) {
    AUDIO_GUARD(0.0);
    double value = 0.0;
    Audio_CheckError(VXAL_BusGetParameter(static_cast<uint32_t>(bus->handle), index, &value));
    return value;
}

void Audio_BusSetParameter(AudioBusStruct* bus, int32_t index, double value) {
    AUDIO_GUARD();
    Audio_CheckError(VXAL_BusSetParameter(static_cast<uint32_t>(bus->handle), index, value));
}

AudioBusStruct* Audio_EmitterGetBus(int32_t emitter) {
    AUDIO_GUARD(nullptr);
    uint32_t bus = 0;
    if (Audio_CheckError(VXAL_EmitterGetBus(emitter, &bus)) != VXAL_OK) return nullptr;
    return Audio_FindBusStruct(static_cast<int32_t>(bus));
}

void Audio_EmitterSetBus(int32_t emitter, AudioBusStruct* bus) {
    AUDIO_GUARD();
    Audio_CheckError(VXAL_EmitterSetBus(emitter, static_cast<uint32_t>(bus->handle)));
}

AudioEffectStruct* Audio_EffectStructCreate(int32_t type, VXObjectBase* parameters) {
    AUDIO_GUARD(nullptr);
    return AudioEffectStruct_Create(type, parameters);
}

// ---- Sync groups -----------------------------------------------------------------------------

int32_t Audio_SyncGroupCreate(bool looping) {
    AUDIO_GUARD(-1);
    int32_t group = -1;
    Audio_CheckError(VXAL_SyncGroupCreate(looping, &group));
    return group;
}

int32_t Audio_SyncGroupAddSound(int32_t group, int32_t sound) {
    AUDIO_GUARD(-1);
    int32_t track = -1;
    Audio_CheckError(VXAL_SyncGroupAddSound(group, sound, &track));
    return track;
}

void Audio_SyncGroupFree(int32_t group) {
    AUDIO_GUARD();
    Audio_CheckError(VXAL_SyncGroupFree(group));
}

void Audio_SyncGroupPlay(int32_t group) {
    AUDIO_GUARD();
    Audio_CheckError(VXAL_SyncGroupPlay(group));
}

void Audio_SyncGroupPause(int32_t group) {
    AUDIO_GUARD();
    Audio_CheckError(VXAL_SyncGroupPause(group));
}

void Audio_SyncGroupResume(int32_t group) {
    AUDIO_GUARD();
    Audio_CheckError(VXAL_SyncGroupResume(group));
}

void Audio_SyncGroupStop(int32_t group) {
    AUDIO_GUARD();
    Audio_CheckError(VXAL_SyncGroupStop(group));
}

float Audio_SyncGroupGetPlaybackPosition(int32_t group) {
    AUDIO_GUARD(0.0f);
    float seconds = 0.0f;
    Audio_CheckError(VXAL_SyncGroupGetPlaybackPosition(group, &seconds));
    return seconds;
}

bool Audio_SyncGroupIsPlaying(int32_t group) {
    AUDIO_GUARD(false);
    bool playing = false;
    Audio_CheckError(VXAL_SyncGroupIsPlaying(group, &playing));
    return playing;
}

bool Audio_SyncGroupIsPaused(int32_t group) {
    AUDIO_GUARD(false);
    bool paused = false;
    Audio_CheckError(VXAL_SyncGroupIsPaused(group, &paused));
    return paused;
}

// ---- Sounds made from script buffers, queues and streams ---------------------------------------

namespace {

bool RateSupported(int32_t sampleRate) {
    return static_cast<uint32_t>(sampleRate - 8000) <= 40000;
}
bool FormatSupported(int32_t format) {
    return format == 1 || format == 4;
}
int32_t BytesPerSample(int32_t format) {
    return format == 1 ? 1 : 2;
}
// Summed wide: offset and length come from scripts and may each be near the int32 limit.
bool FitsInBuffer(const IBuffer* buffer, int32_t offset, int32_t length) {
    return int64_t{offset} + int64_t{length} <= int64_t{buffer->m_UsedSize};
}

} // namespace

int32_t Audio_BufferSoundCreate(int32_t bufferId, int32_t format, int32_t sampleRate, int32_t offset,
                                int32_t length, int32_t channels) {
    AUDIO_GUARD(-1);
    IBuffer* buffer = GetBufferByIndex(bufferId);
    if (!buffer) {
        Audio_ReportError("audio_create_buffer_sound: invalid buffer id: %d\n", bufferId);
        return -1;
    }
    if (buffer->m_Type == eBuffer_Grow) {
        Audio_ReportError("audio_create_buffer_sound: unsupported buffer type (buffer_grow)\n");
        return -1;
    }
    if (buffer->m_UsedSize == 0) {
        Audio_ReportError("audio_create_buffer_sound: buffer with index %d is empty\n", bufferId);
        return -1;
    }
    if (!FormatSupported(format)) {
        Audio_ReportError("audio_create_buffer_sound: unsupported format (use buffer_u8 or buffer_s16)\n");
        return -1;
    }
    if (!RateSupported(sampleRate)) {
        Audio_ReportError(
            "audio_create_buffer_sound: unsupported sample rate (use a value between 8kHz and 48kHz)\n");
        return -1;
    }
    if (offset < 0) {
        Audio_ReportError("audio_create_buffer_sound: offset cannot be a negative value\n");
        return -1;
    }
    if (!FitsInBuffer(buffer, offset, length)) {
        Audio_ReportError(
            "audio_create_buffer_sound: not enough data in buffer to create sound with offset %d length %d\n",
            offset, length);
        return -1;
    }
    if (static_cast<uint32_t>(channels) > 2) {
        Audio_ReportError(
            "audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d\n");
        return -1;
    }
    if (length <= 0) {
        Audio_ReportError("audio_create_buffer_sound: length must be greater than zero\n");
        return -1;
    }
    int32_t sound = -1;
    Audio_CheckError(VXAL_BufferSoundCreate(buffer->m_pData, bufferId, BytesPerSample(format), sampleRate,
                                            offset, length, channels, &sound));
    // The buffer must outlive every sound that reads it.
    if (sound != -1) ++buffer->m_RefCount;
    return sound;
}

bool Audio_BufferSoundFree(int32_t sound) {
    AUDIO_GUARD(false);
    int32_t bufferId = -1;
    Audio_CheckError(VXAL_BufferSoundFree(sound, &bufferId));
    if (bufferId == -1) return false;
    if (IBuffer* buffer = GetBufferByIndex(bufferId)) buffer->ReleaseRef();
    return true;
}

int32_t Audio_QueueCreate(int32_t format, int32_t sampleRate, int32_t channels, bool events) {
    AUDIO_GUARD(-1);
    if (static_cast<uint32_t>(channels) >= 3) {
        Audio_ReportError(
            "audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d\n");
        return -1;
    }
    if (!RateSupported(sampleRate)) {
        Audio_ReportError(
            "audio_create_play_queue: unsupported sample rate (use a value between 8kHz and 48kHz)\n");
        return -1;
    }
    if (!FormatSupported(format)) {
        Audio_ReportError("audio_create_play_queue: unsupported format (use buffer_u8 or buffer_s16)\n");
        return -1;
    }
    int32_t queue = -1;
    Audio_CheckError(VXAL_QueueCreate(BytesPerSample(format), sampleRate, channels, events, &queue));
    return queue;
}

int32_t Audio_QueueBuffer(int32_t queue, int32_t bufferId, int32_t offset, int32_t length) {
    AUDIO_GUARD(-1);
    IBuffer* buffer = GetBufferByIndex(bufferId);
    if (!buffer) {
        Audio_ReportError("audio_queue_sound: invalid buffer id: %d\n", bufferId);
        return -1;
    }
    if (buffer->m_Type == eBuffer_Grow) {
        Audio_ReportError("audio_queue_sound: unsupported buffer type (buffer_grow)\n");
        return -1;
    }
    if (buffer->m_UsedSize == 0) {
        Audio_ReportError("audio_queue_sound: buffer with index %d is empty\n", bufferId);
        return -1;
    }
    if (offset < 0) {
        Audio_ReportError("audio_queue_sound: offset cannot be a negative value\n");
        return -1;
    }
    if (!FitsInBuffer(buffer, offset, length)) {
        Audio_ReportError(
            "audio_queue_sound: not enough data in buffer to queue sound with offset %d and length %d\n",
            offset, length);
        return -1;
    }
    if (length <= 0) {
        Audio_ReportError("audio_queue_sound: length must be greater than zero\n");
        return -1;
    }
    int32_t voice = -1;
    Audio_CheckError(VXAL_QueueBuffer(queue, buffer->m_pData, bufferId, offset, length, &voice));
    // Held until the queue reports the buffer played (its queue event).
    if (voice != -1) ++buffer->m_RefCount;
    return voice;
}

bool Audio_QueueFree(int32_t queue) {
    AUDIO_GUARD(false);
    if (Audio_CheckError(VXAL_QueueFree(queue)) != VXAL_OK) return false;
    // The freed queue's buffers are handed back now, not at the next frame.
    Audio_GenerateQueueEvents();
    return true;
}

int32_t Audio_QueueGetNumBuffers(int32_t queue) {
    AUDIO_GUARD(0);
    int32_t count = 0;
    Audio_CheckError(VXAL_QueueGetNumBuffers(queue, &count));
    return count;
}

int32_t Audio_StreamCreate(const char* fileName) {
    AUDIO_GUARD(-1);
    char path[1024] = {};
    if (FileExistsInSaveArea(fileName)) {
        ResolveSavePath(path, sizeof path, fileName);
    } else if (FileExistsInBundle(fileName)) {
        ResolveBundlePath(path, sizeof path, fileName);
    } else {
        Audio_ReportError("audio_create_stream: could not find file '%s'\n", fileName);
        return -1;
    }
    int32_t sound = -1;
    if (Audio_CheckError(VXAL_StreamCreate(path, 1, &sound)) == VXAL_OK) StreamedSoundsChecked.insert(sound);
    return sound;
}

int32_t Audio_StreamFree(int32_t sound) {
    AUDIO_GUARD(-1);
    if (Audio_CheckError(VXAL_StreamFree(sound, false)) != VXAL_OK) return -1;
    StreamedSoundsChecked.erase(sound);
    return 1;
}

// ---- Capture ---------------------------------------------------------------------------------

int32_t Audio_InputGetCount() {
    AUDIO_GUARD(0);
    int32_t count = 0;
    Audio_CheckError(VXAL_InputGetCount(&count));
    return count;
}

int32_t Audio_InputGetInfo(int32_t device) {
    AUDIO_GUARD(-1);
    const char* name = nullptr;
    if (Audio_CheckError(VXAL_InputGetInfo(device, &name)) != VXAL_OK) return -1;
    const char* none = nullptr;
    // Capture is always signed 16-bit mono at 16000 Hz.
    return BuildDsMap(5, "name", 0.0, name ? name : "", "index", static_cast<double>(device), none,
                      "data_format", 4.0, none, "sample_rate", 16000.0, none, "channels", 0.0, none);
}

int32_t Audio_InputStart(int32_t device) {
    AUDIO_GUARD(-1);
    int32_t input = -1;
    Audio_CheckError(VXAL_InputStart(device, &input));
    return input;
}

int32_t Audio_InputStop(int32_t input) {
    AUDIO_GUARD(-1);
    return Audio_CheckError(VXAL_InputStop(input)) == VXAL_OK ? 0 : -1;
}

// ---- Engine ----------------------------------------------------------------------------------

double Audio_DbToLin(double decibels) {
    AUDIO_GUARD(0.0);
    double linear = 0.0;
    Audio_CheckError(VXAL_DbToLin(decibels, &linear));
    return linear;
}

double Audio_LinToDb(double linear) {
    constexpr double kSilence = -std::numeric_limits<double>::infinity();
    AUDIO_GUARD(kSilence);
    double decibels = kSilence;
    Audio_CheckError(VXAL_LinToDb(linear, &decibels));
    return decibels;
}

bool Audio_EngineIsAvailable() {
    AUDIO_GUARD(false);
    bool available = false;
    Audio_CheckError(VXAL_EngineIsAvailable(&available));
    return available;
}

void Audio_EngineSetFalloffModel(int32_t model) {
    AUDIO_GUARD();
    Audio_CheckError(VXAL_EngineSetFalloffModel(model));
}

void Audio_EngineSetNumVoices(int32_t count) {
    AUDIO_GUARD();
    Audio_CheckError(VXAL_EngineSetNumVoices(count));
}

void Audio_EngineSetDebugMode(bool on) {
    AUDIO_GUARD();
    g_DebugOverlayMask = on ? kAudioDebugOverlay : 0;
    Audio_CheckError(VXAL_EngineSetDebugMode(on ? 1 : 0));
}

int32_t Audio_EngineGetNumEmitters(int32_t* highest, int32_t* slots) {
    *highest = -1;
    *slots = 0;
    AUDIO_GUARD(0);
    int32_t active = 0;
    Audio_CheckError(VXAL_EngineGetNumEmitters(highest, slots, &active));
    return active;
}

AudioDebugSourceInfo* Audio_EngineGetDebugInfo(int32_t* count) {
    AUDIO_GUARD(nullptr);
    *count = 0;
    if (Audio_CheckError(VXAL_EngineGetSourceCount(count)) != VXAL_OK || *count <= 0) return nullptr;
    auto* sources = static_cast<AudioDebugSourceInfo*>(MemoryManager_Alloc(
        sizeof(AudioDebugSourceInfo) * static_cast<size_t>(*count), __FILE__, __LINE__, true));
    if (Audio_CheckError(VXAL_EngineGetDebugInfo(sources)) != VXAL_OK) {
        MemoryManager_Free(sources);
        return nullptr;
    }
    return sources;
}

AudioDebugSignal Audio_EngineAcquireDebugSignal() {
    AudioDebugSignal signal{};
    AUDIO_GUARD(signal);
    Audio_CheckError(VXAL_EngineAcquireDebugSignal(&signal));
    return signal;
}

void Audio_EngineReleaseDebugSignal() {
    AUDIO_GUARD();
    Audio_CheckError(VXAL_EngineReleaseDebugSignal());
}
