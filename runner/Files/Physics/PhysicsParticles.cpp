#include "Files/Physics/PhysicsParticles.h"

#include <box2d/b2_body.h>
#include <box2d/b2_chain_shape.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <cmath>

namespace {

// Particles are laid out this fraction of a diameter apart, so that neighbours overlap.
constexpr float kStride = 0.75f;
// The share of an overlap undone in one step.
constexpr float kStiffness = 0.25f;
// More lattice points than this in one group's bounds make no particles (a runaway shape).
constexpr double kLatticeLimit = 4.0 * 1024 * 1024;

bool Finite(b2Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// The cell of a coordinate, kept in range whatever the value.
int64_t Cell(float v, float size) {
    double c = std::floor(double(v) / double(size));
    if (!(c > -1e9)) return -1000000000;
    return c < 1e9 ? int64_t(c) : 1000000000;
}
int64_t CellKey(int64_t cx, int64_t cy) { return cx * 4000000007LL + cy; }

// Distance from a point to the segment, with the unit direction from the segment to the point.
float SegmentDistance(b2Vec2 p, b2Vec2 a, b2Vec2 b, b2Vec2* normal) {
    b2Vec2 e = b - a;
    float t = b2Dot(p - a, e);
    float ee = b2Dot(e, e);
    t = ee > 0 ? std::clamp(t / ee, 0.0f, 1.0f) : 0.0f;
    b2Vec2 d = p - (a + t * e);
    float length = d.Length();
    if (length > 0) {
        *normal = (1.0f / length) * d;
    } else {
        // On the segment itself: either side will do, the left one.
        b2Vec2 n(-e.y, e.x);
        float nl = n.Length();
        *normal = nl > 0 ? (1.0f / nl) * n : b2Vec2(0, -1);
    }
    return length;
}

// Distance from p to the edge's line on the side where `from` lies, when the move from `from` to
// p crossed the edge (negative: p is that far through); else the plain segment distance.
float CrossingDistance(b2Vec2 from, b2Vec2 p, b2Vec2 a, b2Vec2 b, b2Vec2* normal) {
    b2Vec2 e = b - a;
    b2Vec2 n(-e.y, e.x);
    float length = n.Length();
    if (length > 0) {
        n = (1.0f / length) * n;
        float before = b2Dot(from - a, n), after = b2Dot(p - a, n);
        float along = b2Dot(p - a, e);
        if ((before > 0) != (after > 0) && along >= 0 && along <= b2Dot(e, e)) {
            *normal = before > 0 ? n : -n;
            return -std::fabs(after);
        }
    }
    return SegmentDistance(p, a, b, normal);
}

// Signed distance from p (world) to the fixture child's surface, and the way out. `from` is where
// the particle was before this step: a particle that passed through a thin part leaves by the
// side it came in.
float ShapeDistance(const b2Shape* shape, int32_t child, const b2Transform& xf, b2Vec2 from, b2Vec2 p,
                    b2Vec2* normal) {
    switch (shape->GetType()) {
    case b2Shape::e_circle: {
        auto* c = static_cast<const b2CircleShape*>(shape);
        b2Vec2 centre = b2Mul(xf, c->m_p);
        b2Vec2 d = p - centre;
        float length = d.Length();
        *normal = length > 0 ? (1.0f / length) * d : b2Vec2(0, -1);
        return length - c->m_radius;
    }
    case b2Shape::e_edge: {
        auto* e = static_cast<const b2EdgeShape*>(shape);
        return CrossingDistance(from, p, b2Mul(xf, e->m_vertex1), b2Mul(xf, e->m_vertex2), normal) - e->m_radius;
    }
    case b2Shape::e_chain: {
        b2EdgeShape e;
        static_cast<const b2ChainShape*>(shape)->GetChildEdge(&e, child);
        return CrossingDistance(from, p, b2Mul(xf, e.m_vertex1), b2Mul(xf, e.m_vertex2), normal) - e.m_radius;
    }
    case b2Shape::e_polygon: {
        auto* poly = static_cast<const b2PolygonShape*>(shape);
        b2Vec2 local = b2MulT(xf, p), before = b2MulT(xf, from);
        float best = -FLT_MAX, entry = -FLT_MAX;
        int32_t face = 0, entryFace = 0;
        for (int32_t i = 0; i < poly->m_count; ++i) {
            float s = b2Dot(poly->m_normals[i], local - poly->m_vertices[i]);
            if (s > best) best = s, face = i;
            float t = b2Dot(poly->m_normals[i], before - poly->m_vertices[i]);
            if (t > entry) entry = t, entryFace = i;
        }
        if (best <= 0) {
            // Inside: out through the face it came in by, or the nearest when it started inside.
            if (entry > 0) face = entryFace;
            *normal = b2Mul(xf.q, poly->m_normals[face]);
            return b2Dot(poly->m_normals[face], local - poly->m_vertices[face]) - poly->m_radius;
        }
        float nearest = FLT_MAX;
        for (int32_t i = 0; i < poly->m_count; ++i) {
            b2Vec2 n;
            float d = SegmentDistance(local, poly->m_vertices[i], poly->m_vertices[(i + 1) % poly->m_count], &n);
            if (d < nearest) nearest = d, *normal = b2Mul(xf.q, n);
        }
        return nearest - poly->m_radius;
    }
    default: return FLT_MAX;
    }
}

class FixtureGather : public b2QueryCallback {
public:
    std::vector<b2Fixture*> fixtures;
    bool ReportFixture(b2Fixture* fixture) override {
        if (!fixture->IsSensor() && std::find(fixtures.begin(), fixtures.end(), fixture) == fixtures.end())
            fixtures.push_back(fixture);
        return true;
    }
};

} // namespace

void PhysicsParticleShape::SetCircle(float r) {
    kind = Circle;
    radius = r;
    points.clear();
}

void PhysicsParticleShape::SetBox(float hw, float hh) {
    kind = Polygon;
    points = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
}

void PhysicsParticleShape::SetPolygon(const b2Vec2* p, size_t n) {
    kind = Polygon;
    points.assign(p, p + std::min(n, kMaxPoints));
}

bool PhysicsParticleShape::Contains(b2Vec2 p) const {
    if (kind == Circle) return b2Dot(p, p) <= radius * radius;
    if (kind != Polygon || points.size() < 3) return false;
    // Crossings of a ray to the right: any winding, convex or not.
    bool inside = false;
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        b2Vec2 a = points[i], b = points[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

bool PhysicsParticleShape::Bounds(b2Vec2* lower, b2Vec2* upper) const {
    if (kind == Circle) {
        if (!(radius > 0) || !std::isfinite(radius)) return false;
        *lower = b2Vec2(-radius, -radius), *upper = b2Vec2(radius, radius);
        return true;
    }
    if (kind != Polygon || points.size() < 3) return false;
    *lower = *upper = points[0];
    for (b2Vec2 p : points) {
        if (!Finite(p)) return false;
        *lower = b2Min(*lower, p), *upper = b2Max(*upper, p);
    }
    return true;
}

bool PhysicsParticleSystem::Full() const {
    int32_t limit = maxCount > 0 ? std::min(maxCount, kHardLimit) : kHardLimit;
    return Count() >= limit;
}

int32_t PhysicsParticleSystem::CreateParticle(uint32_t f, b2Vec2 p, b2Vec2 v, PhysicsParticleColour c, int32_t data) {
    if (Full()) return -1;
    flags.push_back(f);
    positions.push_back(p);
    velocities.push_back(v);
    colours.push_back(c);
    userData.push_back(data);
    groupOf.push_back(nullptr);
    return Count() - 1;
}

PhysicsParticleGroup* PhysicsParticleSystem::CreateGroup(const PhysicsParticleGroupDef& def,
                                                         const PhysicsParticleShape& shape) {
    auto group = std::make_unique<PhysicsParticleGroup>();
    group->first = Count();
    group->groupFlags = def.groupFlags;
    group->position = def.position;
    group->angle = def.angle;
    group->strength = def.strength;
    group->userData = def.userData;
    group->destroyAutomatically = def.destroyAutomatically;
    PhysicsParticleGroup* g = group.get();
    m_groups.push_back(std::move(group));

    float stride = kStride * 2 * radius;
    b2Vec2 lower, upper;
    if (!(stride > 0) || !std::isfinite(stride) || !shape.Bounds(&lower, &upper)) return g;
    double x0 = std::floor(double(lower.x) / stride), x1 = std::ceil(double(upper.x) / stride);
    double y0 = std::floor(double(lower.y) / stride), y1 = std::ceil(double(upper.y) / stride);
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > kLatticeLimit) return g;
    b2Transform xf(def.position, b2Rot(def.angle));
    auto category = static_cast<int32_t>(def.userData);
    for (double iy = y0; iy <= y1; ++iy) {
        for (double ix = x0; ix <= x1; ++ix) {
            b2Vec2 local(float(ix * stride), float(iy * stride));
            if (!shape.Contains(local)) continue;
            b2Vec2 p = b2Mul(xf, local);
            b2Vec2 v = def.linearVelocity + b2Cross(def.angularVelocity, p - def.position);
            if (CreateParticle(def.flags, p, v, def.colour, category) < 0) return g;
            groupOf.back() = g;
            ++g->count;
        }
    }
    return g;
}

void PhysicsParticleSystem::DestroyGroup(PhysicsParticleGroup* g) {
    for (int32_t i = g->first; i < g->first + g->count; ++i) {
        flags[size_t(i)] |= kParticleZombie;
        groupOf[size_t(i)] = nullptr;
    }
    m_groups.erase(std::find_if(m_groups.begin(), m_groups.end(), [g](const auto& p) { return p.get() == g; }));
}

void PhysicsParticleSystem::JoinGroups(PhysicsParticleGroup* a, PhysicsParticleGroup* b) {
    if (a == b) return;
    // The new order: everything as it was, with b's particles moved to follow a's.
    std::vector<int32_t> order;
    order.reserve(flags.size());
    bool placed = false;
    auto place = [&] {
        for (int32_t k = b->first; k < b->first + b->count; ++k) order.push_back(k);
        placed = true;
    };
    for (int32_t i = 0; i < Count(); ++i) {
        if (!placed && a->count == 0 && i == a->first) place();
        if (groupOf[size_t(i)] == b && i >= b->first && i < b->first + b->count) continue;
        order.push_back(i);
        if (!placed && a->count > 0 && i == a->first + a->count - 1) place();
    }
    if (!placed) place();
    auto gather = [&order](auto& items) {
        auto copy = items;
        for (size_t k = 0; k < order.size(); ++k) items[k] = copy[size_t(order[k])];
    };
    if (order.size() == flags.size()) {
        gather(flags), gather(positions), gather(velocities), gather(colours), gather(userData), gather(groupOf);
    }
    for (PhysicsParticleGroup*& owner : groupOf)
        if (owner == b) owner = a;
    a->groupFlags |= b->groupFlags;
    m_groups.erase(std::find_if(m_groups.begin(), m_groups.end(), [b](const auto& p) { return p.get() == b; }));
    RecountGroups();
}

int32_t PhysicsParticleSystem::DestroyInShape(const PhysicsParticleShape& shape, const b2Transform& xf) {
    int32_t n = 0;
    for (int32_t i = 0; i < Count(); ++i) {
        if (!shape.Contains(b2MulT(xf, positions[size_t(i)]))) continue;
        flags[size_t(i)] |= kParticleZombie;
        ++n;
    }
    return n;
}

void PhysicsParticleSystem::RecountGroups() {
    for (auto& g : m_groups) g->count = 0;
    for (int32_t i = Count() - 1; i >= 0; --i) {
        if (PhysicsParticleGroup* g = groupOf[size_t(i)]) g->first = i, ++g->count;
    }
}

void PhysicsParticleSystem::RemoveZombies() {
    size_t kept = 0;
    for (size_t i = 0; i < flags.size(); ++i) {
        if (flags[i] & kParticleZombie) continue;
        flags[kept] = flags[i], positions[kept] = positions[i], velocities[kept] = velocities[i];
        colours[kept] = colours[i], userData[kept] = userData[i], groupOf[kept] = groupOf[i];
        ++kept;
    }
    if (kept == flags.size()) return;
    // An emptied group keeps its place after its last particle went.
    std::vector<int32_t> firsts;
    for (auto& g : m_groups) firsts.push_back(g->first);
    flags.resize(kept), positions.resize(kept), velocities.resize(kept);
    colours.resize(kept), userData.resize(kept), groupOf.resize(kept);
    for (size_t k = 0; k < m_groups.size(); ++k) m_groups[k]->first = std::min(firsts[k], int32_t(kept));
    RecountGroups();
}

float PhysicsParticleSystem::ParticleMass() const {
    float stride = kStride * 2 * radius;
    return density * stride * stride;
}

b2Vec2 PhysicsParticleSystem::GroupCentre(const PhysicsParticleGroup* g) const {
    b2Vec2 sum(0, 0);
    for (int32_t i = g->first; i < g->first + g->count; ++i) sum += positions[size_t(i)];
    return g->count > 0 ? (1.0f / float(g->count)) * sum : sum;
}

b2Vec2 PhysicsParticleSystem::GroupVelocity(const PhysicsParticleGroup* g) const {
    b2Vec2 sum(0, 0);
    for (int32_t i = g->first; i < g->first + g->count; ++i) sum += velocities[size_t(i)];
    return g->count > 0 ? (1.0f / float(g->count)) * sum : sum;
}

float PhysicsParticleSystem::GroupInertia(const PhysicsParticleGroup* g) const {
    b2Vec2 c = GroupCentre(g);
    float sum = 0;
    for (int32_t i = g->first; i < g->first + g->count; ++i) sum += (positions[size_t(i)] - c).LengthSquared();
    return ParticleMass() * sum;
}

float PhysicsParticleSystem::GroupAngularVelocity(const PhysicsParticleGroup* g) const {
    b2Vec2 c = GroupCentre(g), v = GroupVelocity(g);
    float moment = 0, spin = 0;
    for (int32_t i = g->first; i < g->first + g->count; ++i) {
        b2Vec2 r = positions[size_t(i)] - c;
        moment += r.LengthSquared();
        spin += b2Cross(r, velocities[size_t(i)] - v);
    }
    return moment > 0 ? spin / moment : 0;
}

void PhysicsParticleSystem::Step(float dt) {
    RemoveZombies();
    if (flags.empty() || !(dt > 0)) return;
    b2Vec2 gravity = dt * gravityScale * m_world->GetGravity();
    for (size_t i = 0; i < flags.size(); ++i)
        if (!(flags[i] & kParticleWall)) velocities[i] += gravity;
    Repel(dt);
    MoveRigidGroups(dt);
    Collide(dt);
}

void PhysicsParticleSystem::Repel(float dt) {
    const float diameter = 2 * radius;
    if (!(diameter > 0) || !std::isfinite(diameter)) return;
    // Neighbours through a sorted cell list: the same cells in the same order on every run.
    m_cells.clear();
    for (int32_t i = 0; i < Count(); ++i) {
        b2Vec2 p = positions[size_t(i)];
        if (Finite(p)) m_cells.push_back({CellKey(Cell(p.x, diameter), Cell(p.y, diameter)), i});
    }
    std::sort(m_cells.begin(), m_cells.end());
    std::vector<Contact>& contacts = m_contacts;
    contacts.clear();
    const float d2 = diameter * diameter;
    auto consider = [&](int32_t a, int32_t b) {
        b2Vec2 d = positions[size_t(b)] - positions[size_t(a)];
        float dd = d.LengthSquared();
        if (dd >= d2) return;
        if ((flags[size_t(a)] & kParticleWall) && (flags[size_t(b)] & kParticleWall)) return;
        const PhysicsParticleGroup* g = groupOf[size_t(a)];
        if (g && g == groupOf[size_t(b)] && (g->groupFlags & kParticleGroupRigid)) return;
        float length = std::sqrt(dd);
        b2Vec2 n = length > 0 ? (1.0f / length) * d : b2Vec2(0, -1);
        float w = 1 - length / diameter;
        contacts.push_back({a, b, w, n});
    };
    for (size_t k = 0; k < m_cells.size(); ++k) {
        int64_t key = m_cells[k].first;
        int32_t a = m_cells[k].second;
        for (size_t m = k + 1; m < m_cells.size() && m_cells[m].first == key; ++m) consider(a, m_cells[m].second);
        // The cells above and to the right, so each pair is met once.
        static constexpr int64_t kNext[4][2] = {{0, 1}, {1, -1}, {1, 0}, {1, 1}};
        for (const auto& step : kNext) {
            int64_t other = key + CellKey(step[0], step[1]);
            auto it = std::lower_bound(m_cells.begin(), m_cells.end(), std::make_pair(other, INT32_MIN));
            for (; it != m_cells.end() && it->first == other; ++it) consider(a, it->second);
        }
    }
    // Pairs closer than the lattice spacing push apart by a quarter of the excess per step, and
    // the speed at which touching particles approach is damped: soft enough to stay stable, firm
    // enough that a column rests.
    const float spacing = kStride * diameter;
    for (const Contact& c : contacts) {
        float ma = flags[size_t(c.a)] & kParticleWall ? 0.0f : 1.0f;
        float mb = flags[size_t(c.b)] & kParticleWall ? 0.0f : 1.0f;
        float share = ma + mb;
        float length = (1 - c.weight) * diameter;
        float push = length < spacing ? kStiffness * (spacing - length) / dt : 0.0f;
        b2Vec2& va = velocities[size_t(c.a)];
        b2Vec2& vb = velocities[size_t(c.b)];
        float approach = b2Dot(vb - va, c.normal);
        float damp = approach < 0 ? std::min(damping * c.weight, 1.0f) * -approach : 0.0f;
        float impulse = push + damp;
        va -= (impulse * ma / share) * c.normal;
        vb += (impulse * mb / share) * c.normal;
    }
}

void PhysicsParticleSystem::MoveRigidGroups(float dt) {
    for (auto& g : m_groups) {
        if (!(g->groupFlags & kParticleGroupRigid) || g->count == 0) continue;
        b2Vec2 c = GroupCentre(g.get()), v = GroupVelocity(g.get());
        float w = GroupAngularVelocity(g.get());
        // Each particle gets the velocity that carries it along the group's turn in one step, so
        // that the shape keeps its size.
        b2Rot turn(w * dt);
        for (int32_t i = g->first; i < g->first + g->count; ++i) {
            b2Vec2 r = positions[size_t(i)] - c;
            velocities[size_t(i)] = v + (1.0f / dt) * (b2Mul(turn, r) - r);
        }
        g->position += dt * v;
        g->angle += dt * w;
    }
}

void PhysicsParticleSystem::Collide(float dt) {
    const float mass = ParticleMass();
    FixtureGather gather;
    for (size_t i = 0; i < flags.size(); ++i) {
        if (flags[i] & kParticleWall) continue;
        b2Vec2& p = positions[i];
        b2Vec2& v = velocities[i];
        const b2Vec2 from = p;
        p += dt * v;
        if (!Finite(p)) continue;
        b2AABB box;
        box.lowerBound = p - b2Vec2(radius, radius);
        box.upperBound = p + b2Vec2(radius, radius);
        gather.fixtures.clear();
        m_world->QueryAABB(&gather, box);
        for (b2Fixture* fixture : gather.fixtures) {
            b2Body* body = fixture->GetBody();
            const b2Shape* shape = fixture->GetShape();
            for (int32_t child = 0; child < shape->GetChildCount(); ++child) {
                b2Vec2 n;
                float distance = ShapeDistance(shape, child, body->GetTransform(), from, p, &n);
                if (!(distance < radius)) continue;
                p += (radius - distance) * n;
                float approach = b2Dot(v - body->GetLinearVelocityFromWorldPoint(p), n);
                if (approach >= 0) continue;
                v -= approach * n;
                if (body->GetType() == b2_dynamicBody) body->ApplyLinearImpulse(mass * approach * n, p, true);
            }
        }
    }
}
