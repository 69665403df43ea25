#pragma once
// Helpers of the buffer tests: buffers made directly, typed writes and reads of plain numbers,
// and the bytes of a buffer as a vector.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_String.h"
#include "Platform/MemoryManager.h"

namespace buffertest {

inline int Put(IBuffer& b, int32_t type, double value) {
    RValue v{};
    RValue_InitReal(&v, value);
    return b.Write(type, &v);
}

inline int PutText(IBuffer& b, int32_t type, const char* text) {
    RValue v{};
    RValue_InitString(&v, text);
    int code = b.Write(type, &v);
    RValue_Release(&v);
    return code;
}

// The value read as a real (texts give -999), and the code.
inline double Get(IBuffer& b, int32_t type, int* code = nullptr) {
    RValue v{};
    RValue_InitUndefined(&v);
    int c = b.Read(type, &v);
    if (code) *code = c;
    double d = RValue_Kind(&v) == VALUE_STRING ? -999 : RValue_ToReal(&v);
    RValue_Release(&v);
    return d;
}

inline std::vector<uint8_t> Bytes(const IBuffer& b) {
    return std::vector<uint8_t>(b.m_pData, b.m_pData + b.m_Size);
}

inline void SetBytes(IBuffer& b, const std::string& bytes) {
    for (size_t i = 0; i < bytes.size() && i < size_t(b.m_Size); ++i)
        b.m_pData[i] = uint8_t(bytes[i]);
    if (int32_t(bytes.size()) > b.m_UsedSize)
        b.m_UsedSize = std::min<int32_t>(int32_t(bytes.size()), b.m_Size);
}

class BufferTest : public ::testing::Test {
  protected:
    void SetUp() override { MemoryManager_Startup(); }
};

} // namespace buffertest

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Files/Debug/Debug_Console.h"
#include "Win32/Kilnworks.h"
#include "Win32/Win32_Paths.h"

namespace buffertest {

// A game folder (the bundle) and a save area of their own for each test, and the console lines.
class FileArea {
  public:
    std::filesystem::path root, game, save;
    std::string log;

    void Open() {
        char pattern[] = "/tmp/kw-buffer-XXXXXX";
        root = std::filesystem::canonical(mkdtemp(pattern));
        game = root / "game";
        save = root / "data" / "Game";
        std::filesystem::create_directories(game);
        std::filesystem::create_directories(save);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        Paths_ResetSavePrePend();
        Paths_SetGameHeader("Game", 0);
        Runner_SetGameFileName((game / "data.win").c_str());
        Paths_ResetGameDirectory();
        current = this;
        ConsoleRouting_SetOverlaySink([](const char* text) { current->log += text; });
    }
    void Close() {
        ConsoleRouting_SetOverlaySink(nullptr);
        Runner_SetGameFileName(nullptr);
        Paths_ResetGameDirectory();
        Paths_ResetSavePrePend();
        unsetenv("XDG_DATA_HOME");
        std::filesystem::remove_all(root);
    }
    static void Write(const std::filesystem::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static inline FileArea* current = nullptr;
};

} // namespace buffertest
