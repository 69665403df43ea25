// The user debug views through the dbg_ built-ins on the real overlay: where controls go, the
// current view and section after deletes, the lookups, drop-down items, slider steps, copy and
// paste of a section, and buttons calling their own functions in the next step.
#include <gtest/gtest.h>
#include <imgui.h>

#include "Files/Base/GC_Main.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_Variable.h"
#include "Files/DebugOverlay/DbgRef.h"
#include "Files/DebugOverlay/DebugOverlay_Main.h"
#include "Files/DebugOverlay/DebugView_Controls.h"
#include "Files/DebugOverlay/DebugView_Main.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/IO/IO_Main.h"
#include "Files/Run/Run_Dispatch.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Support/Support_Timing.h"
#include "Files/UI/DebugView_Services.h"
#include "runner/BuiltinCall.h"
#include "runner/RuntimeFixture.h"

namespace {

constexpr int32_t kDbgRefTag = 0x4000002;

std::vector<int> g_Calls;
void Hit(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    g_Calls.push_back(argc > 0 && RValue_Kind(&args[0]) == VALUE_UNDEFINED ? 1 : -1);
    RValue_InitReal(&result, 0);
}
void OtherHit(RValue& result, CInstance*, CInstance*, int, RValue*) {
    g_Calls.push_back(2);
    RValue_InitReal(&result, 0);
}

class ViewsTest : public RuntimeTest {
protected:
    BuiltinCall call;
    VXObjectBase* holder = nullptr;
    static inline int64_t now = 0;

    void SetUp() override {
        RuntimeTest::SetUp();
        GC_CreateGlobalObject(16);
        Function_FreeAll();
        Graphics_RegisterBuiltins();
        Function_Add("views_hit", Hit, 1, false);
        Function_Add("views_other_hit", OtherHit, 1, false);
        DebugView_InstallServices(nullptr);
        DebugView_InstallOverlayServices();
        holder = new VXObjectBase(OBJECT_KIND_STRUCT);
        GC_AddToKeepAlive(holder);
        g_DebugOverlayMask = 0;
        g_Calls.clear();
        now = 0;
        static const VirtualClock kClock{[](void*) { return now; }, [](void*, int64_t us) { now += us; }, nullptr};
        Timing_SetVirtualClock(&kClock);
    }
    void TearDown() override {
        // Views outlive tests otherwise, and their references point at this test's objects.
        while (g_DebugViewControl && g_DebugViewControl->firstView) DebugView_Delete(g_DebugViewControl->firstView);
        DebugOverlay_RenderGuiFrame();
        g_DebugOverlayMask = 0;
        Timing_SetVirtualClock(nullptr);
        DebugView_InstallServices(nullptr);
        Function_FreeAll();
        RuntimeTest::TearDown();
    }
    void Set(const char* name, double value) {
        RValue v = Real(value);
        Variable_SetOnObject(holder, Variable_SlotForName(name), ARRAY_INDEX_NONE, &v);
    }
    double Get(const char* name) { return RValue_ToReal(VXObjectBase_FindNamedMember(holder, name)); }
    RValue RefTo(const char* name) {
        Set(name, 0);
        RValue object;
        object.flags = 0;
        RValue_InitUndefined(&object);
        RValue_AssignObject(&object, holder);
        RValue r = call.Run("ref_create", {object, TextValue(name)});
        return r;
    }
    // A built-in's pointer result (null when it gave none).
    void* Make(const char* name, std::vector<RValue> args) {
        RValue& r = call.Run(name, std::move(args));
        return RValue_Kind(&r) == VALUE_PTR ? r.ptr : nullptr;
    }
    bool Ask(const char* name, void* object) {
        RValue p;
        p.flags = 0;
        p.ptr = object;
        p.kind = VALUE_PTR;
        RValue& r = call.Run(name, {p});
        return RValue_ToBool(&r);
    }
    static KWDebugViewControl& Views() { return *g_DebugViewControl; }
    // One overlay frame with the mouse at (x, y), its left button as given.
    void Frame(float x, float y, bool down) {
        g_FrameInput.mouseX = int32_t(x);
        g_FrameInput.mouseY = int32_t(y);
        g_FrameInput.mouseDown[0][0] = down;
        DebugOverlay_NewFrame();
        now += 16666;
        DebugOverlay_Draw();
    }
};

TEST_F(ViewsTest, ControlsWithoutAViewGoIntoDefaultViewAndSection) {
    void* watch = Make("dbg_watch", {RefTo("hp")});
    ASSERT_NE(watch, nullptr);
    EXPECT_EQ(g_DebugOverlayMask & 0x40000100u, 0x40000100u);
    DBGView* view = Views().currentView;
    ASSERT_NE(view, nullptr);
    EXPECT_STREQ(view->label, "Default");
    EXPECT_EQ(view->width, 500);
    EXPECT_EQ(view->height, 400);
    ASSERT_NE(view->currentSection, nullptr);
    EXPECT_STREQ(view->currentSection->label, "Default");
    EXPECT_EQ(view->currentSection->firstControl, watch);
    EXPECT_STREQ(static_cast<DBGWatch*>(watch)->label, "hp") << "labelled by its reference";

    void* first = Make("dbg_view", {TextValue("one"), Real(1)});
    void* second = Make("dbg_view", {TextValue("two"), Real(1)});
    void* control = Make("dbg_checkbox", {RefTo("flag"), TextValue("Flag")});
    EXPECT_EQ(static_cast<DBGView*>(first)->firstSection, nullptr);
    ASSERT_NE(static_cast<DBGView*>(second)->firstSection, nullptr);
    EXPECT_STREQ(static_cast<DBGView*>(second)->firstSection->label, "Default");
    EXPECT_EQ(static_cast<DBGView*>(second)->firstSection->firstControl, control);
}

TEST_F(ViewsTest, DeletesMoveTheCurrentViewAndSectionAndAnswerFalseTheSecondTime) {
    void* a = Make("dbg_view", {TextValue("a"), Real(1)});
    void* s1 = Make("dbg_section", {TextValue("first")});
    void* s2 = Make("dbg_section", {TextValue("second")});
    EXPECT_EQ(static_cast<DBGView*>(a)->currentSection, s2);
    EXPECT_TRUE(Ask("dbg_section_delete", s2));
    EXPECT_EQ(static_cast<DBGView*>(a)->currentSection, s1) << "the earlier section, there being no later one";
    void* c = Make("dbg_watch", {RefTo("hp")});
    EXPECT_EQ(static_cast<DBGSection*>(s1)->lastControl, c);
    EXPECT_FALSE(Ask("dbg_section_exists", s2));
    EXPECT_FALSE(Ask("dbg_section_delete", s2));

    EXPECT_TRUE(Ask("dbg_control_exists", c));
    EXPECT_TRUE(Ask("dbg_control_delete", c));
    EXPECT_FALSE(Ask("dbg_control_delete", c));
    EXPECT_FALSE(Ask("dbg_control_exists", c));

    void* b = Make("dbg_view", {TextValue("b"), Real(1)});
    EXPECT_TRUE(Ask("dbg_set_view", a));
    EXPECT_TRUE(Ask("dbg_view_delete", a));
    EXPECT_EQ(Views().currentView, b) << "the next view";
    EXPECT_TRUE(Ask("dbg_view_delete", b));
    EXPECT_EQ(Views().currentView, nullptr);
    EXPECT_FALSE(Ask("dbg_view_exists", a));
    EXPECT_FALSE(Ask("dbg_set_view", b));
    EXPECT_FALSE(Ask("dbg_set_section", s1)) << "went with its view";
}

TEST_F(ViewsTest, DropDownItemsAndTheItemATargetSelects) {
    auto* d = static_cast<DBGDropDown*>(Make("dbg_drop_down", {RefTo("pick"), TextValue("a,b:5,c")}));
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->count, 3);
    EXPECT_STREQ(d->names[1], "b");
    EXPECT_EQ(d->itemValues[0], 0);
    EXPECT_EQ(d->itemValues[1], 5);
    EXPECT_EQ(d->itemValues[2], 6);
    Set("pick", 5);
    EXPECT_EQ(d->Selected(), 1);
    Set("pick", 3);
    EXPECT_EQ(d->Selected(), 0) << "no item matches";
}

TEST_F(ViewsTest, SliderStepsWriteTheirPositionsValue) {
    auto* s = static_cast<DBGSlider*>(Make("dbg_slider", {RefTo("v"), Real(0), Real(1), TextValue("v"), Real(0.25)}));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->PositionValue(3), 0.75);
    auto* i = static_cast<DBGSliderInt*>(Make("dbg_slider_int", {RefTo("n"), Real(10), Real(20), TextValue("n"), Real(2.5)}));
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->PositionValue(3), 16.0) << "the step is truncated to 2 like the bounds";
}

TEST_F(ViewsTest, CopyThenPasteRestoresTheValues) {
    Make("dbg_section", {TextValue("values")});
    Make("dbg_checkbox", {RefTo("flag")});
    Make("dbg_slider", {RefTo("speed"), Real(0), Real(10)});
    Set("flag", 1);
    Set("speed", 2.5);
    DBGSection* section = Views().currentView->currentSection;
    char* text = section->CopyText();
    EXPECT_STREQ(text, "{\n  \"flag\":1.0,\n  \"speed\":2.5\n}");
    Set("flag", 0);
    Set("speed", 9);
    EXPECT_TRUE(section->PasteText(text));
    EXPECT_EQ(Get("flag"), 1.0);
    EXPECT_EQ(Get("speed"), 2.5);
    delete[] text;
    EXPECT_FALSE(section->PasteText("[1, 2]"));
    EXPECT_FALSE(section->PasteText("{ not json"));
    EXPECT_EQ(Get("speed"), 2.5) << "malformed text changes nothing";
}

TEST_F(ViewsTest, ButtonsCallTheirOwnFunctionsDuringTheNextStep) {
    int32_t hit = -1, other = -1;
    ASSERT_TRUE(Function_Find("views_hit", &hit));
    ASSERT_TRUE(Function_Find("views_other_hit", &other));
    Make("dbg_view", {TextValue("buttons"), Real(1), Real(0), Real(20), Real(400), Real(300)});
    Make("dbg_button", {TextValue("Hit"), Real(hit), Real(380), Real(100)});
    Make("dbg_button", {TextValue("Other"), Real(other), Real(380), Real(100)});
    EXPECT_NE(VXObjectBase_FindNamedMember(GlobalObject, "@@DbgRef0@@"), nullptr);
    EXPECT_NE(VXObjectBase_FindNamedMember(GlobalObject, "@@DbgRef1@@"), nullptr);

    g_WindowWidth = 640;
    g_WindowHeight = 480;
    DebugOverlay_RenderGuiFrame();
    // The first button spans the view's width some way below its title and section header.
    Frame(200, 110, false);
    Frame(200, 110, true);
    Frame(200, 110, false);
    EXPECT_TRUE(g_Calls.empty()) << "queued, not called";
    EXPECT_EQ(DebugView_QueuedCount(), 1);
    HandleAsyncRequests();
    EXPECT_EQ(g_Calls, (std::vector<int>{1})) << "its own function, with one undefined argument";
}

}  // namespace
