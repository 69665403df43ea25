#pragma once
// Video playback: one video at a time, decoded on demand into the caller's RGBA block on a clock
// that advances with the game's frame time, its sound streamed through an audio play queue.
// "video_start" and "video_end" reach scripts as asynchronous event 70. Main thread only; the
// state is exchanged atomically because the built-ins and the per-step update both change it.
#include <cstdint>

// The player's states.
enum VideoState : int32_t {
    VIDEO_IDLE = 0,
    VIDEO_PREPARING = 1,
    VIDEO_PLAYING = 2,
    VIDEO_PAUSED = 5,
    VIDEO_ENDING = 8,
    VIDEO_ENDED = 9,
};

// Opens and starts a video; refused (with a console line) while another has not ended.
void Video_Open(const char* path);
// Once per step: the volume, the clock and the end of a video.
void Video_Update();
// Decodes what is due into `pixels` (width x height RGBA rows): 1 a new frame was written, 2 the
// frame shown is still current (or paused), 0 nothing to show (no player, or a frame that does
// not fit the block).
int32_t Video_Draw(uint8_t* pixels, uint32_t width, uint32_t height);

// The built-ins' state changes: pause 2 -> 5, resume 5 -> 2, close anything but 9 -> 8. False
// when the state did not allow it or there is no player.
bool Video_Pause();
bool Video_Resume();
bool Video_Close();
// The state, VIDEO_IDLE without a player.
int32_t Video_GetState();

double Video_GetStatus();    // 1 preparing, 2 playing, 3 paused, else 0
double Video_GetError();     // -1 without a player or once ended, else 0
double Video_GetDuration();  // milliseconds
double Video_GetPosition();  // milliseconds: the end of the frame shown
double Video_GetFormat();    // always 0
double Video_GetFrameWidth();
double Video_GetFrameHeight();
void Video_EnableLoop(double value);
double Video_IsLooping();
void Video_SeekTo(double milliseconds);
void Video_SetVolume(double volume);
double Video_GetVolume();

// Stops the sound and frees the player (game end, tests).
void Video_Shutdown();
