#pragma once
// The controller-mapping database: lines in the SDL game-controller mapping format that name,
// for each of 40 standard inputs, the raw button, axis or hat of a device (known by its
// 16-byte GUID) that drives it. Built once at start (built-in table, "gamecontrollerdb.txt",
// the environment line) and only grown afterwards; lookups walk from the newest entry.
// Mapping text comes from files the game can write, the environment and scripts: the parser
// works on its own copy and never reads past it. Main thread only.
#include <cstdint>

class GamepadDevice;

constexpr int32_t kMappingTargets = 40;
enum MappingKind : int32_t { kMappingNone = 0, kMappingAxis = 1, kMappingButton = 2, kMappingHat = 3 };
constexpr int32_t kMappingPositive = 1, kMappingNegative = 2, kMappingInverted = 4;
constexpr int32_t kPlatformWindows = 0, kPlatformMac = 1, kPlatformAndroid = 4, kPlatformLinux = 6;
// The platform code new mappings take and lookups match.
constexpr int32_t kCurrentPlatform = kPlatformWindows;

// The key names of the 40 targets, in target order.
extern const char* const kMappingTargetNames[kMappingTargets];

struct MappingSource {
    int32_t kind = kMappingNone;
    int32_t index = -1;
    int32_t hatMask = -1;
    int32_t flags = 0;
};

struct GamepadMapping {
    GamepadMapping* next = nullptr;
    char* guid = nullptr;
    char* name = nullptr;
    int32_t platform = kCurrentPlatform;
    bool ownedByDatabase = false;
    MappingSource sources[kMappingTargets];

    GamepadMapping(const char* guidText, const char* nameText);
    ~GamepadMapping();
    GamepadMapping(const GamepadMapping&) = delete;
    GamepadMapping& operator=(const GamepadMapping&) = delete;
    // A new text (delete[]) in mapping-line form, ending with a comma.
    char* ToString() const;
};

extern GamepadMapping* Gamepad_MappingDatabase;

// Null when the line has fewer than two commas. Not added to the database.
GamepadMapping* GamepadMapping_Parse(const char* line);
// Puts the mapping at the front of the database, owned by it.
void GamepadMapping_Add(GamepadMapping* mapping);
int32_t GamepadMapping_LoadText(const char* text, int32_t length);
int32_t GamepadMapping_LoadFile(const char* name);
int32_t GamepadMapping_LoadTable(const char* const* lines);
// The start-up load: the built-in table, "gamecontrollerdb.txt", then the environment line.
// Before the save area is known, the last two wait for GamepadMapping_LoadPending.
void GamepadMapping_LoadDatabase();
void GamepadMapping_LoadPending();
GamepadMapping* GamepadMapping_FindByGuid(const uint8_t* guid);
// 32 lower-case hexadecimal digits and a zero byte into out (33 bytes).
void GamepadMapping_FormatGuid(const uint8_t* guid, char* out);
// The GUID of a USB device: bus type 3, then vendor and product (little-endian), the rest 0.
void GamepadMapping_UsbGuid(uint16_t vendor, uint16_t product, uint8_t* out);
void GamepadMapping_FlagSources(const GamepadMapping* mapping, int32_t kind, uint8_t* flags, int32_t count);
float getMappedPadValueForMappingInput(const GamepadMapping* mapping, int32_t target, const float* axes,
                                       int32_t axisCount, const float* buttons, int32_t buttonCount,
                                       const int32_t* hats, int32_t hatCount);
// The standard layout of a mapped device from its raw values.
void DInput_ApplyMapping(GamepadDevice* pad, const float* buttons, int32_t buttonCount, const float* axes,
                         int32_t axisCount, const int32_t* hats, int32_t hatCount);

// The built-in lines followed by SDL's database of this platform (GUIDs rewritten to the USB
// form, platform fields dropped), ending with a null entry. Built on first use.
const char* const* BuiltinMappingTable();
int32_t BuiltinMappingCount();
// Tests: empties the database (the entries are freed).
void GamepadMapping_ClearDatabase();
