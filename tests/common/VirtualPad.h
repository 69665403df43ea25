#pragma once
// An SDL virtual joystick standing in for a plugged-in pad: vendor, product, counts and a
// rumble callback that records the last motor values. Detached on destruction.
#include <SDL2/SDL.h>

#include <cstdint>
#include <string>

class VirtualPad {
public:
    struct Spec {
        uint16_t vendor = 0, product = 0;
        int axes = 6, buttons = 15, hats = 1;
        const char* name = "Test Pad";
        bool controller = false;  // a game controller with SDL's automatic mapping
    };
    // An Xbox 360 controller (SDL's game-controller view works on it).
    static Spec Xbox360() {
        Spec s;
        s.vendor = 0x045E;
        s.product = 0x028E;
        s.controller = true;
        s.name = "Xbox 360 Test";
        return s;
    }
    // A plain joystick with four axes.
    static Spec Generic(uint16_t vendor, uint16_t product, int buttons = 12, int hats = 2) {
        Spec s;
        s.vendor = vendor;
        s.product = product;
        s.axes = 4;
        s.buttons = buttons;
        s.hats = hats;
        s.name = "Generic Test";
        return s;
    }

    explicit VirtualPad(const Spec& spec) {
        SDL_VirtualJoystickDesc d;
        SDL_zero(d);
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = spec.controller ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_UNKNOWN;
        d.naxes = Uint16(spec.axes);
        d.nbuttons = Uint16(spec.buttons);
        d.nhats = Uint16(spec.hats);
        d.vendor_id = spec.vendor;
        d.product_id = spec.product;
        d.name = spec.name;
        d.userdata = this;
        d.Rumble = [](void* self, Uint16 low, Uint16 high) {
            auto* pad = static_cast<VirtualPad*>(self);
            pad->rumbleLow = low;
            pad->rumbleHigh = high;
            ++pad->rumbleCalls;
            return 0;
        };
        index_ = SDL_JoystickAttachVirtualEx(&d);
        if (index_ >= 0) id_ = SDL_JoystickGetDeviceInstanceID(index_);
    }
    ~VirtualPad() { Detach(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool Attached() const { return id_ >= 0; }
    void Detach() {
        if (id_ < 0) return;
        int count = SDL_NumJoysticks();
        for (int i = 0; i < count; ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id_) SDL_JoystickDetachVirtual(i);
        if (joystick_) SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        id_ = -1;
    }
    // Values reach the device at SDL's next joystick update.
    void Axis(int axis, int16_t value) { SDL_JoystickSetVirtualAxis(Handle(), axis, value); }
    void Button(int button, bool down) { SDL_JoystickSetVirtualButton(Handle(), button, down ? 1 : 0); }
    void Hat(int hat, uint8_t value) { SDL_JoystickSetVirtualHat(Handle(), hat, value); }

    uint16_t rumbleLow = 0, rumbleHigh = 0;
    int rumbleCalls = 0;

private:
    // The virtual setters need an open joystick.
    SDL_Joystick* Handle() {
        if (!joystick_) {
            int count = SDL_NumJoysticks();
            for (int i = 0; i < count; ++i)
                if (SDL_JoystickGetDeviceInstanceID(i) == id_) joystick_ = SDL_JoystickOpen(i);
        }
        return joystick_;
    }
    int index_ = -1;
    SDL_JoystickID id_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};
