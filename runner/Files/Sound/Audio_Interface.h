#pragma once
// The runner's only door to the audio engine. Every operation is guarded: with "-noaudio" it
// answers its default in silence; before Audio_Init or after Audio_Quit it warns, naming
// itself, and answers the same default. Engine result codes become warnings or script errors
// here, and the checks that need the runner's own tables (buffers, the bundle) live here too.
// Main thread only.
#include <cstdint>
#include <vector>

struct SoundPlayParams;
class AudioBusStruct;
class AudioEffectStruct;
class VXObjectBase;
struct AudioDebugSourceInfo;
struct AudioDebugSignal;

// 0 not initialised, 1 initialised, 2 shut down. Only 1 lets calls through.
extern int32_t AudioInterfaceState;
// Serious engine errors raise script errors while set; warnings otherwise.
extern bool AudioErrorsFatal;

// Reports an engine result (nothing for 0 and 8) and gives it back unchanged.
uint32_t Audio_CheckError(uint32_t code);
// A warning, or a script error while AudioErrorsFatal is set; at most 1023 characters.
void Audio_ReportError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Audio_SetErrorsFatal(bool fatal);
// Whether a facade call may reach the engine: silent with audio off, one warning naming the
// operation before start-up or after shutdown.
bool Audio_Guard(const char* operation);
// Each operation is its own function, so __func__ names it in the warning.
#define AUDIO_GUARD(...)                                                                                     \
    if (!Audio_Guard(__func__)) return __VA_ARGS__

// ---- Lifecycle -------------------------------------------------------------------------------
void Audio_Init();
void Audio_Quit();
void Audio_Tick();
void Audio_SubTick();
void Audio_PostSystemStatusEvent();
// Frees the file-system table made for the engine (shutdown, once the engine has stopped).
void Audio_ReleaseHostTables();

// ---- Sounds and voices -----------------------------------------------------------------------
bool Audio_SoundExists(int32_t sound);
float Audio_SoundGetDuration(int32_t sound);
float Audio_SoundGetGain(int32_t sound);
int32_t Audio_SoundGetGroupId(int32_t sound);
int32_t Audio_SoundGetIdFromVoice(int32_t voice);
int32_t Audio_SoundGetListenerMask(int32_t voice);
// "<undefined>" when there is no such sound or it has no name.
const char* Audio_SoundGetName(int32_t sound);
float Audio_SoundGetPitch(int32_t sound);
float Audio_SoundGetPlaybackPosition(int32_t voice);
int32_t Audio_SoundGetType(int32_t sound);
bool Audio_SoundIsPaused(int32_t sound);
bool Audio_SoundIsPlaying(int32_t sound);
// Grows the list (new entries 0) to hold every sound handle and writes them from its start; the
// list is left as it was on failure.
void Audio_SoundList(std::vector<int32_t>& list);
// -1 for an unknown name, in silence.
int32_t Audio_Find(const char* name);
int32_t Audio_SoundPlay(const SoundPlayParams& params);
void Audio_SoundPause(int32_t sound);
void Audio_SoundResume(int32_t sound);
void Audio_SoundStop(int32_t sound);
void Audio_SoundPauseAll();
void Audio_SoundResumeAll();
// The built-in passes 0; the end of the game passes 1.
void Audio_SoundStopAll(int32_t flag);
void Audio_SoundSetGain(int32_t sound, float gain, int32_t milliseconds);
void Audio_SoundSetListenerMask(int32_t voice, int32_t mask);
void Audio_SoundSetPitch(int32_t voice, float pitch);
void Audio_SoundSetPlaybackPosition(int32_t voice, float seconds);
double Audio_LoopGetStart(int32_t sound);
double Audio_LoopGetEnd(int32_t sound);
bool Audio_LoopGetState(int32_t voice);
void Audio_LoopSetStart(int32_t sound, double seconds);
void Audio_LoopSetEnd(int32_t sound, double seconds);
void Audio_LoopSetState(int32_t voice, bool loop);

// ---- Emitters and listeners ------------------------------------------------------------------
int32_t Audio_EmitterCreate();
bool Audio_EmitterExists(int32_t emitter);
void Audio_EmitterFree(int32_t emitter);
float Audio_EmitterGetGain(int32_t emitter);
float Audio_EmitterGetPitch(int32_t emitter);
int32_t Audio_EmitterGetListenerMask(int32_t emitter);
void Audio_EmitterGetPosition(int32_t emitter, float* x, float* y, float* z);
void Audio_EmitterGetVelocity(int32_t emitter, float* x, float* y, float* z);
void Audio_EmitterSetPosition(int32_t emitter, double x, double y, double z);
void Audio_EmitterSetVelocity(int32_t emitter, double x, double y, double z);
void Audio_EmitterSetFalloff(int32_t emitter, double reference, double maximum, double factor);
void Audio_EmitterSetGain(int32_t emitter, double gain, int32_t milliseconds);
void Audio_EmitterSetPitch(int32_t emitter, double pitch);
void Audio_EmitterSetListenerMask(int32_t emitter, int32_t mask);
int32_t Audio_ListenerGetCount();
float Audio_ListenerGetGain(int32_t listener);
void Audio_ListenerSetGain(int32_t listener, float gain);
int32_t Audio_ListenerGetGlobalMask();
void Audio_ListenerSetGlobalMask(int32_t mask);
void Audio_ListenerSetPosition(int32_t listener, double x, double y, double z);
void Audio_ListenerSetVelocity(int32_t listener, double x, double y, double z);
void Audio_ListenerSetOrientation(int32_t listener, double atX, double atY, double atZ, double upX,
                                  double upY, double upZ);
// ds_map indices, or -1.
int32_t Audio_ListenerGetData(int32_t listener);
int32_t Audio_ListenerGetInfo(int32_t listener);

// ---- Groups ----------------------------------------------------------------------------------
// Empty on failure.
std::vector<int32_t> Audio_GroupGetAssetIds(int32_t group);
float Audio_GroupGetGain(int32_t group);
double Audio_GroupGetLoadProgress(int32_t group);
const char* Audio_GroupGetName(int32_t group);
bool Audio_GroupIsLoaded(int32_t group);
bool Audio_GroupUnload(int32_t group);
// Reads the group's file from the bundle and starts loading it; false for group 0, a group that
// does not exist, an unreadable file, or a group that is not unloaded.
bool Audio_GroupLoad(int32_t group);
// Hands every group file read since the last call to the engine.
void Audio_ProcessGroupLoads();
void Audio_GroupSetGain(int32_t group, float gain, int32_t milliseconds);
void Audio_GroupStopAll(int32_t group);

// ---- Buses and effects -----------------------------------------------------------------------
// A new engine bus with its struct; null when the engine refuses.
AudioBusStruct* Audio_BusCreate();
// Destroys the engine bus of a freed struct (the main bus is only forgotten); silent after
// shutdown.
void Audio_BusDestroy(int32_t handle);
void Audio_BusClearEmitters(AudioBusStruct* bus);
// Empty on failure.
std::vector<int32_t> Audio_BusGetEmitterIds(AudioBusStruct* bus);
// 0 bypass, 1 gain; asked from the engine.
double Audio_BusGetParameter(AudioBusStruct* bus, int32_t index);
void Audio_BusSetParameter(AudioBusStruct* bus, int32_t index, double value);
// Null when the engine call fails or no struct holds the bus.
AudioBusStruct* Audio_EmitterGetBus(int32_t emitter);
void Audio_EmitterSetBus(int32_t emitter, AudioBusStruct* bus);
// The struct of an effect type with the parameter struct's values (or null for defaults).
AudioEffectStruct* Audio_EffectStructCreate(int32_t type, VXObjectBase* parameters);

// ---- Sync groups -----------------------------------------------------------------------------
int32_t Audio_SyncGroupCreate(bool looping);
int32_t Audio_SyncGroupAddSound(int32_t group, int32_t sound);
void Audio_SyncGroupFree(int32_t group);
void Audio_SyncGroupPlay(int32_t group);
void Audio_SyncGroupPause(int32_t group);
void Audio_SyncGroupResume(int32_t group);
void Audio_SyncGroupStop(int32_t group);
float Audio_SyncGroupGetPlaybackPosition(int32_t group);
bool Audio_SyncGroupIsPlaying(int32_t group);
bool Audio_SyncGroupIsPaused(int32_t group);

// ---- Sounds made from script buffers, queues and streams ---------------------------------------
// format 1 (u8) or 4 (s16); channels 0 mono, 1 stereo, 2 3-D. The buffer's reference count is
// raised while the sound exists.
int32_t Audio_BufferSoundCreate(int32_t bufferId, int32_t format, int32_t sampleRate, int32_t offset,
                                int32_t length, int32_t channels);
bool Audio_BufferSoundFree(int32_t sound);
int32_t Audio_QueueCreate(int32_t format, int32_t sampleRate, int32_t channels, bool events);
int32_t Audio_QueueBuffer(int32_t queue, int32_t bufferId, int32_t offset, int32_t length);
bool Audio_QueueFree(int32_t queue);
int32_t Audio_QueueGetNumBuffers(int32_t queue);
int32_t Audio_StreamCreate(const char* fileName);
int32_t Audio_StreamFree(int32_t sound);

// ---- Capture ---------------------------------------------------------------------------------
int32_t Audio_InputGetCount();
int32_t Audio_InputGetInfo(int32_t device);
int32_t Audio_InputStart(int32_t device);
int32_t Audio_InputStop(int32_t input);

// ---- Engine ----------------------------------------------------------------------------------
double Audio_DbToLin(double decibels);
double Audio_LinToDb(double linear);
bool Audio_EngineIsAvailable();
void Audio_EngineSetFalloffModel(int32_t model);
void Audio_EngineSetNumVoices(int32_t count);
void Audio_EngineSetDebugMode(bool on);
// The live emitter count; the highest index and the slot count through the pointers.
int32_t Audio_EngineGetNumEmitters(int32_t* highest, int32_t* slots);
// count records from the memory manager (the caller frees them), or null.
AudioDebugSourceInfo* Audio_EngineGetDebugInfo(int32_t* count);
AudioDebugSignal Audio_EngineAcquireDebugSignal();
void Audio_EngineReleaseDebugSignal();

// Hands the engine's finished-buffer and queue-end records to the script; queue buffers get
// their reference counts back.
void Audio_GenerateQueueEvents();
