#pragma once
// Result codes of the CPU graphics device. Negative values are failures; the values are
// fixed so that callers can compare them, print them and store them as 32-bit words.
#include <cstdint>

namespace host::gpu {

using Result = int32_t;

constexpr Result kOk = 0;
constexpr Result kFalse = 1;                   // success, nothing done
constexpr Result kStatusOccluded = 0x087A0001; // success: window not visible
constexpr Result kErrNotImplemented = static_cast<int32_t>(0x80004001);
constexpr Result kErrFail = static_cast<int32_t>(0x80004005);
constexpr Result kErrOutOfMemory = static_cast<int32_t>(0x8007000E);
constexpr Result kErrInvalidArg = static_cast<int32_t>(0x80070057);
constexpr Result kErrInvalidCall = static_cast<int32_t>(0x887A0001);
constexpr Result kErrNotFound = static_cast<int32_t>(0x887A0002);
constexpr Result kErrUnsupported = static_cast<int32_t>(0x887A0004);
constexpr Result kErrDeviceRemoved = static_cast<int32_t>(0x887A0005);
constexpr Result kErrWasStillDrawing = static_cast<int32_t>(0x887A000A);
constexpr Result kErrFrameStatisticsDisjoint = static_cast<int32_t>(0x887A000B);
constexpr Result kErrNotCurrentlyAvailable = static_cast<int32_t>(0x887A0022);

inline bool succeeded(Result r) { return r >= 0; }
inline bool failed(Result r) { return r < 0; }

// A short English description of a code, or null for a code the device never produces.
const char* resultText(Result r);

} // namespace host::gpu
