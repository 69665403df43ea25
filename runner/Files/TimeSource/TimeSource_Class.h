#pragma once
// Time sources: a tree of timers. Each source receives time from its parent once per step,
// counts it against a period in microseconds or frames, and at each expiry calls a script
// callback. A parent owns its children; destroying a source destroys its subtree. Main thread
// only: callbacks may create, change and destroy any source, including the running one, so the
// tick walks a copy of each child list and only marks sources whose callback is running.
#include <cstdint>
#include <vector>

#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_RValue.h"

struct RValueArray;

enum TimeSourceKind : int32_t {
    TIMESOURCE_KIND_STATELESS_ROOT = 0,
    TIMESOURCE_KIND_STATEFUL_ROOT = 1,
    TIMESOURCE_KIND_CONFIGURABLE = 2,
    TIMESOURCE_KIND_SELF_DESTRUCTING = 3,
};

enum TimeSourceState : int32_t {
    TIMESOURCE_STATE_INITIAL = 0,
    TIMESOURCE_STATE_ACTIVE = 1,
    TIMESOURCE_STATE_PAUSED = 2,
    TIMESOURCE_STATE_STOPPED = 3,
};

enum TimeSourceUnits : int32_t {
    TIMESOURCE_UNITS_SECONDS = 0,
    TIMESOURCE_UNITS_FRAMES = 1,
};

enum TimeSourceExpiry : int32_t {
    TIMESOURCE_EXPIRY_NEAREST = 0, // fire in the step nearest to the expiry, possibly early
    TIMESOURCE_EXPIRY_AFTER = 1,   // fire in the first step at or after the expiry
};

class CConfigurableTimeSource;
class CSelfDestructingTimeSource;

// Used as is for the stateless roots 0 and 2.
class CTimeSource {
public:
    CTimeSource(int32_t id, int32_t kind);
    virtual ~CTimeSource();
    CTimeSource(const CTimeSource&) = delete;
    CTimeSource& operator=(const CTimeSource&) = delete;

    // A root given itself destroys all its children and keeps itself.
    virtual void RemoveChild(CTimeSource* child);
    // Roots answer themselves.
    virtual CTimeSource* GetParent();
    virtual void AddTime(int64_t delta);
    // The first source of the subtree whose callback is running, or null.
    virtual CTimeSource* FindExecuting();
    // Deferred destruction: the parent's tick removes marked sources after their callbacks.
    virtual void MarkForDestruction(bool recursive);

    // Hands the time received since the last phase to the children.
    void PropagateTime();
    // Fires the due children and ticks their subtrees, pre-order; removes marked children.
    void Tick();
    // Takes the child out of the live list and destroys it with its subtree.
    void DestroyChild(CTimeSource* child);
    // A new configured child, or null when the configuration failed with errors suppressed;
    // a configuration error leaves nothing behind and propagates.
    CConfigurableTimeSource* CreateChild(double period, int32_t units, const RValue* callback, const RValue* args,
                                         int64_t reps, int32_t expiry);
    CSelfDestructingTimeSource* CreateSelfDestructingChild(double period, int32_t units, const RValue* callback,
                                                           bool loop);
    // Depth-first over the subtree, this source included.
    CTimeSource* FindById(int32_t id);

    // Recursive state operations; only stateful sources have a state.
    void SetStateTree(int32_t state);
    void PauseTree();
    void ResumeTree();
    void StopTree();
    void Reset();

    int64_t pendingTime = 0;
    std::vector<CTimeSource*> children; // owned, in creation order
    int32_t kind;
    int32_t id;
};

class CStatefulTimeSource : public CTimeSource {
public:
    CStatefulTimeSource(int32_t id, int32_t kind) : CTimeSource(id, kind) {}
    // Activates the source and every descendant whatever its state.
    virtual void Start();

    int32_t state = TIMESOURCE_STATE_INITIAL;
};

class TSCallback_GCProxy;

class CConfigurableTimeSource : public CStatefulTimeSource {
public:
    // Takes the next id.
    explicit CConfigurableTimeSource(CTimeSource* parent, int32_t kind = TIMESOURCE_KIND_CONFIGURABLE);
    ~CConfigurableTimeSource() override;

    void RemoveChild(CTimeSource* child) override;
    CTimeSource* GetParent() override;
    void AddTime(int64_t delta) override;
    CTimeSource* FindExecuting() override;
    void MarkForDestruction(bool recursive) override;
    // A source whose repetitions ran out starts over with a full count.
    void Start() override;
    // One expiry: counts the repetition and calls the callback.
    virtual void Fire();

    // Checks everything before changing anything, so a raised error leaves the source as it
    // was. False when an error was raised with errors suppressed.
    bool Configure(double period, int32_t units, const RValue* callback, const RValue* args, int64_t reps,
                   int32_t expiry);
    void SetCallback(const RValue* callback);

    int64_t elapsed = 0; // negative after an early (nearest) expiry
    int64_t period = 1;  // microseconds or frames, at least 1
    uint8_t destroyPending = 0;
    CTimeSource* parent; // not owned
    TSCallback_GCProxy* callbackProxy = nullptr;
    RValue callback;
    RValueArray* argsCopy = nullptr;
    RValue** argv = nullptr;
    int32_t argc = 0;
    int32_t units = TIMESOURCE_UNITS_FRAMES;
    int64_t reps = 1;
    int64_t repsRemaining = 1;
    int64_t repsCompleted = 0;
    int32_t expiry = TIMESOURCE_EXPIRY_AFTER;
    uint8_t executing = 0;

protected:
    // Counts one repetition and moves elapsed into the next period; true when none is left.
    bool CountExpiry();
    void RunCallback();

private:
    void ReleaseCallback();
    void ReleaseArguments();
};

// A call_later source: its last expiry destroys it instead of stopping it.
class CSelfDestructingTimeSource : public CConfigurableTimeSource {
public:
    explicit CSelfDestructingTimeSource(CTimeSource* parent)
        : CConfigurableTimeSource(parent, TIMESOURCE_KIND_SELF_DESTRUCTING) {}
    void Fire() override;
};

// Keeps a time source's callback method alive: the proxy sits in the keep-alive container and
// marks its target.
class TSCallback_GCProxy : public VXObjectBase {
public:
    explicit TSCallback_GCProxy(VXObjectBase* target);
    ~TSCallback_GCProxy() override;
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    void Free(bool keepMap) override;
    void ThreadFree(bool keepMap, GCHandBackLists* batch) override;

    VXObjectBase* target;
};

// The next id a configurable source takes; ids are never reused.
extern int32_t g_TimeSourceNextId;
