#pragma once
// A frame capture asked for by the environment: KILNWORKS_CAPTURE_FRAME=N makes the present of
// frame N (counting presents from 1) write the back buffer as a PNG to KILNWORKS_CAPTURE_FILE
// (default "frame.png" in the working folder). For demo screenshots and window tests.
// KILNWORKS_CAPTURE_WINDOW_FILE also writes, after that present, the window as the display
// server shows it, to check that the frame reached the screen.
#include <cstdint>
#include <string>

namespace host::gpu {

struct FrameCapture {
    int64_t frame = 0; // 0: none
    std::string file;
    std::string windowFile; // empty: none
};

// Read from the environment once, at the first call.
const FrameCapture& FrameCaptureSetting();

} // namespace host::gpu
