#pragma once
// Variable access by object, selector and target.
#include <cstdint>

class VXObjectBase;

// An instance id (100000 and up), or the first active instance of an object index; null when
// nothing matches.
VXObjectBase* Instance_FindByIdOrObject(int64_t idOrObject);
