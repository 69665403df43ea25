#pragma once
// Collected object classes of the script runtime and the object table.
#include <cstdint>

#include "Files/Base/VXObjectBase_Class.h"

struct RValueArray;

// The collected holder of one array record; the record is made with the holder and dies with it.
class GCArrayThing : public VXObjectBase {
public:
    GCArrayThing();
    ~GCArrayThing() override;

    RValueArray* m_array;
};

// Gives every collected object its slot.
struct GCObjectTable {
    static int32_t Add(VXObjectBase* object);
    static void Remove(VXObjectBase* object);
    static int32_t LiveCount();
    // Deletes every object still in the table (shutdown, and between tests).
    static void FreeAll();
};
