// The remote debugger link driven by a test client over loopback: login, the data commands and
// their reply layouts, batches, paging, unknown commands, restart and quit; and the idle link
// when no debug server is installed.
#include <gtest/gtest.h>

#include <memory>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_SurfaceStack.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/DirectX11/StateManagerM.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "host/gpu/Device.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Main.h"
#include "runner/Files/Debug/DebugClient.h"
#include "runner/Files/Debug/DebuggerFixture.h"

using dbgtest::Bytes;
using dbgtest::DebugClient;
using dbgtest::Reader;

namespace {
std::string g_Log;
}

class DebuggerLinkTest : public DebuggerTest {
  protected:
    DebugClient client;
    int32_t port = -1;

    void SetUp() override {
        DebuggerTest::SetUp();
        g_Log.clear();
        ConsoleRouting_SetOverlaySink([](const char* text) { g_Log += text; });
        port = dbgtest::InstallServer();
        ASSERT_GT(port, 0);
        client.service = [] { Debug_Tick(); };
        ASSERT_TRUE(client.Connect(port));
        ASSERT_TRUE(client.Login());
        ASSERT_TRUE(Debug_IsConnected());
    }
    void TearDown() override {
        ConsoleRouting_SetOverlaySink(nullptr);
        DebuggerTest::TearDown();
    }
    static uint32_t Length(const std::vector<uint8_t>& reply) {
        uint32_t n = 0;
        if (reply.size() >= 8) std::memcpy(&n, reply.data() + 4, 4);
        return n;
    }
};

TEST(DebuggerIdleTest, WithoutADebugServerNothingHappens) {
    ASSERT_EQ(g_DebugLink.server, nullptr);
    Debug_Tick();
    EXPECT_FALSE(Debug_IsConnected());
    EXPECT_EQ(VMDebuggerConnection, nullptr);
    EXPECT_FALSE(Debug_WaitWhilePaused());
    EXPECT_FALSE(g_DebugLink.paused);
    // Only the event queue fills: cut at 511 characters, 4,096 at most.
    Debug_TakeEvents(nullptr);
    const std::string longText(600, 'x');
    Debug_AddEvent(1, "%s", longText.c_str());
    for (int i = 0; i < 4096; ++i) Debug_AddEvent(2, "e%d", i);
    bool overflowed = false;
    std::vector<DebugEvent> events = Debug_TakeEvents(&overflowed);
    ASSERT_EQ(events.size(), 4096u);
    EXPECT_EQ(events[0].text.size(), 511u);
    EXPECT_TRUE(overflowed);
    Debug_TakeEvents(&overflowed);
    EXPECT_FALSE(overflowed);
}

TEST_F(DebuggerLinkTest, UpdateSendsEventsOutputAndTheProfilerTree) {
    Debug_AddEvent(2, "Room switch from %s to %s", "a", "b");
    g_OutputConsole.Output("captured line\n");
    const std::vector<uint8_t> reply = client.Ask(1, Bytes().U32(77).S32(0));
    ASSERT_FALSE(reply.empty());
    Reader r(reply);
    EXPECT_EQ(r.U32(), dbgtest::kDebugMagic);
    EXPECT_EQ(r.U32(), reply.size());
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), 0u);  // not paused
    EXPECT_EQ(r.U32(), 77u); // token
    const uint32_t samples = r.U32();
    r.Skip(4 * samples);
    r.S32();                 // frames per second
    r.U32();                 // memory in use
    r.U64();                 // pools
    EXPECT_EQ(r.U16(), 1u);
    EXPECT_EQ(r.U16(), 2u);
    EXPECT_EQ(r.Text(), "Room switch from a to b");
    EXPECT_NE(r.Text().find("captured line\n"), std::string::npos);
    EXPECT_FALSE(r.Over());

    // An empty queue and no output: u16 0 and the text "".
    const std::vector<uint8_t> again = client.Ask(1, Bytes().U32(1).S32(0));
    Reader q(again);
    q.Skip(20);
    q.Skip(4 * q.U32() + 4 + 4 + 8);
    EXPECT_EQ(q.U16(), 0u);
    EXPECT_EQ(q.U32(), 1u);
    EXPECT_EQ(q.Get<uint8_t>(), 0u);
}

TEST_F(DebuggerLinkTest, BatchesAnswerEachItemAndAnEmptyBatchIsSixteenBytes) {
    const std::vector<uint8_t> empty = client.Ask(19, Bytes().S32(0));
    ASSERT_EQ(empty.size(), 16u);
    Reader e(empty);
    EXPECT_EQ(e.U32(), dbgtest::kDebugMagic);
    EXPECT_EQ(e.U32(), 16u);
    EXPECT_EQ(e.U32(), 19u);
    EXPECT_EQ(e.U32(), 0u);

    const int32_t list = dbgtest::MakeList(3);
    const std::vector<uint8_t> batch =
        client.Ask(19, Bytes().S32(2).S32(15).S32(13).U32(1).U32(0).U32(static_cast<uint32_t>(list)).S32(-1));
    Reader r(batch);
    r.Skip(4);
    EXPECT_EQ(r.U32(), batch.size());
    r.Skip(4);
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.U32(), 15u);
    EXPECT_EQ(r.S32(), -1); // nothing picked
    EXPECT_EQ(r.U32(), 13u);
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U32(), static_cast<uint32_t>(list));
    EXPECT_EQ(r.U32(), 0u); // a negative start goes out as 0
    EXPECT_EQ(r.U32(), 3u);
    EXPECT_EQ(r.U32(), 3u);
}

TEST_F(DebuggerLinkTest, UnknownCommandsLogAndAnswerNothing) {
    EXPECT_TRUE(client.Send(dbgtest::Packet(5)));
    EXPECT_TRUE(client.Send(dbgtest::Packet(23)));
    EXPECT_TRUE(client.Quiet(50));
    EXPECT_NE(g_Log.find("ProcessDebugPacket called with unknown command 5\n"), std::string::npos);
    EXPECT_NE(g_Log.find("ProcessDebugPacket called with unknown command 23\n"), std::string::npos);
    // Inside a batch the reply still goes out with what was written.
    const std::vector<uint8_t> reply = client.Ask(19, Bytes().S32(1).S32(40));
    EXPECT_EQ(reply.size(), 20u);
    EXPECT_NE(g_Log.find("Debug_ReadCommand: unknown command 40\n"), std::string::npos);
    EXPECT_TRUE(Debug_IsConnected());
}

TEST_F(DebuggerLinkTest, BuffersArePagedByKilobytes) {
    const int32_t id = CreateBuffer(3000, eBuffer_Fixed, 1);
    GetBufferByIndex(id)->m_pData[2048] = 0x5A;
    struct Case {
        uint32_t page, offset, n;
    } cases[] = {{5, 2048, 952}, {1, 1024, 1024}, {2, 2048, 952}, {0, 0, 1024}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> reply = client.Ask(16, Bytes().S32(2).S32(id).U32(c.page).S32(id + 40).U32(0));
        Reader r(reply);
        r.Skip(12);
        EXPECT_EQ(r.U32(), 2u);
        EXPECT_EQ(r.S32(), id);
        EXPECT_EQ(r.U32(), 3000u);
        r.Skip(12); // type, alignment, position
        EXPECT_EQ(r.U32(), c.offset) << c.page;
        EXPECT_EQ(r.U32(), c.n) << c.page;
        if (c.offset == 2048) {
            EXPECT_EQ(reply[r.At()], 0x5A);
        }
        r.Skip(c.n);
        EXPECT_EQ(r.S32(), id + 40);
        EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
        EXPECT_EQ(r.Left(), 0u);
    }
    DestroyBuffer(id);
}

TEST_F(DebuggerLinkTest, SetStructureValueStoresTextOrNumber) {
    const int32_t list = dbgtest::MakeList(2);
    Reader text(client.Ask(17, Bytes().U32(0).U32(static_cast<uint32_t>(list)).U32(1).U32(0).U32(1).Text("new")));
    text.Skip(12);
    EXPECT_EQ(text.U32(), 1u);
    EXPECT_EQ(RValue_StringOrEmpty(g_DsLists.items[list]->GetItem(1)), std::string("new"));
    Reader number(client.Ask(17, Bytes().U32(0).U32(static_cast<uint32_t>(list)).U32(0).U32(0).U32(0).F64(6.5)));
    number.Skip(12);
    EXPECT_EQ(number.U32(), 1u);
    EXPECT_EQ(g_DsLists.items[list]->GetItem(0)->real, 6.5);
    Reader missing(client.Ask(17, Bytes().U32(9).U32(0).U32(0).U32(0).U32(0).F64(1)));
    missing.Skip(12);
    EXPECT_EQ(missing.U32(), 0u);
}

TEST_F(DebuggerLinkTest, HandlesNameOnlyLiveObjectsAndArrays) {
    Struct s;
    RValue n;
    n.flags = 0;
    RValue_InitReal(&n, 3);
    RValue_Assign((*s)->GetOrAddOwnMember(Variable_SlotForName("hp")), &n);
    const uint64_t handle = reinterpret_cast<uintptr_t>(*s);
    Reader objects(client.Ask(8, Bytes().U32(2).U64(handle).U64(handle + 8)));
    objects.Skip(12);
    EXPECT_EQ(objects.U32(), 2u);
    EXPECT_EQ(objects.U64(), handle);
    EXPECT_EQ(objects.U32(), 1u);
    const uint32_t members = objects.U32();
    bool sawHp = false;
    for (uint32_t i = 0; i < members; ++i) {
        objects.Text();
        sawHp |= objects.Value() == 3.0;
    }
    EXPECT_TRUE(sawHp);
    EXPECT_EQ(objects.U64(), handle + 8);
    EXPECT_EQ(objects.U32(), 0u);
    EXPECT_FALSE(objects.Over());

    Value array;
    RValue_MakeNewArray(&array.v);
    const uint64_t arrayHandle = reinterpret_cast<uintptr_t>(array.v.arr);
    Reader arrays(client.Ask(12, Bytes().U32(2).U64(arrayHandle).S32(0).U64(handle).S32(0)));
    arrays.Skip(12);
    EXPECT_EQ(arrays.U32(), 2u);
    EXPECT_EQ(arrays.U64(), arrayHandle);
    EXPECT_EQ(arrays.U32(), 0u); // no items: length 0 twice and no values
    EXPECT_EQ(arrays.U32(), 0u);
    EXPECT_EQ(arrays.U32(), 0u);
    EXPECT_EQ(arrays.U64(), handle); // an object is no array
    EXPECT_EQ(arrays.U32(), 0u);
}

TEST_F(DebuggerLinkTest, WatchesEvaluateUploadedCodeAndRefuseUnknownNames) {
    ASSERT_TRUE(Load(".unit w\n push.d 7\n conv.d.v\n ret.v\n"));
    const std::vector<uint8_t> code = program->Find("w")->bytes;
    Bytes unknown;
    unknown.Text("w").U32(static_cast<uint32_t>(code.size())).Raw(code);
    unknown.U32(1).Text("no_such_variable_anywhere").U32(1).U32(0).U32(0);
    unknown.U32(0).U32(0).U32(0);
    Reader r(client.Ask(10, Bytes().U32(2).U32(11).Code(code).U32(12).Raw(unknown.b)));
    r.Skip(12);
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.U32(), 11u);
    EXPECT_EQ(r.U32(), static_cast<uint32_t>(VALUE_REAL));
    EXPECT_EQ(r.F64(), 7.0);
    EXPECT_EQ(r.U32(), 12u);
    EXPECT_EQ(r.U32(), static_cast<uint32_t>(VALUE_STRING));
    EXPECT_EQ(r.Text(), "Unable to evaluate");
    EXPECT_EQ(r.Left(), 0u);
}

TEST_F(DebuggerLinkTest, DebugSymbolsWithoutAFileAnswerTwelveBytes) {
    const std::vector<uint8_t> reply = client.Ask(21);
    ASSERT_EQ(reply.size(), 12u);
    Reader r(reply);
    EXPECT_EQ(r.U32(), dbgtest::kDebugMagic);
    EXPECT_EQ(r.U32(), 12u);
    EXPECT_EQ(r.U32(), 0u);
}

TEST_F(DebuggerLinkTest, PauseAndResumeAndQuitAfterTheDisconnect) {
    client.Send(dbgtest::Packet(3));
    client.ServiceUntil([] { return g_DebugLink.paused; });
    EXPECT_TRUE(g_DebugLink.paused);
    Reader paused(client.Ask(11, Bytes().S32(0)));
    paused.Skip(12);
    EXPECT_EQ(paused.U32(), 1u);
    client.Send(dbgtest::Packet(4));
    client.ServiceUntil([] { return !g_DebugLink.paused; });
    EXPECT_FALSE(g_DebugLink.paused);

    client.Send(dbgtest::Packet(20));
    client.Quiet(20);
    EXPECT_NE(g_DebugLink.server, nullptr); // still connected: the server stays
    client.Close();
    for (int i = 0; i < 1000 && g_DebugLink.server; ++i) {
        Debug_Tick();
        usleep(1000);
    }
    EXPECT_EQ(g_DebugLink.server, nullptr);
    EXPECT_FALSE(Debug_IsConnected());
    EXPECT_NE(g_Log.find("Killing debug server\n"), std::string::npos);
}

TEST_F(DebuggerLinkTest, GameDataNamesEveryCodeBlock) {
    ASSERT_TRUE(Load(".script sc\n push.d 1\n conv.d.v\n ret.v\n"));
    const std::vector<uint8_t> reply = client.Ask(2);
    Reader r(reply);
    r.Skip(4);
    EXPECT_EQ(r.U32(), reply.size());
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.U32(), 0x5645525Fu);
    EXPECT_EQ(r.U32(), 22u);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U32(), 0x434F4445u);
    const uint32_t codes = r.U32();
    for (uint32_t i = 0; i < codes; ++i) r.U32(), r.Text();
    EXPECT_EQ(r.U32(), 0x4F424A5Fu);
    EXPECT_FALSE(r.Over());
}

// Images read back from the CPU device.
class DebuggerImagesTest : public DebuggerLinkTest {
  protected:
    host::gpu::Ref<host::gpu::Device> device;

    void SetUp() override {
        host::gpu::DeviceOptions options;
        options.threads = 1;
        host::gpu::FeatureLevel level = host::gpu::FeatureLevel::L11_0;
        ASSERT_EQ(host::gpu::createDevice(options, &level, 1, &device, nullptr), host::gpu::kOk);
        GR_D3D_SetDevice(device.get());
        GR_SetMaxTextureSize();
        DebuggerLinkTest::SetUp();
    }
    void TearDown() override {
        Surface_ResetStack();
        Surface_FreeAllTargets();
        g_NextSurfaceId = 0;
        GR_Texture_ResetTable();
        while (g_TextureList) D3DTexture_Free(g_TextureList);
        StateManager_ReleaseObjects();
        GR_D3D_SetDevice(nullptr);
        g_MaxTextureSize = 2048;
        DebuggerLinkTest::TearDown();
    }
};

TEST_F(DebuggerImagesTest, TexturesAndSurfacesAreReadBackAndOtherFormatsAnswerMinusOne) {
    const int32_t surface = Surface_Create(4, 2, -1, eSurfaceFormat_RGBA8);
    ASSERT_GE(surface, 0);
    std::vector<uint32_t> red(8, 0xFF0000FFu);
    D3DTexture_WriteRect(red.data(), GR_Texture_GetHandle(Surface_GetTexture(surface)), 0, 0, 4, 2);
    const std::vector<uint32_t> pixels{0x11223344u, 0x55667788u};
    const int32_t texture = GR_Texture_CreateFromPixels(2, 1, pixels.data(), 8, eSurfaceFormat_RGBA8, 0);
    ASSERT_GE(texture, 0);
    const int32_t floats = Surface_Create(2, 2, -1, eSurfaceFormat_RGBA32F);

    const std::vector<uint8_t> reply = client.Ask(
        18, Bytes().S32(4).U32(static_cast<uint32_t>(surface)).U32(0).U32(static_cast<uint32_t>(texture)).U32(1).U32(999).U32(0)
                .U32(static_cast<uint32_t>(floats)).U32(0));
    Reader r(reply);
    r.Skip(4);
    EXPECT_EQ(r.U32(), reply.size());
    r.Skip(4);
    EXPECT_EQ(r.U32(), 4u);
    EXPECT_EQ(r.S32(), Surface_GetTexture(surface));
    EXPECT_EQ(r.S32(), surface);
    EXPECT_EQ(r.U32(), 4u);
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.U32(), 32u);
    EXPECT_EQ(r.U32(), 0xFF0000FFu);
    r.Skip(28);
    EXPECT_EQ(r.S32(), texture);
    EXPECT_EQ(r.S32(), -1);
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), 8u);
    EXPECT_EQ(r.U32(), 0x11223344u);
    EXPECT_EQ(r.U32(), 0x55667788u);
    EXPECT_EQ(r.S32(), -1); // no such surface
    EXPECT_EQ(r.S32(), -1); // not 8-bit RGBA
    EXPECT_EQ(r.Left(), 0u);
}

TEST_F(DebuggerLinkTest, RestartWithdrawsTheBreakpointsUntilTheRoomRequestRearmsThem) {
    ASSERT_TRUE(Load(".unit main\n push.d 1\n conv.d.v\n ret.v\n"));
    ListUnit("main");
    uint8_t* code = program->Code("main")->m_code->code;
    uint32_t original = 0;
    std::memcpy(&original, code + 12, 4);
    // An address outside every loaded unit is not taken.
    client.Send(dbgtest::Packet(9, Bytes().U32(2).U64(reinterpret_cast<uintptr_t>(code) + 12).U32(1).U32(0).U64(64).U32(1).U32(0)));
    client.ServiceUntil([] { return g_DebugLink.breakpointsReceived; });
    EXPECT_TRUE(g_DebugLink.breakpointsReceived);
    EXPECT_EQ(Debug_FindBreakpoint(reinterpret_cast<uint8_t*>(uintptr_t{64})), nullptr);
    uint32_t word = 0;
    std::memcpy(&word, code + 12, 4);
    EXPECT_EQ(word, VMBreakWord);

    const int32_t request = g_NewRoomRequest;
    client.Send(dbgtest::Packet(14));
    client.ServiceUntil([] { return g_DebugLink.skipBreakpoint; });
    EXPECT_TRUE(g_DebugLink.skipBreakpoint);
    EXPECT_EQ(g_NewRoomRequest, ROOM_REQUEST_RESTART);
    std::memcpy(&word, code + 12, 4);
    EXPECT_EQ(word, original);
    Debug_RearmBreakpoints();
    std::memcpy(&word, code + 12, 4);
    EXPECT_EQ(word, VMBreakWord);
    EXPECT_FALSE(g_DebugLink.skipBreakpoint);
    g_NewRoomRequest = request;
    g_DebuggerRestartPending = false;
    Debug_ClearAllBreakpoints();
}
