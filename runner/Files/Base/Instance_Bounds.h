#pragma once
// Instance bounding boxes and the shape tests behind every collision query: the oriented box
// of a rotated mask, instance against instance, and the whole-pixel switch.
#include <cstdint>

class CInstance;

// Bit 27 of the options chunk's flags: boxes on whole pixels, pre-tests with a margin of 1.
extern bool CollisionRoundedMode;

// The four corners of a mask box rotated with its instance: P0 top-left, P1 top-right,
// P2 bottom-right, P3 bottom-left (single precision). Separating-axis tests.
struct OrientedBox {
    float x[4], y[4];

    bool IntersectsQuad(const OrientedBox& quad) const;
    bool ContainsPoint(float px, float py) const;
    bool IntersectsSegment(float x1, float y1, float x2, float y2) const;
    // Scales the box's x values in place so that the ellipse becomes a circle of radius |ry|.
    bool IntersectsEllipse(float cx, float cy, float rx, float ry);
};

bool Collision_Instance(CInstance* a, CInstance* b, bool updateBoxes);
