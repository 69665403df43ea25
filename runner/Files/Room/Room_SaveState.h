#pragma once
// The rooms section of a saved game: every live room with its settings, views, layers (their
// background, tilemap, sprite and tile elements) and its active and deactivated instances.
// Values go one after the other through the buffer's typed writes, each under the buffer's
// alignment. Saved games are files users can edit: the reader checks every count against the
// bytes left and every text for its end before it trusts them. Main thread only.
class IBuffer;

// Writes the section. A live room with a physics world raises "ERROR: game_save unavailable for
// rooms using physics" before anything is written, and the answer is false.
bool Room_WriteSavedRooms(IBuffer* buffer);
// The room steps of a load: the running room emptied (UI-layer instances kept), the live-room
// table rebuilt from the section, the current room taken from the restored room index, its
// pending layers and carried instances placed, the instances with ids of 0 or more mapped, the
// collision trees rebuilt. False when a room state is refused: that room is freed and its entry
// left empty; rooms read before it stay, and the room index follows the room left running.
bool GameState_ReadRooms(IBuffer* buffer);
