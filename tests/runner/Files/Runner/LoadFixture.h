#pragma once
// Tests of the game data loader: a data image made with the writer is pre-scanned and loaded
// in place; console output is collected.
#include <string>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Function.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Runner/Runner_CompiledCode.h"
#include "Files/Shader/Shader_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "datafile/DataFileWriter.h"
#include "runner/Files/Run/RunFixture.h"

class LoadTest : public RunTest {
public:
    std::vector<uint8_t> image;
    static std::string& Log() {
        static std::string log;
        return log;
    }
    void Use(datafile::Writer& w) { image = w.Build(); }
    // Pre-scan; the script error's message, or "<no error>".
    std::string PreScan() {
        return ErrorFrom([&] { PreScanGameData(image.data(), static_cast<uint32_t>(image.size())); });
    }
    bool Load() {
        GameData_SetImage(image.data(), static_cast<uint32_t>(image.size()));
        return LoadGameData();
    }
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }
    void PutU32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) image[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    uint32_t GetU32(size_t at) const {
        return image[at] | image[at + 1] << 8 | image[at + 2] << 16 | static_cast<uint32_t>(image[at + 3]) << 24;
    }
    // Offset of the first chunk with this tag, or 0.
    size_t ChunkAt(const char* tag) const {
        for (size_t at = 8; at + 8 <= image.size(); at += 8 + GetU32(at + 4))
            if (std::equal(tag, tag + 4, image.begin() + static_cast<long>(at))) return at;
        return 0;
    }

protected:
    void SetUp() override {
        RunTest::SetUp();
        GameData_ResetLoadState();
        Log().clear();
        ConsoleRouting_SetOverlaySink([](const char* text) { Log() += text; });
        ConsoleRouting_EnableSilentConsole();
    }
    void TearDown() override {
        ConsoleRouting_SetOverlaySink(nullptr);
        // Rooms, tile sets and sprites point into the image: they go before it.
        Run_FreeLiveRooms();
        Room_FreeAll();
        Background_DeleteAll();
        Font_FreeAll();
        Sprite_FreeTable();
        Shader_FreeAll();
        GR_Texture_ForgetGameData();
        GameData_SetImage(nullptr, 0);
        GameData_ResetLoadState();
        Code_ClearCompiledGame();
        delete g_CompiledCodeInfo;
        g_CompiledCodeInfo = nullptr;
        Function_FreeAll();
        RunTest::TearDown();
    }
};
