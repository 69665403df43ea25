#include <box2d/b2_world.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Unit.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Runner/Runner_Form.h"
#include "datafile/DataFileWriter.h"
#include "datafile/RoomWriter.h"

namespace {

class RoomLoad : public ::testing::Test {
public:
    std::vector<uint8_t> image;
    uint32_t chunk = 0; // payload offset of ROOM

    void TearDown() override {
        GameData_SetImage(nullptr, 0);
        Room_FreeAll();
        CViewCameraManager::FreeAll();
        Code_FreeTable();
        g_FormatVersion = 0;
    }

    void Write(const std::vector<datafile::RoomEntry>& rooms, uint8_t version = 17) {
        datafile::Writer w;
        w.header.version = version;
        datafile::WriteRooms(w, rooms);
        image = w.Build();
        for (size_t at = 8; at + 8 <= image.size();) {
            uint32_t length = 0;
            std::memcpy(&length, &image[at + 4], 4);
            if (std::memcmp(&image[at], "ROOM", 4) == 0) chunk = static_cast<uint32_t>(at + 8);
            at += 8 + length;
        }
        ASSERT_NE(chunk, 0u);
    }

    bool Load(uint8_t version = 17) {
        GameData_SetImage(image.data(), static_cast<uint32_t>(image.size()));
        g_FormatVersion = version;
        uint32_t length = 0;
        std::memcpy(&length, &image[chunk - 4], 4);
        return Room_LoadChunk(&image[chunk], length, image.data());
    }

    uint32_t U32At(uint32_t at) const {
        uint32_t v = 0;
        std::memcpy(&v, &image[at], 4);
        return v;
    }
    uint32_t Record(uint32_t room) const { return U32At(chunk + 4 + 4 * room); }
    void PutU32(uint32_t at, uint32_t v) { std::memcpy(&image[at], &v, 4); }
};

datafile::RoomEntry FullRoom(int16_t version) {
    datafile::RoomEntry r;
    r.name = "rm_start";
    r.caption = "Start";
    r.width = 1024;
    r.height = 768;
    r.speed = 50;
    r.persistent = true;
    r.enableViews = true;
    r.keepDisplayBuffer = true;
    r.formatVersion = version;
    datafile::RoomView v;
    v.visible = true;
    v.xview = 10;
    v.wview = 320;
    v.hview = 240;
    v.wport = 640;
    v.hport = 480;
    v.hborder = 64;
    v.object = 3;
    r.views.assign(9, v); // the ninth is ignored
    datafile::RoomInstance a;
    a.x = 16;
    a.y = -8;
    a.object = 2;
    a.id = 100005;
    a.creationCode = 7;
    a.xscale = 2;
    a.colour = 0x80112233;
    a.angle = 90;
    datafile::RoomInstance inert = a;
    inert.object = -1;
    inert.id = 100006;
    r.instances = {a, inert};
    r.creationOrder = {100006, 100005};
    r.physicsWorld = true;
    r.gravityX = 9.8f;
    r.gravityY = -0.5f;
    r.pixToMeters = 0.25f;
    return r;
}

TEST_F(RoomLoad, ReadsEveryFieldOfTheRecordByFormatVersion) {
    for (int16_t version : {1, 3, 4}) {
        SCOPED_TRACE(version);
        datafile::RoomEntry empty;
        empty.present = false;
        Write({FullRoom(version), empty});
        ASSERT_TRUE(Load());
        ASSERT_EQ(g_RoomTable.size(), 2u);
        EXPECT_TRUE(Room_Exists(0));
        EXPECT_FALSE(Room_Exists(1));
        const CRoom& r = *g_RoomTable[0];
        EXPECT_EQ(r.name, "rm_start");
        EXPECT_EQ(r.caption, "Start");
        EXPECT_EQ(r.width, 1024);
        EXPECT_EQ(r.height, 768);
        EXPECT_EQ(r.speed, 50);
        EXPECT_TRUE(r.persistent);
        EXPECT_TRUE(r.enableViews);
        EXPECT_FALSE(r.clearViewportBackground);
        EXPECT_FALSE(r.clearDisplayBuffer);
        EXPECT_EQ(r.formatVersion, version);
        for (int k = 0; k < ROOM_VIEW_COUNT; ++k) {
            EXPECT_TRUE(r.views[k].visible);
            EXPECT_EQ(r.views[k].xview, 10.0f);
            EXPECT_EQ(r.views[k].wview, 320.0f);
            EXPECT_EQ(r.views[k].hborder, 64);
            EXPECT_EQ(r.views[k].object, 3);
            EXPECT_NE(CViewCameraManager::GetCamera(r.views[k].cameraID), nullptr) << "each view has its camera";
        }
        ASSERT_TRUE(r.instanceRecords);
        ASSERT_EQ(r.instanceRecords->size(), 2u);
        const RoomInstanceRecord& a = (*r.instanceRecords)[0];
        EXPECT_EQ(a.id, 100005u);
        EXPECT_EQ(a.object_index, 2);
        EXPECT_EQ(a.x, 16);
        EXPECT_EQ(a.y, -8);
        EXPECT_EQ(a.xscale, 2.0f);
        EXPECT_EQ(a.colour, 0x80112233u);
        EXPECT_EQ(a.angle, 90.0f);
        // Each record takes two code slots, written back into the image for later builds.
        uint32_t first = U32At(U32At(Record(0) + 48) + 4);
        EXPECT_EQ(static_cast<int32_t>(U32At(first + 16)), a.creation_code);
        EXPECT_EQ(static_cast<int32_t>(U32At(first + 44)), a.pre_creation_code);
        EXPECT_NE(a.creation_code, a.pre_creation_code);
        EXPECT_EQ((*r.instanceRecords)[1].object_index, -1);
        // Gravity in whole numbers toward zero.
        ASSERT_TRUE(r.physicsWorld);
        EXPECT_EQ(r.physicsGravityX, 9);
        EXPECT_EQ(r.physicsGravityY, 0);
        EXPECT_EQ(r.physicsPixToMeters, 0.25f);
        // The world takes the room's scale and whole gravity; a room made from it copies both.
        EXPECT_EQ(r.physicsWorld->scale, 0.25f);
        EXPECT_EQ(r.physicsWorld->World()->GetGravity().x, 9.0f);
        EXPECT_EQ(r.physicsWorld->World()->GetGravity().y, 0.0f);
        {
            CRoom copy;
            copy.CloneFrom(g_RoomTable[0], true, false);
            ASSERT_TRUE(copy.physicsWorld);
            EXPECT_NE(copy.physicsWorld, r.physicsWorld);
            EXPECT_EQ(copy.physicsWorld->scale, 0.25f);
            EXPECT_EQ(copy.physicsWorld->World()->GetGravity().x, 9.0f);
        }
        if (version >= 4) EXPECT_EQ(r.creationOrder, (std::vector<int32_t>{100006, 100005}));
        else EXPECT_TRUE(r.creationOrder.empty());
        TearDown();
    }
}

TEST_F(RoomLoad, OldHeadersSkipPhysicsAndEmptyPlacedListsAreZeroed) {
    datafile::RoomEntry r = FullRoom(4);
    r.instances.clear();
    Write({r}, 5);
    ASSERT_TRUE(Load(5));
    EXPECT_FALSE(g_RoomTable[0]->physicsWorld);
    EXPECT_EQ(g_RoomTable[0]->physicsGravityX, 0);
    EXPECT_FALSE(g_RoomTable[0]->instanceRecords) << "no placed-instance array";
    EXPECT_EQ(U32At(Record(0) + 48), 0u);
}

TEST_F(RoomLoad, DamagedChunksAreRefused) {
    struct Case {
        const char* what;
        void (*damage)(RoomLoad*);
    } cases[] = {
        {"room count past the chunk", [](RoomLoad* t) { t->PutU32(t->chunk, 1000000); }},
        {"record past the file", [](RoomLoad* t) { t->PutU32(t->chunk + 4, static_cast<uint32_t>(t->image.size()) - 8); }},
        {"name past the file", [](RoomLoad* t) { t->PutU32(t->Record(0), 0xFFFFFF00u); }},
        {"view list count", [](RoomLoad* t) { t->PutU32(t->U32At(t->Record(0) + 44), 0x40000000u); }},
        {"placed record offset", [](RoomLoad* t) { t->PutU32(t->U32At(t->Record(0) + 48) + 8, 0xFFFFFFF0u); }},
        {"creation order count", [](RoomLoad* t) { t->PutU32(t->U32At(t->Record(0) + 56), 0xFFFFFFFFu); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write({FullRoom(4)});
        c.damage(this);
        EXPECT_FALSE(Load());
        TearDown();
    }
}

TEST_F(RoomLoad, DamagedPlacedListRewritesNoCodeSlot) {
    Write({FullRoom(4)});
    uint32_t list = U32At(Record(0) + 48);
    uint32_t first = U32At(list + 4);
    PutU32(list + 8, 0xFFFFFFF0u);
    EXPECT_FALSE(Load());
    EXPECT_EQ(static_cast<int32_t>(U32At(first + 16)), 7);
}

} // namespace

namespace {

TEST(RoomTable, OrderFromTheHeaderAtTheVersionsOffset) {
    const struct {
        uint8_t version;
        uint32_t at;
    } cases[] = {{7, 44}, {8, 100}, {9, 100}, {10, 104}, {11, 112}, {12, 120}, {13, 124}, {14, 128}, {17, 128}};
    for (const auto& c : cases) {
        std::vector<uint8_t> gen8(c.at + 16, 0);
        gen8[1] = c.version;
        const uint32_t order[] = {3, 2, 1, 0};
        std::memcpy(&gen8[c.at], &order[0], 4);
        std::memcpy(&gen8[c.at + 4], &order[1], 12);
        ASSERT_TRUE(Room_LoadOrderFromHeader(gen8.data(), static_cast<uint32_t>(gen8.size()))) << int(c.version);
        EXPECT_EQ(g_RoomOrder, (std::vector<int32_t>{2, 1, 0})) << int(c.version);
        gen8[c.at] = 5; // past the header
        EXPECT_FALSE(Room_LoadOrderFromHeader(gen8.data(), static_cast<uint32_t>(gen8.size()))) << int(c.version);
    }
    g_RoomOrder.clear();
}

TEST(RoomTable, OrderWalksAndNameLookups) {
    g_RoomOrder = {4, 1, 4, 2};
    EXPECT_EQ(Room_Next(4), 2) << "the later entry of a room listed twice";
    EXPECT_EQ(Room_Previous(4), 1) << "the earlier entry";
    EXPECT_EQ(Room_Next(2), -1);
    EXPECT_EQ(Room_Previous(7), -1);
    g_RoomOrder = {4};
    EXPECT_EQ(Room_Next(4), -1);
    g_RoomOrder.clear();

    g_RoomTable = {new CRoom(), nullptr, new CRoom()};
    g_RoomTable[0]->name = "rm_a";
    g_RoomTable[2]->name = "rm_a";
    EXPECT_EQ(Room_Find("rm_a"), 0);
    EXPECT_EQ(Room_Find("RM_A"), -1);
    EXPECT_EQ(Room_Find("rm_b"), -1) << "an empty entry holds no room";
    EXPECT_STREQ(Room_GetName(1), "<undefined>");
    EXPECT_STREQ(Room_GetName(3), "<undefined>");
    EXPECT_EQ(Room_Count(), 3);
    EXPECT_EQ(Room_CountLoaded(), 2);
    std::vector<int32_t> ids;
    Room_GetIds(&ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 2}));
    Room_FreeAll();
}

} // namespace
