#pragma once
// A game folder for a whole test program: <root>/game/data.win is the game file (its folder the
// bundle and the working directory, fixed once per process) and <root>/data/Game the save area,
// emptied for each test.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"
#include "Win32/Kilnworks.h"
#include "Win32/Win32_Paths.h"

namespace gamefolder {

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Once per program (later calls give the same root): a fresh root under /tmp with the game file
// in it, removed when the program ends.
inline std::string MakeGameFolder() {
    static std::string root;
    if (!root.empty()) return root;
    MemoryManager_Startup();
    char pattern[] = "/tmp/kw-gamefolder-XXXXXX";
    root = std::filesystem::canonical(mkdtemp(pattern)).string();
    std::atexit([] { std::filesystem::remove_all(root); });
    WriteBytes(root + "/game/data.win", "x");
    Runner_SetGameFileName((root + "/game/data.win").c_str());
    Paths_ResetGameDirectory();
    GetWorkingDirectory((root + "/game/data.win").c_str());
    return root;
}

// Each test: an empty save area.
inline void UseEmptySaveArea(const std::string& root) {
    std::filesystem::remove_all(root + "/data/Game");
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    Paths_ResetSavePrePend();
    Paths_SetGameHeader("Game", 0);
}

inline void LeaveSaveArea() {
    Paths_ResetSavePrePend();
    unsetenv("XDG_DATA_HOME");
}

// The folder as a test base over any fixture: bundle and save paths, and bundle files a test
// wrote (listed in bundleFiles) removed afterwards.
template <typename Base>
class GameFolderTest : public Base {
protected:
    static inline std::string root;
    std::filesystem::path bundle, save;
    std::vector<std::string> bundleFiles;

    static void SetUpTestSuite() { root = MakeGameFolder(); }

    void SetUp() override {
        Base::SetUp();
        bundle = root + "/game";
        save = root + "/data/Game";
        UseEmptySaveArea(root);
    }
    void TearDown() override {
        for (const std::string& name : bundleFiles) std::filesystem::remove(bundle / name);
        LeaveSaveArea();
        Base::TearDown();
    }
    void WriteBundle(const std::string& name, const std::string& bytes) {
        bundleFiles.push_back(name);
        WriteBytes(bundle / name, bytes);
    }
};

} // namespace gamefolder
