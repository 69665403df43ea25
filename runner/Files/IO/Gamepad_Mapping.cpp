#include "Files/IO/Gamepad_Mapping.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "Files/Debug/Debug_Console.h"
#include "Files/IO/Gamepad_Class.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Win32/Win32_Paths.h"
#include "host/pad/Pad.h"

const char* const kMappingTargetNames[kMappingTargets] = {
    "a",      "b",        "x",      "y",      "leftshoulder", "rightshoulder", "lefttrigger", "righttrigger",
    "guide",  "start",    "leftstick", "rightstick", "dpup",  "dpdown",        "dpleft",      "dpright",
    "leftx",  "+leftx",   "-leftx", "lefty",  "+lefty",       "-lefty",        "rightx",      "+rightx",
    "-rightx", "righty",  "+righty", "-righty", "back",       "misc1",         "misc2",       "misc3",
    "misc4",  "paddle1",  "paddle2", "paddle3", "paddle4",    "touchpad",      "misc5",       "misc6"};

GamepadMapping* Gamepad_MappingDatabase = nullptr;

namespace {

char* Duplicate(const char* text) {
    size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}

bool IsStickAxis(int32_t t) { return t == 16 || t == 19 || t == 22 || t == 25; }
bool IsNegativeHalfTarget(int32_t t) { return t == 18 || t == 21 || t == 24 || t == 27; }

// Decimal digits from *p on, saturating instead of overflowing; p moves past them.
int32_t ReadNumber(const char*& p) {
    int64_t n = 0;
    while (*p >= '0' && *p <= '9') {
        n = n * 10 + (*p - '0');
        if (n > INT32_MAX) n = INT32_MAX;
        ++p;
    }
    return int32_t(n);
}

void ParseSource(MappingSource& s, const char* value) {
    const char* p = value;
    s.flags = *p == '-' ? kMappingNegative : (*p == '+' ? kMappingPositive : 0);
    if (s.flags) ++p;
    char kind = *p;
    if (kind != 'a' && kind != 'b' && kind != 'h') {
        g_OutputConsole.Output("Unable to parse gamepad mapping value - %s", value);
        return;
    }
    ++p;
    s.index = ReadNumber(p);
    if (kind == 'a') {
        s.kind = kMappingAxis;
        if (*p == '~') s.flags |= kMappingInverted;
    } else if (kind == 'b') {
        s.kind = kMappingButton;
    } else {
        s.kind = kMappingHat;
        // A hat without its direction mask names no direction.
        s.hatMask = 0;
        if (*p == '.') {
            ++p;
            s.hatMask = ReadNumber(p);
        }
    }
}

int32_t PlatformCode(const char* value) {
    if (strcasecmp(value, "windows") == 0) return kPlatformWindows;
    if (strcasecmp(value, "mac os x") == 0) return kPlatformMac;
    if (strcasecmp(value, "linux") == 0) return kPlatformLinux;
    if (strcasecmp(value, "android") == 0) return kPlatformAndroid;
    return kPlatformWindows;
}

bool ParseAndAdd(const char* line, tagIConsole& console) {
    GamepadMapping* m = GamepadMapping_Parse(line);
    if (!m) {
        console.Output("Unable to parse mapping string - %s\n", line);
        return false;
    }
    GamepadMapping_Add(m);
    return true;
}

// A line worth parsing: not empty and not a comment.
bool IsMappingLine(const char* line) { return line[0] != 0 && line[0] != '#'; }

}  // namespace

GamepadMapping::GamepadMapping(const char* guidText, const char* nameText)
    : guid(Duplicate(guidText)), name(Duplicate(nameText)) {}

GamepadMapping::~GamepadMapping() {
    delete[] guid;
    delete[] name;
}

char* GamepadMapping::ToString() const {
    std::string s = guid;
    s += ',';
    s += name;
    s += ",platform:";
    switch (platform) {
    case kPlatformMac: s += "Mac OS X"; break;
    case kPlatformAndroid: s += "android"; break;
    case kPlatformLinux: s += "linux"; break;
    default: s += "Windows"; break;
    }
    s += ',';
    for (int32_t t = 0; t < kMappingTargets; ++t) {
        const MappingSource& src = sources[t];
        if (src.kind == kMappingNone) continue;
        s += kMappingTargetNames[t];
        s += ':';
        if (src.flags & kMappingPositive) s += '+';
        else if (src.flags & kMappingNegative) s += '-';
        switch (src.kind) {
        case kMappingAxis:
            s += 'a' + std::to_string(src.index);
            if (src.flags & kMappingInverted) s += '~';
            break;
        case kMappingButton: s += 'b' + std::to_string(src.index); break;
        default: s += 'h' + std::to_string(src.index) + '.' + std::to_string(src.hatMask); break;
        }
        s += ',';
    }
    return Duplicate(s.c_str());
}

GamepadMapping* GamepadMapping_Parse(const char* line) {
    if (!line) return nullptr;
    std::string copy = line;
    size_t first = copy.find(',');
    if (first == std::string::npos) return nullptr;
    size_t second = copy.find(',', first + 1);
    if (second == std::string::npos) return nullptr;
    copy[first] = copy[second] = 0;
    auto* m = new GamepadMapping(copy.c_str(), copy.c_str() + first + 1);
    size_t pos = second + 1;
    while (pos <= copy.size()) {
        size_t end = copy.find(',', pos);
        if (end == std::string::npos) end = copy.size();
        copy[end] = 0;  // std::string keeps a zero byte at size()
        char* field = &copy[pos];
        char* colon = std::strchr(field, ':');
        if (!colon) break;
        *colon = 0;
        const char* key = field;
        const char* value = colon + 1;
        if (strcasecmp(key, "platform") == 0) {
            m->platform = PlatformCode(value);
        } else if (value[0]) {
            for (int32_t t = 0; t < kMappingTargets; ++t)
                if (strcasecmp(key, kMappingTargetNames[t]) == 0) {
                    ParseSource(m->sources[t], value);
                    break;
                }
        }
        pos = end + 1;
    }
    return m;
}

void GamepadMapping_Add(GamepadMapping* mapping) {
    mapping->ownedByDatabase = true;
    mapping->next = Gamepad_MappingDatabase;
    Gamepad_MappingDatabase = mapping;
}

int32_t GamepadMapping_LoadText(const char* text, int32_t length) {
    if (!text || length <= 0) return 0;
    std::string copy(text, size_t(length));
    copy += '\n';
    int32_t added = 0;
    size_t pos = 0;
    while (pos < copy.size()) {
        size_t end = copy.find_first_of("\r\n", pos);
        copy[end] = 0;
        const char* line = copy.c_str() + pos;
        // A zero byte inside the text ends that line early: the parser reads C strings.
        if (IsMappingLine(line) && ParseAndAdd(line, g_DebugConsole)) ++added;
        pos = end + 1;
    }
    return added;
}

int32_t GamepadMapping_LoadTable(const char* const* lines) {
    int32_t added = 0;
    for (; lines && *lines; ++lines)
        if (IsMappingLine(*lines) && ParseAndAdd(*lines, g_DebugConsole)) ++added;
    return added;
}

int32_t GamepadMapping_LoadFile(const char* name) {
    uint32_t size = 0;
    uint8_t* data = nullptr;
    if (FileExistsInSaveArea(name)) data = ReadSaveFile(name, &size);
    else if (FileExistsInBundle(name)) data = ReadBundleFile(name, &size);
    if (!data) return 0;
    int32_t added = size > uint32_t(INT32_MAX) ? 0 : GamepadMapping_LoadText(reinterpret_cast<const char*>(data), int32_t(size));
    MemoryManager_Free(data);
    return added;
}

namespace {
bool g_UserMappingsPending = false;

void LoadUserMappings() {
    g_UserMappingsPending = false;
    GamepadMapping_LoadFile("gamecontrollerdb.txt");
    if (const char* line = std::getenv("SDL_GAMECONTROLLERCONFIG"))
        if (GamepadMapping* m = GamepadMapping_Parse(line)) GamepadMapping_Add(m);
}
}  // namespace

void GamepadMapping_LoadDatabase() {
    GamepadMapping_LoadTable(BuiltinMappingTable());
    // Built-ins register while the data file is pre-scanned, before the game's name (and so
    // its save area) is known: the file and the environment line then wait for
    // GamepadMapping_LoadPending, which runs before any device looks a mapping up.
    if (GetSavePrePend()[0]) LoadUserMappings();
    else g_UserMappingsPending = true;
}

void GamepadMapping_LoadPending() {
    if (g_UserMappingsPending) LoadUserMappings();
}

void GamepadMapping_FormatGuid(const uint8_t* guid, char* out) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        out[2 * i] = kHex[guid[i] >> 4];
        out[2 * i + 1] = kHex[guid[i] & 15];
    }
    out[32] = 0;
}

void GamepadMapping_UsbGuid(uint16_t vendor, uint16_t product, uint8_t* out) {
    std::memset(out, 0, 16);
    out[0] = 3;
    out[4] = uint8_t(vendor);
    out[5] = uint8_t(vendor >> 8);
    out[8] = uint8_t(product);
    out[9] = uint8_t(product >> 8);
}

GamepadMapping* GamepadMapping_FindByGuid(const uint8_t* guid) {
    char text[33];
    GamepadMapping_FormatGuid(guid, text);
    for (GamepadMapping* m = Gamepad_MappingDatabase; m; m = m->next)
        if (m->platform == kCurrentPlatform && strcasecmp(m->guid, text) == 0) return m;
    return nullptr;
}

void GamepadMapping_FlagSources(const GamepadMapping* mapping, int32_t kind, uint8_t* flags, int32_t count) {
    for (const MappingSource& s : mapping->sources)
        if (s.kind == kind && s.index >= 0 && s.index < count) flags[s.index] = 1;
}

float getMappedPadValueForMappingInput(const GamepadMapping* mapping, int32_t target, const float* axes,
                                       int32_t axisCount, const float* buttons, int32_t buttonCount,
                                       const int32_t* hats, int32_t hatCount) {
    if (target < 0 || target >= kMappingTargets) return 0.0f;
    int32_t targets[3] = {target, -1, -1};
    int32_t n = 1;
    if (IsStickAxis(target)) {
        targets[0] = target + 1;
        targets[1] = target + 2;
        targets[2] = target;
        n = 3;
    }
    float floor = IsStickAxis(target) ? -1.0f : 0.0f;
    float sum = 0.0f;
    for (int32_t k = 0; k < n; ++k) {
        int32_t t = targets[k];
        const MappingSource& s = mapping->sources[t];
        if (s.kind == kMappingNone) continue;
        float v = 0.0f;
        switch (s.kind) {
        case kMappingAxis: {
            if (s.index < 0 || s.index >= axisCount) continue;
            float g = axes[s.index];
            if (s.flags & kMappingInverted) g = -g;
            if (s.flags & kMappingPositive) {
                if (g < 0.0f) continue;
                v = g;
            } else if (s.flags & kMappingNegative) {
                if (g > 0.0f) continue;
                v = -g;
            } else {
                if (g < -1.0f || g > 1.0f) continue;
                v = (g + 1.0f) / 2.0f;
            }
            break;
        }
        case kMappingButton:
            if (s.index < 0 || s.index >= buttonCount) continue;
            v = buttons[s.index];
            break;
        case kMappingHat:
            if (s.index < 0 || s.index >= hatCount) continue;
            v = (hats[s.index] & s.hatMask) != 0 ? 1.0f : 0.0f;
            break;
        default:
            g_DebugConsole.Output("Unhandled pEntry->type (%d) in getMappedPadValueForMappingInput()\n", s.kind);
            continue;
        }
        if (IsStickAxis(t)) sum += -1.0f + 2.0f * v;
        else if (IsNegativeHalfTarget(t)) sum += -v;
        else sum += v;
    }
    if (sum < floor) sum = floor;
    if (sum > 1.0f) sum = 1.0f;
    return sum;
}

void DInput_ApplyMapping(GamepadDevice* pad, const float* buttons, int32_t buttonCount, const float* axes,
                         int32_t axisCount, const int32_t* hats, int32_t hatCount) {
    // Standard buttons 0..27, then axes 0..3, as targets.
    static constexpr int32_t kButtonTargets[28] = {0,  1,  2,  3,  4,  5,  6,  7,  28, 9,  10, 11, 12, 13,
                                                   14, 15, 8,  29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39};
    static constexpr int32_t kAxisTargets[4] = {16, 19, 22, 25};
    const GamepadMapping* m = pad->mapping;
    std::vector<uint8_t> usedButtons(size_t(buttonCount > 0 ? buttonCount : 0)), usedAxes(size_t(axisCount > 0 ? axisCount : 0));
    GamepadMapping_FlagSources(m, kMappingButton, usedButtons.data(), buttonCount);
    GamepadMapping_FlagSources(m, kMappingAxis, usedAxes.data(), axisCount);
    std::vector<float> outButtons, outAxes;
    for (int32_t t : kButtonTargets)
        outButtons.push_back(getMappedPadValueForMappingInput(m, t, axes, axisCount, buttons, buttonCount, hats, hatCount));
    for (int32_t t : kAxisTargets)
        outAxes.push_back(getMappedPadValueForMappingInput(m, t, axes, axisCount, buttons, buttonCount, hats, hatCount));
    for (int32_t i = 0; i < buttonCount; ++i)
        if (!usedButtons[size_t(i)]) outButtons.push_back(buttons[i]);
    for (int32_t i = 0; i < axisCount; ++i)
        if (!usedAxes[size_t(i)]) outAxes.push_back(axes[i]);
    pad->Resize(int32_t(outButtons.size()), int32_t(outAxes.size()));
    pad->Update(outButtons.data(), outAxes.data());
}

// ---- The built-in table ---------------------------------------------------------------------

namespace {

const char* const kQuotedRows[] = {
    "03000000300f00000a01000000000000,3 In 1 Conversion Box,a:b2,b:b1,back:b9,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,"
    "dpup:h0.1,leftshoulder:b6,leftstick:b10,lefttrigger:b4,leftx:a0,lefty:a1,rightshoulder:b7,rightstick:b11,"
    "righttrigger:b5,rightx:a3,righty:a2,start:b8,x:b3,y:b0,platform:Windows",
    "03000000c82d00005106000000000000,8BitDo M30,a:b0,b:b1,back:b10,dpdown:+a2,dpleft:-a0,dpright:+a0,dpup:-a2,"
    "guide:b2,leftshoulder:b8,lefttrigger:b9,rightshoulder:b6,righttrigger:b7,start:b11,x:b3,y:b4,platform:Windows",
    "030000006d0400000bc2000000000000,Logitech WingMan Action Pad,a:b0,b:b1,back:b2,dpdown:h0.4,dpleft:h0.8,"
    "dpright:h0.2,dpup:h0.1,leftshoulder:b6,leftstick:b8,lefttrigger:a5~,leftx:a0,lefty:a1,rightshoulder:b7,"
    "rightstick:b5,righttrigger:a2~,start:b8,x:b3,y:b4,platform:Windows",
    "xinput,XInput Controller,a:b0,b:b1,back:b6,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b10,"
    "leftshoulder:b4,leftstick:b8,lefttrigger:a2,leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b9,righttrigger:a5,"
    "rightx:a3,righty:a4,start:b7,x:b2,y:b3,platform:Windows",
};

struct BuiltinTable {
    std::vector<std::string> texts;
    std::vector<const char*> lines;
};

// SDL's line with the runner's GUID for its vendor and product and no platform field.
std::string RewriteSdlLine(const host::pad::DatabaseLine& in) {
    std::string out;
    size_t comma = in.line.find(',');
    if (comma == std::string::npos) return in.line;
    if (in.hasIds) {
        uint8_t guid[16];
        char text[33];
        GamepadMapping_UsbGuid(in.vendor, in.product, guid);
        GamepadMapping_FormatGuid(guid, text);
        out = text;
    } else {
        out = in.line.substr(0, comma);
    }
    size_t pos = comma;
    while (pos < in.line.size()) {
        size_t end = in.line.find(',', pos + 1);
        if (end == std::string::npos) end = in.line.size();
        std::string field = in.line.substr(pos, end - pos);  // with its leading comma
        if (field.compare(0, 10, ",platform:") != 0 && field != ",") out += field;
        pos = end;
    }
    return out;
}

BuiltinTable& Table() {
    static BuiltinTable table = [] {
        BuiltinTable t;
        for (const host::pad::DatabaseLine& line : host::pad::ControllerDatabase()) t.texts.push_back(RewriteSdlLine(line));
        for (const char* row : kQuotedRows) t.lines.push_back(row);
        for (const std::string& text : t.texts) t.lines.push_back(text.c_str());
        t.lines.push_back(nullptr);
        return t;
    }();
    return table;
}

}  // namespace

const char* const* BuiltinMappingTable() { return Table().lines.data(); }
int32_t BuiltinMappingCount() { return int32_t(Table().lines.size()) - 1; }

void GamepadMapping_ClearDatabase() {
    g_UserMappingsPending = false;
    while (GamepadMapping* m = Gamepad_MappingDatabase) {
        Gamepad_MappingDatabase = m->next;
        delete m;
    }
}
