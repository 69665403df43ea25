#pragma once
// Audio groups: sets of assets whose data lives in one group file, loaded on a loader thread
// and unloaded once none of their sounds plays; each carries a fadable gain. Group 0 is the
// default group, loaded from the start.
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "VXAL/src/AudioGain.h"
#include "VXAL/src/VXAL_Callbacks.h"

struct SoundAsset;

class AudioGroup {
public:
    enum State : int32_t { kUnloaded = 0, kLoading = 1, kLoaded = 2, kUnloading = 3 };

    AudioGroup(int32_t id, std::string name, std::string fileName);
    // Joins the loader; frees the assets' device data and releases a held image.
    ~AudioGroup();
    AudioGroup(const AudioGroup&) = delete;
    AudioGroup& operator=(const AudioGroup&) = delete;

    void AddAsset(SoundAsset* asset);
    void SetState(int32_t state);
    // Starts a loader thread that prepares the group's assets as they stand now (one added
    // while loading is prepared by the main thread when it joins the group).
    void StartLoader();
    void JoinLoader() { VXALThread_Join(loader_); }

    int32_t state = kUnloaded;
    int32_t id;
    std::atomic<int32_t> loadProgress{0};
    bool threaded = false;
    std::atomic<bool> loadDone{false};
    const uint8_t* image = nullptr; // not owned; handed back on unload
    std::string name;
    std::string fileName;
    std::vector<SoundAsset*> assets;
    AudioGain gain;

private:
    static void LoaderMain(void* group);
    VXALThread loader_;
    std::vector<SoundAsset*> loading_; // what the loader prepares, fixed when it starts
};

class AudioGroupManager {
public:
    AudioGroup* Find(int32_t id);
    bool IsLoaded(int32_t id);
    void Tick();
    // Deletes every group (shutdown); their images join the released ones.
    void Clear();

    std::map<int32_t, std::unique_ptr<AudioGroup>> groups;
    int32_t nextId = 0;
    std::deque<int32_t> loaded;
    std::deque<const uint8_t*> freedImages;
};

AudioGroupManager& Audio_GetGroupManager();
// What voices ask of the groups: may the group's sounds play, and its current gain (1 for no
// such group).
bool AudioGroup_IsLoaded(int32_t groupId);
float Audio_GroupGain(int32_t groupId);
// The group of a newly registered asset takes it (prepared at once when loading or loaded).
void Audio_GroupAddAsset(SoundAsset* asset);

uint32_t VXAL_GroupCreate(const char* name, const char* fileName, int32_t* id);
uint32_t VXAL_GroupLoad(int32_t id, const uint8_t* image);
uint32_t VXAL_GroupUnload(int32_t id);
uint32_t VXAL_GroupGetState(int32_t id, int32_t* state);
uint32_t VXAL_GroupGetLoadProgress(int32_t id, double* progress);
uint32_t VXAL_GroupGetName(int32_t id, const char** name);
uint32_t VXAL_GroupGetFileName(int32_t id, const char** fileName);
uint32_t VXAL_GroupGetCount(int32_t* count);
uint32_t VXAL_GroupGetAssetCount(int32_t id, int32_t* count);
uint32_t VXAL_GroupGetAssetIds(int32_t id, int32_t* ids);
uint32_t VXAL_GroupSetGain(int32_t id, double gain, int64_t milliseconds);
uint32_t VXAL_GroupGetGain(int32_t id, float* gain);
uint32_t VXAL_GroupStopAll(int32_t id);
uint32_t VXAL_GroupPopLoaded(int32_t* id);
uint32_t VXAL_GroupPopFreedImage(const uint8_t** image);
