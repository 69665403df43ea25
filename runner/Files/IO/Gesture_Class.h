#pragma once
// Touch histories and the gesture recognisers. A history keeps the recent samples of one
// finger (mouse or touch device d with button 1 held); a recogniser follows one finger (the
// single-finger ones) or two histories (pinch, rotate) and queues gesture events as it decides.
// Main thread only.
#include <cstdint>
#include <vector>

constexpr int32_t kTouchSamples = 64;

struct TouchSample {
    int64_t time;          // µs
    int32_t x, y;          // window pixels
    float inchX, inchY;    // pixels over the display's dots per inch
    float velX, velY;      // inches per second
};

struct TouchHistory {
    int32_t device;
    int32_t id;
    TouchSample first;
    TouchSample samples[kTouchSamples];
    int32_t head = 0, tail = 0;  // equal: empty
    uint8_t released = 0;
    int64_t releaseTime = -1;

    // The ring keeps the newest samples: a full ring drops its oldest.
    void AddSample(int64_t now, int32_t x, int32_t y);
    // The ring index of the newest sample, or -1 when empty.
    int32_t Newest() const;
    // The ring index of the sample before `index`, or -1 when it is the oldest.
    int32_t Older(int32_t index) const;
};

// Gesture kinds, also the event subtypes (64 + kind for the global form).
enum GestureKind : int32_t {
    kGestureTap = 0,
    kGestureDoubleTap = 1,
    kGestureDragStart = 2,
    kGestureDragging = 3,
    kGestureDragEnd = 4,
    kGestureFlick = 5,
    kGesturePinchStart = 6,
    kGesturePinchIn = 7,
    kGesturePinchOut = 8,
    kGesturePinchEnd = 9,
    kGestureRotateStart = 10,
    kGestureRotating = 11,
    kGestureRotateEnd = 12,
};
constexpr int32_t kGestureGlobalOffset = 64;
inline int32_t Gesture_EventSubtype(int32_t kind, bool global) { return global ? kGestureGlobalOffset + kind : kind; }

// State -2: made; 0: just started; -1: finished (removed at the end of the step).
constexpr int32_t kGestureCreated = -2;
constexpr int32_t kGestureFinished = -1;

class CGesture {
public:
    CGesture();
    virtual ~CGesture() = default;
    virtual void Update(int64_t now) = 0;
    virtual bool IsTrackingTouch(int32_t device) const = 0;
    virtual bool UsesTouchRecord(int32_t id) const = 0;
    virtual int32_t FingerCount() const = 0;

    int32_t id;
    int32_t type = -1;  // 0 undecided, 1 tap, 2 double tap, 3 drag, 4 pinch, 5 rotate
    std::vector<int32_t> targets;  // instance ids
    int32_t state = kGestureCreated;
    int64_t startTime = 0, lastUpdateTime = 0;

    // Starts it at `now` (state 0) and appends it to the recognisers.
    void Begin(int64_t now);
};

class CSingleFingerGesture : public CGesture {
public:
    bool IsTrackingTouch(int32_t device) const override { return device == this->device; }
    bool UsesTouchRecord(int32_t) const override { return false; }
    int32_t FingerCount() const override { return 1; }
    // While the finger is down: follows it, its speed and the view port under it.
    virtual void UpdatePosition(int64_t now);
    // The event map of a point and the one before it; answers the ds_map index.
    virtual int32_t SendEvent(int32_t x, int32_t y, int32_t px, int32_t py, int64_t now);

    int32_t device = 0;
    int32_t view = -1;
    int32_t curX = 0, curY = 0, prevX = 0, prevY = 0, startX = 0, startY = 0;
    int32_t moveX = 0, moveY = 0;
    float speed = 0.0f;

protected:
    bool FingerDown() const;
    // Still within the drag time, and this step moved less than the drag distance.
    bool StillWaiting(int64_t now) const;
    // A new recogniser of the same finger, started now at (x, y) from (sx, sy).
    template <class T>
    T* Spawn(int64_t now, int32_t x, int32_t y, int32_t sx, int32_t sy);
};

// A new touch: becomes a tap when it lifts quickly, a drag when it moves or stays.
class CGestureUnknown : public CSingleFingerGesture {
public:
    CGestureUnknown() { type = 0; }
    void Update(int64_t now) override;
};

class CGestureTap : public CSingleFingerGesture {
public:
    CGestureTap() { type = 1; }
    void Update(int64_t now) override;
    int32_t tapCount = 0;

private:
    void UpdateCounting(int64_t now);
    void UpdateSingle(int64_t now);
    void QueueTap(int32_t count, int64_t now);
};

class CGestureDoubleTap : public CSingleFingerGesture {
public:
    CGestureDoubleTap() { type = 2; }
    void Update(int64_t now) override;
    int32_t tapCount = 0;
};

class CGestureDrag : public CSingleFingerGesture {
public:
    CGestureDrag() { type = 3; }
    void Update(int64_t now) override;
};
