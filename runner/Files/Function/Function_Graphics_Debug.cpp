// ref_create and the debug-overlay controls: each built-in reads its arguments with their
// defaults, turns reference arguments (one debug reference or an array of them) into indices of
// the overlay's reference table, and hands them to the overlay's workers.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Lookup.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Variable.h"
#include "Files/DebugOverlay/DebugOverlay_Main.h"
#include "Files/Function/Function_Graphics_Internal.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/UI/DebugView_Services.h"
#include "Platform/MemoryManager.h"

namespace {

using graphicsfn::Row;

constexpr int32_t kDbgRefTag = 0x4000002;
constexpr int32_t kButtonWidth = 150, kButtonHeight = 25;
constexpr double kSliderMinimum = 2.2250738585072014e-308;
constexpr double kSliderMaximum = 1.7976931348623157e308;

#define DBG_BUILTIN(name) \
    void F_##name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self,                 \
                  [[maybe_unused]] CInstance* other, int argc, RValue* args)

DebugViewServices* Overlay() { return DebugView_Services(); }

bool Given(int argc, const RValue* args, int32_t i) { return i < argc && RValue_Kind(&args[i]) != VALUE_UNDEFINED; }
int32_t IntOr(int argc, const RValue* args, int32_t i, int32_t fallback) {
    return Given(argc, args, i) ? Arg_GetInt32(args, i) : fallback;
}
double RealOr(int argc, const RValue* args, int32_t i, double fallback) {
    return Given(argc, args, i) ? Arg_GetReal(args, i) : fallback;
}
// Labels left out mean the reference's display name.
const char* TextOr(int argc, const RValue* args, int32_t i, const char* fallback) {
    return Given(argc, args, i) ? Arg_GetString(args, i) : fallback;
}

// The leading arguments every row needs; false after raising the message.
bool HasLeading(int argc, int32_t needed, const char* name) {
    if (argc >= needed) return true;
    RaiseRuntimeError("%s() - wrong number of arguments", name);
    return false;
}

void AnswerPointer(RValue& result, void* object) {
    if (!object) return;
    RValue_Release(&result);
    result.ptr = object;
    result.kind = VALUE_PTR;
}

bool IsDbgRef(const RValue* v) { return RValue_Kind(v) == VALUE_REF && Ref_Tag(v->v64) == kDbgRefTag; }

// One debug reference read as argument `position` of the call: its index, or -1 when the value
// is no reference into the table (after the getter raised, unless errors are suppressed).
int32_t RefIndex(const RValue* value, int32_t position) {
    RValue slots[3];
    slots[position] = *value;  // borrowed: the getter only reads it
    int32_t count = Overlay()->DbgRef_Count();
    int32_t index = Arg_GetRefIndex(slots, position, kDbgRefTag, count, nullptr, false, false);
    return index >= 0 && index < count ? index : -1;
}

// One control per reference of a reference argument (the elements of an array in order, or the
// value itself); the result is the last one made. A failing element raises, which ends the
// built-in with the controls made so far; only while errors are suppressed is it skipped.
template <typename Make>
void ForEachRef(RValue& result, const RValue* args, int32_t position, Make make) {
    const RValue* v = &args[position];
    if (RValue_Kind(v) == VALUE_ARRAY && v->arr) {
        for (int32_t k = 0; k < v->arr->length; ++k)
            if (int32_t ref = RefIndex(&v->arr->items[k], position); ref >= 0) AnswerPointer(result, make(ref));
    } else if (int32_t ref = RefIndex(v, position); ref >= 0) {
        AnswerPointer(result, make(ref));
    }
}

// ---- ref_create ---------------------------------------------------------------------------------

// ref_create with a debug reference first: an element, a member or a join of it.
int32_t RefFromParent(int argc, RValue* args) {
    DebugViewServices* overlay = Overlay();
    int32_t parent = RefIndex(&args[0], 0);
    if (parent < 0) return -1;
    if (argc == 1) return overlay->DbgRef_Index(parent, ARRAY_INDEX_NONE);
    const RValue* second = &args[1];
    if (RValue_Kind(second) == VALUE_REF) {
        if (!IsDbgRef(second)) {
            RaiseRuntimeError("argument 1 invalid handle, expecting dbgref got %s", RefType_GetName(Ref_Tag(second->v64)));
            return -1;
        }
        int32_t child = RefIndex(second, 1);
        return child < 0 ? -1 : overlay->DbgRef_Join(parent, child);
    }
    if (RValue_Kind(second) == VALUE_STRING) {
        int32_t slot = Variable_SlotForName(Arg_GetString(args, 1));
        return overlay->DbgRef_Member(parent, slot, argc > 2 ? Arg_GetInt32(args, 2) : ARRAY_INDEX_NONE);
    }
    int32_t index = argc > 2 ? Arg_GetInt32(args, 2) : Arg_GetInt32(args, 1);
    if (argc > 2 && index < 0) index = ARRAY_INDEX_NONE;
    return overlay->DbgRef_Index(parent, index);
}

DBG_BUILTIN(ref_create) {
    // A debug reference alone makes a reference; anything else needs its variable.
    if (!HasLeading(argc, argc >= 1 && IsDbgRef(&args[0]) ? 1 : 2, "ref_create")) return;
    if (!Overlay()) return;
    int32_t made = -1;
    const RValue* first = &args[0];
    if (IsDbgRef(first)) {
        made = RefFromParent(argc, args);
    } else {
        if (RValue_Kind(first) == VALUE_REF && Ref_Tag(first->v64) != REFTAG_INSTANCE &&
            Ref_Tag(first->v64) != REFTAG_OBJECT) {
            RaiseRuntimeError("argument 0 invalid handle, expecting dbgref got %s", RefType_GetName(Ref_Tag(first->v64)));
            return;
        }
        VXObjectBase* object = nullptr;
        if (RValue_Kind(first) == VALUE_OBJECT) object = first->obj;
        else if (RValue_Kind(first) == VALUE_REF) object = Instance_FindBySelector(Ref_Index(first->v64), self, other);
        else object = Instance_FindBySelector(Arg_GetInt32(args, 0), self, other);
        // A name is registered as a variable when new; a slot id is named by its variable.
        int32_t slot;
        const char* name;
        if (RValue_Kind(&args[1]) == VALUE_STRING) {
            name = Arg_GetString(args, 1);
            slot = Variable_SlotForName(name);
        } else {
            slot = Arg_GetInt32(args, 1);
            name = Variable_NameOfSlot(slot);
        }
        if (!object) {
            RaiseRuntimeError("Unable to create a ref");
            return;
        }
        if (argc > 2 && IsDbgRef(&args[2])) {
            int32_t indexRef = RefIndex(&args[2], 2);
            if (indexRef >= 0) made = Overlay()->DbgRef_CreateChild(name, object, slot, indexRef);
        } else {
            made = Overlay()->DbgRef_Create(name, object, slot, argc > 2 ? Arg_GetInt32(args, 2) : ARRAY_INDEX_NONE);
        }
    }
    if (made < 0) return;
    RValue_Release(&result);
    result.v64 = Ref_MakePayload(kDbgRefTag, uint32_t(made));
    result.kind = VALUE_REF;
}

// ---- Views and sections -------------------------------------------------------------------------

DBG_BUILTIN(dbg_view) {
    if (!HasLeading(argc, 2, "dbg_view") || !Overlay()) return;
    AnswerPointer(result, Overlay()->DebugView_Create(Arg_GetString(args, 0), Arg_GetBool(args, 1),
                                                       IntOr(argc, args, 2, -1), IntOr(argc, args, 3, -1),
                                                       IntOr(argc, args, 4, 500), IntOr(argc, args, 5, 400)));
}

DBG_BUILTIN(dbg_section) {
    if (!HasLeading(argc, 1, "dbg_section") || !Overlay()) return;
    AnswerPointer(result, Overlay()->DebugView_AddSection(Arg_GetString(args, 0),
                                                           Given(argc, args, 1) ? Arg_GetBool(args, 1) : true));
}

// The delete, exists and set built-ins: false for anything but a pointer value.
template <bool (DebugViewServices::*Worker)(void*)>
DBG_BUILTIN(ObjectQuery) {
    bool answer = argc >= 1 && RValue_Kind(&args[0]) == VALUE_PTR && Overlay() && (Overlay()->*Worker)(args[0].ptr);
    RValue_AssignBool(&result, answer);
}

// ---- Buttons ------------------------------------------------------------------------------------

// The counter of the hidden global members that hold button functions, shared by every button.
int32_t g_ButtonCallbackCount = 0;

// The reference a button's action names: a debug reference as it is, a function stored in the
// next hidden global member, anything else the error message; -1 when there is none.
int32_t ButtonAction(RValue* args, int32_t position, const char* notFunction) {
    RValue* action = &args[position];
    if (RValue_Kind(action) == VALUE_REF && Ref_Tag(action->v64) != REFTAG_SCRIPT) return RefIndex(action, position);
    if (!RValue_IsFunctionRef(action)) {
        RaiseRuntimeError("%s", notFunction);
        return -1;
    }
    char name[32];
    std::snprintf(name, sizeof name, "@@DbgRef%d@@", g_ButtonCallbackCount++);
    int32_t slot = Variable_SlotForName(name);
    GlobalObject->AddSlotValue(slot, action, 0);
    return Overlay()->DbgRef_Create(name, GlobalObject, slot, ARRAY_INDEX_NONE);
}

DBG_BUILTIN(dbg_button) {
    if (!HasLeading(argc, 2, "dbg_button") || !Overlay()) return;
    const char* label = Arg_GetString(args, 0);
    int32_t ref = ButtonAction(args, 1, "argument 1 needs to be function");
    if (ref < 0) return;
    int32_t width = IntOr(argc, args, 2, kButtonWidth), height = IntOr(argc, args, 3, kButtonHeight);
    if (argc > 4) (void)Arg_GetInt32(args, 4);  // read for its type errors only
    AnswerPointer(result, Overlay()->DebugView_AddButton(label, ref, width, height));
}

uint32_t ColourOr(int argc, const RValue* args, int32_t i, uint32_t fallback) {
    return Given(argc, args, i) ? uint32_t(Arg_GetNumber(args, i)) : fallback;
}

DBG_BUILTIN(dbg_sprite_button) {
    if (!HasLeading(argc, 3, "dbg_sprite_button") || !Overlay()) return;
    int32_t action = ButtonAction(args, 0, "argument 0 needs to be function");
    if (action < 0) return;
    int32_t sprite = RefIndex(&args[1], 1);
    int32_t frame = sprite < 0 ? -1 : RefIndex(&args[2], 2);
    if (frame < 0) return;
    AnswerPointer(result, Overlay()->DebugView_AddSpriteButton(
                              action, sprite, frame, IntOr(argc, args, 3, 0), IntOr(argc, args, 4, 0),
                              IntOr(argc, args, 5, 0), IntOr(argc, args, 6, 0), IntOr(argc, args, 7, 0),
                              IntOr(argc, args, 8, 0), ColourOr(argc, args, 9, 0xFF000000u),
                              ColourOr(argc, args, 10, 0xFFFFFFFFu)));
}

// ---- Controls over a reference argument ---------------------------------------------------------

template <void* (DebugViewServices::*Worker)(const char*, int32_t)>
DBG_BUILTIN(LabelledControl) {
    if (!HasLeading(argc, 1, Builtin_GetName(CurrentBuiltin)) || !Overlay()) return;
    const char* label = TextOr(argc, args, 1, nullptr);
    ForEachRef(result, args, 0, [&](int32_t ref) { return (Overlay()->*Worker)(label, ref); });
}

template <bool Integer>
DBG_BUILTIN(Slider) {
    if (!HasLeading(argc, 1, Integer ? "dbg_slider_int" : "dbg_slider") || !Overlay()) return;
    double minimum, maximum, step;
    if (Integer) {
        // The real defaults do not fit an integer: the widest integer range stands for them.
        minimum = IntOr(argc, args, 1, 0);
        maximum = IntOr(argc, args, 2, INT32_MAX);
        step = IntOr(argc, args, 4, -1);
    } else {
        minimum = RealOr(argc, args, 1, kSliderMinimum);
        maximum = RealOr(argc, args, 2, kSliderMaximum);
        step = RealOr(argc, args, 4, -1);
    }
    const char* label = TextOr(argc, args, 3, nullptr);
    ForEachRef(result, args, 0, [&](int32_t ref) {
        return Integer ? Overlay()->DebugView_AddSliderInt(label, ref, minimum, maximum, step)
                       : Overlay()->DebugView_AddSlider(label, ref, minimum, maximum, step);
    });
}

DBG_BUILTIN(dbg_drop_down) {
    if (!HasLeading(argc, 2, "dbg_drop_down") || !Overlay()) return;
    const RValue* choices = &args[1];
    bool valueArray = RValue_Kind(choices) == VALUE_ARRAY && choices->arr;
    const RValue* namesArray = nullptr;
    const char* label = argc > 3 ? TextOr(argc, args, 3, nullptr) : nullptr;
    if (argc >= 3 && RValue_Kind(&args[2]) == VALUE_ARRAY) {
        if (!valueArray) {
            RaiseRuntimeError("dbg_drop_down :: when value array is not provided, label array is not supported.");
            return;
        }
        namesArray = &args[2];
    } else if (argc >= 3) {
        label = TextOr(argc, args, 2, nullptr);
    }
    if (!valueArray) {
        const char* specifier = Arg_GetString(args, 1);
        ForEachRef(result, args, 0,
                   [&](int32_t ref) { return Overlay()->DebugView_AddDropDown(label, ref, specifier); });
        return;
    }
    // The names are the texts of the names array's elements (empty past its end), or of the
    // values themselves.
    int32_t count = choices->arr->length;
    std::vector<RValue> values(static_cast<size_t>(count));
    std::vector<char*> texts(static_cast<size_t>(count), nullptr);
    const RValueArray* names = namesArray ? namesArray->arr : choices->arr;
    for (int32_t k = 0; k < count; ++k) {
        values[size_t(k)].flags = 0;
        RValue_InitUndefined(&values[size_t(k)]);
        RValue_Copy(&values[size_t(k)], &choices->arr->items[k]);
        texts[size_t(k)] = names && k < names->length ? RValue_PrintToNewText(&names->items[k]) : String_Duplicate("");
    }
    ForEachRef(result, args, 0, [&](int32_t ref) {
        return Overlay()->DebugView_AddDropDownFromArrays(label, ref, count, texts.data(), values.data());
    });
    for (int32_t k = 0; k < count; ++k) {
        RValue_Release(&values[size_t(k)]);
        MemoryManager_Free(texts[size_t(k)]);
    }
}

// dbg_text and dbg_text_separator: a text, a reference or an array of references.
template <bool Separator>
DBG_BUILTIN(Text) {
    if (!HasLeading(argc, 1, Separator ? "dbg_text_separator" : "dbg_text") || !Overlay()) return;
    int32_t alignment = Separator ? IntOr(argc, args, 1, 0) : 0;
    auto make = [&](const char* text, int32_t ref) {
        return Separator ? Overlay()->DebugView_AddTextSeparator(text, ref, alignment)
                         : Overlay()->DebugView_AddText(text, ref);
    };
    uint32_t kind = RValue_Kind(&args[0]);
    if (kind == VALUE_REF || kind == VALUE_ARRAY) {
        ForEachRef(result, args, 0, [&](int32_t ref) { return make(nullptr, ref); });
        return;
    }
    AnswerPointer(result, make(Arg_GetString(args, 0), -1));
}

DBG_BUILTIN(dbg_text_input) {
    if (!HasLeading(argc, 1, "dbg_text_input") || !Overlay()) return;
    const char* label = TextOr(argc, args, 1, nullptr);
    const char* type = TextOr(argc, args, 2, "s");
    ForEachRef(result, args, 0, [&](int32_t ref) { return Overlay()->DebugView_AddTextInput(label, ref, type); });
}

DBG_BUILTIN(dbg_sprite) {
    if (!HasLeading(argc, 2, "dbg_sprite") || !Overlay()) return;
    const char* label = TextOr(argc, args, 2, nullptr);
    int32_t width = IntOr(argc, args, 3, -1), height = IntOr(argc, args, 4, -1);
    if (RValue_Kind(&args[0]) == VALUE_ARRAY && RValue_Kind(&args[1]) == VALUE_ARRAY) {
        // One sprite per pair, up to the shorter array.
        const RValueArray* sprites = args[0].arr;
        const RValueArray* frames = args[1].arr;
        for (int32_t k = 0; sprites && frames && k < sprites->length && k < frames->length; ++k) {
            int32_t sprite = RefIndex(&sprites->items[k], 0);
            int32_t frame = sprite < 0 ? -1 : RefIndex(&frames->items[k], 1);
            if (frame >= 0) AnswerPointer(result, Overlay()->DebugView_AddSprite(label, sprite, frame, width, height));
        }
        return;
    }
    int32_t sprite = RefIndex(&args[0], 0);
    int32_t frame = sprite < 0 ? -1 : RefIndex(&args[1], 1);
    if (frame >= 0) AnswerPointer(result, Overlay()->DebugView_AddSprite(label, sprite, frame, width, height));
}

DBG_BUILTIN(dbg_same_line) {
    (void)argc, (void)args;
    if (Overlay()) AnswerPointer(result, Overlay()->DebugView_AddSameLine());
}

// ---- The overlay --------------------------------------------------------------------------------

DBG_BUILTIN(dbg_add_font_glyphs) {
    if (!HasLeading(argc, 1, "dbg_add_font_glyphs") || !Overlay()) return;
    const char* file = Arg_GetString(args, 0);
    int32_t size = IntOr(argc, args, 1, 8), ranges = IntOr(argc, args, 2, -1);
    // The save area first, then the game's bundle; a file in neither is no error.
    uint32_t length = 0;
    uint8_t* data = FileExistsInSaveArea(file) ? ReadSaveFile(file, &length) : nullptr;
    if (!data && FileExistsInBundle(file)) data = ReadBundleFile(file, &length);
    if (data) Overlay()->DebugOverlay_AddFontGlyphs(data, int32_t(length), size, ranges);
}

DBG_BUILTIN(dbg_get_gamepad_input) {
    (void)argc, (void)args;
    double answer = -1;
    if (g_DebugOverlayGamepadEnabled) answer = g_DebugOverlayGamepadIndex == -1 ? -3 : g_DebugOverlayGamepadIndex;
    RValue_AssignReal(&result, answer);
}

DBG_BUILTIN(is_keyboard_used_debug_overlay) {
    (void)argc, (void)args;
    RValue_AssignBool(&result, DebugOverlay_WantsKeyboard());
}

DBG_BUILTIN(is_mouse_over_debug_overlay) {
    (void)argc, (void)args;
    RValue_AssignBool(&result, DebugOverlay_WantsMouse());
}

#undef DBG_BUILTIN

const Row kRefCreate[] = {
    {"ref_create", F_ref_create, -1},
};

using S = DebugViewServices;
const Row kDebugOverlay[] = {
    {"dbg_view", F_dbg_view, -1},
    {"dbg_view_delete", F_ObjectQuery<&S::DebugView_Delete>, 1},
    {"dbg_view_exists", F_ObjectQuery<&S::DebugView_Exists>, 1},
    {"dbg_set_view", F_ObjectQuery<&S::DebugView_SetView>, 1},
    {"dbg_section", F_dbg_section, -1},
    {"dbg_section_delete", F_ObjectQuery<&S::DebugView_DeleteSection>, 1},
    {"dbg_section_exists", F_ObjectQuery<&S::DebugView_SectionExists>, 1},
    {"dbg_set_section", F_ObjectQuery<&S::DebugView_SetSection>, 1},
    {"dbg_control_delete", F_ObjectQuery<&S::DebugView_DeleteControl>, 1},
    {"dbg_control_exists", F_ObjectQuery<&S::DebugView_ControlExists>, 1},
    {"dbg_button", F_dbg_button, -1},
    {"dbg_sprite_button", F_dbg_sprite_button, -1},
    {"dbg_checkbox", F_LabelledControl<&S::DebugView_AddCheckBox>, -1},
    {"dbg_colour", F_LabelledControl<&S::DebugView_AddColour>, -1},
    {"dbg_color", F_LabelledControl<&S::DebugView_AddColour>, -1},
    {"dbg_watch", F_LabelledControl<&S::DebugView_AddWatch>, -1},
    {"dbg_slider", F_Slider<false>, -1},
    {"dbg_slider_int", F_Slider<true>, -1},
    {"dbg_drop_down", F_dbg_drop_down, -1},
    {"dbg_text", F_Text<false>, 1},
    {"dbg_text_separator", F_Text<true>, -1},
    {"dbg_text_input", F_dbg_text_input, -1},
    {"dbg_sprite", F_dbg_sprite, -1},
    {"dbg_same_line", F_dbg_same_line, 0},
    {"dbg_add_font_glyphs", F_dbg_add_font_glyphs, -1},
    {"dbg_get_gamepad_input", F_dbg_get_gamepad_input, 0},
};

const Row kOverlayQuery[] = {
    {"is_mouse_over_debug_overlay", F_is_mouse_over_debug_overlay, -1},
    {"is_keyboard_used_debug_overlay", F_is_keyboard_used_debug_overlay, -1},
};

}  // namespace

namespace graphicsfn {
RowList RefCreateRows() { return Rows(kRefCreate); }
RowList DebugOverlayRows() { return Rows(kDebugOverlay); }
RowList OverlayQueryRows() { return Rows(kOverlayQuery); }
}  // namespace graphicsfn
