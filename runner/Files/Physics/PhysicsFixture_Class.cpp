#include "Files/Physics/PhysicsFixture_Class.h"

#include <box2d/b2_settings.h>

#include <cmath>
#include <memory>
#include <unordered_map>

#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Error.h"
#include "Files/Object/Object_Main.h"
#include "Files/Physics/PhysicsWorld_Class.h"

namespace {

std::unordered_map<int32_t, std::unique_ptr<CPhysicsFixture>>& Table() {
    static std::unordered_map<int32_t, std::unique_ptr<CPhysicsFixture>> table;
    return table;
}
int32_t g_LastFixtureId = 0;

// Whether the kit can take these points as one polygon. The kit aborts the process on a set it
// cannot make a polygon of, so its own steps are followed here: welding of points closer than
// half its slop, the gift-wrapped hull (at least 3 points), and the hull's area as its centroid
// computation finds it. Points that are not finite are refused first (the hull would not end).
bool KitCanTake(const b2Vec2* p, int32_t n) {
    if (n < 3 || n > b2_maxPolygonVertices) return false;
    b2Vec2 ps[b2_maxPolygonVertices];
    int32_t count = 0;
    const float weld = 0.5f * b2_linearSlop;
    for (int32_t i = 0; i < n; ++i) {
        if (!p[i].IsValid()) return false;
        bool unique = true;
        for (int32_t j = 0; j < count && unique; ++j) unique = !(b2DistanceSquared(p[i], ps[j]) < weld * weld);
        if (unique) ps[count++] = p[i];
    }
    if (count < 3) return false;
    int32_t i0 = 0;
    for (int32_t i = 1; i < count; ++i)
        if (ps[i].x > ps[i0].x || (ps[i].x == ps[i0].x && ps[i].y < ps[i0].y)) i0 = i;
    int32_t hull[b2_maxPolygonVertices];
    int32_t m = 0;
    for (int32_t ih = i0;;) {
        if (m >= b2_maxPolygonVertices) return false;
        hull[m] = ih;
        int32_t ie = 0;
        for (int32_t j = 1; j < count; ++j) {
            if (ie == ih) {
                ie = j;
                continue;
            }
            b2Vec2 r = ps[ie] - ps[hull[m]], v = ps[j] - ps[hull[m]];
            float c = b2Cross(r, v);
            if (c < 0.0f) ie = j;
            if (c == 0.0f && v.LengthSquared() > r.LengthSquared()) ie = j;
        }
        ++m;
        ih = ie;
        if (ie == i0) break;
    }
    if (m < 3) return false;
    b2Vec2 s = ps[hull[0]];
    float area = 0;
    for (int32_t i = 0; i < m; ++i) {
        b2Vec2 p1 = ps[hull[0]] - s, p2 = ps[hull[i]] - s;
        b2Vec2 p3 = i + 1 < m ? ps[hull[i + 1]] - s : ps[hull[0]] - s;
        area += 0.5f * b2Cross(p2 - p1, p3 - p1);
    }
    return area > b2_epsilon;
}

} // namespace

void CPhysicsFixture::SetCircleShape(float radius) {
    kind = PhysicsShapeKind::Circle;
    points.clear();
    circle = b2CircleShape();
    circle.m_radius = radius;
}

void CPhysicsFixture::SetBoxShape(float halfWidth, float halfHeight) {
    kind = PhysicsShapeKind::Box;
    points.clear();
    pieces.clear();
    pieces.emplace_back().SetAsBox(halfWidth, halfHeight);
}

void CPhysicsFixture::SetEdgeShape(float x1, float y1, float x2, float y2) {
    kind = PhysicsShapeKind::Edge;
    points = {b2Vec2(x1, y1), b2Vec2(x2, y2)};
    edge = b2EdgeShape();
    edge.SetTwoSided(points[0], points[1]);
}

void CPhysicsFixture::SetPolygonShape() {
    kind = PhysicsShapeKind::Polygon;
    points.clear();
    points.reserve(kMaxPolygonPoints);
    pieces.clear();
}

void CPhysicsFixture::SetChainShape(bool closed) {
    kind = PhysicsShapeKind::Chain;
    closedChain = closed;
    points.clear();
    points.reserve(kMaxPolygonPoints);
    chain.Clear();
}

bool CPhysicsFixture::AddPoint(float x, float y) {
    switch (kind) {
    case PhysicsShapeKind::None:
        RaiseRuntimeErrorText("physics_fixture_add_point called without shape having been set");
        return false;
    case PhysicsShapeKind::Chain:
        points.emplace_back(x, y);
        return true;
    case PhysicsShapeKind::Polygon: break;
    default: return false;
    }
    if (static_cast<int32_t>(points.size()) >= kMaxPolygonPoints) return false;
    points.emplace_back(x, y);
    size_t n = points.size();
    if (n < 3) return true;
    for (size_t i = 0; i < n; ++i) {
        const b2Vec2& a = points[i];
        b2Vec2 e = points[(i + 1) % n] - a;
        for (size_t j = 0; j < n; ++j) {
            if (j == i || j == (i + 1) % n) continue;
            float c = (points[j].y - a.y) * e.x - (points[j].x - a.x) * e.y;
            if (c <= -0.00001f) {
                RaiseRuntimeError("ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise", id);
                return false;
            }
        }
    }
    return true;
}

bool CPhysicsFixture::BuildShape(const CInstance* instance) {
    if (kind == PhysicsShapeKind::Chain) {
        chain.Clear();
        int32_t n = static_cast<int32_t>(points.size());
        // The kit aborts on neighbours closer than its slop: such a chain is refused here. A loop
        // also joins its last point to its first, and the kit checks that pair too when a body
        // copies the shape.
        const int32_t pairs = closedChain && n >= 3 ? n : n - 1;
        for (int32_t i = 1; i <= pairs; ++i) {
            const b2Vec2& v1 = points[size_t(i) - 1];
            const b2Vec2& v2 = points[size_t(i % n)];
            if (!Physics_KitCheck(b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop,
                                  L"b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop"))
                return false;
        }
        if (closedChain && n >= 3) {
            chain.CreateLoop(points.data(), n);
        } else if (!closedChain && n >= 2) {
            // Ghost vertices extend the ends so that bodies slide off them smoothly.
            b2Vec2 before = points[0] + (points[0] - points[1]);
            b2Vec2 after = points[n - 1] + (points[n - 1] - points[n - 2]);
            chain.CreateChain(points.data(), n, before, after);
        }
        return true;
    }
    if (kind != PhysicsShapeKind::Polygon) return true;
    int32_t n = static_cast<int32_t>(points.size());
    pieces.clear();
    if (KitCanTake(points.data(), n)) {
        pieces.emplace_back().Set(points.data(), n);
    } else if (n > b2_maxPolygonVertices) {
        // A fan from the first point: each piece is the first point and up to 7 consecutive ones.
        for (int32_t start = 1; start + 1 < n; start += b2_maxPolygonVertices - 2) {
            b2Vec2 piece[b2_maxPolygonVertices];
            piece[0] = points[0];
            int32_t count = 1;
            for (int32_t k = start; k < n && count < b2_maxPolygonVertices; ++k) piece[count++] = points[size_t(k)];
            if (KitCanTake(piece, count)) pieces.emplace_back().Set(piece, count);
        }
    }
    if (pieces.empty()) {
        char message[1024];
        std::snprintf(message, sizeof message, "Too few vertices in polygon shape fixture for %s",
                      instance ? Object_GetName(instance->object_index) : "");
        RaiseRuntimeErrorText(message);
        return false;
    }
    return true;
}

std::vector<const b2Shape*> CPhysicsFixture::Shapes() const {
    switch (kind) {
    case PhysicsShapeKind::Circle: return {&circle};
    case PhysicsShapeKind::Edge: return {&edge};
    case PhysicsShapeKind::Chain: return chain.m_count > 0 ? std::vector<const b2Shape*>{&chain} : std::vector<const b2Shape*>{};
    case PhysicsShapeKind::Polygon:
    case PhysicsShapeKind::Box: {
        std::vector<const b2Shape*> out;
        for (const b2PolygonShape& p : pieces) out.push_back(&p);
        return out;
    }
    default: return {};
    }
}

void CPhysicsFixture::Translate(float dx, float dy) {
    b2Vec2 d(dx, dy);
    circle.m_p += d;
    edge.m_vertex0 += d, edge.m_vertex1 += d, edge.m_vertex2 += d, edge.m_vertex3 += d;
    for (b2PolygonShape& p : pieces) {
        // The vertices move; the centroid stays where it was.
        for (int32_t i = 0; i < p.m_count; ++i) p.m_vertices[i] += d;
    }
    for (int32_t i = 0; i < chain.m_count; ++i) chain.m_vertices[i] += d;
    chain.m_prevVertex += d, chain.m_nextVertex += d;
}

CPhysicsFixture* CPhysicsFixture_Create() {
    auto fixture = std::make_unique<CPhysicsFixture>();
    fixture->id = ++g_LastFixtureId;
    CPhysicsFixture* made = fixture.get();
    Table()[made->id] = std::move(fixture);
    return made;
}

CPhysicsFixture* CPhysicsFixture_Find(int32_t id) {
    auto it = Table().find(id);
    return it == Table().end() ? nullptr : it->second.get();
}

bool CPhysicsFixture_Delete(int32_t id) { return Table().erase(id) != 0; }

void CPhysicsFixture_ClearTable() { Table().clear(); }
