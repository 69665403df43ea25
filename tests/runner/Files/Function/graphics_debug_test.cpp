// ref_create and the debug-overlay controls over a recording stand-in of the overlay's services.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Base/GC_Main.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_Variable.h"
#include "Files/DebugOverlay/DebugOverlay_Main.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/UI/DebugView_Services.h"
#include "runner/BuiltinCall.h"
#include "runner/RuntimeFixture.h"

namespace {

constexpr int32_t kDbgRefTag = 0x4000002;

// Every call as a line of text; each made object is a distinct address from a pool.
class RecordingOverlay : public DebugViewServices {
public:
    std::vector<std::string> calls;
    std::vector<std::vector<std::string>> dropDownNames;
    int32_t refs = 0;
    char objects[256] = {};
    int32_t made = 0;

    void* Made(std::string line) {
        calls.push_back(std::move(line));
        return &objects[made++];
    }
    static std::string Label(const char* label) { return label ? std::string("\"") + label + "\"" : "null"; }
    static std::string N(double d) {
        char text[48];
        std::snprintf(text, sizeof text, "%.17g", d);
        return text;
    }

    int32_t DbgRef_Count() override { return refs; }
    int32_t DbgRef_Create(const char* name, VXObjectBase* object, int32_t slot, int32_t index) override {
        calls.push_back("create " + std::string(name) + " " + std::to_string(object ? object->m_objectKind : -1) + " " +
                        std::to_string(slot) + " " + std::to_string(index));
        return refs++;
    }
    int32_t DbgRef_CreateChild(const char* name, VXObjectBase*, int32_t, int32_t ref) override {
        calls.push_back("child " + std::string(name) + " " + std::to_string(ref));
        return refs++;
    }
    int32_t DbgRef_Member(int32_t parent, int32_t slot, int32_t index) override {
        calls.push_back("member " + std::to_string(parent) + " " + std::to_string(slot) + " " +
                        std::to_string(index));
        return refs++;
    }
    int32_t DbgRef_Index(int32_t parent, int32_t index) override {
        calls.push_back("index " + std::to_string(parent) + " " + std::to_string(index));
        return refs++;
    }
    int32_t DbgRef_Join(int32_t parent, int32_t child) override {
        calls.push_back("join " + std::to_string(parent) + " " + std::to_string(child));
        return refs++;
    }
    void* DebugView_Create(const char* name, bool visible, int32_t x, int32_t y, int32_t w, int32_t h) override {
        return Made("view " + Label(name) + " " + std::to_string(visible) + " " + std::to_string(x) + " " +
                    std::to_string(y) + " " + std::to_string(w) + " " + std::to_string(h));
    }
    void* DebugView_AddSection(const char* name, bool open) override {
        return Made("section " + Label(name) + " " + std::to_string(open));
    }
    void* DebugView_AddButton(const char* label, int32_t ref, int32_t w, int32_t h) override {
        return Made("button " + Label(label) + " " + std::to_string(ref) + " " + std::to_string(w) + " " +
                    std::to_string(h));
    }
    void* DebugView_AddSpriteButton(int32_t f, int32_t s, int32_t fr, int32_t w, int32_t h, int32_t x, int32_t y,
                                    int32_t pw, int32_t ph, uint32_t bg, uint32_t tint) override {
        char text[160];
        std::snprintf(text, sizeof text, "sprite_button %d %d %d %d %d %d %d %d %d %08X %08X", f, s, fr, w, h, x, y,
                      pw, ph, bg, tint);
        return Made(text);
    }
    void* DebugView_AddCheckBox(const char* label, int32_t ref) override {
        return Made("checkbox " + Label(label) + " " + std::to_string(ref));
    }
    void* DebugView_AddColour(const char* label, int32_t ref) override {
        return Made("colour " + Label(label) + " " + std::to_string(ref));
    }
    void* DebugView_AddWatch(const char* label, int32_t ref) override {
        return Made("watch " + Label(label) + " " + std::to_string(ref));
    }
    void* DebugView_AddSlider(const char* label, int32_t ref, double a, double b, double step) override {
        return Made("slider " + Label(label) + " " + std::to_string(ref) + " " + N(a) + " " + N(b) + " " + N(step));
    }
    void* DebugView_AddSliderInt(const char* label, int32_t ref, double a, double b, double step) override {
        return Made("slider_int " + Label(label) + " " + std::to_string(ref) + " " + N(a) + " " + N(b) + " " + N(step));
    }
    void* DebugView_AddDropDown(const char* label, int32_t ref, const char* specifier) override {
        return Made("drop_down " + Label(label) + " " + std::to_string(ref) + " " + specifier);
    }
    void* DebugView_AddDropDownFromArrays(const char* label, int32_t ref, int32_t count, const char* const* names,
                                          const RValue* values) override {
        std::string line = "drop_down_arrays " + Label(label) + " " + std::to_string(ref);
        dropDownNames.emplace_back();
        for (int32_t k = 0; k < count; ++k) {
            dropDownNames.back().push_back(names[k]);
            line += " " + N(RValue_ToReal(&values[k]));
        }
        return Made(line);
    }
    void* DebugView_AddText(const char* label, int32_t ref) override {
        return Made("text " + Label(label) + " " + std::to_string(ref));
    }
    void* DebugView_AddTextSeparator(const char* label, int32_t ref, int32_t alignment) override {
        return Made("separator " + Label(label) + " " + std::to_string(ref) + " " + std::to_string(alignment));
    }
    void* DebugView_AddTextInput(const char* label, int32_t ref, const char* type) override {
        return Made("text_input " + Label(label) + " " + std::to_string(ref) + " " + type);
    }
    void* DebugView_AddSprite(const char* label, int32_t s, int32_t f, int32_t w, int32_t h) override {
        return Made("sprite " + Label(label) + " " + std::to_string(s) + " " + std::to_string(f) + " " +
                    std::to_string(w) + " " + std::to_string(h));
    }
    void* DebugView_AddSameLine() override { return Made("same_line"); }
    bool Known(void* p) { return p >= objects && p < objects + made; }
    bool DebugView_Delete(void* p) override { return Known(p); }
    bool DebugView_Exists(void* p) override { return Known(p); }
    bool DebugView_SetView(void* p) override { return Known(p); }
    bool DebugView_DeleteSection(void* p) override { return Known(p); }
    bool DebugView_SectionExists(void* p) override { return Known(p); }
    bool DebugView_SetSection(void* p) override { return Known(p); }
    bool DebugView_DeleteControl(void* p) override { return Known(p); }
    bool DebugView_ControlExists(void* p) override { return Known(p); }
    void DebugOverlay_AddFontGlyphs(void* data, int32_t length, int32_t size, int32_t ranges) override {
        calls.push_back("font " + std::to_string(length) + " " + std::to_string(size) + " " + std::to_string(ranges));
        MemoryManager_Free(data);
    }
};

class DebugControlsTest : public RuntimeTest {
protected:
    RecordingOverlay overlay;
    BuiltinCall call;

    void SetUp() override {
        RuntimeTest::SetUp();
        GC_CreateGlobalObject(16);
        Function_FreeAll();
        Graphics_RegisterBuiltins();
        DebugView_InstallServices(&overlay);
    }
    void TearDown() override {
        DebugView_InstallServices(nullptr);
        g_DebugOverlayGamepadEnabled = false;
        g_DebugOverlayGamepadIndex = -1;
        Function_FreeAll();
        RuntimeTest::TearDown();
    }
    static RValue DbgRef(int32_t index) { return RefValue(kDbgRefTag, index); }
    static RValue Array(std::vector<RValue> items) {
        RValue v;
        v.flags = 0;
        RValue_InitUndefined(&v);
        RValueArray* record = RValue_MakeNewArray(&v);
        RValueArray_Reserve(record, int64_t(items.size()));
        for (size_t k = 0; k < items.size(); ++k) record->items[k] = items[k];
        record->length = int32_t(items.size());
        return v;
    }
    // Makes n references through the stand-in, as ref_create would have.
    void MakeRefs(int32_t n) { overlay.refs += n; }
    RValue& Run(const char* name, std::vector<RValue> args) { return call.Run(name, std::move(args)); }
    std::string Error(const char* name, std::vector<RValue> args) {
        return ErrorFrom([&] { Run(name, std::move(args)); });
    }
    std::string Last() const { return overlay.calls.empty() ? "" : overlay.calls.back(); }
};

TEST_F(DebugControlsTest, ButtonsKeepTheirFunctionsInTheirOwnHiddenMembers) {
    MakeRefs(2);  // sprite and frame references
    Run("dbg_button", {TextValue("Go"), Real(3)});
    EXPECT_EQ(overlay.calls[0], "create @@DbgRef0@@ 0 " + std::to_string(Variable_SlotForName("@@DbgRef0@@")) +
                                    " " + std::to_string(ARRAY_INDEX_NONE));
    EXPECT_EQ(overlay.calls[1], "button \"Go\" 2 150 25");
    Run("dbg_sprite_button", {Real(4), DbgRef(0), DbgRef(1)});
    EXPECT_EQ(Last(), "sprite_button 3 0 1 0 0 0 0 0 0 FF000000 FFFFFFFF");
    // Each hidden member holds its own function for the overlay to call.
    EXPECT_EQ(RValue_ToReal(VXObjectBase_FindNamedMember(GlobalObject, "@@DbgRef0@@")), 3.0);
    EXPECT_EQ(RValue_ToReal(VXObjectBase_FindNamedMember(GlobalObject, "@@DbgRef1@@")), 4.0);
    EXPECT_EQ(RValue_Kind(&call.result), uint32_t(VALUE_PTR));

    // A debug reference is used as it is; colours pass as 0xAABBGGRR.
    Run("dbg_sprite_button", {DbgRef(0), DbgRef(0), DbgRef(1), Real(8), Real(0), Real(1), Real(2), Real(3), Real(4),
                              Real(double(0x80112233u)), Real(double(0xFF00FF00u))});
    EXPECT_EQ(Last(), "sprite_button 0 0 1 8 0 1 2 3 4 80112233 FF00FF00");

    EXPECT_EQ(Error("dbg_button", {TextValue("Go"), TextValue("not a function")}), "argument 1 needs to be function");
    EXPECT_EQ(Error("dbg_sprite_button", {Real(-7), DbgRef(0), DbgRef(1)}), "argument 0 needs to be function");
}

TEST_F(DebugControlsTest, ArraysFanOutAndAnswerTheLastControl) {
    MakeRefs(3);
    RValue& last = Run("dbg_checkbox", {Array({DbgRef(0), DbgRef(1), DbgRef(2)}), TextValue("On")});
    EXPECT_EQ(overlay.calls, (std::vector<std::string>{"checkbox \"On\" 0", "checkbox \"On\" 1", "checkbox \"On\" 2"}));
    ASSERT_EQ(RValue_Kind(&last), uint32_t(VALUE_PTR));
    EXPECT_EQ(last.ptr, &overlay.objects[2]);

    // A failing element ends the built-in with what was made so far.
    overlay.calls.clear();
    EXPECT_EQ(Error("dbg_watch", {Array({DbgRef(1), DbgRef(9), DbgRef(2)})}),
              "dbg_watch argument 1 invalid reference to (dbgref) - requested 9 max is 3");
    EXPECT_EQ(overlay.calls, (std::vector<std::string>{"watch null 1"}));
    EXPECT_EQ(Error("dbg_colour", {UndefinedValue()}), "dbg_colour argument 1 incorrect type (undefined) expecting a dbgref");
}

TEST_F(DebugControlsTest, DefaultsOfTheControls) {
    MakeRefs(1);
    const struct {
        const char* name;
        std::vector<RValue> args;
        const char* call;
    } cases[] = {
        {"dbg_view", {TextValue("V"), Real(1)}, "view \"V\" 1 -1 -1 500 400"},
        {"dbg_view", {TextValue("V"), Real(0), Real(5), UndefinedValue(), Real(7)}, "view \"V\" 0 5 -1 7 400"},
        {"dbg_section", {TextValue("S")}, "section \"S\" 1"},
        {"dbg_slider", {DbgRef(0)}, "slider null 0 2.2250738585072014e-308 1.7976931348623157e+308 -1"},
        {"dbg_slider", {DbgRef(0), Real(0), Real(1), TextValue("L"), Real(0.25)}, "slider \"L\" 0 0 1 0.25"},
        {"dbg_slider_int", {DbgRef(0)}, "slider_int null 0 0 2147483647 -1"},
        {"dbg_slider_int", {DbgRef(0), Real(1.5), Real(9.9)}, "slider_int null 0 1 9 -1"},
        {"dbg_text_input", {DbgRef(0)}, "text_input null 0 s"},
        {"dbg_text_input", {DbgRef(0), TextValue("T"), TextValue("real")}, "text_input \"T\" 0 real"},
        {"dbg_text", {TextValue("hello")}, "text \"hello\" -1"},
        {"dbg_text", {DbgRef(0)}, "text null 0"},
        {"dbg_text_separator", {TextValue("sep"), Real(1)}, "separator \"sep\" -1 1"},
        {"dbg_sprite", {DbgRef(0), DbgRef(0)}, "sprite null 0 0 -1 -1"},
        {"dbg_same_line", {}, "same_line"},
        {"dbg_button", {TextValue("B"), DbgRef(0), Real(20), Real(10), Real(99)}, "button \"B\" 0 20 10"},
    };
    for (const auto& c : cases) {
        std::vector<RValue> args;
        for (const RValue& a : c.args) {
            RValue copy = UndefinedValue();
            RValue_Copy(&copy, &a);
            args.push_back(copy);
        }
        Run(c.name, std::move(args));
        EXPECT_EQ(Last(), c.call) << c.name;
    }
    for (const auto& c : cases)
        for (const RValue& a : c.args) RValue_Release(const_cast<RValue*>(&a));
}

TEST_F(DebugControlsTest, DropDownLabelsAndNames) {
    MakeRefs(1);
    Run("dbg_drop_down", {DbgRef(0), Array({Real(1), Real(2), Real(3)}), TextValue("Pick")});
    EXPECT_EQ(Last(), "drop_down_arrays \"Pick\" 0 1 2 3");
    EXPECT_EQ(overlay.dropDownNames.back(), (std::vector<std::string>{"1", "2", "3"}));

    Run("dbg_drop_down", {DbgRef(0), Array({Real(1), Real(2), Real(3)}), Array({TextValue("one"), TextValue("two")}), TextValue("L")});
    EXPECT_EQ(Last(), "drop_down_arrays \"L\" 0 1 2 3");
    EXPECT_EQ(overlay.dropDownNames.back(), (std::vector<std::string>{"one", "two", ""}));

    Run("dbg_drop_down", {DbgRef(0), TextValue("low,mid:10,high"), TextValue("Level"), TextValue("ignored")});
    EXPECT_EQ(Last(), "drop_down \"Level\" 0 low,mid:10,high");
    EXPECT_EQ(Error("dbg_drop_down", {DbgRef(0), TextValue("a,b"), Array({TextValue("x")})}),
              "dbg_drop_down :: when value array is not provided, label array is not supported.");
}

TEST_F(DebugControlsTest, RefCreateForms) {
    auto* holder = new VXObjectBase(OBJECT_KIND_STRUCT);
    RValue object;
    object.flags = 0;
    RValue_InitObject(&object, holder);

    // A name never used before becomes a variable slot; the struct need not have it yet.
    ASSERT_EQ(Variable_LookupSlot("kiln_fresh_name"), -1);
    RValue& made = Run("ref_create", {object, TextValue("kiln_fresh_name")});
    int32_t slot = Variable_LookupSlot("kiln_fresh_name");
    EXPECT_GE(slot, 0);
    EXPECT_EQ(Last(), "create kiln_fresh_name 0 " + std::to_string(slot) + " " + std::to_string(ARRAY_INDEX_NONE));
    ASSERT_EQ(RValue_Kind(&made), uint32_t(VALUE_REF));
    EXPECT_EQ(Ref_Tag(made.v64), kDbgRefTag);
    EXPECT_EQ(Ref_Index(made.v64), 0);
    EXPECT_EQ(VXObjectBase_FindNamedMember(holder, "kiln_fresh_name"), nullptr);

    Run("ref_create", {object, TextValue("list"), Real(2)});
    EXPECT_EQ(Last(), "create list 0 " + std::to_string(Variable_SlotForName("list")) + " 2");
    Run("ref_create", {object, TextValue("list"), DbgRef(0)});
    EXPECT_EQ(Last(), "child list 0");
    Run("ref_create", {DbgRef(0)});
    EXPECT_EQ(Last(), "index 0 " + std::to_string(ARRAY_INDEX_NONE));
    Run("ref_create", {DbgRef(0), DbgRef(1)});
    EXPECT_EQ(Last(), "join 0 1");
    Run("ref_create", {DbgRef(0), TextValue("kiln_member")});
    EXPECT_EQ(Last(), "member 0 " + std::to_string(Variable_SlotForName("kiln_member")) + " " + std::to_string(ARRAY_INDEX_NONE));
    Run("ref_create", {DbgRef(0), Real(4)});
    EXPECT_EQ(Last(), "index 0 4");
    Run("ref_create", {DbgRef(0), Real(4), Real(-1)});
    EXPECT_EQ(Last(), "index 0 " + std::to_string(ARRAY_INDEX_NONE));

    size_t before = overlay.calls.size();
    EXPECT_EQ(Error("ref_create", {DbgRef(0), RefValue(REFTAG_SCRIPT, 1)}),
              "argument 1 invalid handle, expecting dbgref got script");
    EXPECT_EQ(Error("ref_create", {RefValue(REFTAG_SCRIPT, 1), TextValue("x")}),
              "argument 0 invalid handle, expecting dbgref got script");
    EXPECT_EQ(Error("ref_create", {Real(-4), TextValue("x")}), "Unable to create a ref");  // noone
    EXPECT_EQ(Error("ref_create", {DbgRef(99)}), "ref_create argument 1 invalid reference to (dbgref) - requested 99 max is " +
                                                     std::to_string(overlay.refs));
    EXPECT_EQ(overlay.calls.size(), before);
}

TEST_F(DebugControlsTest, ObjectQueriesAndOverlayState) {
    RValue& view = Run("dbg_view", {TextValue("V"), Real(1)});
    RValue pointer = view;
    for (const char* name : {"dbg_view_exists", "dbg_set_view", "dbg_section_delete", "dbg_control_exists"}) {
        EXPECT_EQ(Run(name, {pointer}).real, 1.0) << name;
        EXPECT_EQ(RValue_Kind(&call.result), uint32_t(VALUE_BOOL)) << name;
        EXPECT_EQ(Run(name, {Real(1)}).real, 0.0) << name;
        EXPECT_EQ(Run(name, {}).real, 0.0) << name;
    }

    const struct {
        bool on;
        int32_t index;
        double answer;
    } pads[] = {{false, 2, -1}, {true, -1, -3}, {true, 2, 2}};
    for (const auto& p : pads) {
        g_DebugOverlayGamepadEnabled = p.on;
        g_DebugOverlayGamepadIndex = p.index;
        EXPECT_EQ(Run("dbg_get_gamepad_input", {}).real, p.answer);
    }
    EXPECT_EQ(RValue_Kind(&Run("is_mouse_over_debug_overlay", {})), uint32_t(VALUE_BOOL));
    EXPECT_EQ(RValue_Kind(&Run("is_keyboard_used_debug_overlay", {})), uint32_t(VALUE_BOOL));

    EXPECT_EQ(Error("dbg_view", {TextValue("only a name")}), "dbg_view() - wrong number of arguments");
    EXPECT_EQ(Error("dbg_checkbox", {}), "dbg_checkbox() - wrong number of arguments");
}

TEST_F(DebugControlsTest, FontGlyphsReadNothingForAMissingFile) {
    Run("dbg_add_font_glyphs", {TextValue("no_such_font_file.ttf"), Real(12)});
    EXPECT_TRUE(overlay.calls.empty());
}

}  // namespace
