#pragma once
// A layer record of the data-file writer with its name, id, kind and depth, the rest default.
#include <cstdint>

#include "datafile/RoomWriter.h"

inline datafile::RoomLayer Layer(const char* name, int32_t id, datafile::LayerKind kind, int32_t depth) {
    datafile::RoomLayer l;
    l.name = name;
    l.id = id;
    l.kind = kind;
    l.depth = depth;
    return l;
}
