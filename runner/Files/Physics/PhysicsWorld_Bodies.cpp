// Bodies of a world: collision categories, making bodies and fixtures from definitions, and
// overlap tests.
#include <box2d/b2_body.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include <cmath>

#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Error.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Physics/PhysicsFixture_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Physics/Physics_Object.h"

namespace {

// The objects that have a Collision event with the object (either side of a pair).
std::vector<int32_t> CollisionPartners(int32_t object) {
    std::vector<int32_t> others;
    for (uint64_t pair : CollisionPairs_Get()) {
        auto lo = static_cast<int32_t>(pair & 0xFFFFFFFF), hi = static_cast<int32_t>(pair >> 32);
        int32_t other = lo == object ? hi : hi == object ? lo : -1;
        if (other != -1) others.push_back(other);
    }
    return others;
}

// Whether the kit can take the shapes as new fixtures of the density on a body of the type. Each
// fixture with density makes the kit recompute a dynamic body's mass, and it aborts the process
// where a polygon has no area or the inertia about the new centre is not positive: its steps are
// followed here, fixture by fixture, in the order of its fixture list (new fixtures go first).
bool KitMassAccepts(const b2Body* body, b2BodyType type, const std::vector<const b2Shape*>& shapes, float density) {
    if (type != b2_dynamicBody || !(density > 0.0f)) return true;
    std::vector<b2MassData> list;
    for (const b2Fixture* f = body ? body->GetFixtureList() : nullptr; f; f = f->GetNext()) {
        if (f->GetDensity() == 0.0f) continue;
        b2MassData md;
        f->GetMassData(&md);
        list.push_back(md);
    }
    bool fixedRotation = body && body->IsFixedRotation();
    for (const b2Shape* shape : shapes) {
        if (!Physics_KitShapeMassAccepts(shape)) return false;
        b2MassData md;
        shape->ComputeMass(&md, density);
        list.insert(list.begin(), md);
        if (!Physics_KitInertiaAccepts(list, fixedRotation)) return false;
    }
    return true;
}

} // namespace

bool Physics_KitInertiaAccepts(const std::vector<b2MassData>& fixtures, bool fixedRotation) {
    float mass = 0, inertia = 0;
    b2Vec2 centre(0, 0);
    for (const b2MassData& m : fixtures) {
        mass += m.mass;
        centre += m.mass * m.center;
        inertia += m.I;
    }
    if (mass > 0.0f) centre *= 1.0f / mass;
    if (!(inertia > 0.0f) || fixedRotation) return true;
    inertia -= mass * b2Dot(centre, centre);
    return Physics_KitCheck(inertia > 0.0f, L"m_I > 0.0f");
}

bool Physics_KitShapeMassAccepts(const b2Shape* shape) {
    if (shape->GetType() != b2Shape::e_polygon) return true;
    auto* poly = static_cast<const b2PolygonShape*>(shape);
    b2Vec2 s = poly->m_vertices[0];
    float area = 0;
    for (int32_t i = 0; i < poly->m_count; ++i) {
        b2Vec2 e1 = poly->m_vertices[i] - s;
        b2Vec2 e2 = i + 1 < poly->m_count ? poly->m_vertices[i + 1] - s : poly->m_vertices[0] - s;
        area += 0.5f * b2Cross(e1, e2);
    }
    return Physics_KitCheck(area > b2_epsilon, L"area > b2_epsilon");
}

int32_t CPhysicsWorld::AssignCollisionCategory(int32_t object) {
    std::vector<int32_t> others = CollisionPartners(object);
    if (others.empty()) return -1;
    int32_t owner = object;
    for (int32_t guard = 0; guard < 100000; ++guard) {
        CObjectDef* def = Object_FindByIndex(owner);
        if (!def || def->parentIndex < 0 || !Object_FindByIndex(def->parentIndex)) break;
        if (CollisionPartners(def->parentIndex).size() != others.size()) break;
        owner = def->parentIndex;
    }
    int32_t slot = -1;
    for (int32_t k = 0; k < kCategorySlots && slot < 0; ++k)
        if (categories[k].objectIndex == owner) slot = k;
    for (int32_t k = 0; k < kCategorySlots && slot < 0; ++k) {
        if (categories[k].objectIndex != -1) continue;
        slot = k;
        categories[k] = {owner, 1u << k, 0};
    }
    if (slot < 0) {
        RaiseRuntimeError("Unable to assign a collision category for object %s.\nConsider using parenting to reduce "
                          "collision overheads where possible.",
                          Object_GetName(owner));
        return -1;
    }
    for (int32_t x : others) {
        for (PhysicsCategorySlot& other : categories) {
            if (other.objectIndex != x) continue;
            categories[slot].maskBits |= other.categoryBits;
            other.maskBits |= categories[slot].categoryBits;
        }
    }
    return slot;
}

int32_t CPhysicsWorld::CreateBody(CPhysicsFixture* def, CInstance* instance, float offsetX, float offsetY,
                                  bool offsetOnBody) {
    if (!def->BuildShape(instance)) return -1;
    std::vector<const b2Shape*> shapes = def->Shapes();
    if (shapes.empty()) {
        RaiseRuntimeError("No fixture shape data present for %s\n", Object_GetName(instance->object_index));
        return -1;
    }
    uint32_t masksBefore[kCategorySlots];
    for (int32_t k = 0; k < kCategorySlots; ++k) masksBefore[k] = categories[k].maskBits;
    int32_t slot = AssignCollisionCategory(instance->object_index);
    bool masksWidened = false;
    for (int32_t k = 0; k < kCategorySlots; ++k) masksWidened |= categories[k].maskBits != masksBefore[k];
    PhysicsBodyFixture record;
    if (slot >= 0) record.categoryBits = categories[slot].categoryBits, record.maskBits = categories[slot].maskBits;
    record.group = def->group;
    b2BodyType type = def->density > 0 ? b2_dynamicBody : def->kinematic ? b2_kinematicBody : b2_staticBody;
    float angle = static_cast<float>(-instance->image_angle * M_PI / 180.0);

    // The offset in metres, rotated by the body angle.
    float dx = offsetX * scale, dy = offsetY * scale;
    if (dx != 0 || dy != 0) {
        float c = std::cos(angle), s = std::sin(angle);
        float rx = dx * c - dy * s, ry = dx * s + dy * c;
        dx = rx, dy = ry;
    }
    auto makeFixtures = [&](b2Body* body) {
        b2FixtureDef fd;
        fd.friction = def->friction;
        fd.restitution = def->restitution;
        fd.density = def->density;
        fd.isSensor = def->sensor;
        for (const b2Shape* shape : shapes) {
            fd.shape = shape;
            record.pieces.push_back(body->CreateFixture(&fd));
        }
    };

    CPhysicsObject* object = instance->physicsBody;
    if (object && object->body) {
        b2BodyType bodyType = object->body->GetFixtureList() ? object->body->GetType() : type;
        def->Translate(dx, dy);
        if (!KitMassAccepts(object->body, bodyType, shapes, def->density)) {
            def->Translate(-dx, -dy);
            return -1;
        }
        if (!object->body->GetFixtureList()) object->body->SetType(type);
        makeFixtures(object->body);
        def->Translate(-dx, -dy);
        return object->AddFixture(std::move(record));
    }

    b2BodyDef bd;
    bd.type = type;
    float rx = offsetOnBody ? dx / scale : 0, ry = offsetOnBody ? dy / scale : 0;
    bd.position.Set((instance->x - rx) * scale, (instance->y - ry) * scale);
    // The kit aborts on a body it cannot place or damp: such a bind is refused here.
    if (!Physics_KitCheck(bd.position.IsValid(), L"bd->position.IsValid()") ||
        !Physics_KitCheck(b2IsValid(angle), L"b2IsValid(bd->angle)") ||
        !Physics_KitCheck(b2IsValid(def->angularDamping) && def->angularDamping >= 0.0f,
                          L"b2IsValid(bd->angularDamping) && bd->angularDamping >= 0.0f") ||
        !Physics_KitCheck(b2IsValid(def->linearDamping) && def->linearDamping >= 0.0f,
                          L"b2IsValid(bd->linearDamping) && bd->linearDamping >= 0.0f"))
        return -1;
    bd.angle = angle;
    bd.linearDamping = def->linearDamping;
    bd.angularDamping = def->angularDamping;
    bd.allowSleep = true;
    bd.awake = def->awake;
    bd.userData.pointer = reinterpret_cast<uintptr_t>(instance);
    if (!offsetOnBody) def->Translate(dx, dy);
    if (!KitMassAccepts(nullptr, type, shapes, def->density)) {
        if (!offsetOnBody) def->Translate(-dx, -dy);
        return -1;
    }
    b2Body* body = world->CreateBody(&bd);
    makeFixtures(body);
    if (!offsetOnBody) def->Translate(-dx, -dy);
    object = new CPhysicsObject();
    object->body = body;
    object->offsetX = offsetOnBody ? offsetX : 0;
    object->offsetY = offsetOnBody ? offsetY : 0;
    object->previousX = body->GetPosition().x;
    object->previousY = body->GetPosition().y;
    object->categorySlot = slot;
    instance->physicsBody = object;
    int32_t id = object->AddFixture(std::move(record));

    // A new slot may have widened other slots' masks: every categorised body takes them again.
    // Only then: a room of many bodies of known objects would otherwise refilter them all for
    // each one made.
    for (b2Body* b = masksWidened ? world->GetBodyList() : nullptr; b; b = b->GetNext()) {
        auto* owner = reinterpret_cast<CInstance*>(b->GetUserData().pointer);
        CPhysicsObject* po = owner ? owner->physicsBody : nullptr;
        if (!po || po->body != b || po->categorySlot < 0) continue;
        const PhysicsCategorySlot& cs = categories[po->categorySlot];
        for (auto& [fid, f] : po->fixtures) {
            (void)fid;
            f.categoryBits = cs.categoryBits;
            f.maskBits = cs.maskBits;
            for (b2Fixture* piece : f.pieces) piece->Refilter();
        }
    }
    return id;
}

void CPhysicsWorld::DestroyBody(b2Body* body) {
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) ForgetFixture(f);
    world->DestroyBody(body);
}

bool CPhysicsWorld::TestOverlap(CInstance* instance, CInstance* other, float x, float y, float angle) const {
    if (!instance->physicsBody || !other->physicsBody || !instance->physicsBody->body || !other->physicsBody->body)
        return false;
    b2Transform placed(b2Vec2(x, y), b2Rot(angle));
    const b2Body* theirs = other->physicsBody->body;
    for (const b2Fixture* a = instance->physicsBody->body->GetFixtureList(); a; a = a->GetNext()) {
        for (const b2Fixture* b = theirs->GetFixtureList(); b; b = b->GetNext()) {
            if (b2TestOverlap(a->GetShape(), 0, b->GetShape(), 0, placed, theirs->GetTransform())) return true;
        }
    }
    return false;
}
