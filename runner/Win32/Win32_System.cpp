#include "Win32/Win32_System.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/utsname.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "Files/Code/Code_RValue.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Platform/MemoryManager.h"
#include "Win32/Win32_Window.h"
#include "host/gpu/Device.h"
#include "host/gpu/Display.h"
#include "host/shell/Shell.h"
#include "host/window/Window.h"

const char* g_MachineIdPath = "/etc/machine-id";

char* GetEnvironmentVariableUTF8(const char* name) {
    if (!name || !*name) return nullptr;
    const char* value = std::getenv(name);
    return value ? MemoryManager_Strdup(value) : nullptr;
}

// ---- Network state ----------------------------------------------------------------------------

namespace {

constexpr unsigned kRouteUp = 0x0001;
constexpr unsigned kRouteReject = 0x0200;

std::string ReadWholeFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool AllZeroHex(const std::string& text) { return !text.empty() && text.find_first_not_of('0') == std::string::npos; }

bool HasUpInterfaceWithAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool found = false;
    for (ifaddrs* a = list; a && !found; a = a->ifa_next) {
        if (!a->ifa_addr || (a->ifa_flags & IFF_LOOPBACK) || !(a->ifa_flags & IFF_UP)) continue;
        int family = a->ifa_addr->sa_family;
        found = family == AF_INET || family == AF_INET6;
    }
    freeifaddrs(list);
    return found;
}

}  // namespace

bool RouteTableHasDefault(const char* table, bool ipv6) {
    if (!table) return false;
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string iface, destination, prefix, mask, flags, skip;
        if (ipv6) {
            // destination, its prefix length, source, its prefix, next hop, metric, references,
            // use, flags, interface
            std::string source, sourcePrefix, hop, metric, refs, use;
            if (!(fields >> destination >> prefix >> source >> sourcePrefix >> hop >> metric >> refs >> use >> flags >>
                  iface))
                continue;
            if (!AllZeroHex(destination) || !AllZeroHex(prefix)) continue;
        } else {
            // interface, destination, gateway, flags, references, use, metric, mask
            std::string gateway, refs, use, metric;
            if (!(fields >> iface >> destination >> gateway >> flags >> refs >> use >> metric >> mask)) continue;
            if (!AllZeroHex(destination) || !AllZeroHex(mask)) continue;
        }
        unsigned bits = unsigned(std::strtoul(flags.c_str(), nullptr, 16));
        if ((bits & kRouteUp) && !(bits & kRouteReject) && iface != "lo") return true;
    }
    return false;
}

bool Network_IsInternetConnected() {
    if (!HasUpInterfaceWithAddress()) return false;
    return RouteTableHasDefault(ReadWholeFile("/proc/net/route").c_str(), false) ||
           RouteTableHasDefault(ReadWholeFile("/proc/net/ipv6_route").c_str(), true);
}

// ---- Language, region, version ----------------------------------------------------------------

namespace {

char g_LanguageBuffer[16];
char g_RegionBuffer[16];

// The locale name that decides the messages' language, as POSIX orders the variables; an empty
// variable counts as unset.
const char* UserLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return nullptr;
}

bool IsPlainCLocale(const char* locale) {
    if (!locale) return true;
    size_t length = std::strcspn(locale, ".@");
    return (length == 1 && locale[0] == 'C') || (length == 5 && std::strncmp(locale, "POSIX", 5) == 0);
}

// Copies at most `limit` letters of `text` up to one of `stops` into the buffer.
void CopyPart(char (&buffer)[16], const char* text, const char* stops, size_t limit) {
    size_t length = std::min(std::strcspn(text, stops), limit);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

}  // namespace

const char* GetLocaleLanguage() {
    const char* locale = UserLocale();
    if (IsPlainCLocale(locale)) locale = "en_US";
    CopyPart(g_LanguageBuffer, locale, "_.@", 9);
    return g_LanguageBuffer;
}

const char* GetLocaleRegion() {
    const char* locale = UserLocale();
    if (IsPlainCLocale(locale)) locale = "en_US";
    const char* underscore = std::strchr(locale, '_');
    const char* stop = locale + std::strcspn(locale, ".@");
    if (!underscore || underscore > stop) g_RegionBuffer[0] = '\0';
    else CopyPart(g_RegionBuffer, underscore + 1, ".@", sizeof g_RegionBuffer - 1);
    return g_RegionBuffer;
}

double SystemVersionFromRelease(const char* release) {
    unsigned major = 0, minor = 0;
    if (!release || std::sscanf(release, "%u.%u", &major, &minor) != 2) return -1.0;
    return double(major) * 65536.0 + double(minor);
}

double GetSystemVersion() {
    utsname name;
    if (uname(&name) != 0) return -1.0;
    return SystemVersionFromRelease(name.release);
}

// ---- URLs --------------------------------------------------------------------------------------

void OpenURL_NormaliseSlashes(char* url) {
    for (char* p = url; *p; ++p)
        if (*p == '\\') *p = '/';
    size_t length = std::strlen(url);
    size_t i = 0;
    while (i + 1 < length) {
        if (url[i] != '/' || url[i + 1] != '/') {
            ++i;
            continue;
        }
        if (i > 0 && url[i - 1] == ':') {
            ++i;  // the pair after a scheme stays; look on after its first slash
            continue;
        }
        std::memmove(url + i, url + i + 1, length - i);  // the terminator moves too
        --length;
    }
}

double OpenURL(const char* url) {
    std::string text = url ? url : "";
    OpenURL_NormaliseSlashes(text.data());
    text.resize(std::strlen(text.c_str()));
    if (host::shell::OpenWithDesktop(text.c_str()) != 0) {
        g_DebugConsole.Output("OpenURL: ShellExecute failed\n");
        return 1.0;
    }
    return 0.0;
}

// ---- Adapter, machine, window ------------------------------------------------------------------

int32_t OSInfo_FillAdapterMap() {
    host::gpu::AdapterDesc desc;
    if (GR_D3D_Device) {
        host::gpu::Ref<host::gpu::Adapter> adapter;
        if (!host::gpu::failed(GR_D3D_Device->getAdapter(&adapter)) && adapter) adapter->getDesc(&desc);
    }
    int32_t map = BuildDsMap(0);
    DsMap_AddString(map, "video_adapter_description", desc.description);
    DsMap_AddReal(map, "video_adapter_vendorid", desc.vendorId);
    DsMap_AddReal(map, "video_adapter_deviceid", desc.deviceId);
    DsMap_AddReal(map, "video_adapter_subsysid", desc.subsystemId);
    DsMap_AddReal(map, "video_adapter_revision", desc.revision);
    DsMap_AddReal(map, "video_adapter_dedicatedvideomemory", double(desc.dedicatedVideoMemory));
    DsMap_AddReal(map, "video_adapter_dedicatedsystemmemory", double(desc.dedicatedSystemMemory));
    DsMap_AddReal(map, "video_adapter_sharedsystemmemory", double(desc.sharedSystemMemory));
    const std::pair<const char*, void*> objects[] = {
        {"video_d3d11_device", GR_D3D_Device},
        {"video_d3d11_context", GR_D3D_Context},
        {"video_d3d11_swapchain", g_SwapChain},
    };
    for (const auto& [key, object] : objects) {
        RValue value;
        value.ptr = object;
        value.flags = 0;
        value.kind = VALUE_PTR;
        DsMap_AddValue(map, key, &value);
    }
    return map;
}

char* GetMachineGuid() {
    std::string text = ReadWholeFile(g_MachineIdPath);
    text.erase(text.find_last_not_of(" \t\r\n") + 1);
    return MemoryManager_Strdup(text.empty() ? "NOT SUPPORTED" : text.c_str());
}

bool Window_HasFocus() { return g_MainWindow && g_MainWindow->HasFocus(); }
