#pragma once
// Paths for tests, made through the path table as scripts make them.
#include <vector>

#include "Files/Path/Path_Main.h"

// A new path of the given kind (0 straight, 1 smooth) through the points; open unless asked.
inline int32_t MakePath(const std::vector<PathPoint>& points, bool closed = false, int32_t kind = 0,
                        int32_t precision = 4) {
    int32_t index = Path_Add();
    CPathAsset* path = Path_GetByIndex(index);
    path->SetKind(kind);
    path->SetClosed(closed);
    path->SetPrecision(precision);
    for (const PathPoint& p : points) path->AddPoint(p.x, p.y, p.speed);
    return index;
}
