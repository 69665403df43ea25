#pragma once
// Shared set-up of the audio facade's tests: the runtime fixture with audio on, no output
// device (the engine falls back to its silent one), the facade closed and audio errors fatal,
// and after each test the engine shut down, its tables emptied and the buffers freed.
#include <gtest/gtest.h>

#include "Files/Buffer/IBuffer.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_Error.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Sound/Audio_Interface.h"
#include "VXAL/src/Audio_Assets.h"
#include "VXAL/src/Audio_Groups.h"
#include "VXAL/src/VXAL_TestHooks.h"
#include "common/TestFiles.h"
#include "host/audio/Audio.h"
#include "runner/RuntimeFixture.h"

class AudioTest : public RuntimeTest {
  protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        host::audio::SetBackend(host::audio::Backend::None);
        g_NoAudio = false;
        AudioInterfaceState = 0;
        AudioErrorsFatal = true;
        ErrorOnWarning = false;
    }
    void TearDown() override {
        if (AudioInterfaceState == 1) testsupport::Captured([] { Audio_Quit(); });
        Audio_ClearAssetTables();
        Audio_GetGroupManager().Clear();
        g_NoAudio = false;
        AudioInterfaceState = 0;
        AudioErrorsFatal = true;
        ErrorOnWarning = false;
        FreeAllBuffers();
        RuntimeTest::TearDown();
    }
    // A script buffer of `size` zero bytes, all of them in use.
    static int32_t FilledBuffer(int32_t size, int32_t kind = 0) {
        const int32_t id = CreateBuffer(size, kind, 1);
        GetBufferByIndex(id)->m_UsedSize = size;
        return id;
    }
    // The default group, which every game has.
    static void AddDefaultGroup() {
        int32_t group = -1;
        ASSERT_EQ(VXAL_GroupCreate("audiogroup_default", "", &group), 0);
    }
};

// The same with the silent device mixing only when a test asks (VXAL_MixManually): what a test
// reads of playing sounds (their positions, whether they ended) does not move under it on the
// device's own thread, however loaded the machine.
class QuietDeviceAudioTest : public AudioTest {
  protected:
    void SetUp() override {
        AudioTest::SetUp();
        VXAL_SetManualMixing(true);
    }
    void TearDown() override {
        AudioTest::TearDown();
        VXAL_SetManualMixing(false);
    }
};
