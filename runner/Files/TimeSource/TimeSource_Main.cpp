#include "Files/TimeSource/TimeSource_Main.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "Files/Debug/Debug_Console.h"
#include "Files/Run/Run_Main.h"
#include "Files/TimeSource/TimeSource_Class.h"

namespace {

CTimeSource* g_Root0 = nullptr;         // real time; the game's per-frame sources
CStatefulTimeSource* g_Root1 = nullptr; // delta_time; can be paused
CTimeSource* g_Root2 = nullptr;         // real time; call_later sources
std::unordered_map<int32_t, CTimeSource*>* g_IdMap = nullptr;

void IndexError(int32_t id) { g_DebugConsole.Output("Error: Index %d does not correspond to an existing time source\n", id); }

// The source of an id in the map, or null after the index error.
CTimeSource* FindOrReport(int32_t id) {
    CTimeSource* source = TimeSource_Find(id);
    if (!source) IndexError(id);
    return source;
}

CConfigurableTimeSource* Configurable(CTimeSource* source) {
    return source && source->kind >= TIMESOURCE_KIND_CONFIGURABLE ? static_cast<CConfigurableTimeSource*>(source)
                                                                   : nullptr;
}

bool HasState(const CTimeSource* source) {
    return source->kind == TIMESOURCE_KIND_STATEFUL_ROOT || source->kind == TIMESOURCE_KIND_CONFIGURABLE;
}

// Start, pause and resume: the stateful root and script sources only.
CTimeSource* StatefulOrReport(int32_t id) {
    CTimeSource* source = FindOrReport(id);
    if (source && !HasState(source)) {
        g_DebugConsole.Output("Error: Cannot change the state of a stateless built-in time source\n");
        return nullptr;
    }
    return source;
}

// Stop, reset and reconfigure: script sources only; `refusal` for the roots.
CConfigurableTimeSource* ConfigurableOrReport(int32_t id, const char* refusal) {
    CTimeSource* source = FindOrReport(id);
    if (source && !Configurable(source)) g_DebugConsole.Output("%s", refusal);
    return Configurable(source);
}

void ForgetIds(CTimeSource* source) {
    if (source->id != 0 && source->id != 1) g_IdMap->erase(source->id);
    for (CTimeSource* child : source->children) ForgetIds(child);
}

// Removes a source now, or after its running callback returns.
void DestroyOrDefer(CTimeSource* source, bool executing) {
    if (executing) source->MarkForDestruction(false);
    else source->GetParent()->RemoveChild(source);
}

} // namespace

void TimeSource_Init() {
    if (!g_Root0) g_Root0 = new CTimeSource(0, TIMESOURCE_KIND_STATELESS_ROOT);
    if (!g_Root1) {
        g_Root1 = new CStatefulTimeSource(1, TIMESOURCE_KIND_STATEFUL_ROOT);
        g_Root1->state = TIMESOURCE_STATE_ACTIVE;
    }
    if (!g_Root2) g_Root2 = new CTimeSource(2, TIMESOURCE_KIND_STATELESS_ROOT);
    if (!g_IdMap) {
        g_IdMap = new std::unordered_map<int32_t, CTimeSource*>();
        (*g_IdMap)[0] = g_Root0;
        (*g_IdMap)[1] = g_Root1;
    }
}

void TimeSource_Shutdown() {
    delete g_Root0;
    delete g_Root1;
    delete g_Root2;
    g_Root0 = nullptr;
    g_Root1 = nullptr;
    g_Root2 = nullptr;
    delete g_IdMap;
    g_IdMap = nullptr;
}

void TimeSource_AddFrameTime(int64_t microseconds) {
    if (g_Root0) g_Root0->AddTime(microseconds);
    if (g_Root2) g_Root2->AddTime(microseconds);
}

void TimeSource_UpdateAll() {
    if (!g_Root0 || !g_Root1 || !g_Root2) return;
    g_Root0->PropagateTime();
    g_Root2->PropagateTime();
    g_Root1->AddTime(delta_time);
    g_Root1->PropagateTime();
    g_Root0->Tick();
    g_Root2->Tick();
    g_Root1->Tick();
}

void TimeSource_DestroyCallLaterSources() {
    if (g_Root2) g_Root2->RemoveChild(g_Root2);
}

int32_t TimeSource_Count() {
    if (!g_Root2 || !g_IdMap) return 0;
    return static_cast<int32_t>(g_Root2->children.size() + g_IdMap->size()) - 2;
}

CTimeSource* TimeSource_Find(int32_t id) {
    if (!g_IdMap) return nullptr;
    auto it = g_IdMap->find(id);
    return it == g_IdMap->end() ? nullptr : it->second;
}

bool TimeSource_Exists(int32_t id) { return TimeSource_Find(id) != nullptr; }

int32_t TimeSource_Create(int32_t parentId, double period, int32_t units, const RValue* callback, const RValue* args,
                          int64_t reps, int32_t expiry) {
    CTimeSource* parent = FindOrReport(parentId);
    if (!parent) return -1;
    CTimeSource* source = parent->CreateChild(period, units, callback, args, reps, expiry);
    if (!source) {
        g_DebugConsole.Output("Error: Failed to create the time source\n");
        return -1;
    }
    (*g_IdMap)[source->id] = source;
    return source->id;
}

int32_t TimeSource_CallLater(double period, int32_t units, const RValue* callback, bool loop) {
    if (!g_Root2) {
        g_DebugConsole.Output("Error: Failed to find the self-destructing time source parent\n");
        return -1;
    }
    CTimeSource* source = g_Root2->CreateSelfDestructingChild(period, units, callback, loop);
    return source ? source->id : -1;
}

void TimeSource_CancelCallLater(int32_t id) {
    if (!g_Root2) {
        g_DebugConsole.Output("Error: Failed to find the self-destructing time source parent\n");
        return;
    }
    CTimeSource* source = g_Root2->FindById(id);
    if (!source) {
        IndexError(id);
        return;
    }
    if (source->kind < TIMESOURCE_KIND_CONFIGURABLE) {
        g_DebugConsole.Output("Error: Cannot destroy a built-in time source\n");
        return;
    }
    DestroyOrDefer(source, Configurable(source)->executing);
}

void TimeSource_Destroy(int32_t id) {
    CTimeSource* source = FindOrReport(id);
    if (!source) return;
    if (source->kind < TIMESOURCE_KIND_CONFIGURABLE) {
        g_DebugConsole.Output("Error: Cannot destroy a built-in time source\n");
        return;
    }
    if (!source->children.empty()) {
        g_DebugConsole.Output(
            "Error: Cannot destroy the time source (index %d) until its children have been destroyed\n", id);
        return;
    }
    g_IdMap->erase(id);
    DestroyOrDefer(source, Configurable(source)->executing);
}

void TimeSource_DestroyTree(int32_t id) {
    CTimeSource* source = FindOrReport(id);
    if (!source) return;
    ForgetIds(source);
    if (source->FindExecuting()) source->MarkForDestruction(true);
    else source->GetParent()->RemoveChild(source);
}

void TimeSource_Start(int32_t id) {
    if (CTimeSource* source = StatefulOrReport(id)) static_cast<CStatefulTimeSource*>(source)->Start();
}

void TimeSource_Pause(int32_t id) {
    if (CTimeSource* source = StatefulOrReport(id)) source->PauseTree();
}

void TimeSource_Resume(int32_t id) {
    if (CTimeSource* source = StatefulOrReport(id)) source->ResumeTree();
}

void TimeSource_Stop(int32_t id) {
    if (CTimeSource* source = ConfigurableOrReport(id, "Error: Cannot stop a built-in time source\n"))
        source->StopTree();
}

void TimeSource_Reset(int32_t id) {
    if (CTimeSource* source = ConfigurableOrReport(id, "Error: Cannot reset a built-in time source\n")) source->Reset();
}

void TimeSource_Reconfigure(int32_t id, double period, int32_t units, const RValue* callback, const RValue* args,
                            int64_t reps, int32_t expiry) {
    if (CConfigurableTimeSource* source = ConfigurableOrReport(id, "Error: Cannot reset a built-in time source\n"))
        source->Configure(period, units, callback, args, reps, expiry);
}

const std::vector<CTimeSource*>* TimeSource_GetChildren(int32_t id) {
    CTimeSource* source = FindOrReport(id);
    return source ? &source->children : nullptr;
}

int32_t TimeSource_GetParent(int32_t id) {
    CConfigurableTimeSource* source = Configurable(FindOrReport(id));
    return source ? source->parent->id : -1;
}

double TimeSource_GetPeriod(int32_t id) {
    CConfigurableTimeSource* source = Configurable(FindOrReport(id));
    if (!source) return -1;
    double period = static_cast<double>(source->period);
    return source->units == TIMESOURCE_UNITS_SECONDS ? period / 1e6 : period;
}

int64_t TimeSource_GetRepsCompleted(int32_t id) {
    CConfigurableTimeSource* source = Configurable(FindOrReport(id));
    return source ? source->repsCompleted : -1;
}

int64_t TimeSource_GetRepsRemaining(int32_t id) {
    CConfigurableTimeSource* source = Configurable(FindOrReport(id));
    return source ? source->repsRemaining : -1;
}

int32_t TimeSource_GetState(int32_t id) {
    CTimeSource* source = FindOrReport(id);
    return source && HasState(source) ? static_cast<CStatefulTimeSource*>(source)->state : -1;
}

double TimeSource_GetTimeRemaining(int32_t id) {
    CConfigurableTimeSource* source = Configurable(FindOrReport(id));
    if (!source) return -1;
    // In doubles: an early expiry leaves elapsed negative, and the difference may pass int64.
    double remaining = std::max(static_cast<double>(source->period) - static_cast<double>(source->elapsed), 0.0);
    return source->units == TIMESOURCE_UNITS_SECONDS ? remaining / 1e6 : remaining;
}

int32_t TimeSource_GetUnits(int32_t id) {
    CConfigurableTimeSource* source = Configurable(FindOrReport(id));
    return source ? source->units : -1;
}

double Time_BpmToSeconds(double bpm) { return bpm > 0 ? 60.0 / bpm : std::numeric_limits<double>::infinity(); }

double Time_SecondsToBpm(double seconds) {
    return seconds > 0 ? 60.0 / seconds : std::numeric_limits<double>::infinity();
}
