// The display side without a window: adapter, outputs, swap chain and its result codes.
#include "GpuTestUtil.h"
#include "host/gpu/Display.h"

using namespace gputest;

TEST(GpuDisplay, HeadlessSwapChain) {
    Ref<Device> dev;
    ASSERT_EQ(createDevice({}, nullptr, 0, &dev, nullptr), kOk);
    Ref<Factory> factory;
    ASSERT_EQ(createFactory(&factory), kOk);
    Ref<Adapter> adapter;
    ASSERT_EQ(dev->getAdapter(&adapter), kOk);
    AdapterDesc ad;
    EXPECT_EQ(adapter->getDesc(&ad), kOk);
    EXPECT_STRNE(ad.description, "");
    setHeadlessDisplaySize(1280, 720);
    Ref<Output> out;
    ASSERT_EQ(adapter->enumOutputs(0, &out), kOk);
    OutputDesc od;
    ASSERT_EQ(out->getDesc(&od), kOk);
    EXPECT_EQ(od.desktop.right - od.desktop.left, 1280);
    EXPECT_EQ(od.desktop.bottom - od.desktop.top, 720);
    EXPECT_EQ(od.refreshRate, 60);
    EXPECT_EQ(adapter->enumOutputs(1, &out), kErrNotFound);
    int32_t tearing = 1;
    EXPECT_TRUE(factory->hasTearingQuery());
    EXPECT_EQ(factory->checkTearingSupport(&tearing), kOk);
    EXPECT_EQ(tearing, 0);

    SwapChainDesc sd;
    sd.width = 32;
    sd.height = 16;
    sd.flags = kSwapAllowModeSwitch;
    Ref<SwapChain> sc;
    ASSERT_EQ(factory->createSwapChainForWindow(dev.get(), nullptr, sd, out.get(), &sc), kOk);
    Ref<Texture2D> back;
    ASSERT_EQ(sc->getBuffer(0, &back), kOk);
    EXPECT_EQ(back->desc().format, Format::Bgra8Unorm);
    EXPECT_EQ(back->desc().width, 32u);
    Ref<TargetView> rtv;
    ASSERT_EQ(dev->createTargetView(back.get(), nullptr, &rtv), kOk);
    float c[4] = {1, 0, 0, 1};
    dev->immediateContext()->clearTarget(rtv.get(), c);
    uint32_t count;
    int64_t t;
    EXPECT_EQ(sc->getFrameStatistics(&count, &t), kErrFrameStatisticsDisjoint);
    EXPECT_EQ(sc->present(1, kPresentRestart | kPresentDoNotWait), kOk);
    EXPECT_EQ(sc->getFrameStatistics(&count, &t), kOk);
    EXPECT_EQ(count, 1u);

    // Without a window the containing output is the first display's.
    Ref<Output> containing;
    ASSERT_EQ(sc->getContainingOutput(&containing), kOk);
    ASSERT_EQ(containing->getDesc(&od), kOk);
    EXPECT_EQ(od.monitor, 0);

    // Resize while the buffer is still held elsewhere fails; after release it works.
    EXPECT_EQ(sc->resizeBuffers(2, 64, 48, Format::Bgra8Unorm, kSwapAllowModeSwitch), kErrInvalidCall);
    rtv = nullptr;
    back = nullptr;
    EXPECT_EQ(sc->resizeBuffers(2, 64, 48, Format::Bgra8Unorm, kSwapAllowModeSwitch), kOk);
    ASSERT_EQ(sc->getBuffer(0, &back), kOk);
    EXPECT_EQ(back->desc().width, 64u);
    EXPECT_EQ(back->desc().height, 48u);
    back = nullptr;

    bool full = true;
    EXPECT_EQ(sc->getFullscreenState(&full, nullptr), kOk);
    EXPECT_FALSE(full);
    EXPECT_EQ(sc->setFullscreenState(true, nullptr), kOk);
    EXPECT_EQ(sc->getFullscreenState(&full, nullptr), kOk);
    EXPECT_TRUE(full);

    SwapChainDescLegacy legacy;
    legacy.width = 8;
    legacy.height = 8;
    Ref<SwapChain> old;
    EXPECT_EQ(factory->createSwapChain(dev.get(), legacy, &old), kOk);
    sd.samples = 4;
    EXPECT_EQ(factory->createSwapChainForWindow(dev.get(), nullptr, sd, nullptr, &old), kErrInvalidArg);
}

namespace {
struct VirtualTime {
    int64_t now = 0, slept = 0;
};
int64_t virtualNow(void* c) { return static_cast<VirtualTime*>(c)->now; }
void virtualSleep(void* c, int64_t us) {
    static_cast<VirtualTime*>(c)->now += us;
    static_cast<VirtualTime*>(c)->slept += us;
}
} // namespace

// Vertical blanks tick at 60 Hz on the clock handed in; presents return at once and report
// the tick they show at.
TEST(GpuDisplay, VerticalBlanksAndFrameStatisticsFollowTheDisplayClock) {
    VirtualTime time;
    DisplayClock clock{virtualNow, virtualSleep, &time};
    setDisplayClock(&clock);
    Ref<Device> dev;
    ASSERT_EQ(createDevice({}, nullptr, 0, &dev, nullptr), kOk);
    Ref<Factory> factory;
    ASSERT_EQ(createFactory(&factory), kOk);
    SwapChainDesc sd;
    sd.width = sd.height = 4;
    Ref<SwapChain> sc;
    ASSERT_EQ(factory->createSwapChainForWindow(dev.get(), nullptr, sd, nullptr, &sc), kOk);
    Ref<Output> out;
    ASSERT_EQ(sc->getContainingOutput(&out), kOk);

    time.now = 1000;
    EXPECT_EQ(out->waitForVerticalBlank(), kOk);
    EXPECT_EQ(time.now, 16666);
    EXPECT_EQ(out->waitForVerticalBlank(), kOk); // on a tick: the whole next period
    EXPECT_EQ(time.now, 33333);

    time.slept = 0;
    uint32_t count = 0;
    int64_t sync = 0;
    const struct {
        uint32_t interval;
        int64_t shows;
    } cases[] = {{0, 50000}, {1, 66666}, {3, 116666}, {0, 50000}}; // synced frames queue
    for (const auto& c : cases) {
        EXPECT_EQ(sc->present(c.interval, kPresentDoNotWait), kOk);
        EXPECT_EQ(sc->getFrameStatistics(&count, &sync), kOk);
        EXPECT_EQ(sync, c.shows) << c.interval;
    }
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(time.slept, 0) << "presents never wait";
    setDisplayClock(nullptr);
}
