#include "Files/IO/Gesture_Class.h"

#include <cmath>

#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Vexa_Functions.h"
#include "Files/Graphics/Graphics_GuiTransform.h"
#include "Files/Graphics_API/Graphics_Port.h"
#include "Files/IO/Gesture_Main.h"
#include "Files/IO/Gesture_Settings.h"
#include "Files/IO/IO_Main.h"

namespace {

int32_t g_NextGestureId = 0;

}  // namespace

// ---- Touch histories ------------------------------------------------------------------------

void TouchHistory::AddSample(int64_t now, int32_t x, int32_t y) {
    int32_t previous = Newest();
    TouchSample& s = samples[head];
    s.time = now;
    s.x = x;
    s.y = y;
    s.inchX = float(x) / GetDisplayDpiX();
    s.inchY = float(y) / GetDisplayDpiY();
    s.velX = s.velY = 0.0f;
    if (previous >= 0) {
        const TouchSample& p = samples[previous];
        float dt = float(now - p.time) / 1000000.0f;
        if (dt != 0.0f) {
            s.velX = (s.inchX - p.inchX) / dt;
            s.velY = (s.inchY - p.inchY) / dt;
        }
    }
    head = (head + 1) % kTouchSamples;
    if (head == tail) tail = (tail + 1) % kTouchSamples;
}

int32_t TouchHistory::Newest() const { return head == tail ? -1 : (head + kTouchSamples - 1) % kTouchSamples; }

int32_t TouchHistory::Older(int32_t index) const {
    return index < 0 || index == tail ? -1 : (index + kTouchSamples - 1) % kTouchSamples;
}

// ---- Recognisers ----------------------------------------------------------------------------

CGesture::CGesture() : id(g_NextGestureId++) {}

void CGesture::Begin(int64_t now) {
    state = 0;
    startTime = lastUpdateTime = now;
    g_Gestures.push_back(this);
}

bool CSingleFingerGesture::FingerDown() const { return IO_MouseButtonDown(1, device) != 0; }

template <class T>
T* CSingleFingerGesture::Spawn(int64_t now, int32_t x, int32_t y, int32_t sx, int32_t sy) {
    T* g = new T();
    g->device = device;
    g->curX = g->prevX = x;
    g->curY = g->prevY = y;
    g->startX = sx;
    g->startY = sy;
    g->Begin(now);
    return g;
}

void CSingleFingerGesture::UpdatePosition(int64_t now) {
    if (!FingerDown()) return;
    prevX = curX;
    prevY = curY;
    curX = MouseDevice_GetRawX(device);
    curY = MouseDevice_GetRawY(device);
    moveX = curX - prevX;
    moveY = curY - prevY;
    int64_t dt = now - lastUpdateTime;
    if (dt > 0) speed = Gesture_InchDistance(float(moveX), float(moveY)) / (float(dt) / 1000000.0f);
    if (view == -1) view = Port_FindAtWindowPos(curX, curY);
}

namespace {

struct Point {
    float x, y;
};

Point RoomPoint(int32_t view, int32_t x, int32_t y) {
    int32_t rx = 0, ry = 0;
    if (view != -1) Port_WindowToRoom(view, x, y, &rx, &ry, true);
    else View_WindowToRoom(x, y, &rx, &ry, true);
    return {float(rx), float(ry)};
}

// Pixels per second cut to a whole number; speeds no 32-bit count holds saturate.
float WholePixels(float v) {
    if (v >= 2147483647.0f) return 2147483647.0f;
    if (v <= -2147483648.0f) return -2147483648.0f;
    return std::trunc(v);
}

Point GuiPoint(int32_t x, int32_t y) {
    Point p;
    Display_TransformPoint(float(x), float(y), &p.x, &p.y);
    return p;
}

}  // namespace

int32_t CSingleFingerGesture::SendEvent(int32_t x, int32_t y, int32_t px, int32_t py, int64_t) {
    Point room = RoomPoint(view, x, y), roomBefore = RoomPoint(view, px, py);
    Point gui = GuiPoint(x, y), guiBefore = GuiPoint(px, py);
    Point guiStart = GuiPoint(startX, startY), roomStart = RoomPoint(view, startX, startY);
    const char* none = nullptr;
    return BuildDsMap(20, "gesture", double(id), none, "touch", double(device), none, "posX", double(room.x), none,
                      "posY", double(room.y), none, "rawposX", double(x), none, "rawposY", double(y), none, "guiposX",
                      double(gui.x), none, "guiposY", double(gui.y), none, "diffX", double(room.x - roomBefore.x),
                      none, "diffY", double(room.y - roomBefore.y), none, "rawdiffX", double(x - px), none,
                      "rawdiffY", double(y - py), none, "guidiffX", double(gui.x - guiBefore.x), none, "guidiffY",
                      double(gui.y - guiBefore.y), none, "rawstartposX", double(startX), none, "rawstartposY",
                      double(startY), none, "guistartposX", double(guiStart.x), none, "guistartposY",
                      double(guiStart.y), none, "viewstartposX", double(roomStart.x), none, "viewstartposY",
                      double(roomStart.y), none);
}

bool CSingleFingerGesture::StillWaiting(int64_t now) const {
    return now - startTime <= g_GestureSettings.dragTime &&
           Gesture_InchDistance(float(moveX), float(moveY)) <= g_GestureSettings.dragDistance;
}

void CGestureUnknown::Update(int64_t now) {
    UpdatePosition(now);
    if (FingerDown()) {
        if (StillWaiting(now)) return;
        Spawn<CGestureDrag>(now, startX, startY, startX, startY);
    } else {
        Spawn<CGestureTap>(now, curX, curY, startX, startY);
    }
    state = kGestureFinished;
}

void CGestureTap::QueueTap(int32_t count, int64_t now) {
    Gesture_FindInstancesAt(kGestureTap, curX, curY, this, false);
    int32_t map = SendEvent(curX, curY, prevX, prevY, now);
    DsMap_AddRealChecked(map, "tapcount", count);
    Gesture_QueueEvent(kGestureTap, map, this);
}

void CGestureTap::Update(int64_t now) {
    UpdatePosition(now);
    if (g_GestureSettings.tapCount) UpdateCounting(now);
    else UpdateSingle(now);
}

void CGestureTap::UpdateCounting(int64_t now) {
    if (state == 0) {
        tapCount = 1;
        QueueTap(tapCount, now);
        startTime = now;
        state = 1;
    } else if (state == 1) {
        if (now - startTime > g_GestureSettings.doubleTapTime) {
            state = kGestureFinished;
        } else if (FingerDown()) {
            if (Gesture_InchDistance(float(curX - startX), float(curY - startY)) < g_GestureSettings.doubleTapDistance) {
                state = 2;
                startTime = now;
                if (tapCount == 1) Spawn<CGestureDoubleTap>(now, curX, curY, curX, curY);
            } else {
                state = kGestureFinished;
            }
        }
    } else if (state == 2) {
        if (FingerDown()) {
            if (StillWaiting(now)) return;
            Spawn<CGestureDrag>(now, startX, startY, startX, startY);
            state = kGestureFinished;
        } else {
            ++tapCount;
            QueueTap(tapCount, now);
            startTime = now;
            state = 1;
        }
    }
}

void CGestureTap::UpdateSingle(int64_t now) {
    if (now - startTime > g_GestureSettings.doubleTapTime) {
        QueueTap(1, now);
        state = kGestureFinished;
    } else if (FingerDown()) {
        if (Gesture_InchDistance(float(curX - startX), float(curY - startY)) < g_GestureSettings.doubleTapDistance)
            Spawn<CGestureDoubleTap>(now, curX, curY, curX, curY);
        else
            QueueTap(1, now);
        state = kGestureFinished;
    }
}

void CGestureDoubleTap::Update(int64_t now) {
    UpdatePosition(now);
    if (!FingerDown()) {
        Gesture_FindInstancesAt(kGestureDoubleTap, curX, curY, this, false);
        Gesture_QueueEvent(kGestureDoubleTap, SendEvent(curX, curY, prevX, prevY, now), this);
        state = kGestureFinished;
        return;
    }
    if (StillWaiting(now)) return;
    if (!g_GestureSettings.tapCount) {
        Spawn<CGestureDrag>(now, startX, startY, startX, startY);
        Gesture_FindInstancesAt(kGestureTap, startX, startY, this, false);
        int32_t map = SendEvent(startX, startY, prevX, prevY, now);
        DsMap_AddRealChecked(map, "tapcount", 1);
        Gesture_QueueEvent(kGestureTap, map, this);
    }
    state = kGestureFinished;
}

void CGestureDrag::Update(int64_t now) {
    UpdatePosition(now);
    if (state == 0) {
        int32_t map = SendEvent(startX, startY, startX, startY, now);
        Gesture_FindInstancesAt(kGestureDragStart, startX, startY, this, false);
        for (int32_t kind : {kGestureDragging, kGestureDragEnd, kGestureFlick})
            Gesture_FindInstancesAt(kind, startX, startY, this, true);
        Gesture_QueueEvent(kGestureDragStart, map, this);
        state = 1;
        return;
    }
    if (!FingerDown()) {
        // The release speed: the last step's movement over the time since the last update.
        float seconds = float(now - lastUpdateTime) / 1000000.0f;
        float vx = 0.0f, vy = 0.0f;
        if (seconds != 0.0f) {
            vx = WholePixels(float(curX - prevX) / seconds);
            vy = WholePixels(float(curY - prevY) / seconds);
        }
        bool flick = Gesture_InchDistance(vx, vy) > g_GestureSettings.flickSpeed;
        int32_t map = SendEvent(curX, curY, prevX, prevY, now);
        DsMap_AddRealChecked(map, "isflick", flick ? 1 : 0);
        Gesture_QueueEvent(kGestureDragEnd, map, this);
        if (flick) {
            Gesture_FindInstancesAt(kGestureFlick, curX, curY, this, true);
            Gesture_QueueEvent(kGestureFlick, SendEvent(curX, curY, prevX, prevY, now), this);
        }
        state = kGestureFinished;
        return;
    }
    if (curX != prevX || curY != prevY) Gesture_QueueEvent(kGestureDragging, SendEvent(curX, curY, prevX, prevY, now), this);
}
