#pragma once
// Input recording and playback. The raw form (-record / -playback) writes or reads the whole
// step snapshot of `FrameInput` once per step, 5,138 bytes a frame with no file header. The
// debug recorder (debug_input_*) records selected parts with the random generator's state.
#include <cstdint>

constexpr int32_t kRawInputFrameBytes = 5138;

// Opens the raw file the command line named: for reading under -playback (recording then stays
// off), else created empty for writing. Unbuffered, so a crash loses no recorded step.
void InputRaw_Open();
void InputRaw_Close();
// True for the whole run once -playback opened its file: the steps take no real input, even
// after the file has ended.
bool InputRaw_Playing();
bool InputRaw_Recording();
// One frame of the current `FrameInput` appended and flushed.
void InputRaw_WriteFrame();
// One frame read over `FrameInput`. At the end of the file, or inside a cut-off last frame,
// nothing is read, now or later, and `FrameInput` is left as it was.
void InputRaw_ReadFrame();

// The raw frame layout, to and from `FrameInput` (little-endian).
void InputRaw_Encode(uint8_t out[kRawInputFrameBytes]);
void InputRaw_Decode(const uint8_t in[kRawInputFrameBytes]);

// The debug recorder (debug_input_record, _save, _playback): each recorded step's mouse devices
// (flags bit 0 one, bit 1 ten) and keyboard (bit 2) as buffer values after a header holding the
// script random generator's state, saved zlib-compressed in the save area; playback restores
// the generator and replays the steps, then raises the system event
// "debug_input_playback_stopped". Refusals are console lines only. Main thread.
void InputRecording_Start(int32_t flags);
void InputRecording_Save(const char* fileName);
// From the bundle, else the save area.
void InputPlayback_Load(const char* fileName);
// The same on a file's bytes (a memory-manager block the recorder takes over); the name is for
// the log lines. A recording of another version is dropped, not played.
void InputPlayback_LoadBytes(uint8_t* bytes, int32_t size, const char* fileName);
void InputPlayback_Start();
bool InputRecorder_Recording();
bool InputRecorder_Playing();
// Called by the step, recording winning over playing.
void InputRecorder_RecordFrame();
void InputRecorder_PlayFrame();
// Back to idle with no buffers (game end, tests).
void InputRecorder_Reset();
