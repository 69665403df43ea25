#pragma once
// The layer effects manager: the effect definitions, the hidden instance constructor scripts run
// with, the pool of temporary surfaces filters draw through, and the per-step and per-room
// driving of the effects on room layers. One instance, g_EffectsManager. Main thread only.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class CInstance;
class CRoom;
struct CRoomLayer;
struct EffectInfo;
class EffectInstance;

struct TempSurface {
    int32_t width, height;
    int32_t surface;
    int32_t lastRelease; // frameCounter when last released; -1 when made
    uint8_t inUse;
};

class EffectsManager {
public:
    // The definition of a name: the FEDS entry, else a global "<name>_info" text, else one made
    // up from the name; made and registered on first use.
    EffectInfo* GetInfo(const char* name);
    // Enters a definition under a key the map takes over (a memory-manager block); a name
    // present before is replaced and its definition freed.
    void RegisterInfo(char* key, EffectInfo* info);
    // The registered definition, null when none (no lookup beyond the map).
    EffectInfo* FindInfo(const char* name) const;

    // Null when the definition's shader or script does not exist or it is of neither kind.
    EffectInstance* CreateEffectInstance(const char* name);

    // Game start and restart: the hidden instance, then the effects of every room's layers.
    void Init();
    void SetupLayerEffect(CRoom* room, CRoomLayer* layer);
    // Once per step: steps the room's enabled effects, ages the temporary surfaces.
    void StepLayerEffects(CRoom* room);
    // Game end and before a restart: every layer's effect dropped, surfaces freed.
    void Cleanup();

    int32_t AcquireTempSurface(int32_t width, int32_t height);
    void ReleaseTempSurface(int32_t surface);

    // Shutdown and tests: every definition freed as well.
    void FreeInfos();

    std::unordered_map<std::string, EffectInfo*> infos;
    CInstance* hiddenInstance = nullptr;
    int32_t hiddenSlot = -1; // its slot in the collector's table
    int32_t frameCounter = 0;
    std::vector<TempSurface*> tempSurfaces;
    uint8_t initialised = 0;
};

extern EffectsManager g_EffectsManager;

// Puts the effect instances behind the fx built-ins (Effects_Services).
void EffectsManager_InstallServices();

// Calls the method `name` of every effect of the room (null: the current room), only of
// visible layers when asked.
void LayerEffects_CallMethod(const char* name, CRoom* room, bool onlyVisible);
