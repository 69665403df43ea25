#pragma once
// A player's preferences struct as one serialised value in a preferences record, and back.
#include <cstdint>

struct RValue;
struct RollbackPrefsRecord;

// Serialises the value into the record (present from then on). A value longer than the
// record's data keeps its size in the record but nothing of its bytes: every backend refuses
// such a size, so it can never be sent or read back.
void RollbackPrefs_FromStruct(const RValue* value, RollbackPrefsRecord* record);
// out (released first) holds the value read back from the record, or undefined when the record
// holds none.
void RollbackPrefs_ToStruct(const RollbackPrefsRecord& record, RValue* out);
// out (released first) holds the player-info struct of rollback_get_info.
void Rollback_GetPlayerInfoStruct(int32_t player, RValue* out);

void Rollback_RegisterFunctions();
void Rollback_RegisterVariables();
