#pragma once
// The script structs of the engine's bus effects: one class per effect type, each keeping the
// current values of its parameters (clamped by the type's table) and owning every engine
// effect made from it, one per bus slot it has been put into. A parameter change reaches all
// of them. Created, changed and put into slots on the main thread; the collector may free
// them on its own thread, so their engine effects are handed over to the main thread, which
// destroys them at the next tick.
#include <cstdint>
#include <vector>

#include "Files/Base/VXObjectBase_Class.h"

// One parameter of a struct class, in parameter-index order.
struct AudioParameterRow {
    const char* name;
    double minimum;
    double maximum;
    double defaultValue;
    bool integer; // a stored value is rounded down
};

// The value a row stores: at most the maximum, then at least the minimum (a value that is not a
// number ends at the minimum), rounded down for integer rows.
double AudioParameter_Clamp(const AudioParameterRow& row, double value);

constexpr int32_t kAudioEffectTypeCount = 12;
constexpr int32_t kAudioEffectTypeEQ = 10;
constexpr int32_t kEQBandCount = 8;

class AudioEffectStruct : public VXObjectBase {
public:
    // Every value at its table default; no engine effect yet.
    explicit AudioEffectStruct(int32_t type);
    // Hands every engine effect made from the struct over for destruction.
    ~AudioEffectStruct() override;
    void Free(bool keepMap) override;
    void ThreadFree(bool keepMap, GCHandBackLists* batch) override;

    // One engine effect from the current values, remembered; -1 (not remembered) on failure.
    virtual int32_t CreateEngineEffect();
    // Clamps (a value that is not a number ends at the minimum), floors integer rows, stores,
    // and sends the value to every engine effect of the struct. The filters' frequency (index 1)
    // is limited by the output rate instead of the table's maximum.
    virtual void SetParameter(int32_t index, double value);
    // The rows of the struct's class.
    const AudioParameterRow* GetParameterTable(int32_t* count) const;
    const std::vector<double>& GetParameterValues() const { return values; }
    // Forgets one engine effect of the struct and destroys it (a bus slot was emptied); false
    // when the struct never made it.
    bool RemoveEngineEffect(int32_t handle);

    int32_t type;
    std::vector<double> values;
    std::vector<int32_t> engineEffects; // in creation order
};

// The equaliser: a bypass and eight band structs whose engine effects its own links.
class EQEffectStruct : public AudioEffectStruct {
public:
    // Bands from the parameter struct's "locut" .. "hicut" structs, or the equaliser's defaults.
    explicit EQEffectStruct(VXObjectBase* parameters);
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    int32_t CreateEngineEffect() override;

    AudioEffectStruct* bands[kEQBandCount] = {};
};

// The struct of an effect type (0 to 11) with the parameter struct's values where it has them
// (anywhere up its prototype chain), else the defaults; null for any other type.
AudioEffectStruct* AudioEffectStruct_Create(int32_t type, VXObjectBase* parameters);
