#pragma once
// The kit world's debug drawer: kit shapes, joints, boxes, pairs and centres drawn with the
// runner's primitives in the kit's colours, each call restoring the draw colour it found.
#include <box2d/b2_draw.h>

class CPhysicsWorld;

class CPhysicsDebugRender : public b2Draw {
public:
    explicit CPhysicsDebugRender(CPhysicsWorld* world) : m_world(world) {}
    void DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) override;
    void DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2& axis, const b2Color& colour) override;
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) override;
    void DrawTransform(const b2Transform& xf) override;
    // Single points are not part of the runner's debug view.
    void DrawPoint(const b2Vec2&, float, const b2Color&) override {}

private:
    CPhysicsWorld* m_world;
};

// The runner colour of a kit colour: channels times 256, truncated, at most 255.
int32_t PhysicsDebug_Colour(const b2Color& colour);
// The script's debug flags (1 shapes, 2 joints, 4 centres, 8 boxes, 64 pairs) as kit draw bits.
uint32_t PhysicsDebug_KitFlags(int32_t scriptFlags);

class b2Body;
// The body's fixtures and joints in the current draw colour, in pixels.
void PhysicsBody_DrawDebug(b2Body* body, float pixelsPerMetre);
// The nearest hit of the segment (metres) on the body's fixtures, with its normal and fraction.
bool PhysicsBody_RayCast(b2Body* body, float x1, float y1, float x2, float y2, float maxFraction, float* normalX,
                         float* normalY, float* fraction);
