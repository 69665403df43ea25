#pragma once
// Answers the message boxes a test shows on a virtual display (VirtualDisplay.h), one action per
// box in order, from a thread of its own with its own X connection: the box is the top-level
// window that appears; a key goes to it with XTest (without a window manager the focus follows
// the pointer), a click hits one of its buttons, found as the long runs of the row that is the
// buttons' lower border.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

struct BoxAction {
    KeySym key = 0;     // a key, or
    int button = -1;    // the button of that index, left to right,
    int buttons = 0;    // among this many
};

class BoxPresser {
public:
    // The windows already on screen are known before the constructor returns, so that a box
    // shown right after it is seen appearing.
    BoxPresser(const std::string& display, std::vector<BoxAction> actions)
        : x_(OpenDisplay(display)), previous_(x_ ? Viewable(x_) : std::set<::Window>{}),
          thread_([this, actions] { Run(actions); }) {}
    ~BoxPresser() {
        stop_ = true;
        thread_.join();
    }
    BoxPresser(const BoxPresser&) = delete;
    BoxPresser& operator=(const BoxPresser&) = delete;
    int Done() const { return done_; }
    // A button to click was not found (the box was closed with the keyboard instead).
    bool Missed() const { return missed_; }

private:
    // Windows listed a moment ago can be gone when asked about (a box closing, a client
    // leaving): their errors are expected here, where Xlib's default handler would end the
    // process. Other errors go to the handler that was there before.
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
    static std::set<::Window> Viewable(Display* x) {
        std::set<::Window> out;
        ::Window root, up, *children = nullptr;
        unsigned count = 0;
        // No client can destroy a window between the listing and the questions about it.
        XGrabServer(x);
        if (XQueryTree(x, DefaultRootWindow(x), &root, &up, &children, &count)) {
            for (unsigned i = 0; i < count; ++i) {
                XWindowAttributes a;
                if (XGetWindowAttributes(x, children[i], &a) && a.map_state == IsViewable) out.insert(children[i]);
            }
        }
        XUngrabServer(x);
        XFlush(x);
        if (children) XFree(children);
        return out;
    }
    // Window coordinates of the centre of button `index` of `count`; false when not found.
    static bool FindButton(Display* x, ::Window box, int index, int count, int* bx, int* by) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(x, box, &a)) return false;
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
    void Run(const std::vector<BoxAction>& actions) {
        Display* x = x_;
        if (!x) return;
        // A box is a window that becomes viewable; window ids are reused once a box's client
        // is gone, so a box is new by its appearing, not by its id.
        std::set<::Window> previous = previous_;
        for (const BoxAction& action : actions) {
            ::Window box = 0;
            while (!box && !stop_) {
                std::set<::Window> now = Viewable(x);
                for (::Window w : now)
                    if (!previous.count(w)) box = w;
                previous = std::move(now);
                if (!box) usleep(2000);
            }
            if (!box) break;
            // The next box may come with the same id once this one is gone.
            previous.erase(box);
            usleep(100000);  // drawn
            int wx = 5, wy = 5;
            bool click = action.button >= 0;
            KeySym key = action.key;
            // A button not found: Escape and Return close the box, so that the test fails
            // instead of waiting for ever.
            if (click && !FindButton(x, box, action.button, action.buttons, &wx, &wy)) {
                click = false;
                key = XK_Escape;
                missed_ = true;
            }
            int rx = 0, ry = 0;
            ::Window child;
            XTranslateCoordinates(x, box, DefaultRootWindow(x), wx, wy, &rx, &ry, &child);
            XTestFakeMotionEvent(x, -1, rx, ry, CurrentTime);
            XSync(x, False);
            usleep(50000);
            if (click) {
                XTestFakeButtonEvent(x, 1, True, CurrentTime);
                XTestFakeButtonEvent(x, 1, False, CurrentTime);
            } else {
                for (KeySym k : {key, missed_ ? KeySym(XK_Return) : key}) {
                    XTestFakeKeyEvent(x, XKeysymToKeycode(x, k), True, CurrentTime);
                    XTestFakeKeyEvent(x, XKeysymToKeycode(x, k), False, CurrentTime);
                    if (!missed_) break;
                }
            }
            XSync(x, False);
            ++done_;
            // Gone before the next box is looked for; one that stays is closed with the keyboard.
            for (int i = 0; i < 300 && Viewable(x).count(box); ++i) usleep(10000);
            if (Viewable(x).count(box)) {
                missed_ = true;
                for (KeySym k : {KeySym(XK_Escape), KeySym(XK_Return)}) {
                    XTestFakeKeyEvent(x, XKeysymToKeycode(x, k), True, CurrentTime);
                    XTestFakeKeyEvent(x, XKeysymToKeycode(x, k), False, CurrentTime);
                }
                XSync(x, False);
            }
        }
        XCloseDisplay(x);
    }

    Display* x_;
    std::set<::Window> previous_;
    std::atomic<bool> stop_{false};
    std::atomic<int> done_{0};
    std::atomic<bool> missed_{false};
    std::thread thread_;
};

} // namespace testsupport
