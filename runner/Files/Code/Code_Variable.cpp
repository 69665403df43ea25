#include "Files/Code/Code_Variable.h"

// No room holds instances yet, so no id or object index names one.
VXObjectBase* Instance_FindByIdOrObject(int64_t) { return nullptr; }
