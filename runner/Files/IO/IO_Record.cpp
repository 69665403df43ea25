#include "Files/IO/IO_Record.h"

#include <cstdio>
#include <cstring>

#include "Files/Debug/Debug_Console.h"
#include "Files/IO/IO_Main.h"
#include "Files/Runner/Runner_CommandLine.h"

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

void InputRecording_Start(int32_t) {}
void InputRecording_Save(const char*) {}
void InputPlayback_Load(const char*) {}
void InputPlayback_Start() {}
bool InputRecorder_Recording() { return false; }
bool InputRecorder_Playing() { return false; }
void InputRecorder_RecordFrame() {}
void InputRecorder_PlayFrame() {}
