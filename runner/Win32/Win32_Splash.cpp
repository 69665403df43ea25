#include "Win32/Win32_Splash.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>

#include "Platform/MemoryManager.h"
#include "Win32/Win32_Paths.h"

namespace {

constexpr const char* kSplashFile = "splash.png";

std::string InGameFolder(const char* name) { return std::string(GetGameDirectory()) + name; }

bool DefaultFileExists(const char* name) {
    struct stat st;
    return stat(InGameFolder(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

uint8_t* DefaultReadFile(const char* name, size_t* size) {
    FILE* f = std::fopen(InGameFolder(name).c_str(), "rb");
    if (!f) return nullptr;
    uint8_t* data = nullptr;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        long length = std::ftell(f);
        if (length > 0 && std::fseek(f, 0, SEEK_SET) == 0) {
            data = static_cast<uint8_t*>(MemoryManager_Alloc(size_t(length), "Win32/Win32_Splash", __LINE__, false));
            if (data && std::fread(data, 1, size_t(length), f) != size_t(length)) {
                MemoryManager_Free(data);
                data = nullptr;
            }
            if (data) *size = size_t(length);
        }
    }
    std::fclose(f);
    return data;
}

void DefaultSleep(int ms) {
    timespec t{ms / 1000, long(ms % 1000) * 1000000L};
    nanosleep(&t, nullptr);
}

uint8_t* g_SplashData = nullptr;
size_t g_SplashSize = 0;
void* g_SplashTexture = nullptr;
int g_SplashWidth = 0, g_SplashHeight = 0;
bool g_SplashFailed = false;  // read or texture failed: not tried again until released
int g_SplashFrames = 0;

}  // namespace

SplashServices g_SplashServices = {DefaultFileExists, DefaultReadFile, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   DefaultSleep};

SplashRect Splash_Fit(float W, float H, float w, float h) {
    SplashRect r{0, 0, W, H};
    if (h == 0 || H == 0) return r;
    float windowAspect = W / H, imageAspect = w / h;
    if (windowAspect > imageAspect) {
        float b = (1.0f - imageAspect / windowAspect) / 2.0f;
        r.left = W * b;
        r.right = W * (1.0f - b);
    } else if (windowAspect < imageAspect) {
        float c = (1.0f - windowAspect / imageAspect) / 2.0f;
        r.top = H * c;
        r.bottom = H * (1.0f - c);
    }
    return r;
}

void Splash_FillQuad(const SplashRect& r, SplashVertex out[4]) {
    out[0] = {0.0f, 0.0f, 0xFFFFFFFFu, r.left, r.top, 1.0f};
    out[1] = {1.0f, 0.0f, 0xFFFFFFFFu, r.right, r.top, 1.0f};
    out[2] = {1.0f, 1.0f, 0xFFFFFFFFu, r.right, r.bottom, 1.0f};
    out[3] = {0.0f, 1.0f, 0xFFFFFFFFu, r.left, r.bottom, 1.0f};
}

bool HasSplash() { return g_SplashServices.fileExists && g_SplashServices.fileExists(kSplashFile); }

void ShowSplash(int frame) {
    SplashServices& s = g_SplashServices;
    if (frame < 0) {
        // A texture owns the file's bytes and frees them with itself.
        if (g_SplashTexture) {
            if (s.freeTexture) s.freeTexture(g_SplashTexture);
        } else if (g_SplashData) {
            MemoryManager_Free(g_SplashData);
        }
        g_SplashTexture = nullptr;
        g_SplashData = nullptr;
        g_SplashSize = 0;
        g_SplashFailed = false;
        g_SplashFrames = 0;
        return;
    }
    if (g_SplashFailed || !HasSplash()) return;
    if (!g_SplashData) {
        g_SplashData = s.readFile ? s.readFile(kSplashFile, &g_SplashSize) : nullptr;
        if (!g_SplashData) {
            g_SplashFailed = true;
            return;
        }
    }
    if (!g_SplashTexture) {
        g_SplashTexture =
            s.createTexture ? s.createTexture(g_SplashData, g_SplashSize, &g_SplashWidth, &g_SplashHeight) : nullptr;
        if (!g_SplashTexture) {
            g_SplashFailed = true;
            return;
        }
    }
    float W = 0, H = 0;
    if (s.windowSize) s.windowSize(&W, &H);
    SplashRect rect = Splash_Fit(W, H, float(g_SplashWidth), float(g_SplashHeight));
    if (s.setOrthoProjection) s.setOrthoProjection(W, H);
    if (SplashVertex* vertices = s.reserveFan ? s.reserveFan(g_SplashTexture, 4) : nullptr)
        Splash_FillQuad(rect, vertices);
    if (g_SplashFrames > 0 && s.sleepMs) s.sleepMs(500);
    ++g_SplashFrames;
}

int Splash_FramesDrawn() { return g_SplashFrames; }
