#pragma once
// A frame capture asked for by the environment: KILNWORKS_CAPTURE_FRAME=N makes the present of
// frame N (counting presents from 1) write the back buffer as a PNG to KILNWORKS_CAPTURE_FILE
// (default "frame.png" in the working folder). For demo screenshots and window tests.
#include <cstdint>
#include <string>

namespace host::gpu {

struct FrameCapture {
  int64_t frame = 0;  // 0: none
  std::string file;
};

// Read from the environment once, at the first call.
const FrameCapture& FrameCaptureSetting();

}  // namespace host::gpu
