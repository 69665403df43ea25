#pragma once
// What ref_create and the dbg_ built-ins ask of the debug overlay: its table of debug references
// (g_DbgRefs) and their creation, the user views with their sections and controls, and the font
// requests. Views, sections and controls are handed out as opaque pointers that scripts keep as
// pointer values; a reference is an index into the table. The overlay installs its
// implementation when it starts; until one is installed nothing is created. Main thread only.
#include <cstdint>

struct RValue;
class VXObjectBase;


class DebugViewServices {
public:
    virtual ~DebugViewServices() = default;

    // ---- Debug references: each creator answers the new entry's index ----
    // The number of entries of g_DbgRefs: valid indices are 0 .. count - 1.
    virtual int32_t DbgRef_Count() = 0;
    // A variable (slot) of an object, optionally one element; named after the variable, then
    // "@" and the index when there is one. The object is held weakly.
    virtual int32_t DbgRef_Create(const char* name, VXObjectBase* object, int32_t slot, int32_t index) = 0;
    // The variable's element chosen by the value of another reference.
    virtual int32_t DbgRef_CreateChild(const char* name, VXObjectBase* object, int32_t slot, int32_t indexRef) = 0;
    // A member (slot, optional element) of the struct the parent designates.
    virtual int32_t DbgRef_Member(int32_t parent, int32_t slot, int32_t index) = 0;
    // Element index of the parent's array, or the parent's value itself with ARRAY_INDEX_NONE.
    virtual int32_t DbgRef_Index(int32_t parent, int32_t index) = 0;
    // The element of the parent's array chosen by the child's value.
    virtual int32_t DbgRef_Join(int32_t parent, int32_t child) = 0;

    // ---- Views, sections and controls ----
    // Each creator makes the overlay and its user-view window visible and answers the new
    // object, or null for a reference index outside the table. A null label means the
    // reference's display name. Controls go into the current section of the current view (a
    // "Default" view and section are made when there is none); a new view becomes current.
    virtual void* DebugView_Create(const char* name, bool visible, int32_t x, int32_t y, int32_t width,
                                   int32_t height) = 0;
    virtual void* DebugView_AddSection(const char* name, bool open) = 0;
    virtual void* DebugView_AddButton(const char* label, int32_t ref, int32_t width, int32_t height) = 0;
    // Colours are 0xAABBGGRR; a width or part size below 1 means the frame's own size.
    virtual void* DebugView_AddSpriteButton(int32_t functionRef, int32_t spriteRef, int32_t frameRef, int32_t width,
                                            int32_t height, int32_t xOffset, int32_t yOffset, int32_t partWidth,
                                            int32_t partHeight, uint32_t background, uint32_t tint) = 0;
    virtual void* DebugView_AddCheckBox(const char* label, int32_t ref) = 0;
    virtual void* DebugView_AddColour(const char* label, int32_t ref) = 0;
    virtual void* DebugView_AddWatch(const char* label, int32_t ref) = 0;
    // A step below 0 moves the slider freely.
    virtual void* DebugView_AddSlider(const char* label, int32_t ref, double minimum, double maximum, double step) = 0;
    virtual void* DebugView_AddSliderInt(const char* label, int32_t ref, double minimum, double maximum,
                                         double step) = 0;
    // The specifier: comma-separated "name:value" or "name" items.
    virtual void* DebugView_AddDropDown(const char* label, int32_t ref, const char* specifier) = 0;
    // count names and count values, copied by the control.
    virtual void* DebugView_AddDropDownFromArrays(const char* label, int32_t ref, int32_t count,
                                                  const char* const* names, const RValue* values) = 0;
    // ref -1: a fixed text (the label) without a reference.
    virtual void* DebugView_AddText(const char* label, int32_t ref) = 0;
    virtual void* DebugView_AddTextSeparator(const char* label, int32_t ref, int32_t alignment) = 0;
    // The type's first letter: "d" or "i" integer, "f", "g" or "r" real, else string.
    virtual void* DebugView_AddTextInput(const char* label, int32_t ref, const char* type) = 0;
    virtual void* DebugView_AddSprite(const char* label, int32_t spriteRef, int32_t frameRef, int32_t width,
                                      int32_t height) = 0;
    virtual void* DebugView_AddSameLine() = 0;
    // The lookups search the lists as they are: an object not found answers false.
    virtual bool DebugView_Delete(void* view) = 0;
    virtual bool DebugView_Exists(void* view) = 0;
    virtual bool DebugView_SetView(void* view) = 0;
    virtual bool DebugView_DeleteSection(void* section) = 0;
    virtual bool DebugView_SectionExists(void* section) = 0;
    virtual bool DebugView_SetSection(void* section) = 0;
    virtual bool DebugView_DeleteControl(void* control) = 0;
    virtual bool DebugView_ControlExists(void* control) = 0;

    // ---- The overlay ----
    // Queues a font file (a MemoryManager block the overlay takes over and frees) for the next
    // frame's font atlas; glyph-range sets 0..7, any other value the default set.
    virtual void DebugOverlay_AddFontGlyphs(void* data, int32_t length, int32_t size, int32_t rangeSet) = 0;
};

// The installed implementation; null before the overlay starts.
DebugViewServices* DebugView_Services();
// Installs (or, with null, removes) the implementation; the caller keeps it alive meanwhile.
void DebugView_InstallServices(DebugViewServices* services);
