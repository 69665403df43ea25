// Factory, adapter, outputs and the swap chain. Outputs are SDL displays when SDL video
// is running, else one headless display. Present copies the back buffer into the
// window's surface; without a window it only finishes the queued drawing. Vertical blanks
// are ticks of the display clock, not of the real display: presents never wait for them.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "Context.h"
#include "TestHookState.h"
#include "host/gpu/Display.h"

namespace host::gpu {

namespace {

int g_headlessWidth = 1920, g_headlessHeight = 1080;

bool videoUp() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

int64_t machineNow(void*) {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
void machineSleep(void*, int64_t microseconds) {
    if (microseconds > 0) std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}
DisplayClock g_clock{machineNow, machineSleep, nullptr};
PresentObserver g_presentObserver = nullptr;
void* g_presentObserverContext = nullptr;

int64_t clockNow() { return g_clock.now(g_clock.context); }
// Time of tick k; the ticks of 60 Hz fall on whole microseconds rounded down.
int64_t tickTime(int64_t k) { return k * 1000000 / kDisplayRefreshRate; }
// The first tick strictly after `t`.
int64_t nextTick(int64_t t) {
    int64_t k = t >= 0 ? t * kDisplayRefreshRate / 1000000 : 0;
    while (tickTime(k) <= t) ++k;
    return k;
}

class OutputImpl final : public Output {
public:
    explicit OutputImpl(int index) : index_(index) {}
    Result getDesc(OutputDesc* out) override {
        if (!out) return kErrInvalidArg;
        *out = OutputDesc{};
        std::snprintf(out->name, sizeof out->name, "DISPLAY%d", index_ + 1);
        out->monitor = index_;
        SDL_Rect r{0, 0, g_headlessWidth, g_headlessHeight};
        if (videoUp()) SDL_GetDisplayBounds(index_, &r);
        out->desktop = {r.x, r.y, r.x + r.w, r.y + r.h};
        out->refreshRate = kDisplayRefreshRate;
        return kOk;
    }
    Result waitForVerticalBlank() override {
        int64_t now = clockNow();
        int64_t wait = tickTime(nextTick(now)) - now;
        g_clock.sleep(g_clock.context, wait);
        return kOk;
    }
    int index_;
};

class AdapterImpl final : public Adapter {
public:
    Result getDesc(AdapterDesc* out) override {
        if (!out) return kErrInvalidArg;
        *out = AdapterDesc{};
        std::snprintf(out->description, sizeof out->description, "Kilnworks CPU rasteriser");
        out->sharedSystemMemory = uint64_t(1) << 31;
        return kOk;
    }
    Result enumOutputs(uint32_t index, Ref<Output>* out) override {
        if (!out) return kErrInvalidArg;
        int count = videoUp() ? SDL_GetNumVideoDisplays() : 1;
        if (count < 0 || g_testHooks.hideOutputs) count = 0;
        if (index >= uint32_t(count)) return kErrNotFound;
        *out = Ref<Output>(new OutputImpl(int(index)));
        return kOk;
    }
};

class SwapChainImpl final : public SwapChain {
public:
    SwapChainImpl(DeviceImpl* device, SDL_Window* window, const SwapChainDesc& d)
        : device_(Ref<DeviceImpl>::share(device)), window_(window), desc_(d) {
        makeBuffer();
    }
    Result present(uint32_t syncInterval, uint32_t flags) override {
        device_->immediateContext()->flush();
        g_testHooks.lastPresentInterval = syncInterval;
        g_testHooks.lastPresentFlags = flags;
        if (Result planned; g_testHooks.takePresent(&planned)) return planned;
        if (flags & kPresentTest) return kOk;
        if (window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED)) return kStatusOccluded;
        // A synced frame waits in the queue behind the last one for its vblanks.
        int64_t tick = nextTick(clockNow());
        if (syncInterval > 0) tick = std::max(tick + syncInterval - 1, shownTick_ + syncInterval);
        shownTick_ = tick;
        ++presentCount_;
        syncTime_ = tickTime(tick);
        const MipLevel& lv = buffer_->levels[0];
        if (g_presentObserver)
            g_presentObserver(g_presentObserverContext, buffer_->texels(0), lv.width, lv.height, lv.rowPitch);
        if (!window_) return kOk;
        SDL_Surface* dst = SDL_GetWindowSurface(window_);
        if (!dst) return kOk; // nothing to show into; the frame is dropped
        SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(buffer_->texels(0), int(lv.width), int(lv.height), 32,
                                                              int(lv.rowPitch), SDL_PIXELFORMAT_ARGB8888);
        if (src) {
            SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
            if (src->w == dst->w && src->h == dst->h) SDL_BlitSurface(src, nullptr, dst, nullptr);
            else SDL_BlitScaled(src, nullptr, dst, nullptr);
            SDL_FreeSurface(src);
            SDL_UpdateWindowSurface(window_);
        }
        return kOk;
    }
    Result getBuffer(uint32_t index, Ref<Texture2D>* out) override {
        if (!out || index != 0) return kErrInvalidArg;
        *out = buffer_;
        return kOk;
    }
    Result resizeBuffers(uint32_t count, uint32_t w, uint32_t h, Format f, uint32_t flags) override {
        if (Result planned; g_testHooks.takeResize(&planned)) return planned;
        uint32_t refs = buffer_->addRef();
        buffer_->release();
        if (refs > 2) return kErrInvalidCall; // someone still holds the back buffer or a view of it
        if (f != Format::Unknown && f != Format::Bgra8Unorm && f != Format::Rgba8Unorm) return kErrInvalidArg;
        if (count > 16 || w > kMaxTextureSize || h > kMaxTextureSize) return kErrInvalidArg;
        if (w == 0 || h == 0) {
            int ww = int(desc_.width), wh = int(desc_.height);
            if (window_) SDL_GetWindowSize(window_, &ww, &wh);
            if (w == 0) w = uint32_t(std::max(ww, 1));
            if (h == 0) h = uint32_t(std::max(wh, 1));
        }
        if (count) desc_.bufferCount = count;
        if (f != Format::Unknown) desc_.format = f;
        desc_.width = w;
        desc_.height = h;
        desc_.flags = flags;
        makeBuffer();
        return kOk;
    }
    Result setFullscreenState(bool fullscreen, Output*) override {
        if (window_ && SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN : 0) != 0)
            return kErrNotCurrentlyAvailable;
        fullscreen_ = fullscreen;
        return kOk;
    }
    Result getFullscreenState(bool* fullscreen, Ref<Output>* target) override {
        if (fullscreen) *fullscreen = fullscreen_;
        if (target) *target = fullscreen_ ? Ref<Output>(new OutputImpl(displayIndex())) : nullptr;
        return kOk;
    }
    Result getContainingOutput(Ref<Output>* out) override {
        if (out) *out = nullptr;
        if (!g_testHooks.containingOutputPlanned) {
            if (out) *out = Ref<Output>(new OutputImpl(displayIndex()));
            return kOk;
        }
        Result r = g_testHooks.containingOutputResult;
        if (succeeded(r) && out) *out = Ref<Output>(new OutputImpl(g_testHooks.containingOutputDisplay));
        return r;
    }
    Result getFrameStatistics(uint32_t* presentCount, int64_t* syncTime) override {
        if (!presentCount || !syncTime) return kErrInvalidArg;
        if (presentCount_ == 0) return kErrFrameStatisticsDisjoint;
        *presentCount = presentCount_;
        *syncTime = syncTime_;
        return kOk;
    }
    Result getDesc(SwapChainDesc* out) override {
        if (!out) return kErrInvalidArg;
        *out = desc_;
        return kOk;
    }
    bool hasNewerInterface() const override { return true; }

private:
    int displayIndex() const {
        int i = window_ && videoUp() ? SDL_GetWindowDisplayIndex(window_) : 0;
        return i < 0 ? 0 : i;
    }
    void makeBuffer() {
        TextureDesc td;
        td.width = std::clamp<uint32_t>(desc_.width, 1, kMaxTextureSize);
        td.height = std::clamp<uint32_t>(desc_.height, 1, kMaxTextureSize);
        td.format = desc_.format == Format::Rgba8Unorm ? Format::Rgba8Unorm : Format::Bgra8Unorm;
        td.bind = kBindTarget | kBindSampled;
        buffer_ = device_->makeTexture(td);
        buffer_->swapChainBuffer = true;
    }
    Ref<DeviceImpl> device_;
    SDL_Window* window_;
    SwapChainDesc desc_;
    Ref<TextureImpl> buffer_;
    bool fullscreen_ = false;
    uint32_t presentCount_ = 0;
    int64_t syncTime_ = 0, shownTick_ = 0;
};

class FactoryImpl final : public Factory {
public:
    Result enumAdapters(uint32_t index, Ref<Adapter>* out) override {
        if (!out) return kErrInvalidArg;
        if (index > 0) return kErrNotFound;
        *out = Ref<Adapter>(new AdapterImpl);
        return kOk;
    }
    bool hasWindowSwapChains() const override { return true; }
    bool hasTearingQuery() const override { return true; }
    Result checkTearingSupport(int32_t* supported) override {
        if (!supported) return kErrInvalidArg;
        *supported = 0;
        return kOk;
    }
    Result createSwapChainForWindow(Device* device, SDL_Window* window, const SwapChainDesc& d, Output*,
                                    Ref<SwapChain>* out) override {
        if (!device || !out) return kErrInvalidArg;
        if (d.width > kMaxTextureSize || d.height > kMaxTextureSize || d.samples != 1 || d.stereo ||
            d.bufferCount < 1 || d.bufferCount > 16 ||
            (d.format != Format::Bgra8Unorm && d.format != Format::Rgba8Unorm))
            return kErrInvalidArg;
        SwapChainDesc nd = d;
        if (nd.width == 0 || nd.height == 0) {
            int w = 1, h = 1;
            if (window) SDL_GetWindowSize(window, &w, &h);
            if (!nd.width) nd.width = uint32_t(std::max(w, 1));
            if (!nd.height) nd.height = uint32_t(std::max(h, 1));
        }
        *out = Ref<SwapChain>(new SwapChainImpl(static_cast<DeviceImpl*>(device), window, nd));
        return kOk;
    }
    Result createSwapChain(Device* device, const SwapChainDescLegacy& d, Ref<SwapChain>* out) override {
        SwapChainDesc nd;
        nd.width = d.width;
        nd.height = d.height;
        nd.format = d.format;
        nd.samples = d.samples;
        nd.quality = d.quality;
        nd.bufferUsage = d.bufferUsage;
        nd.bufferCount = d.bufferCount;
        nd.swapEffect = d.swapEffect;
        nd.flags = d.flags;
        Result r = createSwapChainForWindow(device, d.window, nd, nullptr, out);
        if (succeeded(r) && !d.windowed) {
            if (g_testHooks.occludeLegacyFullscreen) return kStatusOccluded;
            Result f = (*out)->setFullscreenState(true, nullptr);
            if (failed(f)) return kStatusOccluded;
        }
        return r;
    }
    Result makeWindowAssociation(SDL_Window*, uint32_t) override { return kOk; }
};

} // namespace

Result DeviceImpl::getAdapter(Ref<Adapter>* out) {
    if (!out) return kErrInvalidArg;
    *out = Ref<Adapter>(new AdapterImpl);
    return kOk;
}

Result createFactory(Ref<Factory>* out) {
    if (!out) return kErrInvalidArg;
    *out = Ref<Factory>(new FactoryImpl);
    return kOk;
}

void setDisplayClock(const DisplayClock* clock) {
    g_clock = clock ? *clock : DisplayClock{machineNow, machineSleep, nullptr};
}

void setPresentObserver(PresentObserver observer, void* context) {
    g_presentObserver = observer;
    g_presentObserverContext = context;
}

void setHeadlessDisplaySize(int width, int height) {
    g_headlessWidth = std::max(width, 1);
    g_headlessHeight = std::max(height, 1);
}

} // namespace host::gpu
