#include "Files/TimeSource/TimeSource_Class.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Lookup.h"
#include "Files/Code/Code_Main.h"
#include "Files/Debug/Debug_Console.h"
#include "Platform/MemoryManager.h"

int32_t g_TimeSourceNextId = 0;

namespace {

constexpr const char* kTag = "Files/TimeSource/TimeSource_Class";

// Every source below a root is configurable; the roots are the only plain or stateful ones.
CStatefulTimeSource* AsStateful(CTimeSource* source) {
    return source->kind == TIMESOURCE_KIND_STATELESS_ROOT ? nullptr : static_cast<CStatefulTimeSource*>(source);
}
CConfigurableTimeSource* AsConfigurable(CTimeSource* source) {
    return source->kind >= TIMESOURCE_KIND_CONFIGURABLE ? static_cast<CConfigurableTimeSource*>(source) : nullptr;
}

template <typename Visit>
void ForSubtree(CTimeSource* source, const Visit& visit) {
    visit(source);
    for (CTimeSource* child : source->children) ForSubtree(child, visit);
}

// The largest double below 2^63 that converts to int64 exactly.
constexpr double kMaxPeriod = 9.223372036854775e18;
constexpr int64_t kMaxPeriodInt = 9223372036854774784;

// Written so that NaN takes the minimum and the cast to int64 is always in range.
int64_t PeriodToInt(double value, double minimum) {
    double clipped = value > minimum ? value : minimum;
    if (clipped > kMaxPeriod) return kMaxPeriodInt;
    return static_cast<int64_t>(clipped);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CTimeSource

CTimeSource::CTimeSource(int32_t id, int32_t kind) : kind(kind), id(id) {
    if (kind < TIMESOURCE_KIND_CONFIGURABLE) g_TimeSourceNextId = id + 1;
}

CTimeSource::~CTimeSource() {
    for (CTimeSource* child : children) delete child;
    children.clear();
}

void CTimeSource::RemoveChild(CTimeSource* child) {
    if (child != this) {
        DestroyChild(child);
        return;
    }
    std::vector<CTimeSource*> all;
    all.swap(children);
    for (CTimeSource* c : all) delete c;
}

CTimeSource* CTimeSource::GetParent() { return this; }

void CTimeSource::AddTime(int64_t delta) { pendingTime += delta; }

CTimeSource* CTimeSource::FindExecuting() {
    for (CTimeSource* child : children)
        if (CTimeSource* found = child->FindExecuting()) return found;
    return nullptr;
}

void CTimeSource::MarkForDestruction(bool recursive) {
    if (!recursive) return;
    for (CTimeSource* child : children) child->MarkForDestruction(true);
}

void CTimeSource::PropagateTime() {
    for (CTimeSource* child : children) child->AddTime(pendingTime);
    pendingTime = 0;
}

void CTimeSource::Tick() {
    if (children.empty()) return;
    // The ids tell a destroyed child from a new one that a callback made at its address.
    struct Entry {
        CTimeSource* source;
        int32_t id;
    };
    std::vector<Entry> snapshot;
    snapshot.reserve(children.size());
    for (CTimeSource* child : children) snapshot.push_back({child, child->id});
    size_t hint = 0; // where the entry sits while callbacks have removed nothing before it
    for (const Entry& entry : snapshot) {
        // A callback may have destroyed it.
        if (hint < children.size() && children[hint] == entry.source) {
            ++hint;
        } else {
            auto it = std::find(children.begin(), children.end(), entry.source);
            if (it == children.end()) continue;
            hint = static_cast<size_t>(it - children.begin()) + 1;
        }
        if (entry.source->id != entry.id) continue;
        auto* source = static_cast<CConfigurableTimeSource*>(entry.source);
        if (!source->destroyPending) {
            if (source->state == TIMESOURCE_STATE_ACTIVE) {
                bool due = source->elapsed >= source->period;
                if (!due && source->expiry == TIMESOURCE_EXPIRY_NEAREST && source->units == TIMESOURCE_UNITS_SECONDS) {
                    // The expiry lies nearer to this step than to the next one.
                    int64_t remaining = 0;
                    due = !__builtin_sub_overflow(source->period, source->elapsed, &remaining) &&
                          remaining <= source->pendingTime && remaining < source->pendingTime - remaining;
                }
                if (due) source->Fire();
            }
            source->Tick();
            if (!source->destroyPending) continue;
        }
        DestroyChild(source);
    }
}

void CTimeSource::DestroyChild(CTimeSource* child) {
    auto it = std::find(children.begin(), children.end(), child);
    if (it == children.end()) return;
    children.erase(it);
    delete child;
}

CConfigurableTimeSource* CTimeSource::CreateChild(double period, int32_t units, const RValue* callback,
                                                  const RValue* args, int64_t reps, int32_t expiry) {
    auto source = std::make_unique<CConfigurableTimeSource>(this);
    if (!source->Configure(period, units, callback, args, reps, expiry)) return nullptr;
    children.push_back(source.get());
    return source.release();
}

CSelfDestructingTimeSource* CTimeSource::CreateSelfDestructingChild(double period, int32_t units,
                                                                    const RValue* callback, bool loop) {
    auto source = std::make_unique<CSelfDestructingTimeSource>(this);
    if (!source->Configure(period, units, callback, nullptr, loop ? -1 : 1, TIMESOURCE_EXPIRY_AFTER)) return nullptr;
    source->kind = TIMESOURCE_KIND_SELF_DESTRUCTING;
    source->state = TIMESOURCE_STATE_ACTIVE;
    children.push_back(source.get());
    return source.release();
}

CTimeSource* CTimeSource::FindById(int32_t wanted) {
    if (id == wanted) return this;
    for (CTimeSource* child : children)
        if (CTimeSource* found = child->FindById(wanted)) return found;
    return nullptr;
}

void CTimeSource::SetStateTree(int32_t newState) {
    ForSubtree(this, [newState](CTimeSource* s) {
        if (CStatefulTimeSource* stateful = AsStateful(s)) stateful->state = newState;
    });
}

void CTimeSource::PauseTree() {
    ForSubtree(this, [](CTimeSource* s) {
        CStatefulTimeSource* stateful = AsStateful(s);
        if (stateful && stateful->state == TIMESOURCE_STATE_ACTIVE) stateful->state = TIMESOURCE_STATE_PAUSED;
    });
}

void CTimeSource::ResumeTree() {
    ForSubtree(this, [](CTimeSource* s) {
        CStatefulTimeSource* stateful = AsStateful(s);
        if (stateful && stateful->state == TIMESOURCE_STATE_PAUSED) stateful->state = TIMESOURCE_STATE_ACTIVE;
    });
}

void CTimeSource::StopTree() {
    ForSubtree(this, [](CTimeSource* s) {
        CConfigurableTimeSource* c = AsConfigurable(s);
        if (c && c->state != TIMESOURCE_STATE_INITIAL && c->repsRemaining != 0) {
            c->state = TIMESOURCE_STATE_STOPPED;
            c->elapsed = 0;
        }
    });
}

void CTimeSource::Reset() {
    SetStateTree(TIMESOURCE_STATE_INITIAL);
    if (CConfigurableTimeSource* c = AsConfigurable(this)) {
        c->repsRemaining = c->reps;
        c->elapsed = 0;
        c->repsCompleted = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// CStatefulTimeSource

void CStatefulTimeSource::Start() { SetStateTree(TIMESOURCE_STATE_ACTIVE); }

// ---------------------------------------------------------------------------------------------
// CConfigurableTimeSource

CConfigurableTimeSource::CConfigurableTimeSource(CTimeSource* parent, int32_t kind)
    : CStatefulTimeSource(g_TimeSourceNextId++, kind), parent(parent) {
    callback.flags = 0;
    RValue_InitUndefined(&callback);
}

CConfigurableTimeSource::~CConfigurableTimeSource() {
    ReleaseCallback();
    ReleaseArguments();
}

void CConfigurableTimeSource::RemoveChild(CTimeSource* child) { DestroyChild(child); }

CTimeSource* CConfigurableTimeSource::GetParent() { return parent; }

void CConfigurableTimeSource::AddTime(int64_t delta) {
    // Kept until this source's tick in the phase: the nearest-expiry test reads it.
    pendingTime = delta;
    if (state == TIMESOURCE_STATE_ACTIVE) elapsed += units == TIMESOURCE_UNITS_SECONDS ? delta : 1;
    for (CTimeSource* child : children) child->AddTime(delta);
}

CTimeSource* CConfigurableTimeSource::FindExecuting() { return executing ? this : CTimeSource::FindExecuting(); }

void CConfigurableTimeSource::MarkForDestruction(bool recursive) {
    destroyPending = 1;
    CTimeSource::MarkForDestruction(recursive);
}

void CConfigurableTimeSource::Start() {
    if (repsRemaining == 0) {
        repsRemaining = reps;
        elapsed = 0;
    }
    CStatefulTimeSource::Start();
}

bool CConfigurableTimeSource::Configure(double newPeriod, int32_t newUnits, const RValue* newCallback,
                                        const RValue* args, int64_t newReps, int32_t newExpiry) {
    bool unitsValid = newUnits == TIMESOURCE_UNITS_SECONDS || newUnits == TIMESOURCE_UNITS_FRAMES;
    if (!unitsValid) {
        RaiseRuntimeError("Illegal time source unit type: %d", newUnits);
        g_DebugConsole.Output("Error: Time source units were invalid and so the period could not be validated.\n");
        RaiseRuntimeError("Illegal time source unit type: %d", newUnits);
    } else if (newUnits == TIMESOURCE_UNITS_FRAMES) {
        if (newPeriod < 1.0)
            g_DebugConsole.Output("Warning: Frame-based time source period was too low and will be clipped (min: 1).\n");
        if (newPeriod != std::trunc(newPeriod))
            g_DebugConsole.Output(
                "Warning: Non-integral period for a frame-based time source will be converted to an integer.\n");
    } else if (newPeriod < 1e-6) {
        g_DebugConsole.Output("Warning: Second-based time source period was too low and will be clipped (min: 1e-6).\n");
    }

    // With errors suppressed a raised error returns here: the source is left unchanged.
    if (!RValue_IsFunctionRef(newCallback)) {
        RaiseRuntimeError("Time source callback must be a method or function");
        return false;
    }
    if (args) {
        const RValueArray* record = RValue_Kind(args) == VALUE_ARRAY ? args->arr : nullptr;
        if (!record || (!record->items && record->length != 0)) {
            RaiseRuntimeError("Time source callback arguments must be an array");
            return false;
        }
    }
    if (newReps == 0 || newReps < -1) {
        RaiseRuntimeError("Illegal time source repetition value: %d", static_cast<int32_t>(newReps));
        return false;
    }
    if (newExpiry != TIMESOURCE_EXPIRY_NEAREST && newExpiry != TIMESOURCE_EXPIRY_AFTER) {
        RaiseRuntimeError("Illegal time source expiry type: %d", newExpiry);
        return false;
    }

    if (newUnits == TIMESOURCE_UNITS_SECONDS) period = PeriodToInt((newPeriod > 1e-6 ? newPeriod : 1e-6) * 1000000.0, 1.0);
    else period = PeriodToInt(newPeriod, 1.0);
    units = newUnits;
    reps = newReps;
    expiry = newExpiry;

    SetCallback(newCallback);

    ReleaseArguments();
    if (args && args->arr) {
        argsCopy = RValueArray_CopyRange(args->arr, CowOwnerToken, 0, 0x7FFFFFFF);
        if (argsCopy) {
            GC_AddToKeepAlive(argsCopy->owner);
            argc = argsCopy->length;
            if (argc > 0) {
                argv = static_cast<RValue**>(MemoryManager_Alloc(sizeof(RValue*) * argc, kTag, __LINE__, false));
                for (int32_t i = 0; i < argc; ++i) argv[i] = &argsCopy->items[i];
            }
        }
    }

    SetStateTree(TIMESOURCE_STATE_INITIAL);
    elapsed = 0;
    repsCompleted = 0;
    repsRemaining = reps;
    return true;
}

void CConfigurableTimeSource::SetCallback(const RValue* value) {
    ReleaseCallback();
    if (RValue_Kind(value) == VALUE_OBJECT) {
        // The source is no collected object: the proxy holds the method for the collector.
        callbackProxy = new TSCallback_GCProxy(value->obj);
        GC_WriteBarrier(callbackProxy, value->obj);
        GC_AddToKeepAlive(callbackProxy);
        RValue_InitObject(&callback, value->obj);
        return;
    }
    callback = *value; // a function id: nothing counted
}

void CConfigurableTimeSource::ReleaseCallback() {
    if (callbackProxy) {
        GC_RemoveFromKeepAlive(callbackProxy);
        callbackProxy = nullptr;
    }
    RValue_InitUndefined(&callback);
}

void CConfigurableTimeSource::ReleaseArguments() {
    MemoryManager_Free(argv);
    argv = nullptr;
    argc = 0;
    if (argsCopy) GC_RemoveFromKeepAlive(argsCopy->owner);
    argsCopy = nullptr;
}

bool CConfigurableTimeSource::CountExpiry() {
    ++repsCompleted;
    if (repsRemaining > 0) --repsRemaining;
    if (repsRemaining != 0) {
        // An early nearest expiry carries into the next period; a long step keeps the remainder.
        elapsed = elapsed < period ? elapsed - period : elapsed % period;
        return false;
    }
    elapsed = period;
    return true;
}

void CConfigurableTimeSource::RunCallback() {
    // The callback may reconfigure this source, so the call goes through copies of the value (a
    // method or a function id: nothing counted) and of the argument pointers (the items live
    // until a collection, and none runs inside a call).
    const RValue target = callback;
    RValue* inlineArgs[8];
    const int32_t count = argc;
    RValue** pointers = inlineArgs;
    if (count > 8) pointers = static_cast<RValue**>(MemoryManager_Alloc(sizeof(RValue*) * count, kTag, __LINE__, false));
    std::copy(argv, argv + count, pointers);
    RValue result;
    result.flags = 0;
    RValue_InitUndefined(&result);
    // Cleared on every exit, exceptions included.
    struct Executing {
        CConfigurableTimeSource* source;
        RValue* result;
        RValue** pointers;
        RValue** inlineArgs;
        ~Executing() {
            source->executing = 0;
            RValue_Release(result);
            if (pointers != inlineArgs) MemoryManager_Free(pointers);
        }
    } scope{this, &result, pointers, inlineArgs};
    executing = 1;
    auto* global = reinterpret_cast<CInstance*>(GlobalObject);
    Script_CallValue(global, global, &result, count, &target, pointers);
}

void CConfigurableTimeSource::Fire() {
    if (CountExpiry()) state = TIMESOURCE_STATE_STOPPED;
    RunCallback();
}

void CSelfDestructingTimeSource::Fire() {
    if (CountExpiry()) destroyPending = 1;
    RunCallback();
}

// ---------------------------------------------------------------------------------------------
// TSCallback_GCProxy

TSCallback_GCProxy::TSCallback_GCProxy(VXObjectBase* target) : VXObjectBase(0, VALUE_UNSET), target(target) {
    Register(OBJECT_KIND_CONTAINER);
}

TSCallback_GCProxy::~TSCallback_GCProxy() { target = nullptr; }

bool TSCallback_GCProxy::Mark(uint32_t* bitmap, int32_t bitCount) {
    if (!VXObjectBase::Mark(bitmap, bitCount)) return false;
    if (target) GC_QueueForMark(target, false, this);
    return true;
}

void TSCallback_GCProxy::Free(bool keepMap) {
    VXObjectBase::Free(keepMap);
    delete this;
}

void TSCallback_GCProxy::ThreadFree(bool keepMap, GCHandBackLists* batch) {
    VXObjectBase::ThreadFree(keepMap, batch);
    delete this;
}
