#pragma once
// Answers the message boxes a test shows on a virtual display (VirtualDisplay.h), one action per
// box in order, from a thread of its own with its own X connection. A box is a top-level window
// mapped after the presser was made: the root window reports each map, so a box is new by its
// appearing even when it reuses a gone box's id. A key goes to it with XTest (without a window
// manager the focus follows the pointer); a click hits one of its buttons, found, once the box
// has drawn them, as the long runs of the row that is the buttons' lower border. Every wait is
// for an event or a condition, with a generous limit after which the box is closed with the
// keyboard, so that a test fails instead of waiting for ever.
//
// SDL shows a message box from a child process forked from the test's. A child forked while
// this thread is inside the allocator or Xlib inherits their locks held by a thread it does not
// have, and hangs (and the Show that waits for it with it). So this thread works only while it
// holds the fork gate, which every fork in the process takes first; and it is started before
// the constructor returns and ends only in the destructor, as a thread's start and end use the
// allocator too.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

struct BoxAction {
    KeySym key = 0;     // a key, or
    int button = -1;    // the button of that index, left to right,
    int buttons = 0;    // among this many
};

// Held by the presser's thread while it works, and by a forking thread across its fork.
inline std::mutex& ForkGate() {
    static std::mutex gate;
    return gate;
}

inline void InstallForkGate() {
    static const int installed = pthread_atfork([] { ForkGate().lock(); }, [] { ForkGate().unlock(); },
                                                [] { ForkGate().unlock(); });
    (void)installed;
}

class BoxPresser {
public:
    // The root window reports maps before the constructor returns, so that a box shown right
    // after it is seen appearing.
    BoxPresser(const std::string& display, std::vector<BoxAction> actions) : x_(OpenDisplay(display)) {
        InstallForkGate();
        if (x_) {
            XSelectInput(x_, DefaultRootWindow(x_), SubstructureNotifyMask);
            XSync(x_, False);
        }
        thread_ = std::thread([this, actions] { Run(actions); });
        std::unique_lock<std::mutex> lock(startMutex_);
        startedCv_.wait(lock, [this] { return started_; });
    }
    ~BoxPresser() {
        stop_ = true;
        thread_.join();
        if (x_) XCloseDisplay(x_);
    }
    BoxPresser(const BoxPresser&) = delete;
    BoxPresser& operator=(const BoxPresser&) = delete;
    int Done() const { return done_; }
    // A button to click was not found, or a box did not close when answered: it was closed
    // with the keyboard instead.
    bool Missed() const { return missed_; }

private:
    using Clock = std::chrono::steady_clock;
    // Far beyond what a loaded machine needs; reached only when something is wrong.
    static constexpr std::chrono::seconds kLimit{20};

    // Windows seen a moment ago can be gone when asked about (a box closing): their errors are
    // expected here, where Xlib's default handler would end the process. Other errors go to
    // the handler that was there before.
    static inline XErrorHandler previousHandler_ = nullptr;
    static int IgnoreGoneWindows(Display* x, XErrorEvent* e) {
        if (e->error_code == BadWindow || e->error_code == BadDrawable || e->error_code == BadMatch) return 0;
        return previousHandler_ ? previousHandler_(x, e) : 0;
    }
    // Installed for each presser: the window layer may set its own handler between tests.
    static Display* OpenDisplay(const std::string& display) {
        XErrorHandler previous = XSetErrorHandler(IgnoreGoneWindows);
        if (previous != IgnoreGoneWindows) previousHandler_ = previous;
        return XOpenDisplay(display.c_str());
    }

    // Window coordinates of the centre of button `index` of `count`; false when not (yet) drawn.
    static bool FindButton(Display* x, ::Window box, int index, int count, int* bx, int* by) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(x, box, &a) || a.map_state != IsViewable) return false;
        XImage* image = XGetImage(x, box, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
        if (!image) return false;
        const unsigned long background = XGetPixel(image, 2, 2);
        bool found = false;
        for (int y = a.height - 2; y > a.height / 2 && !found; --y) {
            std::vector<std::pair<int, int>> runs;
            for (int px = 0; px < a.width;) {
                if (XGetPixel(image, px, y) == background) {
                    ++px;
                    continue;
                }
                int start = px;
                while (px < a.width && XGetPixel(image, px, y) != background) ++px;
                if (px - start >= 16) runs.emplace_back(start, px);
            }
            if (int(runs.size()) == count) {
                *bx = (runs[size_t(index)].first + runs[size_t(index)].second) / 2;
                *by = y - 6;
                found = true;
            }
        }
        XDestroyImage(image);
        return found;
    }

    // Takes the root's map, unmap and destroy events that have come: maps queue up as boxes to
    // answer, and a box unmapped or destroyed leaves the queue and counts as gone.
    void ReadEvents() {
        while (XPending(x_)) {
            XEvent e;
            XNextEvent(x_, &e);
            ::Window gone = 0;
            if (e.type == MapNotify) appeared_.push_back(e.xmap.window);
            else if (e.type == UnmapNotify) gone = e.xunmap.window;
            else if (e.type == DestroyNotify) gone = e.xdestroywindow.window;
            if (!gone) continue;
            if (gone == current_) current_ = 0;
            for (auto it = appeared_.begin(); it != appeared_.end();)
                it = *it == gone ? appeared_.erase(it) : it + 1;
        }
    }
    // Waits, reading events, until `done` holds (under the gate), the limit passes (when
    // limited) or the presser is stopped; answers whether it held.
    template <typename Condition>
    bool WaitUntil(Condition done, bool limited = true) {
        const Clock::time_point deadline = limited ? Clock::now() + kLimit : Clock::time_point::max();
        for (;;) {
            {
                std::lock_guard<std::mutex> gate(ForkGate());
                ReadEvents();
                if (done()) return true;
            }
            if (stop_ || Clock::now() >= deadline) return false;
            pollfd p{ConnectionNumber(x_), POLLIN, 0};
            poll(&p, 1, 10);
        }
    }
    void Keys(std::initializer_list<KeySym> keys) {
        for (KeySym k : keys) {
            XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, k), True, CurrentTime);
            XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, k), False, CurrentTime);
        }
        XSync(x_, False);
    }

    void Run(const std::vector<BoxAction>& actions) {
        {
            std::lock_guard<std::mutex> lock(startMutex_);
            started_ = true;
        }
        startedCv_.notify_all();
        if (x_) Answer(actions);
        while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    void Answer(const std::vector<BoxAction>& actions) {
        for (const BoxAction& action : actions) {
            // A box that has not come yet blocks nothing: wait for it as long as the presser lives.
            if (!WaitUntil([this] { return !appeared_.empty(); }, false)) break;
            current_ = appeared_.front();
            appeared_.pop_front();
            const ::Window box = current_;
            int wx = 5, wy = 5;
            bool click = action.button >= 0, closeWithKeys = false;
            // The box draws its buttons some time after it maps. One that never shows the
            // button is closed with the keyboard.
            if (click && !WaitUntil([&] {
                    return !current_ || FindButton(x_, box, action.button, action.buttons, &wx, &wy);
                })) {
                click = false;
                closeWithKeys = missed_ = true;
            }
            {
                std::lock_guard<std::mutex> gate(ForkGate());
                int rx = 0, ry = 0;
                ::Window child;
                XTranslateCoordinates(x_, box, DefaultRootWindow(x_), wx, wy, &rx, &ry, &child);
                // The server takes the pointer there before the click or key that follows.
                XTestFakeMotionEvent(x_, -1, rx, ry, CurrentTime);
                if (click) {
                    XTestFakeButtonEvent(x_, 1, True, CurrentTime);
                    XTestFakeButtonEvent(x_, 1, False, CurrentTime);
                    XSync(x_, False);
                } else if (closeWithKeys) {
                    Keys({XK_Escape, XK_Return});
                } else {
                    Keys({action.key});
                }
            }
            ++done_;
            // Gone before the next box is looked for; one that stays is closed with the keyboard.
            if (!WaitUntil([this] { return current_ == 0; }) && !stop_) {
                missed_ = true;
                std::lock_guard<std::mutex> gate(ForkGate());
                Keys({XK_Escape, XK_Return});
            }
            current_ = 0;
        }
    }

    Display* x_;
    std::deque<::Window> appeared_;  // mapped top-level windows not answered yet
    ::Window current_ = 0;           // the box being answered, 0 once it is gone
    std::mutex startMutex_;
    std::condition_variable startedCv_;
    bool started_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<int> done_{0};
    std::atomic<bool> missed_{false};
    std::thread thread_;
};

} // namespace testsupport
