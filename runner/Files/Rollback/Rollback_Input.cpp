// Rollback input: definitions, packing this machine's devices and reading players' inputs.
#include "Files/Rollback/Rollback_Input.h"

#include <algorithm>
#include <cstring>

#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Graphics_API/Graphics_Port.h"
#include "Files/IO/Gamepad_Class.h"
#include "Files/IO/Gamepad_XInput.h"
#include "Files/IO/IO_Main.h"

std::vector<RollbackInputEntry> g_RollbackInputDefinition;
int32_t g_RollbackInputSize = 0;
std::map<int32_t, std::vector<RollbackInputEntry>> g_RollbackMockInputs;
InputBlock g_RollbackLocalInput;
std::vector<InputBlock> g_RollbackCurrentInputs;
std::vector<InputBlock> g_RollbackPreviousInputs;
InputBlock g_RollbackLastInputs;
InputBlock g_RollbackNewInputs;
int32_t g_RollbackInputPlayers = 0;

namespace {

bool IsMouseButton(int32_t key) { return key >= 1 && key <= 5; }
bool IsGamepadAnalogueButton(int32_t key) { return key == 32775 || key == 32776; }
bool IsGamepadButton(int32_t key) {
    return (key >= 32769 && key <= 32774) || (key >= 32777 && key <= 32784);
}
bool IsGamepadAxis(int32_t key) { return key >= 32785 && key <= 32788; }

// Gamepad device 0, or null when the machine has none.
GamepadDevice* Pad() { return g_GamepadCount > 0 ? Gamepad_Slot(0) : nullptr; }

int32_t RoomMouse(bool wantY, int32_t wx, int32_t wy) {
    int32_t rx = 0, ry = 0;
    View_WindowToRoom(wx, wy, &rx, &ry, true);
    return wantY ? ry : rx;
}

// This machine's packed value of one input constant (before cutting to its width).
uint32_t LocalValue(int32_t key) {
    if (IsMouseButton(key)) return IO_MouseButtonDown(key, 0) ? 1u : 0u;
    if (IsGamepadButton(key)) {
        GamepadDevice* pad = Pad();
        return pad && pad->ButtonCheck(TranslateGamepadButton(0, key)) ? 1u : 0u;
    }
    if (IsGamepadAnalogueButton(key)) {
        GamepadDevice* pad = Pad();
        if (!pad) return 0;
        return static_cast<uint32_t>(static_cast<int32_t>(pad->ButtonValue(TranslateGamepadButton(0, key)) * 250.0));
    }
    if (IsGamepadAxis(key)) {
        GamepadDevice* pad = Pad();
        if (!pad) return 0;
        const double v = pad->AxisValue(Gamepad_AxisIndex(0, key));
        return static_cast<uint32_t>(static_cast<int32_t>((v + 1.0) * 500.0 * 0.5));
    }
    switch (key) {
    case ROLLBACK_KEY_MOUSE_X: return static_cast<uint32_t>(RoomMouse(false, g_FrameInput.mouseX, 0));
    case ROLLBACK_KEY_MOUSE_Y: return static_cast<uint32_t>(RoomMouse(true, 0, g_FrameInput.mouseY));
    case ROLLBACK_KEY_WINDOW_MOUSE_X: return static_cast<uint32_t>(g_FrameInput.mouseX);
    case ROLLBACK_KEY_WINDOW_MOUSE_Y: return static_cast<uint32_t>(g_FrameInput.mouseY);
    case ROLLBACK_KEY_WHEEL_UP: return IO_MouseWheelUp(0) ? 1u : 0u;
    case ROLLBACK_KEY_WHEEL_DOWN: return IO_MouseWheelDown(0) ? 1u : 0u;
    default: return IO_KeyDown(key) ? 1u : 0u;
    }
}

bool BitAt(const InputBlock& block, int32_t position) {
    if (position < 0 || static_cast<uint32_t>(position / 8) >= block.Size()) return false;
    return (block.Data()[position / 8] >> (position % 8)) & 1u;
}

// Stores the low `width` bits of value at the bit position, most significant first.
void WriteBits(InputBlock* block, int32_t* position, int32_t width, uint32_t value) {
    for (int32_t k = width - 1; k >= 0; --k, ++*position) {
        if (!((value >> k) & 1u)) continue;
        const int32_t p = *position;
        if (static_cast<uint32_t>(p / 8) < block->Size()) block->Data()[p / 8] |= static_cast<uint8_t>(1u << (p % 8));
    }
}

// Keeps the input size in step with the definition however a definition call ends (a script
// error thrown out of it included).
struct DefinitionFinisher {
    int32_t* totalBits;
    ~DefinitionFinisher() {
        RollbackInput_SortDefinition();
        g_RollbackInputSize = (*totalBits + 7) / 8;
    }
};

// Appends one definition entry for a real key value; false after an error.
bool PushDefinitionEntry(const char* label, const RValue* value, int32_t* totalBits) {
    const int32_t key = Real_ToInt32(value->real);
    for (const RollbackInputEntry& e : g_RollbackInputDefinition) {
        if (e.key == key) {
            RaiseRuntimeError("Input definition contains constant %d twice which is not allowed.", key);
            return false;
        }
    }
    *totalBits += RollbackInput_KeyWidth(key);
    g_DebugConsole.Output("Pushing '%s' with keycode '%d' to input definition, size %d bits.\n", label, key,
                          *totalBits);
    g_RollbackInputDefinition.push_back({label, key});
    return true;
}

const char* const kDefaultLabels[] = {"w", "a", "s", "d", "z", "x", "c", "space", "up", "left", "down", "right"};
const int32_t kDefaultKeys[] = {87, 65, 83, 68, 90, 88, 67, 32, 38, 37, 40, 39};

} // namespace

void InputBlock::Resize(uint32_t size) {
    if (size != bytes.size()) bytes.assign(size, 0);
}

void InputBlock::Free() { std::vector<uint8_t>().swap(bytes); }

uint32_t InputBlock::ReadBits(int32_t key, int32_t* bitPosition) const {
    const int32_t width = RollbackInput_KeyWidth(key);
    uint32_t value = 0;
    for (int32_t k = 0; k < width; ++k, ++*bitPosition) value = (value << 1) | (BitAt(*this, *bitPosition) ? 1u : 0u);
    return value;
}

int32_t RollbackInput_KeyWidth(int32_t key) {
    if (IsGamepadAnalogueButton(key)) return 8; // holds 250
    if (IsGamepadAxis(key)) return 9;           // holds 500
    if (key == ROLLBACK_KEY_MOUSE_X || key == ROLLBACK_KEY_MOUSE_Y) return 32;
    if (key == ROLLBACK_KEY_WINDOW_MOUSE_X || key == ROLLBACK_KEY_WINDOW_MOUSE_Y) return 14; // holds 16000
    return 1;
}

void RollbackInput_SetDefaultDefinition() {
    if (!g_RollbackInputDefinition.empty()) return;
    for (size_t i = 0; i < sizeof kDefaultKeys / sizeof kDefaultKeys[0]; ++i)
        g_RollbackInputDefinition.push_back({kDefaultLabels[i], kDefaultKeys[i]});
    RollbackInput_SortDefinition();
    g_RollbackInputSize = static_cast<int32_t>((g_RollbackInputDefinition.size() + 7) / 8);
}

void RollbackInput_Define(VXObjectBase* definition) {
    if (!definition || !definition->m_members) {
        RaiseRuntimeError("Empty input definition.");
        return;
    }
    g_RollbackInputDefinition.clear();
    int32_t totalBits = 0;
    DefinitionFinisher finish{&totalBits};
    const MemberMap* map = definition->m_members;
    for (int32_t i = 0; i < map->capacity; ++i) {
        const MemberMapEntry& entry = map->entries[i];
        if (entry.hash <= 0 || !entry.value) continue;
        const char* label = Variable_NameOfSlot(entry.key);
        const RValue* value = entry.value;
        if (value->kind == VALUE_REAL) {
            if (!PushDefinitionEntry(label, value, &totalBits)) return;
        } else if (value->kind == VALUE_ARRAY) {
            const RValueArray* array = value->arr;
            for (int32_t k = 0; array && k < array->length; ++k) {
                const RValue* item = &array->items[k];
                if (item->kind != VALUE_REAL) {
                    RaiseRuntimeError("Input definition with label %s is not a real value or array of reals.", label);
                    return;
                }
                if (!PushDefinitionEntry(label, item, &totalBits)) return;
            }
        } else {
            RaiseRuntimeError("Input definition with label %s is not a real value or array of reals.", label);
            return;
        }
    }
}

void RollbackInput_DefineMock(int32_t playerId, VXObjectBase* definition) {
    if (!definition || !definition->m_members) {
        RaiseRuntimeError("Empty mock input definition for player_id %d.", playerId);
        return;
    }
    std::vector<RollbackInputEntry> entries;
    const MemberMap* map = definition->m_members;
    for (int32_t i = 0; i < map->capacity; ++i) {
        const MemberMapEntry& entry = map->entries[i];
        if (entry.hash <= 0 || !entry.value) continue;
        const char* label = Variable_NameOfSlot(entry.key);
        if (entry.value->kind != VALUE_REAL) RaiseRuntimeError("Mock definition contains non-real value.");
        const int32_t key = Real_ToInt32(RValue_ToReal(entry.value));
        g_DebugConsole.Output("Pushing '%s' with keycode '%d' to mock input definition for player_id %d.\n", label,
                              key, playerId);
        entries.push_back({label, key});
    }
    g_RollbackMockInputs[playerId] = std::move(entries);
}

void RollbackInput_SortDefinition() {
    std::stable_sort(g_RollbackInputDefinition.begin(), g_RollbackInputDefinition.end(),
                     [](const RollbackInputEntry& a, const RollbackInputEntry& b) { return a.key < b.key; });
}

int32_t RollbackInput_GetInputSize() { return g_RollbackInputSize; }

bool RollbackInput_CheckSize() {
    if (g_RollbackInputSize <= ROLLBACK_INPUT_MAX_BYTES) return true;
    RaiseRuntimeError("Rollback input definition needs %d bytes per player, more than the %d bytes a session can carry.",
                      g_RollbackInputSize, ROLLBACK_INPUT_MAX_BYTES);
    return false;
}

void RollbackInput_ResizeBuffers(int32_t players) {
    if (players < 0) players = 0;
    g_RollbackInputPlayers = players;
    const uint32_t size = static_cast<uint32_t>(std::max(g_RollbackInputSize, 0));
    g_RollbackLocalInput.Resize(size);
    for (std::vector<InputBlock>* list : {&g_RollbackCurrentInputs, &g_RollbackPreviousInputs}) {
        list->resize(static_cast<size_t>(players));
        for (InputBlock& block : *list) block.Resize(size);
    }
    g_RollbackLastInputs.Resize(size * static_cast<uint32_t>(players));
    g_RollbackNewInputs.Resize(size * static_cast<uint32_t>(players));
}

InputBlock* RollbackInput_PackLocal() {
    std::fill(g_RollbackLocalInput.bytes.begin(), g_RollbackLocalInput.bytes.end(), 0);
    int32_t position = 0;
    for (const RollbackInputEntry& entry : g_RollbackInputDefinition)
        WriteBits(&g_RollbackLocalInput, &position, RollbackInput_KeyWidth(entry.key), LocalValue(entry.key));
    return &g_RollbackLocalInput;
}

InputBlock* RollbackInput_NewInputs() { return &g_RollbackNewInputs; }
InputBlock* RollbackInput_LastInputs() { return &g_RollbackLastInputs; }

void RollbackInput_AdvanceFrame() {
    const size_t size = static_cast<size_t>(std::max(g_RollbackInputSize, 0));
    for (int32_t p = 0; p < g_RollbackInputPlayers; ++p) {
        const size_t offset = static_cast<size_t>(p) * size;
        auto copy = [&](const InputBlock& from, std::vector<InputBlock>& to) {
            if (static_cast<size_t>(p) >= to.size()) return;
            InputBlock& block = to[static_cast<size_t>(p)];
            const size_t n = std::min({size, static_cast<size_t>(block.Size()),
                                       from.bytes.size() > offset ? from.bytes.size() - offset : 0});
            if (n > 0) std::memcpy(block.Data(), from.Data() + offset, n);
        };
        copy(g_RollbackLastInputs, g_RollbackPreviousInputs);
        copy(g_RollbackNewInputs, g_RollbackCurrentInputs);
    }
    const size_t n = std::min(g_RollbackNewInputs.bytes.size(), g_RollbackLastInputs.bytes.size());
    if (n > 0) std::memcpy(g_RollbackLastInputs.Data(), g_RollbackNewInputs.Data(), n);
}

void RollbackInput_SetMember(RollbackInputLabelTable* table, VXObjectBase* object, const std::string& label,
                             float value) {
    for (auto& [name, recorded] : *table) {
        if (name != label) continue;
        if (recorded != 0) return;
        recorded = value;
        object->AddNamedReal(label.c_str(), value, 0);
        return;
    }
    table->emplace_back(label, value);
    object->AddNamedReal(label.c_str(), value, 0);
}

namespace {

void SetDeviceTriple(VXObjectBase* object, const std::string& label, bool down, bool pressed, bool released) {
    object->AddNamedBool(label.c_str(), down, 0);
    object->AddNamedBool((label + "_pressed").c_str(), pressed, 0);
    object->AddNamedBool((label + "_released").c_str(), released, 0);
}

// A mock player's inputs straight from this machine's devices.
void SetMockMembers(VXObjectBase* object, const std::vector<RollbackInputEntry>& entries) {
    GamepadDevice* pad = Pad();
    for (const RollbackInputEntry& entry : entries) {
        const int32_t key = entry.key;
        const char* label = entry.label.c_str();
        if (IsMouseButton(key)) {
            SetDeviceTriple(object, entry.label, IO_MouseButtonDown(key, 0), IO_MouseButtonPressed(key, 0),
                            IO_MouseButtonReleased(key, 0));
        } else if (IsGamepadButton(key)) {
            if (!pad) continue;
            const int32_t button = TranslateGamepadButton(0, key);
            SetDeviceTriple(object, entry.label, pad->ButtonCheck(button), pad->ButtonPressed(button),
                            pad->ButtonReleased(button));
        } else if (IsGamepadAnalogueButton(key)) {
            if (pad) object->AddNamedReal(label, pad->ButtonValue(TranslateGamepadButton(0, key)), 0);
        } else if (IsGamepadAxis(key)) {
            if (pad) object->AddNamedReal(label, pad->AxisValue(Gamepad_AxisIndex(0, key)), 0);
        } else if (key == ROLLBACK_KEY_MOUSE_X || key == ROLLBACK_KEY_MOUSE_Y) {
            object->AddNamedInt(label, RoomMouse(key == ROLLBACK_KEY_MOUSE_Y, g_FrameInput.mouseX, g_FrameInput.mouseY),
                                0);
        } else if (key == ROLLBACK_KEY_WINDOW_MOUSE_X) {
            object->AddNamedInt(label, g_FrameInput.mouseX, 0);
        } else if (key == ROLLBACK_KEY_WINDOW_MOUSE_Y) {
            object->AddNamedInt(label, g_FrameInput.mouseY, 0);
        } else {
            SetDeviceTriple(object, entry.label, IO_KeyDown(key), IO_KeyPressed(key), IO_KeyReleased(key));
        }
    }
}

} // namespace

VXObjectBase* RollbackInput_GetPlayerInput(int32_t playerId, bool mock) {
    VXObjectBase* object = VXObjectBase_Create(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    if (playerId < 0 || playerId >= g_RollbackInputPlayers ||
        static_cast<size_t>(playerId) >= g_RollbackCurrentInputs.size() ||
        static_cast<size_t>(playerId) >= g_RollbackPreviousInputs.size()) {
        RaiseRuntimeError("Input player_id %d is out of range.", playerId);
        return object;
    }
    const InputBlock& current = g_RollbackCurrentInputs[static_cast<size_t>(playerId)];
    const InputBlock& previous = g_RollbackPreviousInputs[static_cast<size_t>(playerId)];
    RollbackInputLabelTable labels;
    int32_t position = 0;
    for (const RollbackInputEntry& entry : g_RollbackInputDefinition) {
        const int32_t key = entry.key;
        const int32_t start = position;
        const uint32_t value = current.ReadBits(key, &position);
        if (key == ROLLBACK_KEY_MOUSE_X || key == ROLLBACK_KEY_MOUSE_Y) {
            RollbackInput_SetMember(&labels, object, entry.label, static_cast<float>(static_cast<int32_t>(value)));
        } else if (key == ROLLBACK_KEY_WINDOW_MOUSE_X || key == ROLLBACK_KEY_WINDOW_MOUSE_Y) {
            RollbackInput_SetMember(&labels, object, entry.label, static_cast<float>(value));
        } else if (IsGamepadAnalogueButton(key)) {
            RollbackInput_SetMember(&labels, object, entry.label, static_cast<float>(value / 250.0));
        } else if (IsGamepadAxis(key)) {
            RollbackInput_SetMember(&labels, object, entry.label, static_cast<float>(value / 500.0 * 2.0 - 1.0));
        } else {
            const bool down = value != 0;
            const bool before = BitAt(previous, start);
            RollbackInput_SetMember(&labels, object, entry.label, down ? 1.0f : 0.0f);
            RollbackInput_SetMember(&labels, object, entry.label + "_pressed", down && !before ? 1.0f : 0.0f);
            RollbackInput_SetMember(&labels, object, entry.label + "_released", !down && before ? 1.0f : 0.0f);
        }
    }
    if (mock) {
        auto it = g_RollbackMockInputs.find(playerId);
        if (it != g_RollbackMockInputs.end()) SetMockMembers(object, it->second);
    }
    return object;
}

void RollbackInput_Reset() {
    g_RollbackMockInputs.clear();
    for (InputBlock& block : g_RollbackCurrentInputs) block.Free();
    for (InputBlock& block : g_RollbackPreviousInputs) block.Free();
    g_RollbackCurrentInputs.clear();
    g_RollbackPreviousInputs.clear();
    g_RollbackInputPlayers = 0;
}
