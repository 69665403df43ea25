#pragma once
// Rollback input: the game's input definition (labels over input constants), this machine's
// devices packed bit by bit into a few bytes per frame, the per-player blocks that move on from
// frame to frame, and a player's input read back as a struct. Main thread only.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class VXObjectBase;

struct RollbackInputEntry {
    std::string label;
    int32_t key;
};

// A block of packed input bytes.
struct InputBlock {
    std::vector<uint8_t> bytes;

    uint8_t* Data() { return bytes.data(); }
    const uint8_t* Data() const { return bytes.data(); }
    uint32_t Size() const { return static_cast<uint32_t>(bytes.size()); }
    // A new zeroed block, only when the size differs (a block of the same size keeps its bytes).
    void Resize(uint32_t size);
    void Free();
    // Reads the key's width in bits at the running bit position, most significant bit first,
    // and advances the position by the width. Bits past the end of the block read as 0.
    uint32_t ReadBits(int32_t key, int32_t* bitPosition) const;
};

// The most bytes of input one player may have: a session's input record holds no more.
constexpr int32_t ROLLBACK_INPUT_MAX_BYTES = 30;

// Input constants that are not keyboard keys.
constexpr int32_t ROLLBACK_KEY_MOUSE_X = 40960;        // room coordinates, 32 bits
constexpr int32_t ROLLBACK_KEY_MOUSE_Y = 40961;
constexpr int32_t ROLLBACK_KEY_WINDOW_MOUSE_X = 40962; // window pixels, 14 bits
constexpr int32_t ROLLBACK_KEY_WINDOW_MOUSE_Y = 40963;
constexpr int32_t ROLLBACK_KEY_WHEEL_UP = 40964;
constexpr int32_t ROLLBACK_KEY_WHEEL_DOWN = 40965;

// Sorted by key, ascending.
extern std::vector<RollbackInputEntry> g_RollbackInputDefinition;
// Packed bytes per player.
extern int32_t g_RollbackInputSize;
// Player id -> the mock entries in the order defined.
extern std::map<int32_t, std::vector<RollbackInputEntry>> g_RollbackMockInputs;
extern InputBlock g_RollbackLocalInput;
extern std::vector<InputBlock> g_RollbackCurrentInputs;
extern std::vector<InputBlock> g_RollbackPreviousInputs;
// players x input size bytes, player 0 first.
extern InputBlock g_RollbackLastInputs;
extern InputBlock g_RollbackNewInputs;
extern int32_t g_RollbackInputPlayers;

// The width in bits that an input constant packs into.
int32_t RollbackInput_KeyWidth(int32_t key);

void RollbackInput_SetDefaultDefinition();
// rollback_define_input's struct (its members in member-map order); errors are script errors.
void RollbackInput_Define(VXObjectBase* definition);
void RollbackInput_DefineMock(int32_t playerId, VXObjectBase* definition);
void RollbackInput_SortDefinition();
int32_t RollbackInput_GetInputSize();
// False, with a script error naming both sizes, when the definition packs more bytes per
// player than a session can carry; the game must then not be created.
bool RollbackInput_CheckSize();
void RollbackInput_ResizeBuffers(int32_t players);
InputBlock* RollbackInput_PackLocal();
InputBlock* RollbackInput_NewInputs();
InputBlock* RollbackInput_LastInputs();
void RollbackInput_AdvanceFrame();
// A new plain object with the player's input members (empty after an out-of-range error).
VXObjectBase* RollbackInput_GetPlayerInput(int32_t playerId, bool mock);
// The values set so far in one read of a player's input, by label.
using RollbackInputLabelTable = std::vector<std::pair<std::string, float>>;
// Sets the object's member unless the table already holds a nonzero value for the label.
void RollbackInput_SetMember(RollbackInputLabelTable* table, VXObjectBase* object, const std::string& label,
                             float value);
void RollbackInput_Reset();
