#include "Files/DebugOverlay/DebugView_Controls.h"

#include <imgui.h>
#include <json-c/json.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Code/Code_Compare.h"
#include "Files/Code/Code_Lookup.h"
#include "Files/Code/Code_Operators.h"
#include "Files/Code/Code_String.h"
#include "Files/DebugOverlay/DbgRef.h"
#include "Files/DebugOverlay/DebugOverlay_Main.h"
#include "Files/Function/Function_Json.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Run/Run_Dispatch.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"

namespace {

int32_t g_ControlIds = 0;  // shared by views, sections, controls and console history entries

char* CopyText(const char* text) {
    size_t n = std::strlen(text) + 1;
    char* copy = new char[n];
    std::memcpy(copy, text, n);
    return copy;
}

// One script value read through a reference, released when it goes.
struct Read {
    RValue v;
    bool ok;
    explicit Read(const DbgRefNode* node) {
        v.flags = 0;
        RValue_InitUndefined(&v);
        ok = node && DbgRef_Get(node, &v);
    }
    ~Read() { RValue_Release(&v); }
    Read(const Read&) = delete;
    Read& operator=(const Read&) = delete;
};

bool WriteReal(const DbgRefNode* node, double value) {
    RValue v;
    v.flags = 0;
    RValue_InitReal(&v, value);
    return DbgRef_Set(node, &v);
}

// The value's text, as the runtime prints it.
struct ValueText {
    char* text;
    explicit ValueText(const RValue* v) : text(RValue_PrintToNewText(v)) {}
    ~ValueText() { MemoryManager_Free(text); }
    ValueText(const ValueText&) = delete;
    ValueText& operator=(const ValueText&) = delete;
    const char* c_str() const { return text ? text : ""; }
};

// "##%p": a widget identified by its control's address.
struct WidgetId {
    char text[32];
    explicit WidgetId(const void* control) { std::snprintf(text, sizeof text, "##%p", control); }
};

// Two-column controls: the label, then the widget in the next column.
void LabelColumn(const char* label) {
    ImGui::TextUnformatted(label ? label : "");
    ImGui::NextColumn();
}

void CopyValue(json_object* object, const DbgRefNode* target) {
    if (!target) return;
    Read r(target);
    if (r.ok) json_object_object_add(object, target->name, ValueToJsonObject(target->name, &r.v));
}

void PasteValue(const DbgRefNode* target, const char* key, json_object* value) {
    if (!target || std::strcmp(key, target->name) != 0) return;
    RValue v;
    v.flags = 0;
    RValue_InitUndefined(&v);
    JsonObjectToValue(&v, key, value);
    DbgRef_Set(target, &v);
    RValue_Release(&v);
}

void QueueFunction(const RValue* function) { DebugView_QueueCallback(function, nullptr); }

bool SetClipboardSystem(const char* text);
bool HasClipboardSystem();
char* GetClipboardSystem();
const DebugViewClipboard kSystemClipboard = {SetClipboardSystem, HasClipboardSystem, GetClipboardSystem};
const DebugViewClipboard* g_Clipboard = &kSystemClipboard;

// The sprite frame a pair of references shows: false when either does not read or the sprite
// has no frames.
struct Frame {
    CSprite* sprite = nullptr;
    int32_t frame = 0;
    const TexturePageItem* item = nullptr;
    GR_Texture* texture = nullptr;
};
bool ReadFrame(const DbgRefNode* spriteRef, const DbgRefNode* frameRef, Frame* out) {
    Read s(spriteRef), f(frameRef);
    if (!s.ok || !f.ok) return false;
    out->sprite = Sprite_GetByIndex(RValue_ToInt32(&s.v));
    if (!out->sprite || out->sprite->frameCount <= 0 || !out->sprite->frames) return false;
    out->frame = DebugView_WrapFrame(RValue_ToInt32(&f.v), out->sprite->frameCount);
    out->item = out->sprite->frames[out->frame];
    out->texture = out->item ? GR_Texture_Get(out->item->texture, false, false, false, false) : nullptr;
    return out->item && out->texture;
}

}  // namespace

#include "host/window/Clipboard.h"

namespace {
bool SetClipboardSystem(const char* text) { return host::window::SetClipboardText(text); }
bool HasClipboardSystem() { return host::window::HasClipboardText(); }
char* GetClipboardSystem() { return CopyText(host::window::GetClipboardText().c_str()); }
}  // namespace

void DebugView_SetClipboard(const DebugViewClipboard* clipboard) { g_Clipboard = clipboard ? clipboard : &kSystemClipboard; }

const DebugViewClipboard& DebugView_Clipboard() { return *g_Clipboard; }

int32_t DebugView_WrapFrame(int32_t frame, int32_t count) {
    if (count <= 0) return 0;
    int32_t f = frame % count;
    return f < 0 ? f + count : f;
}

// ---- Base kinds -------------------------------------------------------------------------------

DBGControl::DBGControl() : id(g_ControlIds++) {}

DBGLabelled::DBGLabelled(const char* text, DbgRefNode* node)
    : label(CopyText(text ? text : node ? node->name : "")), target(node) {}

DBGLabelled::~DBGLabelled() { delete[] label; }

DBGValueControl::DBGValueControl(const char* text, DbgRefNode* node) : DBGLabelled(text, node) { fullWidth = false; }

void DBGValueControl::CopyToJson(json_object* object) { CopyValue(object, target); }

void DBGValueControl::PasteFromJson(const char* key, json_object* value) { PasteValue(target, key, value); }

// ---- Views and sections -----------------------------------------------------------------------

DBGView::DBGView(const char* name, bool shown, int32_t px, int32_t py, int32_t w, int32_t h)
    : DBGLabelled(name, nullptr), visible(shown), x(px), y(py), width(w), height(h) {}

DBGView::~DBGView() {
    for (DBGSection* s = firstSection; s;) {
        auto* next = static_cast<DBGSection*>(s->next);
        delete s;
        s = next;
    }
}

void DBGView::Draw() {
    // A hidden view sets nothing up: the next window begun would take its placement.
    if (!visible) return;
    if (x != -1 || y != -1) ImGui::SetNextWindowPos(ImVec2(float(x), float(y)), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(float(width), float(height)), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowCollapsed(collapsed, ImGuiCond_Always);
    char title[256];
    std::snprintf(title, sizeof title, "%.200s##%p", label, static_cast<void*>(this));
    if (ImGui::Begin(title, &visible)) {
        ImGui::BeginChild("##Sections");
        for (DBGSection* s = firstSection; s; s = static_cast<DBGSection*>(s->next)) {
            ImGui::PushID(s->id);
            s->Draw();
            ImGui::PopID();
        }
        ImGui::EndChild();
    }
    collapsed = ImGui::IsWindowCollapsed();
    ImGui::End();
}

DBGSection::DBGSection(const char* name, bool open) : DBGLabelled(name, nullptr), openAtStart(open ? 1 : 0) {}

DBGSection::~DBGSection() {
    for (DBGControl* c = firstControl; c;) {
        DBGControl* next = c->next;
        delete c;
        c = next;
    }
}

void DBGSection::Append(DBGControl* control) {
    control->previous = lastControl;
    control->next = nullptr;
    if (lastControl) lastControl->next = control;
    else firstControl = control;
    lastControl = control;
}

void DBGSection::Unlink(DBGControl* control) {
    if (control->previous) control->previous->next = control->next;
    else firstControl = control->next;
    if (control->next) control->next->previous = control->previous;
    else lastControl = control->previous;
    control->next = control->previous = nullptr;
}

bool DBGSection::Holds(const DBGControl* control) const {
    for (const DBGControl* c = firstControl; c; c = c->next)
        if (c == control) return true;
    return false;
}

char* DBGSection::CopyText() const {
    json_object* object = json_object_new_object();
    for (DBGControl* c = firstControl; c; c = c->next) c->CopyToJson(object);
    char* text = ::CopyText(json_object_to_json_string_ext(object, JSON_C_TO_STRING_PRETTY));
    json_object_put(object);
    return text;
}

bool DBGSection::PasteText(const char* text) {
    json_object* parsed = text ? json_tokener_parse(text) : nullptr;
    if (!parsed) return false;
    bool isObject = json_object_is_type(parsed, json_type_object);
    if (isObject) {
        json_object_object_foreach(parsed, key, value) {
            for (DBGControl* c = firstControl; c; c = c->next) c->PasteFromJson(key, value);
        }
    }
    json_object_put(parsed);
    return isObject;
}

void DBGSection::Draw() {
    ImGui::SetNextItemOpen(openAtStart != 0, ImGuiCond_FirstUseEver);
    bool open = ImGui::CollapsingHeader(label, ImGuiTreeNodeFlags_AllowItemOverlap);
    const float right = ImGui::GetWindowContentRegionMax().x;
    ImGui::SameLine(right - 122.0f);
    if (ImGui::Button("Copy##foo", ImVec2(60, 20))) {
        char* text = CopyText();
        g_Clipboard->setText(text);
        delete[] text;
    }
    ImGui::SameLine(right - 60.0f);
    if (ImGui::Button("Paste##foo", ImVec2(60, 20)) && g_Clipboard->hasText()) {
        char* text = g_Clipboard->getText();
        PasteText(text);
        delete[] text;
    }
    if (!open) return;
    bool fullWidthMode = true;
    for (DBGControl* c = firstControl; c; c = c->next) {
        ImGui::PushID(c->id);
        if (c->fullWidth != fullWidthMode) {
            if (c->fullWidth) ImGui::Columns(1);
            else ImGui::Columns(2, nullptr, true);
            fullWidthMode = c->fullWidth;
        }
        c->Draw();
        ImGui::PopID();
    }
    ImGui::Columns(1);
}

// ---- Full-width controls ----------------------------------------------------------------------

DBGButton::DBGButton(const char* text, DbgRefNode* node, int32_t w, int32_t h) : DBGLabelled(text, node), width(w), height(h) {}

void DBGButton::Draw() {
    if (!target) return;
    Read r(target);
    bool usable = r.ok && RValue_IsFunctionRef(&r.v);
    ImGui::BeginDisabled(!usable);
    if (ImGui::Button(label, ImVec2(float(width), float(height))) && usable) QueueFunction(&r.v);
    ImGui::EndDisabled();
}

void DBGSameLine::Draw() { ImGui::SameLine(); }

void DBGText::Draw() {
    if (!target) {
        ImGui::TextUnformatted(label);
        return;
    }
    Read r(target);
    if (!r.ok) {
        ImGui::TextUnformatted("Unable to evaluate");
        return;
    }
    ValueText text(&r.v);
    ImGui::TextUnformatted(text.c_str());
}

DBGTextSeparator::DBGTextSeparator(const char* text, DbgRefNode* node, float align)
    : DBGLabelled(text, node), alignment(align) {}

// 1.86 has no separator with text: a line, the text placed by the alignment, a line.
void DBGTextSeparator::Draw() {
    Read r(target);
    char* value = r.ok ? RValue_PrintToNewText(&r.v) : nullptr;
    const char* shown = !target ? label : value ? value : r.ok ? "" : "Unable to evaluate";
    ImGui::Separator();
    const float free = ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize(shown).x;
    if (free > 0) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + free * alignment);
    ImGui::TextUnformatted(shown);
    ImGui::Separator();
    MemoryManager_Free(value);
}

// ---- Two-column controls ----------------------------------------------------------------------

void DBGWatch::Draw() {
    LabelColumn(label);
    Read r(target);
    if (r.ok) {
        ValueText text(&r.v);
        ImGui::TextUnformatted(text.c_str());
    } else {
        ImGui::TextUnformatted("Unable to evaluate");
    }
    ImGui::NextColumn();
}

void DBGCheckBox::Draw() {
    LabelColumn(label);
    Read r(target);
    checked = r.ok && RValue_ToBool(&r.v);
    ImGui::BeginDisabled(!r.ok);
    if (ImGui::Checkbox(WidgetId(this).text, &checked)) {
        RValue v;
        v.flags = 0;
        RValue_InitBool(&v, checked);
        DbgRef_Set(target, &v);
    }
    ImGui::EndDisabled();
    ImGui::NextColumn();
}

void DBGColour::Draw() {
    LabelColumn(label);
    Read r(target);
    const uint32_t c = r.ok ? uint32_t(RValue_ToInt32(&r.v)) : 0xFFFFFFFFu;
    float rgba[4] = {float(c & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float((c >> 16) & 0xFF) / 255.0f,
                     float((c >> 24) & 0xFF) / 255.0f};
    ImGui::BeginDisabled(!r.ok);
    if (ImGui::ColorEdit4(WidgetId(this).text, rgba)) {
        int64_t value = (int64_t(rgba[3] * 255.0f) << 24) | (int64_t(rgba[2] * 255.0f) << 16) |
                        (int64_t(rgba[1] * 255.0f) << 8) | int64_t(rgba[0] * 255.0f);
        RValue v;
        v.flags = 0;
        RValue_InitInt64(&v, value);
        DbgRef_Set(target, &v);
    }
    ImGui::EndDisabled();
    ImGui::NextColumn();
}

DBGSlider::DBGSlider(const char* text, DbgRefNode* node, double lo, double hi, double by)
    : DBGValueControl(text, node), minimum(lo), maximum(hi), step(by) {}

double DBGSlider::PositionValue(int32_t position) const {
    return double(float(minimum) + float(position) * float(step));
}

void DBGSlider::Draw() {
    LabelColumn(label);
    Read r(target);
    const double v = r.ok ? RValue_ToReal(&r.v) : 0.0;
    ImGui::BeginDisabled(!r.ok);
    if (step >= 0) {
        const int32_t positions = step > 0 ? int32_t((maximum - minimum) / step) : 0;
        int position = step > 0 ? int32_t((v - minimum) / step) : 0;
        char format[64];
        std::snprintf(format, sizeof format, "%.3f", v);
        if (ImGui::SliderInt(WidgetId(this).text, &position, 0, positions, format)) WriteReal(target, PositionValue(position));
    } else {
        float f = float(v);
        if (ImGui::SliderFloat(WidgetId(this).text, &f, float(minimum), float(maximum), "%.3f")) WriteReal(target, f);
    }
    ImGui::EndDisabled();
    ImGui::NextColumn();
}

double DBGSliderInt::PositionValue(int32_t position) const {
    return double(int32_t(minimum) + int32_t(double(position) * step));
}

void DBGSliderInt::Draw() {
    LabelColumn(label);
    Read r(target);
    const int32_t v = r.ok ? RValue_ToInt32(&r.v) : 0;
    ImGui::BeginDisabled(!r.ok);
    if (step >= 0) {
        const int32_t positions = step > 0 ? int32_t((maximum - minimum) / step) : 0;
        int position = step > 0 ? int32_t((double(v) - minimum) / step) : 0;
        char format[32];
        std::snprintf(format, sizeof format, "%d", v);
        if (ImGui::SliderInt(WidgetId(this).text, &position, 0, positions, format)) WriteReal(target, PositionValue(position));
    } else {
        int value = v;
        if (ImGui::SliderInt(WidgetId(this).text, &value, int32_t(minimum), int32_t(maximum), "%d"))
            WriteReal(target, value);
    }
    ImGui::EndDisabled();
    ImGui::NextColumn();
}

DBGDropDown::DBGDropDown(const char* text, DbgRefNode* node, const char* spec) : DBGValueControl(text, node) {
    specifier = CopyText(spec ? spec : "");
    count = 1;
    for (const char* p = specifier; *p; ++p)
        if (*p == ',') ++count;
    names = new char*[size_t(count)];
    itemValues = new int64_t[size_t(count)];
    const char* item = specifier;
    int64_t previous = -1;
    for (int32_t i = 0; i < count; ++i) {
        const char* end = std::strchr(item, ',');
        size_t length = end ? size_t(end - item) : std::strlen(item);
        const char* colon = static_cast<const char*>(std::memchr(item, ':', length));
        size_t nameLength = colon ? size_t(colon - item) : length;
        names[i] = new char[nameLength + 1];
        std::memcpy(names[i], item, nameLength);
        names[i][nameLength] = '\0';
        if (colon) {
            std::string number(colon + 1, length - nameLength - 1);
            previous = std::atoi(number.c_str());
        } else {
            ++previous;
        }
        itemValues[i] = previous;
        item = end ? end + 1 : item + length;
    }
}

DBGDropDown::DBGDropDown(const char* text, DbgRefNode* node, int32_t n, const char* const* itemNames, const RValue* items)
    : DBGValueControl(text, node), count(n > 0 ? n : 0) {
    names = new char*[size_t(count)];
    values = new RValue[size_t(count)];
    for (int32_t i = 0; i < count; ++i) {
        names[i] = CopyText(itemNames && itemNames[i] ? itemNames[i] : "");
        values[i].flags = 0;
        RValue_InitUndefined(&values[i]);
        RValue_Copy(&values[i], &items[i]);
    }
}

DBGDropDown::~DBGDropDown() {
    for (int32_t i = 0; i < count; ++i) delete[] names[i];
    delete[] names;
    delete[] itemValues;
    if (values)
        for (int32_t i = 0; i < count; ++i) RValue_Release(&values[i]);
    delete[] values;
    delete[] specifier;
}

int32_t DBGDropDown::Selected() const {
    Read r(target);
    if (!r.ok) return 0;
    for (int32_t i = 0; i < count; ++i) {
        if (itemValues ? double(itemValues[i]) == RValue_ToReal(&r.v) : RValue_Compare(&values[i], &r.v, MathEpsilon, false) == 0)
            return i;
    }
    return 0;
}

void DBGDropDown::Draw() {
    LabelColumn(label);
    Read r(target);
    int selected = Selected();
    ImGui::BeginDisabled(!r.ok);
    if (count > 0 && ImGui::Combo(WidgetId(this).text, &selected, names, count, 4) && selected >= 0 && selected < count) {
        if (itemValues) WriteReal(target, double(itemValues[selected]));
        else DbgRef_Set(target, &values[selected]);
    }
    ImGui::EndDisabled();
    ImGui::NextColumn();
}

DBGTextInput::DBGTextInput(const char* text, DbgRefNode* node, const char* type)
    : DBGValueControl(text, node), buffer(new char[1024]()) {
    const char first = type ? type[0] : 's';
    valueKind = first == 'd' || first == 'i' ? 2 : first == 'f' || first == 'g' || first == 'r' ? 3 : 1;
}

DBGTextInput::~DBGTextInput() { delete[] buffer; }

void DBGTextInput::Write(const char* text) {
    RValue v;
    v.flags = 0;
    RValue_InitUndefined(&v);
    double number = 0;
    if (valueKind == 2) {
        RValue_InitInt64(&v, String_ParseNumber(text, &number) ? int64_t(number) : 0);
    } else if (valueKind == 3) {
        RValue_InitReal(&v, String_ParseNumber(text, &number) ? number : 0.0);
    } else {
        RValue_InitString(&v, text);
    }
    DbgRef_Set(target, &v);
    RValue_Release(&v);
}

void DBGTextInput::Draw() {
    LabelColumn(label);
    Read r(target);
    if (!r.ok) {
        std::snprintf(buffer, size_t(capacity), "0");
    } else if (RValue_Kind(&r.v) == VALUE_UNSET) {
        std::snprintf(buffer, size_t(capacity), "unset");
    } else {
        ValueText text(&r.v);
        std::snprintf(buffer, size_t(capacity), "%.1023s", text.c_str());
    }
    ImGui::BeginDisabled(!r.ok);
    if (ImGui::InputText(WidgetId(this).text, buffer, size_t(capacity))) Write(buffer);
    ImGui::EndDisabled();
    ImGui::NextColumn();
}

// ---- Sprites ----------------------------------------------------------------------------------

DBGSprite::DBGSprite(const char* text, DbgRefNode* sprite, DbgRefNode* frame, int32_t w, int32_t h)
    : DBGLabelled(text, sprite), frameTarget(frame), width(w), height(h) {
    fullWidth = false;
}

void DBGSprite::Draw() {
    if (!target || !frameTarget) return;
    LabelColumn(label);
    Frame f;
    if (!ReadFrame(target, frameTarget, &f)) {
        ImGui::BeginDisabled(true);
        ImGui::TextUnformatted("");
        ImGui::EndDisabled();
        ImGui::NextColumn();
        return;
    }
    ImGui::Text("%s - frame %d/%d", f.sprite->name ? f.sprite->name : "", f.frame, f.sprite->frameCount);
    const int32_t tw = f.item->targetWidth, th = f.item->targetHeight;
    const int32_t w = width > 0 ? width : tw;
    const int32_t h = height > 0 ? height : (tw > 0 ? th * w / tw : 0);
    const ImVec2 start = ImGui::GetCursorPos();
    ImGui::SetCursorPos(ImVec2(start.x + f.item->targetX, start.y + f.item->targetY));
    const float u = f.texture->texelWidth, v = f.texture->texelHeight;
    ImGui::Image(static_cast<ImTextureID>(f.texture->texture), ImVec2(float(w), float(h)),
                 ImVec2(f.item->sourceX * u, f.item->sourceY * v),
                 ImVec2((f.item->sourceX + tw) * u, (f.item->sourceY + th) * v));
    ImGui::SetCursorPos(ImVec2(start.x + float(w), start.y + float(h)));
    ImGui::NextColumn();
}

void DBGSprite::CopyToJson(json_object* object) {
    CopyValue(object, target);
    CopyValue(object, frameTarget);
}

void DBGSprite::PasteFromJson(const char* key, json_object* value) {
    PasteValue(target, key, value);
    PasteValue(frameTarget, key, value);
}

DBGSpriteButton::DBGSpriteButton(DbgRefNode* function, DbgRefNode* sprite, DbgRefNode* frame, int32_t w, int32_t h,
                                 int32_t rx, int32_t ry, int32_t rw, int32_t rh, uint32_t bg, uint32_t tintColour)
    : DBGSprite(nullptr, sprite, frame, w, h), functionTarget(function), regionX(rx), regionY(ry), regionWidth(rw),
      regionHeight(rh), background(bg), tint(tintColour) {
    char id[32];
    std::snprintf(id, sizeof id, "#%p", static_cast<void*>(this));
    delete[] label;
    label = CopyText(id);
}

void DBGSpriteButton::Draw() {
    if (!target || !frameTarget || !functionTarget) return;
    LabelColumn("");
    Read function(functionTarget);
    Frame f;
    if (!function.ok || !RValue_IsFunctionRef(&function.v) || !ReadFrame(target, frameTarget, &f)) {
        ImGui::BeginDisabled(true);
        ImGui::TextUnformatted("");
        ImGui::EndDisabled();
        ImGui::NextColumn();
        return;
    }
    const int32_t tw = f.item->targetWidth, th = f.item->targetHeight;
    // The region stays inside the frame: an offset past its size shows nothing of it.
    const int32_t rx = std::min(std::max(regionX, 0), tw), ry = std::min(std::max(regionY, 0), th);
    const int32_t rw = std::min(regionWidth >= 1 ? regionWidth : tw, tw - rx);
    const int32_t rh = std::min(regionHeight >= 1 ? regionHeight : th, th - ry);
    const int32_t w = width >= 1 ? width : tw;
    const int32_t h = height > 0 ? height : (tw > 0 ? th * w / tw : 0);
    const ImVec2 start = ImGui::GetCursorPos();
    ImGui::SetCursorPos(ImVec2(start.x + f.item->targetX + rx, start.y + f.item->targetY + ry));
    const float u = f.texture->texelWidth, v = f.texture->texelHeight;
    ImGui::PushID(label);
    const ImVec4 bg = ImGui::ColorConvertU32ToFloat4(background), tintColour = ImGui::ColorConvertU32ToFloat4(tint);
    if (ImGui::ImageButton(static_cast<ImTextureID>(f.texture->texture), ImVec2(float(w), float(h)),
                           ImVec2((f.item->sourceX + rx) * u, (f.item->sourceY + ry) * v),
                           ImVec2((f.item->sourceX + rx + rw) * u, (f.item->sourceY + ry + rh) * v), -1, bg, tintColour))
        QueueFunction(&function.v);
    ImGui::PopID();
    ImGui::SetCursorPos(ImVec2(start.x + float(w), start.y + float(h)));
    ImGui::NextColumn();
}

// ---- The overlay entry --------------------------------------------------------------------------

KWDebugViewControl* g_DebugViewControl = nullptr;

KWDebugViewControl::KWDebugViewControl() : KWDebugWindowBase("DebugView", kDebugWindowDebugView) {}

void KWDebugViewControl::Draw() {
    for (DBGView* v = firstView; v; v = static_cast<DBGView*>(v->next)) v->Draw();
}
