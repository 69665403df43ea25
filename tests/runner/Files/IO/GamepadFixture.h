#pragma once
// Gamepad tests: the data-structure runtime (connection events carry ds_maps), the gamepad
// built-ins registered, and an empty mapping database for each test. The device tests add the
// main window in the no-window form and pads as SDL virtual joysticks.
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_Gamepad.h"
#include "Files/IO/Gamepad_Class.h"
#include "Files/IO/Gamepad_DInput.h"
#include "Files/IO/Gamepad_Mapping.h"
#include "Files/IO/Gamepad_XInput.h"
#include "Files/Run/Run_Dispatch.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Support/Support_Data_Structures.h"
#include "runner/Files/Support/DsFixture.h"

class GamepadTest : public DsTest {
protected:
    void SetUp() override {
        DsTest::SetUp();
        Gamepad_RegisterBuiltins();
        GamepadMapping_ClearDatabase();
        HandleAsyncRequests();
        g_NoDirectInput = false;
        g_FeatureMask = ~0ull;
    }
    void TearDown() override {
        HandleAsyncRequests();
        GamepadMapping_ClearDatabase();
        DsTest::TearDown();
    }

    // The connection events posted since the last call, oldest first: {event_type, pad_index}.
    // The asynchronous pass then frees their maps.
    static std::vector<std::pair<std::string, int>> TakeEvents() {
        std::vector<std::pair<std::string, int>> events;
        Str type("event_type"), pad("pad_index");
        for (int32_t i = 0; i < g_DsMaps.count; ++i) {
            CDS_Map* m = g_DsMaps.Get(i);
            if (!m) continue;
            MapEntry* t = m->Find(&type.v);
            MapEntry* p = m->Find(&pad.v);
            if (t && p) events.emplace_back(RValue_StringOrEmpty(&t->value), int(RValue_ToReal(&p->value)));
        }
        HandleAsyncRequests();
        return events;
    }

    // Calls a built-in with number arguments; the result is left in out.
    void CallWith(const char* name, const std::vector<double>& numbers, Value& out) {
        std::deque<Real> owned;  // never moves its elements
        std::vector<const RValue*> args;
        for (double d : numbers) args.push_back(&owned.emplace_back(d).v);
        Ds(name, out, args);
    }
    // For built-ins without a result.
    void Do(const char* name, const std::vector<double>& numbers) {
        Value out;
        CallWith(name, numbers, out);
    }
    double Number(const char* name, const std::vector<double>& numbers) {
        Value out;
        CallWith(name, numbers, out);
        return RValue_ToReal(&out.v);
    }
    std::string Text(const char* name, const std::vector<double>& numbers) {
        Value out;
        CallWith(name, numbers, out);
        return RValue_StringOrEmpty(&out.v);
    }
};
