#pragma once
// The device layer's flat interface: sources, buffers and the listener of the current
// context, named by integer ids, with failures kept as the layer's last error.
#include <cstdint>

class ALsource;
struct ALdeviceContext;
class StreamBuffer;

enum : int32_t {
    AL_NO_ERROR = 0,
    AL_INVALID_NAME = 0xA001,
    AL_INVALID_ENUM = 0xA002,
    AL_INVALID_VALUE = 0xA003,
    AL_INVALID_OPERATION = 0xA004,
    AL_OUT_OF_MEMORY = 0xA005,

    AL_SOURCE_RELATIVE = 0x202,
    AL_CONE_INNER_ANGLE = 0x1001,
    AL_CONE_OUTER_ANGLE = 0x1002,
    AL_PITCH = 0x1003,
    AL_POSITION = 0x1004,
    AL_DIRECTION = 0x1005,
    AL_VELOCITY = 0x1006,
    AL_LOOPING = 0x1007,
    AL_BUFFER = 0x1009,
    AL_GAIN = 0x100A,
    AL_MIN_GAIN = 0x100D,
    AL_MAX_GAIN = 0x100E,
    AL_ORIENTATION = 0x100F,
    AL_SOURCE_STATE = 0x1010,
    AL_INITIAL = 0x1011,
    AL_PLAYING = 0x1012,
    AL_PAUSED = 0x1013,
    AL_STOPPED = 0x1014,
    AL_BUFFERS_QUEUED = 0x1015,
    AL_BUFFERS_PROCESSED = 0x1016,
    AL_LOOP_START = 0x1018,
    AL_LOOP_END = 0x1019,
    AL_PENDING = 0x101A,  // started, waiting for data; the saved state says what comes next
    AL_STOPPING = 0x101B, // fading to silence within one period
    AL_SAVED_STATE = 0x101C,
    AL_REFERENCE_DISTANCE = 0x1020,
    AL_ROLLOFF_FACTOR = 0x1021,
    AL_CONE_OUTER_GAIN = 0x1022,
    AL_MAX_DISTANCE = 0x1023,
    AL_SEC_OFFSET = 0x1024,
    AL_SAMPLE_OFFSET = 0x1025,
    AL_BYTE_OFFSET = 0x1026,
    AL_SOURCE_TYPE = 0x1027,
    AL_STATIC = 0x1028,
    AL_STREAMING = 0x1029,
    AL_UNDETERMINED = 0x1030,
    AL_SOURCE_BUS = 0x102A,
    AL_SOURCE_BUFFER_QUEUE = 0x102B,
    AL_SYNC_LEADER = 0x102C,
    AL_REPORT_PROCESSED = 0x102D,
    AL_DOPPLER_FACTOR = 0xC000,
    AL_DISTANCE_MODEL = 0xD000,
    AL_INVERSE_DISTANCE = 0xD001,
    AL_INVERSE_DISTANCE_CLAMPED = 0xD002,
    AL_LINEAR_DISTANCE = 0xD003,
    AL_LINEAR_DISTANCE_CLAMPED = 0xD004,
    AL_EXPONENT_DISTANCE = 0xD005,
    AL_EXPONENT_DISTANCE_CLAMPED = 0xD006,
    AL_FALLOFF_DISTANCE_INVERSE = 0xD007,
    AL_FALLOFF_DISTANCE_EXPONENT = 0xD008,
    AL_DIRECT = 0xE000, // one plain gain on every output channel
};

enum : int32_t {
    AL_FORMAT_MONO8 = 0x1100,
    AL_FORMAT_MONO16 = 0x1101,
    AL_FORMAT_STEREO8 = 0x1102,
    AL_FORMAT_STEREO16 = 0x1103,
    AL_FORMAT_QUAD8 = 0x1204,
    AL_FORMAT_QUAD16 = 0x1205,
    AL_FORMAT_QUAD32 = 0x1206,
    AL_FORMAT_51CHN8 = 0x120A,
    AL_FORMAT_51CHN16 = 0x120B,
    AL_FORMAT_51CHN32 = 0x120C,
    AL_FORMAT_61CHN8 = 0x120D,
    AL_FORMAT_61CHN16 = 0x120E,
    AL_FORMAT_61CHN32 = 0x120F,
    AL_FORMAT_71CHN8 = 0x1210,
    AL_FORMAT_71CHN16 = 0x1211,
    AL_FORMAT_71CHN32 = 0x1212,
    AL_FORMAT_QUAD8_LOKI = 0x10004,
    AL_FORMAT_QUAD16_LOKI = 0x10005,
    AL_FORMAT_MONO_FLOAT32 = 0x10010,
    AL_FORMAT_STEREO_FLOAT32 = 0x10011,
    AL_FORMAT_MONO_DOUBLE = 0x10012,
    AL_FORMAT_STEREO_DOUBLE = 0x10013,
};

// Channels and bytes per sample of a format; 0 for a value that is not one.
int VXOpenAL_FormatChannels(int32_t format);
int VXOpenAL_FormatBytes(int32_t format);

// Errors: the layer-wide last error, taken and cleared.
int32_t VXOpenAL_GetError();
const char* VXOpenAL_GetErrorString(int32_t code);
// Records a failure in the current context and layer-wide.
void VXOpenAL_SetError(int32_t code);

// Context.
ALdeviceContext* GetCurrentALContext();
bool VXOpenAL_MakeContextCurrent(ALdeviceContext* context);
void VXOpenAL_SetCurrentListenerMask(uint32_t mask);
void VXOpenAL_DistanceModel(int32_t model);

// Sources.
void VXOpenAL_GenSources(int count, int32_t* ids);
void VXOpenAL_DeleteSources(int count, const int32_t* ids);
void VXOpenAL_SourcePlay(int32_t id);
void VXOpenAL_SourcePlayv(int count, const int32_t* ids);
void VXOpenAL_SourcePause(int32_t id);
void VXOpenAL_SourcePausev(int count, const int32_t* ids);
void VXOpenAL_SourceFadeOut(int32_t id, bool* stopped);
void VXOpenAL_SourceStopv(int count, const int32_t* ids, bool* stopped);
void VXOpenAL_SourceStop(int32_t id);
void VXOpenAL_SourceForceStopv(int count, const int32_t* ids);
void VXOpenAL_SourceResetStream(int32_t id);
void VXOpenAL_SourceSetPointer(int32_t id, int32_t property, void* pointer);
void VXOpenAL_SourceSetListenerMask(int32_t id, uint32_t mask);
void VXOpenAL_SourceSetFloat(int32_t id, int32_t property, float seconds);
void VXOpenAL_SourceSet3f(int32_t id, int32_t property, float x, float y, float z);
void VXOpenAL_SourceSetParam(int32_t id, int32_t property, float value);
void VXOpenAL_SourceSetInt(int32_t id, int32_t property, int32_t value);
void VXOpenAL_SourceGetFloat(int32_t id, int32_t property, float* value);
void VXOpenAL_SourceGetInt(int32_t id, int32_t property, int32_t* value);
void VXOpenAL_SourceQueueBuffers(int32_t id, int count, const int32_t* bufferIds);
// Caller holds the source lock. Only a source whose data ran out (`ranOut`) joins the
// context's stopped ids: a stop call's sound is marked ended by the engine already, and a
// late report of it would end the next sound on the reused source.
void VXOpenAL_SourceSetStopped(ALdeviceContext* context, ALsource* source, bool ranOut);

// Buffers.
// The sample rates a buffer takes, in Hz. The mixer steps a source by
// trunc(pitch x buffer rate / device rate x 16384) sixteen-thousandths of a frame per output
// frame: a buffer rate below the device rate / 16384 steps 0 and never ends, and a rate past
// the int32 range wraps negative. Within these bounds a source at unit pitch moves on every
// output frame on any device of 64 Hz to 1 MHz, and no step reaches the mixer's own clamp.
constexpr int32_t kVXOpenAL_MinBufferFrequency = 64;
constexpr int32_t kVXOpenAL_MaxBufferFrequency = 1 << 20;
// Fills refuse a frequency outside those bounds with invalid value, as they refuse a
// partial frame.
void VXOpenAL_GenBuffers(int count, int32_t* ids);
void VXOpenAL_DeleteBuffers(int count, const int32_t* ids);
void VXOpenAL_BufferData(int32_t id, int32_t format, const void* data, int64_t bytes, int32_t frequency);
int32_t VXOpenAL_CreatePCMBuffer(const void* data, int64_t bytes, int channels, int bitsPerSample, int32_t frequency);
bool VXOpenAL_IsBuffer(int32_t id);
void VXOpenAL_BufferAdoptData(int32_t id);
void VXOpenAL_BufferSetName(int32_t id, const char* name);
// Points the stream buffer's device buffer at its block (no copy: the block stays the
// queue's until the buffer is handed back) and keeps its position map.
void VXOpenAL_BufferFromStreamBuffer(const StreamBuffer* buffer);

// Listener.
void VXOpenAL_Listener3f(int32_t parameter, float x, float y, float z);
void VXOpenAL_Listenerf(int32_t parameter, float value);
void VXOpenAL_Listenerfv(int32_t parameter, const float* values);
