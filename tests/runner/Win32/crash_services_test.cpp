#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "common/TestFiles.h"
#include "Files/Code/Code_Main.h"
#include "Win32/Win32_Crash.h"
#include "host/window/Window.h"

namespace {

using testsupport::Captured;

int g_audioQuits = 0;

TEST(FatalErrorEnd, QuitAfterFatalErrorStopsTheAudioAndPostsTheQuitMessage) {
  host::window::Initialise(host::window::Backend::NoWindow);
  host::window::ClearMessageQueue();
  g_CrashAudioQuit = [] { ++g_audioQuits; };
  QuitAfterFatalError();
  g_CrashAudioQuit = nullptr;
  EXPECT_EQ(g_audioQuits, 1);
  host::window::Message m;
  ASSERT_TRUE(host::window::PeekMessage(&m));
  EXPECT_EQ(m.message, host::window::kMsgQuit);
  EXPECT_EQ(m.window, 0u);
  EXPECT_EQ(Display_GetFrequency(), 60.0f);  // the no-window display
  host::window::Shutdown();
}


TEST(FatalErrorEnd, PrintWideWritesUtf8) {
  EXPECT_EQ(Captured([] { PrintWide(L"Minidump %ls - %d \u00e9\U0001F600\n", L"f\u00fcr", 7); }),
            "Minidump f\xC3\xBCr - 7 \xC3\xA9\xF0\x9F\x98\x80\n");
}

void Collect(void* context, const char* text) { static_cast<std::string*>(context)->append(text).append("|"); }

TEST(CrashScriptStack, TheDefaultWalkerReportsTheRunningRecordsInnermostFirst) {
  std::string out;
  g_CrashScriptStackWalker(Collect, &out);
  EXPECT_EQ(out, "");
  EXPECT_EQ(g_CrashCurrentCodeName(), nullptr);
  {
    StackTraceScope outer("kwl_Object_obj_player_Step_0", 2);
    StackTraceScope inner("kwl_Script_boom", 17);
    inner.SetLine(-1);
    g_CrashScriptStackWalker(Collect, &out);
    EXPECT_STREQ(g_CrashCurrentCodeName(), "kwl_Script_boom");
  }
  EXPECT_EQ(out, "kwl_Script_boom (line -1)|kwl_Object_obj_player_Step_0 (line 2)|");
}

}  // namespace
