#pragma once
// Shared set-up for flex-panel and UI-layer tests: the global object and keep-alive container,
// the flexpanel_* built-ins, a fresh node table, the consoles captured, and helpers that call
// built-ins by name and build script values.
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Method.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/UI/FlexLayout/FlexLayout.h"
#include "Files/UI/FlexPanel/FlexPanel_Main.h"
#include "Files/UI/UILayer/UILayer_Main.h"
#include "runner/RuntimeFixture.h"

namespace fptest {

inline std::string g_Console;
inline void ConsoleSink(const char* text) { g_Console += text; }

class FlexPanelTest : public RuntimeTest {
protected:
    Value result;
    std::vector<Value*> held;

    void SetUp() override {
        RuntimeTest::SetUp();
        GC_CreateGlobalObject(16);
        FlexPanel_Shutdown();
        g_FlexLayoutConfig.pointScaleFactor = 1;
        int32_t index;
        if (!Function_Find("flexpanel_create_node", &index)) FlexPanel_RegisterFunctions();
        g_Console.clear();
        ConsoleRouting_SetOverlaySink(ConsoleSink);
    }
    void TearDown() override {
        ConsoleRouting_SetOverlaySink(nullptr);
        UILayer_DestroyAll();
        FlexPanel_Shutdown();
        for (Value* v : held) delete v;
        held.clear();
        RuntimeTest::TearDown();
    }

    // A value kept until the test ends.
    RValue* Keep() {
        held.push_back(new Value());
        return &held.back()->v;
    }
    RValue* Num(double d) {
        RValue* v = Keep();
        RValue_InitReal(v, d);
        return v;
    }
    RValue* Str(const char* text) {
        RValue* v = Keep();
        RValue_SetString(v, text);
        return v;
    }
    RValue* Undef() { return Keep(); }
    RValue* Copy(const RValue& from) {
        RValue* v = Keep();
        RValue_Assign(v, &from);
        return v;
    }
    // A plain struct (kept alive as the test holds it).
    RValue* Struct() {
        RValue* v = Keep();
        RValue_NewPlainStruct(v);
        GC_AddToKeepAlive(v->obj);
        return v;
    }

    RValue& Call(const char* name, std::initializer_list<RValue*> args) {
        int32_t index = -1;
        EXPECT_TRUE(Function_Find(name, &index)) << name;
        std::vector<RValue*> pointers(args);
        RValue_AssignUndefined(&result.v);
        Builtin_CallByIndex(nullptr, nullptr, &result.v, static_cast<int32_t>(pointers.size()), index,
                            pointers.data());
        return result.v;
    }
    // The handle a call returned, kept.
    RValue* NewNode(std::initializer_list<RValue*> args = {}) { return Copy(Call("flexpanel_create_node", args)); }
    RValue* NodeFromJson(const char* json) { return NewNode({Str(json)}); }
    kw::flex::Node* NodeOf(const RValue* handle) { return FlexPanel_NodeAt(Ref_Index(handle->v64)); }

    static double Member(const RValue& s, const char* name) {
        const RValue* m = VXObjectBase_FindNamedMember(s.obj, name);
        return m ? RValue_ToReal(m) : NAN;
    }
    static std::string Text(const RValue& v) {
        char* text = RValue_PrintToNewText(&v);
        std::string s = text ? text : "";
        MemoryManager_Free(text);
        return s;
    }
    static std::string MemberText(const RValue& s, const char* name) {
        const RValue* m = VXObjectBase_FindNamedMember(s.obj, name);
        return m ? Text(*m) : "<absent>";
    }
    static int32_t MemberCount(const RValue& s) { return s.obj->m_members ? s.obj->m_members->used : 0; }
};

} // namespace fptest
