// Secure map files and buffers: a map saved and loaded on one machine comes back as a new map; a
// header of another machine, any changed header character, a payload that is not Base64 of a
// JSON object, or fewer than 80 bytes load as map -1.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Function/Function_Data_Structures_Secure.h"
#include "Files/Function/Function_Json.h"
#include "Platform/MemoryManager.h"
#include "Win32/Win32_System.h"
#include "common/TestFiles.h"
#include "runner/Files/IO/GameFolderFixture.h"
#include "runner/Files/Support/DsFixture.h"

namespace {

class SecureMapTest : public gamefolder::GameFolderTest<DsTest> {
protected:
    std::filesystem::path idFile;
    const char* savedIdPath = nullptr;
    std::string idPath;

    void SetUp() override {
        GameFolderTest::SetUp();
        idFile = testsupport::ScratchFolder("secure_map_") / "machine-id";
        SetMachineId("0123456789abcdef0123456789abcdef");
        savedIdPath = g_MachineIdPath;
        idPath = idFile.string();
        g_MachineIdPath = idPath.c_str();
    }
    void TearDown() override {
        g_MachineIdPath = savedIdPath;
        for (int32_t id = 0; id < g_BufferSlots; ++id) DestroyBuffer(id);
        GameFolderTest::TearDown();
    }
    void SetMachineId(const std::string& id) { std::ofstream(idFile) << id << "\n"; }

    // A map {"name": "kiln", "level": 3}.
    int32_t SampleMap() {
        Value out;
        Ds("ds_map_create", out);
        int32_t map = Ref_Index(out.v.v64);
        Str name("name"), kiln("kiln"), level("level");
        Real three(3);
        Value done;
        Ds("ds_map_add", done, {&out.v, &name.v, &kiln.v});
        Ds("ds_map_add", done, {&out.v, &level.v, &three.v});
        return map;
    }
    std::string Json(int32_t map) {
        char* text = nullptr;
        DsMapToJsonText(map, &text);
        std::string out = text ? text : "<none>";
        MemoryManager_Free(text);
        return out;
    }
    int32_t LoadFile(const char* name) {
        Value out;
        Str file(name);
        Ds("ds_map_secure_load", out, {&file.v});
        EXPECT_EQ(Ref_Tag(out.v.v64), DS_TAG_MAP);
        return Ref_Index(out.v.v64);
    }
    void Save(int32_t map, const char* name) {
        Value out;
        Real m(map);
        Str file(name);
        Ds("ds_map_secure_save", out, {&m.v, &file.v});
        EXPECT_EQ(RValue_ToReal(&out.v), 0);
    }
    std::string Saved(const char* name) { return testsupport::ReadFile(save / name); }
    void Write(const char* name, const std::string& bytes) { gamefolder::WriteBytes(save / name, bytes); }
};

TEST_F(SecureMapTest, SavedThenLoadedOnOneMachine) {
    int32_t map = SampleMap();
    Save(map, "state.dat");
    std::string bytes = Saved("state.dat");
    std::string json = Json(map);
    // 80 header characters, then Base64 of the JSON text and its zero.
    EXPECT_EQ(bytes.size(), 80 + 4 * ((json.size() + 1 + 2) / 3));
    EXPECT_EQ((bytes.size() - 80) % 4, 0u);
    char* header = SecureMap_DeviceHeader();
    EXPECT_EQ(bytes.substr(0, 80), header);
    EXPECT_EQ(std::string(header).find_first_not_of("0123456789abcdef"), std::string::npos);
    MemoryManager_Free(header);
    int32_t loaded = LoadFile("state.dat");
    ASSERT_GE(loaded, 0);
    EXPECT_NE(loaded, map);
    EXPECT_EQ(Json(loaded), json);
}

TEST_F(SecureMapTest, ForeignOrDamagedFilesLoadAsNoMap) {
    Save(SampleMap(), "state.dat");
    const std::string good = Saved("state.dat");
    const int32_t maps = g_DsMaps.count;
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"first header character", "X" + good.substr(1)},
        {"a middle header character", good.substr(0, 41) + "z" + good.substr(42)},
        {"last header character", good.substr(0, 79) + (good[79] == '0' ? "1" : "0") + good.substr(80)},
        {"Base64 that does not decode", good.substr(0, 80) + "!!!!" + good.substr(84)},
        {"a payload that is not JSON", good.substr(0, 80) + "aGVsbG8A"},
        {"JSON that is no object", good.substr(0, 80) + "WzEsMl0A"},
        {"shorter than the header", good.substr(0, 79)},
        {"the header alone", good.substr(0, 80)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write("damaged.dat", c.bytes);
        EXPECT_EQ(LoadFile("damaged.dat"), -1);
    }
    EXPECT_EQ(LoadFile("missing.dat"), -1);
    EXPECT_EQ(g_DsMaps.count, maps) << "no map made";
    // Another machine's identifier makes another header.
    SetMachineId("fedcba9876543210fedcba9876543210");
    EXPECT_EQ(LoadFile("state.dat"), -1);
    SetMachineId("0123456789abcdef0123456789abcdef");
    EXPECT_GE(LoadFile("state.dat"), 0);
}

TEST_F(SecureMapTest, Buffers) {
    int32_t map = SampleMap();
    int32_t grow = CreateBuffer(16, 1, 1);
    Value out;
    Real m(map), b(grow);
    Ds("ds_map_secure_save_buffer", out, {&m.v, &b.v});
    EXPECT_EQ(RValue_ToReal(&out.v), 0);
    IBuffer* buffer = GetBufferByIndex(grow);
    char* header = SecureMap_DeviceHeader();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer->m_pData), 80), header);
    MemoryManager_Free(header);
    buffer->m_Position = 0;
    Ds("ds_map_secure_load_buffer", out, {&b.v});
    int32_t loaded = Ref_Index(out.v.v64);
    ASSERT_GE(loaded, 0);
    EXPECT_EQ(Json(loaded), Json(map));
    // Fewer than 80 bytes after the position: no map, nothing read.
    buffer->m_Position = buffer->m_Size - 79;
    Ds("ds_map_secure_load_buffer", out, {&b.v});
    EXPECT_EQ(Ref_Index(out.v.v64), -1);
    EXPECT_EQ(buffer->m_Position, buffer->m_Size - 79);
    // The save gives the buffer write's own result: a full fixed buffer refuses the text.
    int32_t fixed = CreateBuffer(8, 0, 1), same = CreateBuffer(8, 0, 1);
    GetBufferByIndex(fixed)->m_Position = GetBufferByIndex(same)->m_Position = 8;
    Real f(fixed);
    Ds("ds_map_secure_save_buffer", out, {&m.v, &f.v});
    Value text;
    RValue_InitString(&text.v, std::string(200, 'a').c_str());
    EXPECT_EQ(RValue_ToReal(&out.v), Fast_buffer_write(same, eBuffer_Text, &text.v));
}

} // namespace
