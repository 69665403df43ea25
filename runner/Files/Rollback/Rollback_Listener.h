#pragma once
// The engine's session listener: saves, loads, logs and compares game states for the backends,
// runs a frame again for the sync test and turns session events into log lines, player
// bookkeeping and the script's rollback event. Also the players of a rollback game: their info
// entries, their player objects, and the summary of a saved state. Main thread only.
#include <cstdint>

#include "Files/Rollback/Rollback_Session.h"

struct CRoomLayer;
struct RValue;
class VXObjectBase;

namespace Rollback {

class KWSessionListener : public SessionListener {
public:
    bool SaveState(uint8_t** bytes, int32_t* size, uint8_t** idList, int32_t* idListSize) override;
    bool CompressState(const uint8_t* bytes, int32_t size, uint8_t** out, int32_t* outSize) override;
    bool LoadState(const uint8_t* bytes, int32_t size, const uint8_t* idList, int32_t idListSize) override;
    bool DecompressState(const uint8_t* bytes, int32_t size, uint8_t** out, int32_t* outSize) override;
    bool LogState(const char* label, const uint8_t* bytes, int32_t size) override;
    bool CompareStates(const uint8_t* base, int32_t baseSize, const uint8_t* rollback, int32_t rollbackSize) override;
    uint8_t* Allocate(int32_t size) override;
    void Release(void* block) override;
    bool AdvanceFrame() override;
    bool OnEvent(const SessionEvent& event) override;
    bool ArePlayersReady() override;
};

} // namespace Rollback

Rollback::KWSessionListener* Rollback_GetListener();

// Makes or refreshes the player's info entry and its avatar sprite; answers the sprite.
int32_t Rollback_AddPlayerInfo(int32_t player, bool guest);
void Rollback_SetPlayerState(int32_t player, const char* text);
void Rollback_CreatePlayerObjects();
void Rollback_CreatePlayerObject(CRoomLayer* layer, int32_t player);
void Rollback_PrintStateSummary(const uint8_t* bytes, int32_t size);
// out (released first) holds a new empty script struct; answers it.
VXObjectBase* Rollback_NewStruct(RValue* out);
