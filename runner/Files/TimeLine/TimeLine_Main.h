#pragma once
// Timelines: lists of moments (a step and the handler to run when an instance's timeline
// position passes it), the timeline table with its names, the TMLN chunk, and the timeline
// pass that runs the moments for every instance whose timeline is running.
#include <cstdint>
#include <vector>

#include "Files/Platform/cARRAY_STRUCTURE.h"
#include "Files/Platform/cArray.h"

class CInstance;
struct CEvent;

class CTimeLine {
public:
    CTimeLine() = default;
    virtual ~CTimeLine();
    CTimeLine(const CTimeLine&) = delete;
    CTimeLine& operator=(const CTimeLine&) = delete;

    // The handler of each moment: a CEvent owned by the array, a script binding (script id
    // * 2 + 1, low bit set; never deleted), or null for an empty moment.
    cOwningArrayDelete<CEvent*> handlers;
    // The step of each moment, ascending as the file lists them.
    cARRAY_STRUCTURE<int> steps;

    // A timeline record at a file offset; false when it does not lie wholly inside the file.
    bool LoadFromChunk(uint32_t record);
    void Clear();
    int32_t GetMomentCount() const { return static_cast<int32_t>(handlers.Length()); }
    int32_t GetMomentTime(int32_t i) const;
    CEvent* GetMomentEvent(int32_t i) const;
    int32_t FindMoment(int32_t step) const;
    int32_t FirstMomentAtOrAfter(double t) const;
    int32_t LastMomentAtOrBefore(double t) const;
    void AddMomentScript(int32_t step, int32_t script);
    void SetMomentScript(int32_t step, int32_t script);
    void ClearMoment(int32_t step);

private:
    // Takes handler i out of the array without deleting it when it is a script binding, or
    // hands it to be deleted later when its moment is running now; the slot is then null.
    void Detach(int32_t i);
};

inline bool TimeLine_IsScriptBinding(const CEvent* handler) {
    return (reinterpret_cast<uintptr_t>(handler) & 1) != 0;
}

void TimeLine_ResetTable();
bool TimeLine_LoadChunk(const uint8_t* payload, uint32_t length, const uint8_t* image);
bool TimeLine_Prepare();
int32_t TimeLine_Add();
bool TimeLine_Delete(int32_t index);
bool TimeLine_Exists(int32_t index);
CTimeLine* TimeLine_GetByIndex(int32_t index);
// "<undefined>" when there is no such timeline.
const char* TimeLine_GetName(int32_t index);
int32_t TimeLine_Find(const char* name);
int32_t TimeLine_Count();
int32_t TimeLine_CountExisting();
void TimeLine_GetIds(std::vector<int32_t>* ids);
void TimeLine_FreeAll();
void TimeLine_FreeAll_Alt();

void TimeLine_PerformMoment(CInstance* self, CInstance* other, int32_t timeline, int32_t moment);
// The timeline pass of a step.
void HandleTimeLine();
