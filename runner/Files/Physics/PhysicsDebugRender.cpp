#include "Files/Physics/PhysicsDebugRender.h"

#include <box2d/b2_body.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_distance_joint.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_joint.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_pulley_joint.h>
#include <box2d/b2_world.h>

#include <algorithm>

#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Physics/PhysicsWorld_Class.h"

namespace {

// Draws in the colour, then puts back the draw colour that was set.
template <typename F>
void InColour(int32_t colour, F&& draw) {
    uint32_t saved = GR_GetDrawColour();
    GR_SetDrawColour(colour);
    draw();
    GR_SetDrawColour(static_cast<int32_t>(saved));
}

} // namespace

int32_t PhysicsDebug_Colour(const b2Color& c) {
    auto channel = [](float v) { return std::min(255, static_cast<int32_t>(v * 256.0f)); };
    return static_cast<int32_t>(Colour_MakeRGB(channel(c.r), channel(c.g), channel(c.b)));
}

uint32_t PhysicsDebug_KitFlags(int32_t script) {
    uint32_t kit = 0;
    if (script & 1) kit |= b2Draw::e_shapeBit;
    if (script & 2) kit |= b2Draw::e_jointBit;
    if (script & 4) kit |= b2Draw::e_centerOfMassBit;
    if (script & 8) kit |= b2Draw::e_aabbBit;
    if (script & 64) kit |= b2Draw::e_pairBit;
    return kit;
}

void CPhysicsDebugRender::DrawPolygon(const b2Vec2* v, int32 count, const b2Color& colour) {
    float s = m_world->scale;
    InColour(PhysicsDebug_Colour(colour), [&] {
        for (int32 i = 0; i < count; ++i) {
            const b2Vec2& a = v[i];
            const b2Vec2& b = v[(i + 1) % count];
            Draw_Line(a.x / s, a.y / s, b.x / s, b.y / s);
        }
    });
}

void CPhysicsDebugRender::DrawSolidPolygon(const b2Vec2* v, int32 count, const b2Color& colour) {
    if (count <= 2) return;
    float s = m_world->scale;
    InColour(PhysicsDebug_Colour(colour), [&] {
        for (int32 i = 1; i + 1 < count; ++i)
            Draw_Triangle(v[0].x / s, v[0].y / s, v[i].x / s, v[i].y / s, v[i + 1].x / s, v[i + 1].y / s, false);
    });
}

void CPhysicsDebugRender::DrawCircle(const b2Vec2& c, float radius, const b2Color& colour) {
    float s = m_world->scale;
    InColour(PhysicsDebug_Colour(colour),
             [&] { Draw_Ellipse((c.x - radius) / s, (c.y - radius) / s, (c.x + radius) / s, (c.y + radius) / s, true); });
}

void CPhysicsDebugRender::DrawSolidCircle(const b2Vec2& c, float radius, const b2Vec2&, const b2Color& colour) {
    float s = m_world->scale;
    InColour(PhysicsDebug_Colour(colour),
             [&] { Draw_Ellipse((c.x - radius) / s, (c.y - radius) / s, (c.x + radius) / s, (c.y + radius) / s, false); });
}

void CPhysicsDebugRender::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) {
    float s = m_world->scale;
    InColour(PhysicsDebug_Colour(colour), [&] { Draw_Line(p1.x / s, p1.y / s, p2.x / s, p2.y / s); });
}

void CPhysicsDebugRender::DrawTransform(const b2Transform& xf) {
    float s = m_world->scale;
    constexpr float kAxis = 0.4f;
    b2Vec2 p = xf.p, x = p + kAxis * xf.q.GetXAxis(), y = p + kAxis * xf.q.GetYAxis();
    InColour(0x0000FF, [&] { Draw_Line(p.x / s, p.y / s, x.x / s, x.y / s); });
    InColour(0xFF0000, [&] { Draw_Line(p.x / s, p.y / s, y.x / s, y.y / s); });
}

void PhysicsBody_DrawDebug(b2Body* body, float ppm) {
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        const b2Transform& xf = body->GetTransform();
        if (f->GetType() == b2Shape::e_circle) {
            auto* circle = static_cast<b2CircleShape*>(f->GetShape());
            b2Vec2 c = b2Mul(xf, circle->m_p);
            float r = circle->m_radius;
            Draw_Ellipse((c.x - r) * ppm, (c.y - r) * ppm, (c.x + r) * ppm, (c.y + r) * ppm, true);
        } else if (f->GetType() == b2Shape::e_polygon) {
            auto* poly = static_cast<b2PolygonShape*>(f->GetShape());
            for (int32 i = 0; i < poly->m_count; ++i) {
                b2Vec2 a = b2Mul(xf, poly->m_vertices[i]), b = b2Mul(xf, poly->m_vertices[(i + 1) % poly->m_count]);
                Draw_Line(a.x * ppm, a.y * ppm, b.x * ppm, b.y * ppm);
            }
        }
    }
    for (b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next) {
        b2Joint* j = edge->joint;
        b2Vec2 a = j->GetAnchorA(), b = j->GetAnchorB();
        switch (j->GetType()) {
        case e_revoluteJoint: {
            float x = a.x * ppm, y = a.y * ppm;
            Draw_Line(x - 2, y - 2, x + 2, y + 2);
            Draw_Line(x - 2, y + 2, x + 2, y - 2);
            break;
        }
        case e_prismaticJoint:
            Draw_Line(a.x * ppm, a.y * ppm, body->GetPosition().x * ppm, body->GetPosition().y * ppm);
            break;
        case e_distanceJoint: Draw_Line(a.x * ppm, a.y * ppm, b.x * ppm, b.y * ppm); break;
        case e_pulleyJoint: {
            auto* pulley = static_cast<b2PulleyJoint*>(j);
            bool first = j->GetBodyA() == body;
            b2Vec2 anchor = first ? a : b;
            b2Vec2 ground = first ? pulley->GetGroundAnchorA() : pulley->GetGroundAnchorB();
            Draw_Line(anchor.x * ppm, anchor.y * ppm, ground.x * ppm, ground.y * ppm);
            b2Vec2 ga = pulley->GetGroundAnchorA(), gb = pulley->GetGroundAnchorB();
            Draw_Line(ga.x * ppm, ga.y * ppm, gb.x * ppm, gb.y * ppm);
            break;
        }
        default: break;
        }
    }
}

bool PhysicsBody_RayCast(b2Body* body, float x1, float y1, float x2, float y2, float maxFraction, float* normalX,
                         float* normalY, float* fraction) {
    b2RayCastInput input;
    input.p1.Set(x1, y1);
    input.p2.Set(x2, y2);
    input.maxFraction = maxFraction;
    bool hit = false;
    float best = 0;
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        const b2Shape* shape = f->GetShape();
        for (int32 child = 0; child < shape->GetChildCount(); ++child) {
            b2RayCastOutput out;
            if (!shape->RayCast(&out, input, body->GetTransform(), child)) continue;
            if (hit && !(out.fraction < best)) continue;
            hit = true;
            best = out.fraction;
            *normalX = out.normal.x;
            *normalY = out.normal.y;
            *fraction = out.fraction;
        }
    }
    return hit;
}

void CPhysicsWorld::DrawDebug(int32_t flags) {
    debugRender->SetFlags(PhysicsDebug_KitFlags(flags));
    world->DebugDraw();
    debugRender->SetFlags(0);
}
