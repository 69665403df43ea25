#include "Files/IO/IO_Record.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "Files/Base/Common.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/LoadSaveFOpen_Async.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Platform/MemoryManager.h"

namespace {

std::FILE* g_RawFile = nullptr;
bool g_RawPlaying = false;
bool g_RawRecording = false;

void PutU32(uint8_t*& p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
    p += 4;
}

uint32_t GetU32(const uint8_t*& p) {
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    p += 4;
    return v;
}

void PutBytes(uint8_t*& p, const void* bytes, size_t n) {
    std::memcpy(p, bytes, n);
    p += n;
}

void GetBytes(const uint8_t*& p, void* bytes, size_t n) {
    std::memcpy(bytes, p, n);
    p += n;
}

// The run stays in playback: the step keeps skipping the real input, with nothing more read.
void EndOfPlaybackFile() {
    if (g_RawFile) std::fclose(g_RawFile);
    g_RawFile = nullptr;
}

} // namespace

void InputRaw_Open() {
    InputRaw_Close();
    if ((!g_InputRecord && !g_InputPlayback) || !g_InputFileName || !*g_InputFileName) return;
    bool playback = g_InputPlayback;
    g_RawFile = std::fopen(g_InputFileName, playback ? "rb" : "wb");
    if (!g_RawFile) {
        g_DebugConsole.Output("Unable to open input %s file %s\n", playback ? "playback" : "record", g_InputFileName);
        return;
    }
    std::setvbuf(g_RawFile, nullptr, _IONBF, 0);
    g_RawPlaying = playback;
    g_RawRecording = !playback;
}

void InputRaw_Close() {
    if (g_RawFile) std::fclose(g_RawFile);
    g_RawFile = nullptr;
    g_RawPlaying = g_RawRecording = false;
}

bool InputRaw_Playing() { return g_RawPlaying; }
bool InputRaw_Recording() { return g_RawRecording; }

void InputRaw_Encode(uint8_t out[kRawInputFrameBytes]) {
    const FrameInput& f = g_FrameInput;
    uint8_t* p = out;
    PutU32(p, uint32_t(f.lastChar));
    for (uint32_t c : f.keyboardString) PutU32(p, c);
    PutU32(p, uint32_t(f.lastKey));
    PutU32(p, uint32_t(f.key));
    PutBytes(p, f.keyDown, kKeyCount);
    PutBytes(p, f.keyReleased, kKeyCount);
    PutBytes(p, f.keyPressed, kKeyCount);
    for (int32_t b : f.mouseLastButton) PutU32(p, uint32_t(b));
    for (int32_t b : f.mouseButton) PutU32(p, uint32_t(b));
    // Device d, button b at 5·d + b − 1: the tables' own row order.
    PutBytes(p, f.mouseDown, sizeof f.mouseDown);
    PutBytes(p, f.mouseReleased, sizeof f.mouseReleased);
    PutBytes(p, f.mousePressed, sizeof f.mousePressed);
    PutBytes(p, f.wheelUp, kMouseDevices);
    PutBytes(p, f.wheelDown, kMouseDevices);
    PutU32(p, uint32_t(f.mouseX));
    PutU32(p, uint32_t(f.mouseY));
}

void InputRaw_Decode(const uint8_t in[kRawInputFrameBytes]) {
    FrameInput& f = g_FrameInput;
    const uint8_t* p = in;
    f.lastChar = int32_t(GetU32(p));
    for (uint32_t& c : f.keyboardString) c = GetU32(p);
    // A string that fills every slot would run past them: it ends in the last one.
    f.keyboardString[kKeyboardStringMax] = 0;
    int32_t length = 0;
    while (f.keyboardString[length] != 0) ++length;
    f.keyboardStringLength = length;
    f.lastKey = int32_t(GetU32(p));
    f.key = int32_t(GetU32(p));
    GetBytes(p, f.keyDown, kKeyCount);
    GetBytes(p, f.keyReleased, kKeyCount);
    GetBytes(p, f.keyPressed, kKeyCount);
    for (int32_t& b : f.mouseLastButton) b = int32_t(GetU32(p));
    for (int32_t& b : f.mouseButton) b = int32_t(GetU32(p));
    GetBytes(p, f.mouseDown, sizeof f.mouseDown);
    GetBytes(p, f.mouseReleased, sizeof f.mouseReleased);
    GetBytes(p, f.mousePressed, sizeof f.mousePressed);
    GetBytes(p, f.wheelUp, kMouseDevices);
    GetBytes(p, f.wheelDown, kMouseDevices);
    f.mouseX = int32_t(GetU32(p));
    f.mouseY = int32_t(GetU32(p));
}

void InputRaw_WriteFrame() {
    if (!g_RawRecording || !g_RawFile) return;
    uint8_t frame[kRawInputFrameBytes];
    InputRaw_Encode(frame);
    std::fwrite(frame, 1, sizeof frame, g_RawFile);
    std::fflush(g_RawFile);
}

void InputRaw_ReadFrame() {
    if (!g_RawPlaying || !g_RawFile) return;
    uint8_t frame[kRawInputFrameBytes];
    // A cut-off last frame counts as the end of the file: half a frame is no input.
    if (std::fread(frame, 1, sizeof frame, g_RawFile) != sizeof frame) {
        EndOfPlaybackFile();
        return;
    }
    InputRaw_Decode(frame);
}

// ---- The debug recorder ---------------------------------------------------------------------

namespace {

constexpr int32_t kRecordingVersion = 20833;
constexpr int32_t kEventSystem = 75;
constexpr int32_t kFlagOneDevice = 1, kFlagTenDevices = 2, kFlagKeyboard = 4;
// Playback ends when fewer bytes than this are left.
constexpr int32_t kPlayTail = 16;

struct InputRecorder {
    std::string name;
    int32_t reserved = 0;
    int32_t recordBuffer = -1, playBuffer = -1;
    int32_t frameCount = 0;
    int32_t frameCountPosition = 0;
    int32_t playSize = 0;
    int32_t flags = 0;
    int32_t framesPlayed = 0;
    int32_t recordedStringLength = 0;
    bool playing = false, recording = false;
} g_Recorder;

void WriteValue(IBuffer* buffer, int32_t type, double value) {
    RValue v;
    v.flags = 0;
    RValue_InitReal(&v, value);
    buffer->Write(type, &v);
}
void WriteS32(IBuffer* buffer, int32_t value) { WriteValue(buffer, eBuffer_S32, value); }
void WriteU32(IBuffer* buffer, uint32_t value) { WriteValue(buffer, eBuffer_U32, value); }

double ReadValue(IBuffer* buffer, int32_t type) {
    RValue v;
    v.flags = 0;
    RValue_InitUndefined(&v);
    buffer->Read(type, &v);
    double value = RValue_ToReal(&v);
    RValue_Release(&v);
    return value;
}
int32_t ReadS32(IBuffer* buffer) { return int32_t(ReadValue(buffer, eBuffer_S32)); }
uint32_t ReadU32(IBuffer* buffer) { return uint32_t(int64_t(ReadValue(buffer, eBuffer_U32))); }

int32_t MouseDevicesOf(int32_t flags) {
    if (flags & kFlagTenDevices) return kMouseDevices;
    return (flags & kFlagOneDevice) ? 1 : 0;
}

void WriteFrame(IBuffer* b) {
    const FrameInput& f = g_FrameInput;
    for (int32_t j = 0; j < MouseDevicesOf(g_Recorder.flags); ++j) {
        WriteS32(b, f.deviceX[j]);
        WriteS32(b, f.deviceY[j]);
        WriteS32(b, f.mouseLastButton[j]);
        WriteS32(b, f.mouseButton[j]);
        for (int32_t button = 0; button < kMouseButtons; ++button) {
            WriteS32(b, f.mouseDown[j][button]);
            WriteS32(b, f.mouseReleased[j][button]);
            WriteS32(b, f.mousePressed[j][button]);
        }
        WriteS32(b, f.wheelUp[j]);
        WriteS32(b, f.wheelDown[j]);
    }
    if (!(g_Recorder.flags & kFlagKeyboard)) return;
    WriteS32(b, f.lastKey);
    WriteS32(b, f.key);
    WriteU32(b, uint32_t(f.lastChar));
    const int32_t c = f.keyboardStringLength - g_Recorder.recordedStringLength;
    WriteS32(b, c);
    for (int32_t i = f.keyboardStringLength - std::max(c, 0); i < f.keyboardStringLength; ++i)
        WriteU32(b, f.keyboardString[i]);
    for (int32_t k = 0; k < kKeyCount; ++k) {
        WriteS32(b, f.keyDown[k]);
        WriteS32(b, f.keyReleased[k]);
        WriteS32(b, f.keyPressed[k]);
    }
    WriteS32(b, f.anyKeyPressed);
    WriteS32(b, f.anyKeyReleased);
    WriteS32(b, f.anyKeyHeld);
}

void ReadFrame(IBuffer* b) {
    FrameInput& f = g_FrameInput;
    for (int32_t j = 0; j < MouseDevicesOf(g_Recorder.flags); ++j) {
        f.deviceX[j] = ReadS32(b);
        f.deviceY[j] = ReadS32(b);
        f.mouseLastButton[j] = ReadS32(b);
        f.mouseButton[j] = ReadS32(b);
        for (int32_t button = 0; button < kMouseButtons; ++button) {
            f.mouseDown[j][button] = uint8_t(ReadS32(b));
            f.mouseReleased[j][button] = uint8_t(ReadS32(b));
            f.mousePressed[j][button] = uint8_t(ReadS32(b));
        }
        f.wheelUp[j] = uint8_t(ReadS32(b));
        f.wheelDown[j] = uint8_t(ReadS32(b));
    }
    if (!(g_Recorder.flags & kFlagKeyboard)) return;
    f.lastKey = ReadS32(b);
    f.key = ReadS32(b);
    f.lastChar = int32_t(ReadU32(b));
    const int32_t c = ReadS32(b);
    // A damaged count reads no further than the recording goes.
    const int32_t left = std::max(b->m_Size - b->m_Position, 0) / 4;
    uint32_t* text = g_PendingInput.keyboardString;
    int32_t& length = f.keyboardStringLength;
    for (int32_t i = 0; i < std::min(c, left); ++i) {
        const uint32_t character = ReadU32(b);
        if (length < kKeyboardStringMax) text[length++] = character;
    }
    if (c < 0) length = std::max(length + c, 0);
    length = std::min(length, int32_t(kKeyboardStringMax));
    text[length] = 0;
    for (int32_t k = 0; k < kKeyCount; ++k) {
        f.keyDown[k] = uint8_t(ReadS32(b));
        f.keyReleased[k] = uint8_t(ReadS32(b));
        f.keyPressed[k] = uint8_t(ReadS32(b));
    }
    f.anyKeyPressed = uint8_t(ReadS32(b));
    f.anyKeyReleased = uint8_t(ReadS32(b));
    f.anyKeyHeld = uint8_t(ReadS32(b));
}

void ReplacePlayBuffer(int32_t id) {
    if (g_Recorder.playBuffer >= 0) DestroyBuffer(g_Recorder.playBuffer);
    g_Recorder.playBuffer = id;
}

} // namespace

void InputRecording_Start(int32_t flags) {
    InputRecorder& r = g_Recorder;
    if (r.playing) return g_DebugConsole.Output("Input already playing back, can't record\n");
    if (r.recording) return g_DebugConsole.Output("Input already recording, can't record\n");
    if (r.recordBuffer >= 0) return g_DebugConsole.Output("Record buffer already set, can't record\n");
    r.recordBuffer = CreateBuffer(1024, eBuffer_Grow, 1);
    IBuffer* b = GetBufferByIndex(r.recordBuffer);
    if (!b) return;
    r.recording = true;
    r.flags = flags;
    WriteS32(b, kRecordingVersion);
    WriteU32(b, g_RandomState.seed);
    WriteU32(b, g_RandomState.index);
    for (uint32_t word : g_RandomState.words) WriteU32(b, word);
    WriteS32(b, r.reserved);
    r.frameCountPosition = b->m_Position;
    r.frameCount = 0;
    WriteS32(b, 0);
    WriteS32(b, r.flags);
    b->WriteString(r.name.c_str());
    r.framesPlayed = 0;
    r.recordedStringLength = g_FrameInput.keyboardStringLength;
}

void InputRecorder_RecordFrame() {
    InputRecorder& r = g_Recorder;
    if (!r.recording) return g_DebugConsole.Output("Not recording, can't record frame\n");
    IBuffer* b = GetBufferByIndex(r.recordBuffer);
    if (!b) return g_DebugConsole.Output("Unable to find RecordBuffer, can't record frame\n");
    ++r.frameCount;
    WriteFrame(b);
    r.recordedStringLength = g_FrameInput.keyboardStringLength;
}

void InputRecording_Save(const char* fileName) {
    InputRecorder& r = g_Recorder;
    r.recording = false;
    IBuffer* b = GetBufferByIndex(r.recordBuffer);
    if (!b) return g_DebugConsole.Output("Unable to find RecordBuffer, can't save recording\n");
    b->Seek(0, r.frameCountPosition);
    WriteS32(b, r.frameCount);
    b->Seek(0, b->m_UsedSize);
    int32_t size = 0;
    uint8_t* compressed = b->Compress(0, b->m_UsedSize, &size);
    if (!compressed || size <= 0) {
        MemoryManager_Free(compressed);
        return g_DebugConsole.Output("Unable to Compress buffer\n");
    }
    WriteSaveFile(fileName, compressed, size_t(size));
    MemoryManager_Free(compressed);
    DestroyBuffer(r.recordBuffer);
    r.recordBuffer = -1;
}

void InputPlayback_Load(const char* fileName) {
    uint32_t size = 0;
    uint8_t* bytes = FileExistsInBundle(fileName) ? ReadBundleFile(fileName, &size) : ReadSaveFile(fileName, &size);
    if (!bytes || size > uint32_t(INT32_MAX)) {
        MemoryManager_Free(bytes);
        return g_DebugConsole.Output("Unable to load file unable to playback input %s\n", fileName);
    }
    InputPlayback_LoadBytes(bytes, int32_t(size), fileName);
}

void InputPlayback_LoadBytes(uint8_t* bytes, int32_t size, const char* fileName) {
    InputRecorder& r = g_Recorder;
    const int32_t packed = CreateBufferFromMemory(bytes, size, true, eBuffer_Fixed, 1);
    IBuffer* packedBuffer = GetBufferByIndex(packed);
    int32_t unpackedSize = 0;
    uint8_t* unpacked = packedBuffer ? packedBuffer->Decompress(&unpackedSize) : nullptr;
    if (packed >= 0) DestroyBuffer(packed);
    if (!unpacked) return g_DebugConsole.Output("Unable to decompress input playback %s\n", fileName);
    ReplacePlayBuffer(CreateBufferFromMemory(unpacked, unpackedSize, true, eBuffer_Fixed, 1));
    IBuffer* b = GetBufferByIndex(r.playBuffer);
    if (!b) return;
    const int32_t version = ReadS32(b);
    if (version != kRecordingVersion) {
        // Frames of another layout would be read as this one's: the recording is not played.
        ReplacePlayBuffer(-1);
        return g_DebugConsole.Output("Version mismatch in input playback %d to %d \n", version, kRecordingVersion);
    }
    g_RandomState.seed = ReadU32(b);
    // The generator indexes its words with it: a damaged value must stay in range.
    g_RandomState.index = ReadU32(b) % 16;
    for (uint32_t& word : g_RandomState.words) word = ReadU32(b);
    (void)ReadS32(b);
    r.frameCount = ReadS32(b);
    r.flags = ReadS32(b);
    char* name = b->ReadString();
    r.name = name ? name : "";
    MemoryManager_Free(name);
    r.playSize = unpackedSize;
    r.framesPlayed = 0;
    g_DebugConsole.Output("Found input playback of %d frames \n", r.frameCount);
}

void InputPlayback_Start() {
    InputRecorder& r = g_Recorder;
    if (r.playing) return g_DebugConsole.Output("Input already playing back\n");
    if (r.recording) return g_DebugConsole.Output("Input already recording, can't playback\n");
    r.playing = true;
}

void InputRecorder_PlayFrame() {
    InputRecorder& r = g_Recorder;
    if (r.recording) return g_DebugConsole.Output("Recording, can't playback frame\n");
    IBuffer* b = GetBufferByIndex(r.playBuffer);
    if (!b) return g_DebugConsole.Output("Unable to find PlayBuffer, can't playback frame\n");
    if (b->m_Position >= r.playSize - kPlayTail) {
        g_DebugConsole.Output("Ending playback as we have reached the end of the buffer %d\n", r.playSize);
        r.playing = false;
        CreateAsyncEventRequest(BuildDsMap(1, "event_type", 0.0, "debug_input_playback_stopped"), kEventSystem);
        return;
    }
    ++r.framesPlayed;
    ReadFrame(b);
}

bool InputRecorder_Recording() { return g_Recorder.recording; }
bool InputRecorder_Playing() { return g_Recorder.playing; }

void InputRecorder_Reset() {
    if (g_Recorder.recordBuffer >= 0) DestroyBuffer(g_Recorder.recordBuffer);
    ReplacePlayBuffer(-1);
    g_Recorder = InputRecorder{};
}
