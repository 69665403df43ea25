// Bodies, collision categories and fixture definitions.
#include <cmath>
#include <functional>

#include "Files/Physics/PhysicsFixture_Class.h"
#include "runner/Files/Physics/PhysicsFixture.h"

namespace {

class BodyTest : public PhysicsTest {
protected:
    // An object with a Collision event for each of the given objects.
    int32_t CollidingObject(const char* name, std::vector<int32_t> with, int32_t parent = -1) {
        TestObject o;
        o.name = name;
        o.parent = parent;
        for (int32_t other : with) o.handlers.push_back({4, other, [](CInstance*, CInstance*) {}});
        int32_t index = Object_Define(std::move(o));
        BuildPairs();
        return index;
    }
    static int32_t NextObject() { return static_cast<int32_t>(test_objects::Definitions().size()); }
    // A box definition of half size 8 pixels with the density.
    int32_t BoxFixture(double density = 1) {
        int32_t f = static_cast<int32_t>(Call("physics_fixture_create", {}));
        Call("physics_fixture_set_box_shape", {double(f), 8, 8});
        Call("physics_fixture_set_density", {double(f), density});
        return f;
    }
};

TEST_F(BodyTest, CategoriesFollowTheCollisionPairs) {
    int32_t a = NextObject(), b = a + 1;
    CollidingObject("o_a", {b});
    CollidingObject("o_b", {});
    int32_t loner = CollidingObject("o_loner", {});
    EXPECT_EQ(world->AssignCollisionCategory(loner), -1) << "no Collision event at all";
    EXPECT_EQ(world->AssignCollisionCategory(a), 0);
    EXPECT_EQ(world->categories[0].maskBits, 0u) << "B has no slot yet";
    EXPECT_EQ(world->AssignCollisionCategory(b), 1);
    EXPECT_EQ(world->categories[0].categoryBits, 1u);
    EXPECT_EQ(world->categories[1].categoryBits, 2u);
    EXPECT_EQ(world->categories[0].maskBits, 2u);
    EXPECT_EQ(world->categories[1].maskBits, 1u);
    EXPECT_EQ(world->AssignCollisionCategory(a), 0) << "a slot stays with its object";
}

TEST_F(BodyTest, ChildrenShareTheirParentsSlotOnlyWhenTheyInheritEveryPair) {
    int32_t wall = NextObject(), parent = wall + 1;
    CollidingObject("o_wall", {});
    CollidingObject("o_parent", {wall});
    int32_t extra = CollidingObject("o_extra", {});
    int32_t same = CollidingObject("o_same", {}, parent); // inherits the parent's one event
    int32_t more = CollidingObject("o_more", {extra}, parent);
    EXPECT_EQ(world->AssignCollisionCategory(same), world->AssignCollisionCategory(parent));
    EXPECT_NE(world->AssignCollisionCategory(more), world->AssignCollisionCategory(parent));
}

TEST_F(BodyTest, TheThirtyThirdOwnerIsRefused) {
    int32_t target = CollidingObject("o_target", {});
    std::vector<int32_t> owners;
    for (int32_t k = 0; k < 33; ++k) owners.push_back(CollidingObject(("o_" + std::to_string(k)).c_str(), {target}));
    for (int32_t k = 0; k < 31; ++k) EXPECT_EQ(world->AssignCollisionCategory(owners[size_t(k)]), k);
    EXPECT_EQ(world->AssignCollisionCategory(target), 31);
    EXPECT_EQ(ErrorFrom([&] { world->AssignCollisionCategory(owners[31]); }),
              "Unable to assign a collision category for object o_31.\nConsider using parenting to reduce collision "
              "overheads where possible.");
}

TEST_F(BodyTest, BindingMakesABodyThenMoreFixtures) {
    int32_t object = DefineObject("o_crate");
    CInstance* crate = Place(object, 100, 50);
    crate->image_angle = 90;
    int32_t box = BoxFixture();
    EXPECT_EQ(Call("physics_fixture_bind_ext", {double(box), double(crate->id), 8, 0}), 0);
    ASSERT_NE(crate->physicsBody, nullptr);
    b2Body* body = crate->physicsBody->body;
    EXPECT_EQ(body->GetType(), b2_dynamicBody);
    EXPECT_NEAR(body->GetAngle(), -b2_pi / 2, 1e-6f);
    EXPECT_EQ(body->GetPosition().x, 10.0f) << "the offset moves the shape, not the body";
    EXPECT_EQ(crate->physicsBody->offsetX, 0.0f);
    EXPECT_EQ(body->GetUserData().pointer, reinterpret_cast<uintptr_t>(crate));

    int32_t still = BoxFixture(0);
    EXPECT_EQ(Call("physics_fixture_bind", {double(still), double(crate->id)}), 1) << "the next id on the body";
    EXPECT_EQ(body->GetType(), b2_dynamicBody) << "the first fixture fixed the type";
    EXPECT_EQ(crate->physicsBody->fixtures.size(), 2u);

    // Material by fixture id, friction never below 0.
    Call("physics_set_friction", {1, -1}, crate);
    EXPECT_EQ(Call("physics_get_friction", {1}, crate), 0);
    Call("physics_set_density", {0, 3}, crate);
    EXPECT_EQ(Call("physics_get_density", {0}, crate), 3);
    EXPECT_EQ(Call("physics_get_restitution", {7}, crate), 0) << "an id not on the body";
    EXPECT_EQ(Call("physics_remove_fixture", {double(crate->id), 1}), 1);
    EXPECT_EQ(Call("physics_remove_fixture", {double(crate->id), 1}), 0);

    // The object selector binds every instance; the result is the last one's.
    Place(object, 300, 50);
    Place(object, 400, 50);
    EXPECT_EQ(Call("physics_fixture_bind", {double(box), double(object)}), 0);
    EXPECT_EQ(Kit()->GetBodyCount(), 3);
}

TEST_F(BodyTest, PolygonPointsMustBeConvexAndClockwise) {
    int32_t f = static_cast<int32_t>(Call("physics_fixture_create", {}));
    std::string refused = "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points";
    EXPECT_EQ(CallError("physics_fixture_add_point", {double(f), 0, 0}),
              "physics_fixture_add_point called without shape having been set");
    Call("physics_fixture_set_polygon_shape", {double(f)});
    for (auto [x, y] : {std::pair{0, 0}, {10, 0}, {10, 10}, {0, 10}})
        EXPECT_EQ(CallError("physics_fixture_add_point", {double(f), double(x), double(y)}), "<no error>");
    Call("physics_fixture_set_polygon_shape", {double(f)});
    EXPECT_TRUE(CPhysicsFixture_Find(f)->points.empty()) << "a new shape starts empty";
    Call("physics_fixture_add_point", {double(f), 0, 0});
    Call("physics_fixture_add_point", {double(f), 0, 10});
    EXPECT_EQ(CallError("physics_fixture_add_point", {double(f), 10, 10}),
              "ERROR: The polygon shape for fixture " + std::to_string(f) + " is concave or ordered anti-clockwise");

    // 32 points on a circle, clockwise on screen; the 33rd is refused.
    Call("physics_fixture_set_polygon_shape", {double(f)});
    for (int32_t k = 0; k < 32; ++k) {
        double a = 2 * M_PI * k / 32;
        EXPECT_EQ(CallError("physics_fixture_add_point", {double(f), 50 * std::cos(a), 50 * std::sin(a)}), "<no error>") << k;
    }
    EXPECT_EQ(CallError("physics_fixture_add_point", {double(f), 0, 0}), refused);
    for (const char* shape : {"physics_fixture_set_box_shape", "physics_fixture_set_circle_shape"}) {
        Call(shape, {double(f), 4, 4});
        EXPECT_EQ(CallError("physics_fixture_add_point", {double(f), 0, 0}), refused) << shape;
    }
}

TEST_F(BodyTest, LargePolygonsBindAsOneFixtureOfConvexPieces) {
    CInstance* wheel = Place(DefineObject("o_wheel"), 100, 100);
    int32_t f = static_cast<int32_t>(Call("physics_fixture_create", {}));
    Call("physics_fixture_set_polygon_shape", {double(f)});
    Call("physics_fixture_set_density", {double(f), 1});
    for (int32_t k = 0; k < 20; ++k) {
        double a = 2 * M_PI * k / 20;
        Call("physics_fixture_add_point", {double(f), 50 * std::cos(a), 50 * std::sin(a)});
    }
    EXPECT_EQ(Call("physics_fixture_bind", {double(f), double(wheel->id)}), 0);
    const PhysicsBodyFixture& record = wheel->physicsBody->fixtures.at(0);
    EXPECT_EQ(record.pieces.size(), 3u) << "fans of 8, 8 and 6 points";
    float area = 0;
    for (b2Fixture* piece : record.pieces) {
        EXPECT_LE(static_cast<b2PolygonShape*>(piece->GetShape())->m_count, 8);
        b2MassData m;
        piece->GetMassData(&m);
        area += m.mass; // density 1
    }
    EXPECT_NEAR(area, 0.5f * 20 * 25 * std::sin(2 * M_PI / 20), 1e-3f) << "the pieces cover the polygon once";
    Call("physics_set_restitution", {0, 0.5}, wheel);
    for (b2Fixture* piece : record.pieces) EXPECT_EQ(piece->GetRestitution(), 0.5f);

    // Degenerate or too small polygons never reach the kit.
    int32_t thin = static_cast<int32_t>(Call("physics_fixture_create", {}));
    Call("physics_fixture_set_polygon_shape", {double(thin)});
    Call("physics_fixture_add_point", {double(thin), 0, 0});
    Call("physics_fixture_add_point", {double(thin), 10, 0});
    EXPECT_EQ(CallError("physics_fixture_bind", {double(thin), double(wheel->id)}),
              "Too few vertices in polygon shape fixture for o_wheel");
    Call("physics_fixture_add_point", {double(thin), 20, 0}); // collinear: no area
    EXPECT_EQ(CallError("physics_fixture_bind", {double(thin), double(wheel->id)}),
              "Too few vertices in polygon shape fixture for o_wheel");
    EXPECT_EQ(wheel->physicsBody->fixtures.size(), 1u);
}

TEST_F(BodyTest, BodyOperationsRespectTheBodyType) {
    CInstance* mover = Place(DefineObject("o_mover"), 100, 100);
    Call("physics_fixture_bind", {double(BoxFixture(0)), double(mover->id)});
    b2Body* body = mover->physicsBody->body;
    EXPECT_EQ(body->GetType(), b2_staticBody);
    Call("physics_apply_impulse", {100, 100, 5, 0}, mover);
    EXPECT_EQ(body->GetLinearVelocity().x, 0.0f) << "static: no effect";
    mover->physicsBody->SetLinearVelocity(10, 0);
    EXPECT_EQ(body->GetType(), b2_kinematicBody) << "a moving static body becomes kinematic";
    Call("physics_apply_force", {100, 100, 500, 0}, mover);
    EXPECT_EQ(body->GetLinearVelocity().x, 10.0f) << "kinematic: no effect";
    PhysicsWorldUpdate(world, 60, false);
    EXPECT_NEAR(mover->x, 100 + 10 / 60.0f / world->scale, 1e-3f);

    CInstance* ball = Place(DefineObject("o_ball"), 300, 100);
    Call("physics_fixture_bind", {double(BoxFixture()), double(ball->id)});
    b2Body* dyn = ball->physicsBody->body;
    dyn->SetAwake(false);
    Call("physics_apply_impulse", {300, 100, dyn->GetMass() * 2, 0}, ball);
    EXPECT_TRUE(dyn->IsAwake());
    EXPECT_NEAR(dyn->GetLinearVelocity().x, 2.0f, 1e-5f);
    EXPECT_NEAR(dyn->GetAngularVelocity(), 0.0f, 1e-5f) << "through the centre";
    Call("physics_mass_properties", {4, 0, 0, 1}, ball);
    EXPECT_EQ(dyn->GetMass(), 4.0f);

    EXPECT_EQ(Call("physics_test_overlap", {300, 100, 0, double(mover->id)}, ball), 0);
    EXPECT_EQ(Call("physics_test_overlap", {mover->x + 4, 100, 45, double(mover->id)}, ball), 1);
    CInstance* bare = Place(DefineObject("o_bare"), 0, 0);
    EXPECT_EQ(CallError("physics_apply_torque", {1}, bare), "The instance does not have an associated physics representation");
    ErrorSuppressed = true;
    EXPECT_EQ(Call("physics_get_density", {0}, bare), -1) << "under the error, its preset result";
    ErrorSuppressed = false;
}

TEST_F(BodyTest, ObjectsWithPhysicsSettingsGetTheirOwnBody) {
    int32_t sprite = DefineSprite(0, 0, 15, 15);
    int32_t object = DefineObject("o_puck", 0, sprite);
    CObjectDef* def = Object_FindByIndex(object);
    def->usesPhysics = true;
    def->shape = 0;
    def->pointCount = 2;
    def->shapePoints = new ShapePoint[2]{{-4, -2}, {8, 0}};
    def->density = 0.5f;
    CInstance* puck = Place(object, 100, 100);
    ASSERT_NE(puck->physicsBody, nullptr);
    b2Body* body = puck->physicsBody->body;
    EXPECT_EQ(body->GetType(), b2_dynamicBody);
    EXPECT_NEAR(body->GetFixtureList()->GetShape()->m_radius, 0.8f, 1e-6f);
    EXPECT_EQ(puck->physicsBody->offsetX, 4.0f) << "kept on the body";
    EXPECT_NEAR(body->GetPosition().x, 9.6f, 1e-5f);
    PhysicsWorldUpdate(world, 60, false);
    EXPECT_NEAR(puck->x, 100.0f, 1e-3f) << "the instance stays where it was placed";
}

} // namespace

namespace {

// The system's kit aborts the process on what it cannot take; a bind of such a thing is refused
// through the assertion hook (an error only while physics_debug is on) and makes nothing.
TEST_F(BodyTest, BindsTheKitWouldAbortOnAreRefused) {
    struct Case {
        const char* kitText;
        std::function<void(CPhysicsFixture*, CInstance*)> spoil;
    } cases[] = {
        {"b2IsValid(bd->linearDamping) && bd->linearDamping >= 0.0f", [](CPhysicsFixture* f, CInstance*) { f->linearDamping = -1; }},
        {"b2IsValid(bd->angularDamping) && bd->angularDamping >= 0.0f", [](CPhysicsFixture* f, CInstance*) { f->angularDamping = NAN; }},
        {"bd->position.IsValid()", [](CPhysicsFixture*, CInstance* i) { i->x = INFINITY; }},
        {"b2IsValid(bd->angle)", [](CPhysicsFixture*, CInstance* i) { i->image_angle = NAN; }},
        {"area > b2_epsilon", [](CPhysicsFixture* f, CInstance*) { f->SetBoxShape(1e-5f, 1e-5f); }},
        {"b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop",
         [](CPhysicsFixture* f, CInstance*) {
             f->SetChainShape(false);
             f->AddPoint(0, 0);
             f->AddPoint(0, 0);
             f->AddPoint(1, 0);
         }},
        // A loop's closing pair: its last point on its first.
        {"b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop",
         [](CPhysicsFixture* f, CInstance*) {
             f->SetChainShape(true);
             f->AddPoint(0, 0);
             f->AddPoint(1, 0);
             f->AddPoint(1, 1);
             f->AddPoint(0, 0.001f);
         }},
    };
    int32_t object = DefineObject("o_spoilt");
    for (bool debug : {false, true}) {
        Physics_SetKitAssertions(debug);
        for (const Case& c : cases) {
            CInstance* i = Place(object, 10, 10);
            CPhysicsFixture* def = CPhysicsFixture_Create();
            def->SetBoxShape(0.8f, 0.8f);
            def->density = 1;
            c.spoil(def, i);
            int32_t result = -1;
            EXPECT_EQ(ErrorFrom([&] { result = world->CreateBody(def, i, 0, 0, false); }), debug ? c.kitText : "<no error>");
            EXPECT_EQ(result, -1) << c.kitText;
            EXPECT_EQ(i->physicsBody, nullptr) << c.kitText;
            CPhysicsFixture_Delete(def->id);
        }
    }
    EXPECT_EQ(Kit()->GetBodyCount(), 0);
}

// Changes to a bound body that make the kit recompute its mass are checked the same way: a
// density it cannot take, a tiny circle far from the body's origin whose inertia about the new
// centre rounds to nothing, and mass properties whose inertia about their centre is not positive.
TEST_F(BodyTest, MassChangesTheKitWouldAbortOnAreRefused) {
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        Physics_SetKitAssertions(debug);
        CInstance* crate = Place(DefineObject(debug ? "o_crate_debug" : "o_crate"), 10, 10);
        ASSERT_EQ(Call("physics_fixture_bind", {double(BoxFixture()), double(crate->id)}), 0);
        CPhysicsFixture* far = CPhysicsFixture_Create();
        far->SetCircleShape(0.001f);
        far->density = 0;
        ASSERT_EQ(world->CreateBody(far, crate, 10000, 0, false), 1);
        CPhysicsFixture_Delete(far->id);
        b2Body* body = crate->physicsBody->body;
        auto quiet = [&](const char* text) { return debug ? std::string(text) : std::string("<no error>"); };
        EXPECT_EQ(ErrorFrom([&] { Call("physics_set_density", {0, -1}, crate); }),
                  quiet("b2IsValid(density) && density >= 0.0f"));
        EXPECT_EQ(ErrorFrom([&] { Call("physics_set_density", {0, 0}, crate); }), "<no error>");
        EXPECT_EQ(ErrorFrom([&] { Call("physics_set_density", {1, 1}, crate); }), quiet("m_I > 0.0f"))
            << "the far circle would carry the mass alone";
        EXPECT_EQ(Call("physics_get_density", {1}, crate), 0);
        Call("physics_set_density", {0, 1}, crate);
        const float mass = body->GetMass(), inertia = body->GetInertia();
        EXPECT_EQ(ErrorFrom([&] { Call("physics_mass_properties", {2, 10, 0, 1}, crate); }), quiet("m_I > 0.0f"));
        EXPECT_EQ(body->GetMass(), mass) << "nothing changed";
        EXPECT_EQ(body->GetInertia(), inertia);

        // With the circle given density behind the runner's back, taking the box away would leave
        // it carrying the mass alone: refused too.
        body->GetFixtureList()->SetDensity(1);  // the circle: the kit lists new fixtures first
        EXPECT_EQ(ErrorFrom([&] { Call("physics_remove_fixture", {double(crate->id), 0}); }), quiet("m_I > 0.0f"));
        EXPECT_EQ(crate->physicsBody->fixtures.size(), 2u);
        Call("physics_mass_properties", {4, 0, 0, 1}, crate);
        EXPECT_EQ(body->GetMass(), 4.0f) << "sound values still go through";
    }
}

} // namespace
