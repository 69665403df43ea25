#pragma once
// A collector proxy for a native record that holds script values (a layer's scripts and effect,
// a camera's scripts): it sits in the keep-alive container while its owner lives and marks the
// values the owner holds. The owner detaches it when it goes; the collector frees it later.
#include <cstdint>

#include "Files/Base/VXObjectBase_Class.h"

class GCValueProxy : public VXObjectBase {
public:
    static constexpr int kMaxValues = 3;

    // Unused values are null. Registered and put in the keep-alive container.
    GCValueProxy(RValue* a, RValue* b, RValue* c);
    ~GCValueProxy() override;
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    void Free(bool keepMap) override;
    void ThreadFree(bool keepMap, GCHandBackLists* batch) override;
    // Forgets the owner's values and leaves the keep-alive container.
    void DetachOwner();

private:
    RValue* m_values[kMaxValues];
};
