#include "Files/TimeLine/TimeLine_Main.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Object/Object_Main.h"
#include "Files/Platform/cARRAY_MEMORY.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Script/Script_Main.h"
#include "Platform/MemoryManager.h"

namespace {

// The table lives for the whole process: a static destructor would run after the memory
// manager and the code it points into are gone.
cOwningArrayDelete<CTimeLine*>& Table() {
    static auto* table = new cOwningArrayDelete<CTimeLine*>();
    return *table;
}
cARRAY_MEMORY<char*>& Names() {
    static auto* names = new cARRAY_MEMORY<char*>();
    return *names;
}

// Handlers of the moments running now (innermost last), and those taken out of their
// timeline while running: a moment may clear, replace or delete its own handler, which is
// then deleted only once it has returned.
std::vector<CEvent*> g_RunningHandlers;
std::vector<CEvent*> g_DetachedHandlers;

bool IsRunning(const CEvent* handler) {
    return std::find(g_RunningHandlers.begin(), g_RunningHandlers.end(), handler) != g_RunningHandlers.end();
}

CEvent* ScriptBinding(int32_t script) {
    return reinterpret_cast<CEvent*>(static_cast<uintptr_t>(static_cast<intptr_t>(script) * 2 + 1));
}

char* CopyName(const char* text) {
    size_t n = std::strlen(text);
    auto* copy = static_cast<char*>(MemoryManager_Alloc(n + 1, "Files/TimeLine/TimeLine_Main", __LINE__, false));
    if (copy) std::memcpy(copy, text, n + 1);
    return copy;
}

bool Damaged(int32_t index, const char* what) {
    g_OutputConsole.Output("TMLN: timeline %d: %s lies outside the file\n", index, what);
    return false;
}

} // namespace

// ---- CTimeLine ----

CTimeLine::~CTimeLine() { Clear(); }

void CTimeLine::Detach(int32_t i) {
    CEvent* handler = handlers[i];
    if (!handler) return;
    if (TimeLine_IsScriptBinding(handler)) {
        handlers[i] = nullptr;
    } else if (IsRunning(handler)) {
        g_DetachedHandlers.push_back(handler);
        handlers[i] = nullptr;
    }
}

bool CTimeLine::LoadFromChunk(uint32_t record) {
    Clear();
    uint32_t count = 0;
    if (!Image_ReadU32(record + 4, &count) || static_cast<int32_t>(count) < 0 ||
        !Image_InRange(static_cast<uint64_t>(record) + 8, static_cast<uint64_t>(count) * 8))
        return false;
    int32_t m = static_cast<int32_t>(count);
    handlers.SetLength(m);
    steps.SetLength(m);
    if (handlers.Length() != m || steps.Length() != m) return false;
    for (int32_t i = 0; i < m; ++i) {
        uint32_t at = record + 8 + 8 * static_cast<uint32_t>(i);
        uint32_t step = 0, action = 0;
        Image_ReadU32(at, &step);
        Image_ReadU32(at + 4, &action);
        // The code id sits at +32 of the action record.
        if (action != 0 && !Image_InRange(action, 36)) return false;
        steps[i] = static_cast<int32_t>(step);
        auto* handler = new CEvent();
        handler->LoadFromChunk(action);
        handlers[i] = handler;
    }
    return true;
}

void CTimeLine::Clear() {
    for (int64_t i = 0; i < handlers.Length(); ++i) Detach(static_cast<int32_t>(i));
    handlers.SetLength(0);
    steps.SetLength(0);
}

int32_t CTimeLine::GetMomentTime(int32_t i) const {
    if (i < 0 || i >= GetMomentCount()) return 0;
    return steps[i];
}

CEvent* CTimeLine::GetMomentEvent(int32_t i) const {
    if (i < 0 || i >= GetMomentCount()) return nullptr;
    return handlers[i];
}

int32_t CTimeLine::FindMoment(int32_t step) const {
    for (int32_t i = 0, n = GetMomentCount(); i < n; ++i)
        if (steps[i] == step) return i;
    return -1;
}

int32_t CTimeLine::FirstMomentAtOrAfter(double t) const {
    int32_t n = GetMomentCount();
    if (n == 0) return 0;
    if (t > steps[n - 1]) return n;
    for (int32_t i = 0; i < n; ++i)
        if (t <= steps[i]) return i;
    return n;
}

int32_t CTimeLine::LastMomentAtOrBefore(double t) const {
    int32_t n = GetMomentCount();
    if (n == 0 || t < steps[0]) return -1;
    for (int32_t i = n - 1; i >= 0; --i)
        if (steps[i] <= t) return i;
    return -1;
}

void CTimeLine::AddMomentScript(int32_t step, int32_t script) {
    int32_t r = LastMomentAtOrBefore(step);
    if (r >= 0 && steps[r] == step) return;
    int32_t n = GetMomentCount();
    handlers.SetLength(n + 1);
    steps.SetLength(n + 1);
    if (handlers.Length() != n + 1 || steps.Length() != n + 1) return;
    for (int32_t j = n; j > r + 1; --j) {
        handlers[j] = handlers[j - 1];
        steps[j] = steps[j - 1];
    }
    handlers[r + 1] = ScriptBinding(script);
    steps[r + 1] = step;
}

void CTimeLine::SetMomentScript(int32_t step, int32_t script) {
    for (int32_t i = GetMomentCount() - 1; i >= 0; --i) {
        if (steps[i] != step) continue;
        Detach(i);
        handlers.Release(i);
        handlers[i] = ScriptBinding(script);
        return;
    }
}

void CTimeLine::ClearMoment(int32_t step) {
    int32_t n = GetMomentCount();
    if (n == 0) return;
    int32_t k = n - 1;
    for (int32_t i = 0; i < n; ++i) {
        if (steps[i] >= step) {
            k = i;
            break;
        }
    }
    if (steps[k] != step) return;
    Detach(k);
    handlers.Release(k);
    for (int32_t j = k; j < n - 1; ++j) {
        handlers[j] = handlers[j + 1];
        steps[j] = steps[j + 1];
    }
    handlers[n - 1] = nullptr;
}

// ---- The table ----

void TimeLine_ResetTable() {
    Table().SetLength(0);
    Names().SetLength(0);
}

bool TimeLine_LoadChunk(const uint8_t* payload, uint32_t length, const uint8_t*) {
    TimeLine_ResetTable();
    int32_t count = Chunk_RecordCount(payload, length);
    if (count < 0) return Damaged(-1, "timeline count or offsets");
    Table().SetLength(count);
    Names().SetLength(count);
    for (int32_t i = 0; i < count; ++i) {
        uint32_t record = Chunk_RecordOffset(payload, i);
        if (record == 0) continue;
        const char* name = nullptr;
        if (!Image_ReadRecordName(record, &name)) return Damaged(i, "record or name");
        auto* timeline = new CTimeLine();
        Table()[i] = timeline;
        // A copy: the table may outlive the image it was read from.
        if (name) Names()[i] = CopyName(name);
        if (!timeline->LoadFromChunk(record)) return Damaged(i, "moment list or action record");
    }
    return true;
}

bool TimeLine_Prepare() {
    int32_t type = g_EventType, number = g_EventNumber, object = g_EventObject;
    bool ok = true;
    for (int32_t i = 0; i < TimeLine_Count(); ++i) {
        CTimeLine* timeline = Table()[i];
        if (!timeline) continue;
        g_EventObject = i;
        for (int32_t m = 0; m < timeline->GetMomentCount(); ++m) {
            g_EventType = 100000;
            g_EventNumber = timeline->steps[m];
            CEvent* handler = timeline->handlers[m];
            if (handler && !TimeLine_IsScriptBinding(handler) && !handler->Prepare()) ok = false;
        }
    }
    g_EventType = type, g_EventNumber = number, g_EventObject = object;
    return ok;
}

int32_t TimeLine_Add() {
    int32_t index = TimeLine_Count();
    Table().SetLength(index + 1);
    Names().SetLength(index + 1);
    if (Table().Length() != index + 1 || Names().Length() != index + 1) return -1;
    Table()[index] = new CTimeLine();
    char name[40];
    std::snprintf(name, sizeof name, "__newtimeline%d", index);
    Names()[index] = CopyName(name);
    return index;
}

bool TimeLine_Delete(int32_t index) {
    if (!TimeLine_Exists(index)) return false;
    Table().Release(index);
    char* name = Names()[index];
    if (name && MemoryManager_IsOwnBlock(name)) MemoryManager_Free(name);
    Names()[index] = nullptr;
    return true;
}

bool TimeLine_Exists(int32_t index) { return TimeLine_GetByIndex(index) != nullptr; }

CTimeLine* TimeLine_GetByIndex(int32_t index) {
    if (index < 0 || index >= TimeLine_Count()) return nullptr;
    return Table()[index];
}

const char* TimeLine_GetName(int32_t index) {
    if (!TimeLine_Exists(index) || !Names()[index]) return "<undefined>";
    return Names()[index];
}

int32_t TimeLine_Find(const char* name) {
    if (!name) return -1;
    for (int32_t i = 0; i < TimeLine_Count(); ++i)
        if (Table()[i] && Names()[i] && std::strcmp(Names()[i], name) == 0) return i;
    return -1;
}

int32_t TimeLine_Count() { return static_cast<int32_t>(Table().Length()); }

int32_t TimeLine_CountExisting() {
    int32_t n = 0;
    for (int32_t i = 0; i < TimeLine_Count(); ++i) n += Table()[i] != nullptr;
    return n;
}

void TimeLine_GetIds(std::vector<int32_t>* ids) {
    for (int32_t i = 0; i < TimeLine_Count(); ++i)
        if (Table()[i]) ids->push_back(i);
}

void TimeLine_FreeAll() { TimeLine_ResetTable(); }

void TimeLine_FreeAll_Alt() { TimeLine_FreeAll(); }

// ---- Running moments ----

void TimeLine_PerformMoment(CInstance* self, CInstance* other, int32_t timeline, int32_t moment) {
    if (g_NewRoomRequest != -1) return;
    CTimeLine* t = TimeLine_GetByIndex(timeline);
    CEvent* handler = t ? t->GetMomentEvent(moment) : nullptr;
    if (!handler) return;
    // The record is restored also when a script exception leaves the moment.
    struct Record {
        int32_t type = g_EventType, number = g_EventNumber, object = g_EventObject;
        CEvent* running = nullptr;
        ~Record() {
            g_EventType = type, g_EventNumber = number, g_EventObject = object;
            if (!running) return;
            g_RunningHandlers.pop_back();
            if (IsRunning(running)) return;
            auto it = std::find(g_DetachedHandlers.begin(), g_DetachedHandlers.end(), running);
            if (it == g_DetachedHandlers.end()) return;
            g_DetachedHandlers.erase(it);
            delete running;
        }
    } record;
    g_EventType = 100000;
    g_EventObject = timeline;
    g_EventNumber = t->GetMomentTime(moment);
    if (TimeLine_IsScriptBinding(handler)) {
        int64_t s = static_cast<int64_t>(reinterpret_cast<intptr_t>(handler)) >> 1;
        int32_t id = static_cast<int32_t>(s > 99999 ? s : s + 100000);
        RValue result;
        result.flags = 0;
        RValue_InitUndefined(&result);
        Script_Execute(id, self, other, 0, &result, nullptr);
        RValue_Release(&result);
        return;
    }
    g_RunningHandlers.push_back(handler);
    record.running = handler;
    handler->Execute(self, other);
}

void HandleTimeLine() {
    if (!g_CurrentRoom) return;
    int64_t stamp = g_PassCounter++;
    // The walk reads the next instance before a moment runs; instances a moment adds wait for
    // the next pass (the stamp), and the dead stay in the list until the phase ends.
    for (CInstance* i : g_CurrentRoom->active) {
        if (!i->IsLive() || i->createdStep > stamp || !(i->instanceFlags & INSTANCE_TIMELINE_RUNNING)) continue;
        InstancePathState* record = i->pathState;
        if (!record) continue;
        int32_t index = record->timelineIndex;
        CTimeLine* timeline = TimeLine_GetByIndex(index);
        if (!timeline || timeline->GetMomentCount() == 0) continue;
        float pos = record->timelinePosition, spd = record->timelineSpeed, prev = record->timelinePrevPosition;
        float next = pos + spd;
        // The range is fixed before any moment runs.
        if (spd > 0) {
            for (int32_t k = timeline->FirstMomentAtOrAfter(pos), e = timeline->FirstMomentAtOrAfter(next); k < e; ++k)
                TimeLine_PerformMoment(i, i, index, k);
        } else if (spd == 0) {
            for (int32_t k = timeline->FirstMomentAtOrAfter(prev), e = timeline->FirstMomentAtOrAfter(pos); k < e; ++k)
                TimeLine_PerformMoment(i, i, index, k);
        } else {
            for (int32_t k = timeline->LastMomentAtOrBefore(pos), e = timeline->LastMomentAtOrBefore(next); k > e; --k)
                TimeLine_PerformMoment(i, i, index, k);
        }
        record = i->GetPathState();
        if (record->timelinePosition == pos) record->timelinePosition = next;
        record->timelinePrevPosition = pos;
        // A moment may have deleted or emptied the timeline.
        timeline = TimeLine_GetByIndex(index);
        if (!timeline || !(i->instanceFlags & INSTANCE_TIMELINE_LOOP)) continue;
        float last = static_cast<float>(timeline->GetMomentTime(timeline->GetMomentCount() - 1));
        if (spd >= 0 && record->timelinePosition > last) record->timelinePosition = 0;
        if (spd < 0 && record->timelinePosition < 0) record->timelinePosition = last;
    }
}
