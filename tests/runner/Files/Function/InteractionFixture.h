#pragma once
// The interaction built-ins over a game folder of their own (see GameFolderFixture.h), with the
// host's dialogs on their scripted form: a test queues answers and reads what was shown. An
// object of the running room records every dialog event (63) as the texts of its async_load.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_File.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/IO/LoadSaveFOpen_Async.h"
#include "Files/Run/Run_Dispatch.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Support/Support_HighScore.h"
#include "Files/Support/Win32/Support_Dialogs.h"
#include "host/dialog/Dialog.h"
#include "runner/BuiltinCall.h"
#include "runner/Files/IO/GameFolderFixture.h"
#include "runner/Files/Run/RunFixture.h"

namespace interactiontest {

using Map = std::map<std::string, std::string>;

inline std::string Printed(const RValue* v) {
    char* text = RValue_PrintToNewText(v);
    std::string copy = text ? text : "";
    MemoryManager_Free(text);
    return copy;
}

inline std::vector<Map> g_Events;
inline std::string g_Log;

inline RValue Rv(double d) {
    RValue v;
    v.flags = 0;
    RValue_InitReal(&v, d);
    return v;
}
inline std::string NumText(double d) {
    RValue v = Rv(d);
    return Printed(&v);
}
inline RValue Tx(const char* text) {
    RValue v;
    v.flags = 0;
    RValue_InitString(&v, text);
    return v;
}

inline host::dialog::Response Answer(int button, std::string text = {}, std::string text2 = {}) {
    host::dialog::Response r;
    r.button = button;
    r.text = std::move(text);
    r.text2 = std::move(text2);
    return r;
}

class InteractionTest : public gamefolder::GameFolderTest<RunTest> {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        int32_t found = -1;
        if (!Function_Find("show_message", &found)) Interaction_RegisterBuiltins();
        if (!Function_Find("file_text_open_read", &found)) File_RegisterBuiltins();
        host::dialog::UseScriptedAnswers();
        HighScore_Load();  // no file: clears the changed flag an earlier test left
        HighScore_Init();
        HighScoreLoaded = false;
        g_Events.clear();
        g_Log.clear();
        ConsoleRouting_SetOverlaySink([](const char* text) { g_Log += text; });
        StartWithObject("obj_dialogs", {{7, 63, [](CInstance*, CInstance*) {
                                             Map copy;
                                             if (CDS_Map* map = GetDsMap(CurrentAsyncMap))
                                                 map->ForEach([&](MapEntry* e) {
                                                     copy[Printed(&e->key)] = Printed(&e->value);
                                                     return true;
                                                 });
                                             g_Events.push_back(copy);
                                         }}});
        g_Log.clear();
    }
    void TearDown() override {
        AsyncRequests_Forget();
        host::dialog::UseRealForms();
        ConsoleRouting_SetOverlaySink(nullptr);
        GameFolderTest::TearDown();
    }

    // A built-in's result as its text form ("undefined" for none).
    static std::string Call(const char* name, std::vector<RValue> args = {}) {
        BuiltinCall call;
        return Printed(&call.Run(name, std::move(args)));
    }
    static double Num(const char* name, std::vector<RValue> args = {}) {
        BuiltinCall call;
        return RValue_ToReal(&call.Run(name, std::move(args)));
    }
    // The window's pump answers the open queued dialog, then the asynchronous step delivers.
    static void Frame() {
        host::dialog::Pump();
        AsyncRequests_Step();
    }
};

} // namespace interactiontest
