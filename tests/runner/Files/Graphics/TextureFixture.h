#pragma once
// Tests of the texture table, groups and load manager: a writer-made data file is loaded in
// place with a load manager of the test's own, and page files are written beside a game file
// in a scratch folder (the bundle), with the save area inside it. File reads and decodes run
// on a job manager of the test's own.
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureGroup.h"
#include "Files/Graphics/Graphics_TextureLoad.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/IO/LoadSaveFOpen_Async.h"
#include "Files/Run/Run_Dispatch.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/JobManager.h"
#include "Win32/Kilnworks.h"
#include "Win32/Win32_Paths.h"
#include "common/TestFiles.h"
#include "datafile/ImageEncoders.h"
#include "runner/Files/Runner/LoadFixture.h"
#include "runner/Files/Support/DsFixture.h"

class TextureTest : public LoadTest {
protected:
    TextureLoadManager manager;
    JobManager jobs;
    std::filesystem::path bundle;

    void SetUp() override {
        LoadTest::SetUp();
        manager.Init();
        g_TextureLoadManager = &manager;
        jobs.Init(3);
        g_JobManager = &jobs;
        bundle = testsupport::ScratchFolder("kw-textures-");
        WriteFile("game.win", "");
        std::string game = (bundle / "game.win").string();
        Runner_SetGameFileName(game.c_str());
        Paths_ResetGameDirectory();
        setenv("XDG_DATA_HOME", (bundle / "save").c_str(), 1);
        Paths_ResetSavePrePend();
        Paths_SetGameHeader("kwtextures", 0);
        ForgetPostedEvents();
    }
    void TearDown() override {
        // Every request has ended before the workers go: nothing calls back into a dead manager.
        EXPECT_TRUE(PumpUntil([&] { return Idle(); }));
        g_TextureLoadManager = nullptr;
        Sprite_FreeAll();
        ForgetPostedEvents();
        LoadTest::TearDown();
        g_JobManager = nullptr;
        Paths_ResetSavePrePend();
        std::filesystem::remove_all(bundle);
    }

    void WriteFile(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories((bundle / name).parent_path());
        std::ofstream(bundle / name, std::ios::binary) << bytes;
    }
    void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        WriteFile(name, std::string(bytes.begin(), bytes.end()));
    }

public:
    static std::vector<uint32_t> Solid(int32_t w, int32_t h, uint32_t colour) {
        return std::vector<uint32_t>(size_t(w) * size_t(h), colour);
    }
    static std::vector<uint8_t> Raw(int32_t w, int32_t h, uint32_t colour) {
        std::vector<uint32_t> px = Solid(w, h, colour);
        return datafile::EncodeRawImage(px.data(), uint32_t(w), uint32_t(h), false);
    }
    static std::vector<uint8_t> Png(int32_t w, int32_t h, uint32_t colour) {
        std::vector<uint32_t> px = Solid(w, h, colour);
        return datafile::EncodePngImage(px.data(), uint32_t(w), uint32_t(h));
    }

protected:
    // Loads the file; the data image lives in `image` until the test ends.
    void LoadFile(datafile::Writer& w) {
        Use(w);
        ASSERT_EQ(PreScan(), "<no error>");
        ASSERT_TRUE(Load()) << Log();
    }

    // The slot of TXTR entry i.
    static GR_Texture* Page(size_t i) { return GR_Texture_Exists(g_TextureIds.at(i)); }
    static bool Owns(const GR_Texture* slot) { return slot && slot->texture && !slot->borrowed; }

    // Frames pass until the condition holds (worker completions arrive meanwhile); false when
    // it never does within a generous number of frames.
    template <class Condition>
    bool PumpUntil(Condition done) {
        for (int64_t i = 0; i < 50000000; ++i) {
            if (done()) return true;
            manager.Update();
            if (i % 64 == 63) std::this_thread::yield();
        }
        return done();
    }
    bool Idle() { return !manager.pageHead && !manager.groupHead && !manager.imageHead; }

    // The newest ds_map holding key (the result map of the last event posted), -1 when none.
    static int32_t NewestMapWith(const char* key) {
        Str k(key);
        for (int32_t i = g_DsMaps.count - 1; i >= 0; --i)
            if (CDS_Map* m = g_DsMaps.Get(i); m && m->Find(&k.v)) return i;
        return -1;
    }
    // Runs the asynchronous pass, which raises the posted events (no instance takes them here)
    // and frees their maps.
    static void ForgetPostedEvents() { HandleAsyncRequests(); }
};
