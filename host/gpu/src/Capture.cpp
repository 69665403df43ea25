#include "host/gpu/Capture.h"

#include <cstdlib>

namespace host::gpu {

const FrameCapture& FrameCaptureSetting() {
    static const FrameCapture setting = [] {
        FrameCapture c;
        const char* frame = std::getenv("KILNWORKS_CAPTURE_FRAME");
        if (frame && frame[0]) {
            char* end = nullptr;
            long long n = std::strtoll(frame, &end, 10);
            if (end && *end == '\0' && n > 0) c.frame = n;
        }
        const char* file = std::getenv("KILNWORKS_CAPTURE_FILE");
        c.file = file && file[0] ? file : "frame.png";
        const char* window = std::getenv("KILNWORKS_CAPTURE_WINDOW_FILE");
        if (window) c.windowFile = window;
        return c;
    }();
    return setting;
}

} // namespace host::gpu
