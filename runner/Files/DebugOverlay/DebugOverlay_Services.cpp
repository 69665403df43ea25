// The overlay as the services the dbg_ built-ins and ref_create call.
#include "Files/UI/DebugView_Services.h"

#include "Files/DebugOverlay/DbgRef.h"
#include "Files/DebugOverlay/DebugOverlay_Main.h"
#include "Files/DebugOverlay/DebugView_Main.h"

namespace {

class OverlayServices final : public DebugViewServices {
public:
    int32_t DbgRef_Count() override { return ::DbgRef_Count(); }
    int32_t DbgRef_Create(const char* name, VXObjectBase* object, int32_t slot, int32_t index) override {
        return ::DbgRef_Create(name, object, slot, index);
    }
    int32_t DbgRef_CreateChild(const char* name, VXObjectBase* object, int32_t slot, int32_t indexRef) override {
        return ::DbgRef_CreateIndexedBy(name, object, slot, indexRef);
    }
    int32_t DbgRef_Member(int32_t parent, int32_t slot, int32_t index) override {
        return ::DbgRef_Member(parent, slot, index);
    }
    int32_t DbgRef_Index(int32_t parent, int32_t index) override { return ::DbgRef_Index(parent, index); }
    int32_t DbgRef_Join(int32_t parent, int32_t child) override { return ::DbgRef_Join(parent, child); }

    void* DebugView_Create(const char* name, bool visible, int32_t x, int32_t y, int32_t width, int32_t height) override {
        return ::DebugView_Create(name, visible, x, y, width, height);
    }
    void* DebugView_AddSection(const char* name, bool open) override { return ::DebugView_AddSection(name, open); }
    void* DebugView_AddButton(const char* label, int32_t ref, int32_t width, int32_t height) override {
        return ::DebugView_AddButton(label, ref, width, height);
    }
    void* DebugView_AddSpriteButton(int32_t functionRef, int32_t spriteRef, int32_t frameRef, int32_t width,
                                    int32_t height, int32_t xOffset, int32_t yOffset, int32_t partWidth,
                                    int32_t partHeight, uint32_t background, uint32_t tint) override {
        return ::DebugView_AddSpriteButton(functionRef, spriteRef, frameRef, width, height, xOffset, yOffset, partWidth,
                                           partHeight, background, tint);
    }
    void* DebugView_AddCheckBox(const char* label, int32_t ref) override { return ::DebugView_AddCheckBox(label, ref); }
    void* DebugView_AddColour(const char* label, int32_t ref) override { return ::DebugView_AddColour(label, ref); }
    void* DebugView_AddWatch(const char* label, int32_t ref) override { return ::DebugView_AddWatch(label, ref); }
    void* DebugView_AddSlider(const char* label, int32_t ref, double minimum, double maximum, double step) override {
        return ::DebugView_AddSlider(label, ref, minimum, maximum, step);
    }
    void* DebugView_AddSliderInt(const char* label, int32_t ref, double minimum, double maximum, double step) override {
        return ::DebugView_AddSliderInt(label, ref, minimum, maximum, step);
    }
    void* DebugView_AddDropDown(const char* label, int32_t ref, const char* specifier) override {
        return ::DebugView_AddDropDown(label, ref, specifier);
    }
    void* DebugView_AddDropDownFromArrays(const char* label, int32_t ref, int32_t count, const char* const* names,
                                          const RValue* values) override {
        return ::DebugView_AddDropDownFromArrays(label, ref, count, names, values);
    }
    void* DebugView_AddText(const char* label, int32_t ref) override { return ::DebugView_AddText(label, ref); }
    void* DebugView_AddTextSeparator(const char* label, int32_t ref, int32_t alignment) override {
        return ::DebugView_AddTextSeparator(label, ref, alignment);
    }
    void* DebugView_AddTextInput(const char* label, int32_t ref, const char* type) override {
        return ::DebugView_AddTextInput(label, ref, type);
    }
    void* DebugView_AddSprite(const char* label, int32_t spriteRef, int32_t frameRef, int32_t width,
                              int32_t height) override {
        return ::DebugView_AddSprite(label, spriteRef, frameRef, width, height);
    }
    void* DebugView_AddSameLine() override { return ::DebugView_AddSameLine(); }
    bool DebugView_Delete(void* view) override { return ::DebugView_Delete(view); }
    bool DebugView_Exists(void* view) override { return ::DebugView_Exists(view); }
    bool DebugView_SetView(void* view) override { return ::DebugView_SetView(view); }
    bool DebugView_DeleteSection(void* section) override { return ::DebugView_DeleteSection(section); }
    bool DebugView_SectionExists(void* section) override { return ::DebugView_SectionExists(section); }
    bool DebugView_SetSection(void* section) override { return ::DebugView_SetSection(section); }
    bool DebugView_DeleteControl(void* control) override { return ::DebugView_DeleteControl(control); }
    bool DebugView_ControlExists(void* control) override { return ::DebugView_ControlExists(control); }
    void DebugOverlay_AddFontGlyphs(void* data, int32_t length, int32_t size, int32_t rangeSet) override {
        ::DebugOverlay_AddFontGlyphs(data, length, size, rangeSet);
    }
};

OverlayServices g_OverlayServices;

}  // namespace

void DebugView_InstallOverlayServices() {
    if (!DebugView_Services()) DebugView_InstallServices(&g_OverlayServices);
}
