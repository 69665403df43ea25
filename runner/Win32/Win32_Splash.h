#pragma once
// The splash screen shown while the game starts: "splash.png" among the game's files, fitted
// into the window with black bars and drawn as one textured quad.
#include <cstddef>
#include <cstdint>

// In the order of the batch's 24-byte vertex.
struct SplashVertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};
static_assert(sizeof(SplashVertex) == 24);

struct SplashRect {
    float left, top, right, bottom;
};

// The part of a W x H window that a w x h image covers, aspect kept, centred.
SplashRect Splash_Fit(float windowWidth, float windowHeight, float imageWidth, float imageHeight);
// The fan of four corners: depth 1, white, texture corners (0,0) (1,0) (1,1) (0,1).
void Splash_FillQuad(const SplashRect& rect, SplashVertex out[4]);

// What the splash needs of the bundle, the graphics device and the clock; filled by their
// owners. The defaults read the file from the game's folder and sleep; without the graphics
// entries nothing is drawn.
struct SplashServices {
    bool (*fileExists)(const char* name);                 // FileExistsInBundle
    uint8_t* (*readFile)(const char* name, size_t* size); // ReadBundleFile (MemoryManager_Free)
    // A texture from the file's bytes, which it takes over and frees with itself; its size.
    // Null when the bytes make none (they stay the caller's).
    void* (*createTexture)(const uint8_t* data, size_t size, int* width, int* height);
    void (*freeTexture)(void* texture);
    void (*windowSize)(float* width, float* height);
    // Orthographic projection over width W and height -H, near 1, far 32000, with the record
    // of the current projection.
    void (*setOrthoProjection)(float width, float height);
    SplashVertex* (*reserveFan)(void* texture, int count);  // the batch's triangle fan
    void (*sleepMs)(int milliseconds);
};
extern SplashServices g_SplashServices;

bool HasSplash();
// Draws the splash into the current frame; a negative frame number releases it.
void ShowSplash(int frame);
// Splash frames drawn since the last release.
int Splash_FramesDrawn();
