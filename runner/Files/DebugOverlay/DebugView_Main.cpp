#include "Files/DebugOverlay/DebugView_Main.h"

#include <imgui.h>

#include "Files/DebugOverlay/DbgRef.h"
#include "Files/DebugOverlay/DebugOverlay_Main.h"
#include "Files/DebugOverlay/DebugView_Controls.h"

namespace {

constexpr uint32_t kShowViews = kDebugOverlayShown | kDebugWindowDebugView;

KWDebugViewControl& Views() {
    if (!g_DebugViewControl) g_DebugViewControl = new KWDebugViewControl();
    return *g_DebugViewControl;
}

DBGView* Next(DBGView* v) { return static_cast<DBGView*>(v->next); }
DBGSection* Next(DBGSection* s) { return static_cast<DBGSection*>(s->next); }

void AppendView(DBGView* view) {
    KWDebugViewControl& c = Views();
    view->previous = c.lastView;
    if (c.lastView) c.lastView->next = view;
    else c.firstView = view;
    c.lastView = view;
    c.currentView = view;
}

DBGView* CurrentView() {
    KWDebugViewControl& c = Views();
    if (!c.currentView) AppendView(new DBGView("Default", true, -1, -1, 500, 400));
    return c.currentView;
}

void AppendSection(DBGView* view, DBGSection* section) {
    section->owner = view;
    section->previous = view->lastSection;
    if (view->lastSection) view->lastSection->next = section;
    else view->firstSection = section;
    view->lastSection = section;
    view->currentSection = section;
}

DBGSection* FindSection(const void* section) {
    for (DBGView* v = Views().firstView; v; v = Next(v))
        for (DBGSection* s = v->firstSection; s; s = Next(s))
            if (s == section) return s;
    return nullptr;
}

DBGSection* SectionHolding(const void* control) {
    for (DBGView* v = Views().firstView; v; v = Next(v))
        for (DBGSection* s = v->firstSection; s; s = Next(s))
            if (s->Holds(static_cast<const DBGControl*>(control))) return s;
    return nullptr;
}

DBGControl* Added(DBGControl* control) {
    DebugView_AddControl(control);
    return control;
}

}  // namespace

DBGView* DebugView_Create(const char* name, bool visible, int32_t x, int32_t y, int32_t width, int32_t height) {
    g_DebugOverlayMask |= kShowViews;
    auto* view = new DBGView(name ? name : "", visible, x, y, width, height);
    AppendView(view);
    return view;
}

DBGSection* DebugView_AddSection(const char* name, bool open) {
    g_DebugOverlayMask |= kShowViews;
    auto* section = new DBGSection(name ? name : "", open);
    AppendSection(CurrentView(), section);
    return section;
}

void DebugView_AddControl(DBGControl* control) {
    g_DebugOverlayMask |= kShowViews;
    DBGView* view = CurrentView();
    if (!view->currentSection) AppendSection(view, new DBGSection("Default", true));
    view->currentSection->Append(control);
}

DBGControl* DebugView_AddButton(const char* label, int32_t ref, int32_t width, int32_t height) {
    DbgRefNode* target = DbgRef_Node(ref);
    return target ? Added(new DBGButton(label, target, width, height)) : nullptr;
}

DBGControl* DebugView_AddCheckBox(const char* label, int32_t ref) {
    DbgRefNode* target = DbgRef_Node(ref);
    return target ? Added(new DBGCheckBox(label, target)) : nullptr;
}

DBGControl* DebugView_AddColour(const char* label, int32_t ref) {
    DbgRefNode* target = DbgRef_Node(ref);
    return target ? Added(new DBGColour(label, target)) : nullptr;
}

DBGControl* DebugView_AddDropDown(const char* label, int32_t ref, const char* specifier) {
    DbgRefNode* target = DbgRef_Node(ref);
    return target ? Added(new DBGDropDown(label, target, specifier)) : nullptr;
}

DBGControl* DebugView_AddDropDownFromArrays(const char* label, int32_t ref, int32_t count, const char* const* names,
                                            const RValue* values) {
    DbgRefNode* target = DbgRef_Node(ref);
    return target ? Added(new DBGDropDown(label, target, count, names, values)) : nullptr;
}

DBGControl* DebugView_AddSameLine() { return Added(new DBGSameLine()); }

DBGControl* DebugView_AddSlider(const char* label, int32_t ref, double minimum, double maximum, double step) {
    DbgRefNode* target = DbgRef_Node(ref);
    return target ? Added(new DBGSlider(label, target, minimum, maximum, step)) : nullptr;
}

DBGControl* DebugView_AddSliderInt(const char* label, int32_t ref, double minimum, double maximum, double step) {
    DbgRefNode* target = DbgRef_Node(ref);
    return target ? Added(new DBGSliderInt(label, target, minimum, maximum, step)) : nullptr;
}

DBGControl* DebugView_AddSprite(const char* label, int32_t spriteRef, int32_t frameRef, int32_t width, int32_t height) {
    DbgRefNode *sprite = DbgRef_Node(spriteRef), *frame = DbgRef_Node(frameRef);
    return sprite && frame ? Added(new DBGSprite(label, sprite, frame, width, height)) : nullptr;
}

DBGControl* DebugView_AddSpriteButton(int32_t functionRef, int32_t spriteRef, int32_t frameRef, int32_t width,
                                      int32_t height, int32_t regionX, int32_t regionY, int32_t regionWidth,
                                      int32_t regionHeight, uint32_t background, uint32_t tint) {
    DbgRefNode *function = DbgRef_Node(functionRef), *sprite = DbgRef_Node(spriteRef), *frame = DbgRef_Node(frameRef);
    if (!function || !sprite || !frame) return nullptr;
    return Added(new DBGSpriteButton(function, sprite, frame, width, height, regionX, regionY, regionWidth, regionHeight,
                                     background, tint));
}

DBGControl* DebugView_AddText(const char* label, int32_t ref) { return Added(new DBGText(label, DbgRef_Node(ref))); }

DBGControl* DebugView_AddTextSeparator(const char* label, int32_t ref, int32_t alignmentKind) {
    const float alignment = alignmentKind == 1 ? 0.5f : alignmentKind == 2 ? 1.0f : 0.0f;
    return Added(new DBGTextSeparator(label, DbgRef_Node(ref), alignment));
}

DBGControl* DebugView_AddTextInput(const char* label, int32_t ref, const char* type) {
    DbgRefNode* target = DbgRef_Node(ref);
    return target ? Added(new DBGTextInput(label, target, type)) : nullptr;
}

DBGControl* DebugView_AddWatch(const char* label, int32_t ref) {
    DbgRefNode* target = DbgRef_Node(ref);
    return target ? Added(new DBGWatch(label, target)) : nullptr;
}

bool DebugView_Exists(const void* view) {
    for (DBGView* v = Views().firstView; v; v = Next(v))
        if (v == view) return true;
    return false;
}

bool DebugView_SectionExists(const void* section) { return FindSection(section) != nullptr; }

bool DebugView_ControlExists(const void* control) { return SectionHolding(control) != nullptr; }

bool DebugView_SetView(void* view) {
    if (!DebugView_Exists(view)) return false;
    Views().currentView = static_cast<DBGView*>(view);
    return true;
}

bool DebugView_SetSection(void* section) {
    DBGSection* s = FindSection(section);
    if (!s) return false;
    Views().currentView = s->owner;
    s->owner->currentSection = s;
    return true;
}

bool DebugView_Delete(void* view) {
    if (!DebugView_Exists(view)) return false;
    KWDebugViewControl& c = Views();
    auto* v = static_cast<DBGView*>(view);
    auto* previous = static_cast<DBGView*>(v->previous);
    if (c.currentView == v) c.currentView = v->next ? Next(v) : previous;
    if (previous) previous->next = v->next;
    else c.firstView = Next(v);
    if (v->next) v->next->previous = previous;
    else c.lastView = previous;
    delete v;
    return true;
}

bool DebugView_DeleteSection(void* section) {
    DBGSection* s = FindSection(section);
    if (!s) return false;
    DBGView* view = s->owner;
    auto* previous = static_cast<DBGSection*>(s->previous);
    if (view->currentSection == s) view->currentSection = s->next ? Next(s) : previous;
    if (previous) previous->next = s->next;
    else view->firstSection = Next(s);
    if (s->next) s->next->previous = previous;
    else view->lastSection = previous;
    delete s;
    return true;
}

bool DebugView_DeleteControl(void* control) {
    DBGSection* s = SectionHolding(control);
    if (!s) return false;
    auto* c = static_cast<DBGControl*>(control);
    s->Unlink(c);
    delete c;
    return true;
}

void DebugView_DrawMenuItems() {
    for (DBGView* v = Views().firstView; v; v = Next(v)) ImGui::MenuItem(v->label, nullptr, &v->visible);
}
