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
  EXPECT_EQ(adapter->enumOutputs(1, &out), kErrNotFound);
  EXPECT_EQ(out->waitForVerticalBlank(), kErrUnsupported);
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
  EXPECT_EQ(sc->present(1, kPresentRestart | kPresentDoNotWait), kOk);

  // The containing output and frame statistics fail, but not with the code that forces
  // the swap chain to be re-created.
  Ref<Output> containing;
  Result r = sc->getContainingOutput(&containing);
  EXPECT_TRUE(failed(r));
  EXPECT_NE(r, kErrNotCurrentlyAvailable);
  uint32_t count;
  int64_t t;
  EXPECT_EQ(sc->getFrameStatistics(&count, &t), kErrUnsupported);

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
