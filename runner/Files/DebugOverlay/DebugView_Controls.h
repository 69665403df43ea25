#pragma once
// The user debug views that scripts build with the dbg_ built-ins: a view is a window of
// collapsible sections, a section holds controls. Most controls are bound to a debug reference
// and read their target every frame. Views, sections and controls live until deleted or until
// the process ends. Main thread only.
#include <cstdint>

#include "Files/Code/Code_RValue.h"
#include "Files/DebugOverlay/DebugOverlay_Window.h"

struct DbgRefNode;
struct json_object;

class DBGControl {
public:
    DBGControl();
    virtual ~DBGControl() = default;
    DBGControl(const DBGControl&) = delete;
    DBGControl& operator=(const DBGControl&) = delete;
    virtual void Draw() {}
    // Adds the control's value to a section's JSON object, under the target's display name.
    virtual void CopyToJson(json_object* object) { (void)object; }
    // Offered every member of pasted JSON; takes the one named like its target.
    virtual void PasteFromJson(const char* key, json_object* value) { (void)key, (void)value; }

    DBGControl* next = nullptr;
    DBGControl* previous = nullptr;
    bool fullWidth = true;
    int32_t id;
    bool constantSet = false;
};

// A control with a label and a target (the label defaults to the target's display name).
class DBGLabelled : public DBGControl {
public:
    DBGLabelled(const char* label, DbgRefNode* target);
    ~DBGLabelled() override;
    char* label;
    DbgRefNode* target;
};

class DBGSection;

class DBGView : public DBGLabelled {
public:
    DBGView(const char* name, bool visible, int32_t x, int32_t y, int32_t width, int32_t height);
    ~DBGView() override;
    void Draw() override;
    bool visible;
    bool collapsed = false;
    int32_t x, y, width, height;
    DBGSection* firstSection = nullptr;
    DBGSection* lastSection = nullptr;
    DBGSection* currentSection = nullptr;
};

class DBGSection : public DBGLabelled {
public:
    DBGSection(const char* name, bool open);
    ~DBGSection() override;
    void Draw() override;
    void Append(DBGControl* control);
    void Unlink(DBGControl* control);
    bool Holds(const DBGControl* control) const;
    DBGControl* firstControl = nullptr;
    DBGControl* lastControl = nullptr;
    DBGView* owner = nullptr;
    int32_t openAtStart;
    // The section's values as pretty JSON text (the owner frees it with delete[]).
    char* CopyText() const;
    // Offers every member of a JSON object text to the controls; false for anything else.
    bool PasteText(const char* text);
};

class DBGButton : public DBGLabelled {
public:
    DBGButton(const char* label, DbgRefNode* target, int32_t width, int32_t height);
    void Draw() override;
    int32_t width, height;
};

class DBGSameLine : public DBGControl {
public:
    void Draw() override;
};

class DBGText : public DBGLabelled {
public:
    using DBGLabelled::DBGLabelled;
    void Draw() override;
};

class DBGTextSeparator : public DBGLabelled {
public:
    DBGTextSeparator(const char* label, DbgRefNode* target, float alignment);
    void Draw() override;
    float alignment;
};

// Controls that share a row with their label (two columns).
class DBGValueControl : public DBGLabelled {
public:
    DBGValueControl(const char* label, DbgRefNode* target);
    void CopyToJson(json_object* object) override;
    void PasteFromJson(const char* key, json_object* value) override;
};

class DBGWatch : public DBGValueControl {
public:
    using DBGValueControl::DBGValueControl;
    void Draw() override;
};

class DBGCheckBox : public DBGValueControl {
public:
    using DBGValueControl::DBGValueControl;
    void Draw() override;
    bool checked = false;
};

class DBGColour : public DBGValueControl {
public:
    using DBGValueControl::DBGValueControl;
    void Draw() override;
};

class DBGSlider : public DBGValueControl {
public:
    DBGSlider(const char* label, DbgRefNode* target, double minimum, double maximum, double step);
    void Draw() override;
    // The value a slider position writes (stepped sliders).
    double PositionValue(int32_t position) const;
    double minimum, maximum, step;
};

class DBGSliderInt : public DBGSlider {
public:
    using DBGSlider::DBGSlider;
    void Draw() override;
    double PositionValue(int32_t position) const;
};

class DBGDropDown : public DBGValueControl {
public:
    // The text form: "name:value" or "name" items separated by commas.
    DBGDropDown(const char* label, DbgRefNode* target, const char* specifier);
    // The array form: names and values copied.
    DBGDropDown(const char* label, DbgRefNode* target, int32_t count, const char* const* names, const RValue* values);
    ~DBGDropDown() override;
    void Draw() override;
    // The item the target's value selects (0 when none matches or it does not read).
    int32_t Selected() const;
    int32_t count = 0;
    char* specifier = nullptr;  // the text form's copy
    char** names = nullptr;
    int64_t* itemValues = nullptr;  // text form
    RValue* values = nullptr;       // array form
};

class DBGTextInput : public DBGValueControl {
public:
    DBGTextInput(const char* label, DbgRefNode* target, const char* type);
    ~DBGTextInput() override;
    void Draw() override;
    // Converts edited text by the value kind and writes it to the target.
    void Write(const char* text);
    char* buffer;
    int32_t capacity = 1024;
    int32_t valueKind;  // 1 string, 2 integer, 3 real
};

class DBGSprite : public DBGLabelled {
public:
    DBGSprite(const char* label, DbgRefNode* sprite, DbgRefNode* frame, int32_t width, int32_t height);
    void Draw() override;
    void CopyToJson(json_object* object) override;
    void PasteFromJson(const char* key, json_object* value) override;
    DbgRefNode* frameTarget;
    int32_t width, height;
};

class DBGSpriteButton : public DBGSprite {
public:
    DBGSpriteButton(DbgRefNode* function, DbgRefNode* sprite, DbgRefNode* frame, int32_t width, int32_t height,
                    int32_t regionX, int32_t regionY, int32_t regionWidth, int32_t regionHeight, uint32_t background,
                    uint32_t tint);
    void Draw() override;
    DbgRefNode* functionTarget;
    int32_t regionX, regionY, regionWidth, regionHeight;
    uint32_t background, tint;
};

// The overlay entry "DebugView": draws every view.
class KWDebugViewControl : public KWDebugWindowBase {
public:
    KWDebugViewControl();
    void Draw() override;
    DBGView* firstView = nullptr;
    DBGView* lastView = nullptr;
    DBGView* currentView = nullptr;
};
extern KWDebugViewControl* g_DebugViewControl;

// The value of a sprite frame: the frame modulo the count, negative frames wrapping.
int32_t DebugView_WrapFrame(int32_t frame, int32_t count);

// The clipboard the sections copy to and paste from (the system's; tests put a double in).
struct DebugViewClipboard {
    bool (*setText)(const char* text);
    bool (*hasText)();
    // A new text (delete[]) or null.
    char* (*getText)();
};
void DebugView_SetClipboard(const DebugViewClipboard* clipboard);
// The clipboard in use (the system's unless a double is set).
const DebugViewClipboard& DebugView_Clipboard();
