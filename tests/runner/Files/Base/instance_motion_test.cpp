// Motion: the two speed forms, friction and gravity, and path following, in single precision.
#include <cmath>

#include "runner/Files/Base/InstanceTestUtil.h"

namespace {

// One motion phase for one instance: friction and gravity, the path, then the position.
bool Step(CInstance* i) {
    i->ApplyFriction();
    bool ended = i->AdvancePath();
    i->SetPosition(i->x + i->hspeed, i->y + i->vspeed);
    return ended;
}

// The motion formulas done by hand in float for the no-path case, as the expected tables.
struct Expected {
    float x, y, hspeed, vspeed;
};
Expected Reference(float direction, float speed, float friction, float gravity, float gravityDirection, int steps) {
    const float pi = 3.1415927f;
    float hs = std::cos(direction * pi / 180.0f) * speed, vs = -std::sin(direction * pi / 180.0f) * speed;
    auto snap = [](float v) { return std::fabs(v - std::nearbyint(v)) < 0.0001f ? std::nearbyint(v) : v; };
    hs = snap(hs), vs = snap(vs);
    float x = 0, y = 0, dir = direction, spd = speed;
    for (int n = 0; n < steps; ++n) {
        if (friction != 0) {
            float c = spd > 0 ? spd - friction : spd + friction;
            if ((spd > 0 && c < 0) || (spd < 0 && c > 0)) spd = 0;
            else if (spd != 0) spd = c;
            hs = snap(std::cos(dir * pi / 180.0f) * spd);
            vs = snap(-std::sin(dir * pi / 180.0f) * spd);
        }
        if (gravity != 0) {
            hs = std::cos(gravityDirection * pi / 180.0f) * gravity + hs;
            vs = vs - std::sin(gravityDirection * pi / 180.0f) * gravity;
            if (hs != 0) {
                float a = std::atan2(vs, hs) * 180.0f / pi;
                dir = std::fmod(snap(a <= 0 ? -a : 360.0f - a), 360.0f);
            } else if (vs != 0) {
                dir = vs > 0 ? 270.0f : 90.0f;
            }
            spd = snap(std::sqrt(hs * hs + vs * vs));
        }
        x += hs;
        y += vs;
    }
    return {x, y, hs, vs};
}

} // namespace

TEST_F(InstanceTest, SpeedFormsConvertWithSnapping) {
    CInstance* i = NewInstance(100001, -1);
    i->SetHSpeed(3);
    i->SetVSpeed(-4);
    EXPECT_NEAR(i->direction, 53.1301f, 0.0001f);
    EXPECT_EQ(i->speed, 5.0f);

    i->SetDirection(90);
    i->SetSpeed(2);
    EXPECT_EQ(i->hspeed, 0.0f); // snapped from about -8.7e-8
    EXPECT_EQ(i->vspeed, -2.0f);

    i->SetDirection(-90);
    EXPECT_EQ(i->direction, 270.0f);
    i->SetDirection(725);
    EXPECT_EQ(i->direction, 5.0f);

    i->direction = 123;
    i->hspeed = i->vspeed = 1;
    i->SetHSpeed(0);
    i->SetVSpeed(0);
    EXPECT_EQ(i->direction, 270.0f) << "vspeed 1 with hspeed 0 points down";
    i->direction = 123;
    i->vspeed = 0;
    i->hspeed = 1;
    i->SetHSpeed(0);
    EXPECT_EQ(i->direction, 123.0f) << "no motion keeps the direction";
    EXPECT_EQ(i->speed, 0.0f);

    i->SetSpeed(0);
    i->SetDirection(0);
    i->AddMotion(180, 2.5f);
    EXPECT_EQ(i->hspeed, -2.5f);
    EXPECT_EQ(i->direction, 180.0f);
}

TEST_F(InstanceTest, FrictionStopsWithoutReversing) {
    CInstance* i = NewInstance(100001, -1);
    i->SetDirection(0);
    i->SetSpeed(0.3f);
    i->friction = 0.5f;
    i->ApplyFriction();
    EXPECT_EQ(i->speed, 0.0f);
    EXPECT_EQ(i->hspeed, 0.0f);

    i->SetSpeed(-1);
    i->friction = -0.5f; // negative friction accelerates
    i->ApplyFriction();
    EXPECT_EQ(i->speed, -1.5f);
}

TEST_F(InstanceTest, PositionsAfterStepsFollowTheFormulas) {
    struct Case {
        const char* name;
        float direction, speed, friction, gravity, gravityDirection;
        int steps;
    };
    const Case cases[] = {
        {"plain speed", 0, 3, 0, 0, 270, 10},
        {"diagonal", 45, 2, 0, 0, 270, 7},
        {"friction to rest", 0, 3, 0.5f, 0, 270, 9},
        {"gravity down", 0, 0, 0, 0.5f, 270, 4},
        {"thrown with gravity", 30, 6, 0, 0.25f, 270, 20},
        {"friction and sideways gravity", 200, 4, 0.1f, 0.3f, 0, 15},
        {"odd angle", 123.456f, 1.75f, 0.01f, 0.05f, 300, 33},
    };
    for (const Case& c : cases) {
        CInstance* i = new CInstance(0, 0, 100000, -1, false);
        i->SetDirection(c.direction);
        i->SetSpeed(c.speed);
        i->friction = c.friction;
        i->gravity = c.gravity;
        i->gravity_direction = c.gravityDirection;
        for (int n = 0; n < c.steps; ++n) Step(i);
        Expected e = Reference(c.direction, c.speed, c.friction, c.gravity, c.gravityDirection, c.steps);
        EXPECT_EQ(i->x, e.x) << c.name;
        EXPECT_EQ(i->y, e.y) << c.name;
        EXPECT_EQ(i->hspeed, e.hspeed) << c.name;
        EXPECT_EQ(i->vspeed, e.vspeed) << c.name;
        delete i;
    }
    // Two cases pinned by value as well.
    CInstance* fall = NewInstance(100002, -1);
    fall->gravity = 0.5f;
    for (int n = 0; n < 4; ++n) Step(fall);
    EXPECT_EQ(fall->y, 5.0f); // 0.5 + 1 + 1.5 + 2
    EXPECT_EQ(fall->vspeed, 2.0f);
    EXPECT_EQ(fall->direction, 270.0f);
    CInstance* slide = NewInstance(100003, -1);
    slide->SetSpeed(3);
    slide->friction = 0.5f;
    for (int n = 0; n < 9; ++n) Step(slide);
    EXPECT_EQ(slide->x, 7.5f); // 2.5 + 2 + 1.5 + 1 + 0.5
}

TEST_F(InstanceTest, SetPositionQueuesOnlyOnChange) {
    int32_t object = DefineObject("o_solid", OBJECT_SOLID);
    CInstance* i = NewInstance(100001, object, 4, 5);
    Collision_FlushPendingUpdates();
    i->instanceFlags &= ~INSTANCE_BBOX_DIRTY;
    auto queued = [i] { return i->pendingBoxLink.next != &i->pendingBoxLink; };
    i->SetPosition(4, 5);
    EXPECT_FALSE(queued());
    EXPECT_FALSE(i->instanceFlags & INSTANCE_BBOX_DIRTY);
    i->SetPosition(6, 5);
    EXPECT_TRUE(queued());
    EXPECT_TRUE(i->instanceFlags & INSTANCE_BBOX_DIRTY);
}

TEST_F(InstanceTest, PathAdvancesByLengthSpeedAndScale) {
    int32_t path = MakePath({{0, 0, 100}, {100, 0, 100}});
    CInstance* i = NewInstance(100001, -1, 50, 50);
    i->StartPath(path, 4, 1, 0, false, 0);
    EXPECT_EQ(i->x, 0.0f) << "an absolute path moves the instance to its start";
    Step(i);
    EXPECT_FLOAT_EQ(i->pathState->position, 0.04f);
    EXPECT_FLOAT_EQ(i->x, 4.0f);
    EXPECT_EQ(i->hspeed, 0.0f) << "path moves leave no speed behind";
    EXPECT_EQ(i->direction, 0.0f) << "but keep the direction of the move";

    i->StartPath(path, 4, 2, 0, true, 0);
    float x0 = i->x;
    Step(i);
    EXPECT_FLOAT_EQ(i->pathState->position, 0.02f);
    EXPECT_FLOAT_EQ(i->x, x0 + 4.0f) << "scale 2 doubles the path's size";

    i->StartPath(path, 4, 1, 90, true, 0);
    float y0 = i->y;
    Step(i);
    EXPECT_FLOAT_EQ(i->y, y0 - 4.0f) << "orientation 90 turns the path upwards";
}

TEST_F(InstanceTest, PathEndActions) {
    int32_t path = MakePath({{0, 0, 100}, {100, 0, 100}});
    CInstance* i = NewInstance(100001, -1);

    // Reverse at the finish end with position exactly 1.
    i->StartPath(path, 4, 1, 0, false, 3);
    i->SetPathPosition(1);
    EXPECT_TRUE(i->AdvancePath());
    EXPECT_EQ(i->pathState->speed, -4.0f);
    EXPECT_EQ(i->pathState->position, 1.0f);

    // Stop reached with speed 0: not ended, the path keeps running.
    i->StartPath(path, 0, 1, 0, false, 0);
    i->SetPathPosition(1);
    EXPECT_FALSE(i->AdvancePath());
    EXPECT_EQ(i->pathState->pathIndex, path);

    // Stop with speed: ends and clears the path.
    i->StartPath(path, 50, 1, 0, false, 0);
    EXPECT_FALSE(Step(i));
    EXPECT_TRUE(Step(i));
    EXPECT_EQ(i->pathState->pathIndex, -1);
    EXPECT_EQ(i->x, 100.0f);

    // Restart wraps to the start; continue moves the origin by the path's displacement.
    i->StartPath(path, 50, 1, 0, false, 1);
    Step(i);
    EXPECT_TRUE(Step(i));
    EXPECT_EQ(i->pathState->position, 0.0f);
    EXPECT_EQ(i->x, 0.0f);
    i->StartPath(path, 50, 1, 0, false, 2);
    Step(i);
    EXPECT_TRUE(Step(i));
    EXPECT_EQ(i->pathState->originX, 100.0f);
    EXPECT_EQ(i->x, 100.0f);
    Step(i);
    EXPECT_EQ(i->x, 150.0f);
}

TEST_F(InstanceTest, PathStartRejectsBadPathsAndScales) {
    int32_t path = MakePath({{10, 10, 100}, {10, 110, 100}});
    int32_t empty = MakePath({{5, 5, 100}});
    CInstance* i = NewInstance(100001, -1, 1, 2);
    i->StartPath(empty, 4, 1, 0, false, 0);
    EXPECT_EQ(i->pathState->pathIndex, -1);
    i->StartPath(99, 4, 1, 0, false, 0);
    EXPECT_EQ(i->pathState->pathIndex, -1);

    i->StartPath(path, -3, -1, 0, false, 0);
    EXPECT_EQ(i->pathState->pathIndex, -1);
    EXPECT_EQ(i->pathState->speed, -3.0f);
    EXPECT_EQ(i->pathState->position, 1.0f);
    EXPECT_EQ(i->pathState->positionPrevious, 1.0f);
    EXPECT_EQ(i->pathState->scale, -1.0f);
    EXPECT_EQ(i->x, 1.0f) << "the instance does not move";
    EXPECT_FALSE(i->AdvancePath());

    // A state made only by setters has scale 0: no movement.
    CInstance* j = NewInstance(100002, -1, 3, 3);
    j->SetPathIndex(path);
    j->SetPathSpeed(4);
    EXPECT_FALSE(Step(j));
    EXPECT_EQ(j->x, 3.0f);
    EXPECT_EQ(j->pathState->timelineSpeed, 1.0f);
    j->SetPathPosition(7);
    EXPECT_EQ(j->pathState->position, 1.0f);
    j->SetPathPositionPrevious(-7);
    EXPECT_EQ(j->pathState->positionPrevious, 0.0f);
}
