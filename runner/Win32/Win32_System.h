#pragma once
// Operating-system queries of the built-ins: language and region, the system version, opening
// URLs, the adapter and machine identity, window focus and the environment. Main thread only.
#include <cstdint>

// The environment variable's value as a new memory-manager text the caller frees; null when it
// is not set.
char* GetEnvironmentVariableUTF8(const char* name);

// True when an interface other than loopback is up with an address and the kernel has a
// default route. Only reads the system's tables: no connection is attempted.
bool Network_IsInternetConnected();

// The user's language (ISO 639, "en") and region (ISO 3166, "GB") from the first set of
// LC_ALL, LC_MESSAGES and LANG. The C and POSIX locales and an unset one read as "en" and
// "US". Each answer lives in a static buffer of 16 bytes that the next call overwrites.
const char* GetLocaleLanguage();
const char* GetLocaleRegion();

// The kernel's version as major x 65536 + minor; -1 when it cannot be read.
double GetSystemVersion();

// Opens a UTF-8 URL with the user's browser: backslashes become slashes, doubled slashes
// collapse to one except the pair after a scheme's colon. 0 when the opener started, 1 (with a
// line on the error console) when it could not.
double OpenURL(const char* url);

// A new ds_map of the graphics adapter's description and the device objects; its index.
int32_t OSInfo_FillAdapterMap();

// This installation's machine identifier (the machine-id file's text) as a new memory-manager
// text the caller frees; "NOT SUPPORTED" when it cannot be read.
char* GetMachineGuid();

// The game window has the input focus.
bool Window_HasFocus();

// ---- Parts exposed for tests ----
// Where the machine identifier is read; a test points it at its own file.
extern const char* g_MachineIdPath;
// The URL after the slash rules of OpenURL.
void OpenURL_NormaliseSlashes(char* url);
// The version number of a kernel release text ("6.1.0-18-amd64"); -1 when it has none.
double SystemVersionFromRelease(const char* release);
// The kernel's IPv4 ("/proc/net/route") or IPv6 ("/proc/net/ipv6_route") table text holds a
// default route that is up on an interface other than loopback.
bool RouteTableHasDefault(const char* table, bool ipv6);
