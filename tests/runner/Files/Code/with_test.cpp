// `with` in compiled code: which instances run, in which order, with which other, and self and
// other restored afterwards.
#include <vector>

#include "Files/Code/Code_Lookup.h"
#include "Files/Code/Code_With.h"
#include "Files/Object/Object_Main.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Room/Room_Main.h"
#include "runner/Files/Object/TestObjects.h"
#include "runner/Files/Code/ObjectFixture.h"
#include "runner/Files/Code/ValueMakers.h"

namespace {

using namespace makers;

struct Visit {
    CInstance* self;
    CInstance* other;
};

class WithTest : public ObjectTest {
protected:
    CRoom room;
    Value callerSelf, callerOther; // made in SetUp, once this is the main thread
    CInstance* self = nullptr;
    CInstance* other = nullptr;

    void SetUp() override {
        ObjectTest::SetUp();
        RValue_NewPlainStruct(&callerSelf.v);
        RValue_NewPlainStruct(&callerOther.v);
        self = reinterpret_cast<CInstance*>(callerSelf.v.obj);
        other = reinterpret_cast<CInstance*>(callerOther.v.obj);
    }
    void TearDown() override {
        // The test owns the instances it put into the room's lists.
        room.active.Clear();
        room.deactivated.Clear();
        g_CurrentRoom = nullptr;
        g_InstanceMap.Clear();
        Instance_ChangedObjectList().clear();
        test_objects::Reset(); // unbinds the live instances before the collector frees them
        ObjectTest::TearDown();
    }

    CInstance* Place(CInstance* instance) {
        instance->instanceFlags |= INSTANCE_CREATED;
        g_InstanceMap.Add(instance);
        return instance;
    }

    // Runs `with (target)` as compiled code does, recording each pass of the body.
    std::vector<Visit> With(const RValue* target) {
        std::vector<Visit> visits;
        CInstance* s = self;
        CInstance* o = other;
        WithIterator it;
        if (WithIterator_Begin(&it, &s, &o, target) > 0) {
            do {
                visits.push_back({s, o});
            } while (WithIterator_Next(&it, &s));
        }
        WithIterator_End(&it, &s, &o);
        EXPECT_EQ(s, self) << "self restored";
        EXPECT_EQ(o, other) << "other restored";
        return visits;
    }
    std::vector<Visit> With(double selector) {
        RValue v;
        Real(&v, selector);
        return With(&v);
    }
};

TEST_F(WithTest, SelfOtherAndStructs) {
    auto visits = With(-1);
    ASSERT_EQ(visits.size(), 1u);
    EXPECT_EQ(visits[0].self, self);
    EXPECT_EQ(visits[0].other, self);

    visits = With(-2);
    ASSERT_EQ(visits.size(), 1u);
    EXPECT_EQ(visits[0].self, other);
    EXPECT_EQ(visits[0].other, self);

    Struct s;
    visits = With(&s.v);
    ASSERT_EQ(visits.size(), 1u);
    EXPECT_EQ(visits[0].self, reinterpret_cast<CInstance*>(*s));
    EXPECT_EQ(visits[0].other, self);

    RValue undefined;
    Undefined(&undefined);
    EXPECT_TRUE(With(&undefined).empty());
    EXPECT_TRUE(With(-4).empty()); // noone
    EXPECT_TRUE(With(-9).empty());
    EXPECT_TRUE(With(-8).empty());

    RValue vec;
    vec.kind = VALUE_VEC3;
    EXPECT_EQ(ErrorFrom([&] { With(&vec); }), "invalid with reference");
}

TEST_F(WithTest, AllRunsTheRoomsActiveInstancesFromLastToFirst) {
    RValue all;
    Real(&all, -3);
    CInstance* s = self;
    CInstance* o = other;
    WithIterator it;
    EXPECT_EQ(WithIterator_Begin(&it, &s, &o, &all), -1) << "no room";
    WithIterator_End(&it, &s, &o);

    g_CurrentRoom = &room;
    EXPECT_TRUE(With(-3).empty()) << "a room without instances";

    std::vector<CInstance*> placed;
    for (int32_t id = 100001; id <= 100004; ++id) {
        auto* instance = new CInstance(0, 0, id, -1, false);
        Place(instance);
        placed.push_back(instance);
        room.active.Append(instance);
    }
    placed[1]->instanceFlags |= INSTANCE_DEACTIVATED; // not active: skipped
    auto visits = With(-3);
    ASSERT_EQ(visits.size(), 3u);
    EXPECT_EQ(visits[0].self, placed[3]);
    EXPECT_EQ(visits[1].self, placed[2]);
    EXPECT_EQ(visits[2].self, placed[0]);
    for (const Visit& v : visits) EXPECT_EQ(v.other, self);
}

TEST_F(WithTest, ObjectIndexTakesDescendantsOnceAndInstanceIdsMustBeActive) {
    int32_t parent = Object_Define("parent", {});
    TestObject childSpec;
    childSpec.name = "child";
    childSpec.parent = parent;
    int32_t child = Object_Define(childSpec);
    int32_t unrelated = Object_Define("unrelated", {});
    CInstance* a = Place(new CInstance(0, 0, 100010, parent, true));
    CInstance* b = Place(new CInstance(0, 0, 100011, child, true));
    CInstance* c = Place(new CInstance(0, 0, 100012, child, true));
    Place(new CInstance(0, 0, 100013, unrelated, true));
    Instance_ChangedObjectList().push_back(b); // also listed as changed this step: still once

    auto visits = With(parent);
    ASSERT_EQ(visits.size(), 3u);
    EXPECT_EQ(visits[0].self, c);
    EXPECT_EQ(visits[1].self, b);
    EXPECT_EQ(visits[2].self, a);
    EXPECT_EQ(visits[2].other, self);

    visits = With(child);
    ASSERT_EQ(visits.size(), 2u);
    EXPECT_EQ(visits[0].self, c);

    EXPECT_TRUE(With(Object_Count() + 5).empty()) << "an object index with no object";

    visits = With(100011);
    ASSERT_EQ(visits.size(), 1u);
    EXPECT_EQ(visits[0].self, b);
    EXPECT_EQ(visits[0].other, self);
    b->instanceFlags |= INSTANCE_DESTROYED;
    EXPECT_TRUE(With(100011).empty()) << "a destroyed instance";
    EXPECT_TRUE(With(100099).empty()) << "an unknown id";
}

TEST_F(WithTest, NestedWithRestoresTheOuterTargets) {
    Struct outer, inner;
    CInstance* s = self;
    CInstance* o = other;
    std::vector<Visit> innerVisits;
    {
        WithScope first(&s, &o, &outer.v);
        ASSERT_EQ(first.Count(), 1);
        EXPECT_EQ(s, reinterpret_cast<CInstance*>(*outer));
        {
            WithScope second(&s, &o, &inner.v);
            innerVisits.push_back({s, o});
        }
        EXPECT_EQ(s, reinterpret_cast<CInstance*>(*outer));
        EXPECT_EQ(o, self);
    }
    EXPECT_EQ(s, self);
    EXPECT_EQ(o, other);
    ASSERT_EQ(innerVisits.size(), 1u);
    EXPECT_EQ(innerVisits[0].self, reinterpret_cast<CInstance*>(*inner));
    EXPECT_EQ(innerVisits[0].other, reinterpret_cast<CInstance*>(*outer));
}

} // namespace
