#pragma once
// The script structs of the engine's buses: "bypass" and "gain" and eight effect slots. A bus
// struct owns its engine bus; the main bus's struct is made at audio start-up and never
// collected. The collector may free a bus struct on its own thread: the struct then leaves the
// registry at once (under its lock) and its engine bus is handed over to the main thread, which
// destroys it at the next tick, as it does the engine effects of freed effect structs.
#include <cstdint>

#include "Files/Base/VXObjectBase_Class.h"

class AudioEffectStruct;
struct AudioParameterRow;

constexpr int32_t kAudioBusSlots = 8;

class AudioBusStruct : public VXObjectBase {
public:
    // For a bus that exists already; every value at its default, every slot empty.
    explicit AudioBusStruct(int32_t handle);
    // Leaves the registry and hands the engine bus over for destruction.
    ~AudioBusStruct() override;
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    void Free(bool keepMap) override;
    void ThreadFree(bool keepMap, GCHandBackLists* batch) override;

    // Null for an empty slot or one outside 0 to 7.
    AudioEffectStruct* GetEffect(int32_t slot) const;
    // Empties the slot (destroying the engine effect in it), then puts a new engine effect of
    // the struct there; null leaves the slot empty.
    void SetEffect(int32_t slot, AudioEffectStruct* effect);
    // Clamps as the table says, stores, and sends the value to the engine bus.
    void SetParameter(int32_t index, double value);
    static const AudioParameterRow* GetParameterTable(int32_t* count);
    const double* GetParameterValues() const { return values; }

    int32_t handle;
    double values[2];
    AudioEffectStruct* effects[kAudioBusSlots] = {};
};

// A new engine bus and its struct, entered in the registry; null when the engine refuses.
AudioBusStruct* Audio_CreateBusStruct();
void Audio_ForgetBusStruct(int32_t handle);
// The main bus's struct for its handle, else the registry's; null when none.
AudioBusStruct* Audio_FindBusStruct(int32_t handle);
// The struct of the main bus (handle 0), kept alive for the whole run.
void Audio_CreateMainBusStruct();
// Null before audio start-up, after shutdown and with audio off.
AudioBusStruct* GetMainAudioBusStruct();

// The engine effect of a freed effect struct, from any thread (freed bus structs hand their
// buses over themselves); destroyed on the main thread by the tick, or at shutdown, after which
// hand-overs are dropped.
void AudioStructs_HandOverEffect(int32_t handle);
void AudioStructs_DestroyHandedOver();
// At engine shutdown: destroys what was handed over, then takes no more (the engine's objects
// go with it) and forgets the registry and the main bus's struct.
void AudioStructs_Shutdown();
