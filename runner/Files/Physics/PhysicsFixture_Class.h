#pragma once
// Fixture definitions: a reusable shape with its material, made by scripts and bound to any number
// of instances. Definitions live in one process-wide table keyed by id (from 1, never reused).
//
// The system's kit holds at most 8 vertices per polygon; a convex polygon of up to 32 points is
// built as a fan of convex pieces from its first point, all bound under one runner fixture.
#include <box2d/b2_chain_shape.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>

#include <cstdint>
#include <vector>

class CInstance;

enum class PhysicsShapeKind { None, Circle, Edge, Polygon, Box, Chain };

class CPhysicsFixture {
public:
    static constexpr int32_t kMaxPolygonPoints = 32;

    float linearDamping = 0, angularDamping = 0;
    bool awake = true;
    bool kinematic = false;
    bool closedChain = false;
    int32_t id = 0;
    // Kit material; the filter's category and mask are decided at bind time, the group stays.
    float friction = 0.2f, restitution = 0, density = 0;
    bool sensor = false;
    int16_t group = 0;

    PhysicsShapeKind kind = PhysicsShapeKind::None;
    // Metres: polygon, chain and edge points.
    std::vector<b2Vec2> points;
    // The kit shapes of the last build (circle, edge, box or chain: one; polygon: its pieces).
    b2CircleShape circle;
    b2EdgeShape edge;
    b2ChainShape chain;
    std::vector<b2PolygonShape> pieces;

    void SetCircleShape(float radius);
    void SetBoxShape(float halfWidth, float halfHeight);
    void SetEdgeShape(float x1, float y1, float x2, float y2);
    void SetPolygonShape();
    void SetChainShape(bool closed);
    // Raises its own errors for a missing shape and a concave polygon; false when refused.
    bool AddPoint(float x, float y);
    // Turns the stored points into kit shapes before a bind; false (after the error) when a
    // polygon is too small or degenerate.
    bool BuildShape(const CInstance* instance);
    // The shapes a bind makes fixtures from.
    std::vector<const b2Shape*> Shapes() const;
    // Moves every shape by (dx, dy) metres.
    void Translate(float dx, float dy);
};

CPhysicsFixture* CPhysicsFixture_Create();
CPhysicsFixture* CPhysicsFixture_Find(int32_t id);
bool CPhysicsFixture_Delete(int32_t id);
void CPhysicsFixture_ClearTable();

// Binds the definition to every live instance the target selects; the id of the last fixture.
int32_t Physics_BindFixture(CInstance* self, int32_t fixtureId, int32_t target, float offsetX, float offsetY);
