#pragma once
// The workers behind the dbg_ built-ins: views, sections and controls made, found, made current
// and deleted. References are g_DbgRefs indices; a creator given an index outside the table
// makes nothing and answers null. Every creation shows the overlay with its "DebugView" entry
// (window mask OR 0x40000100). Main thread only.
#include <cstdint>

struct RValue;
class DBGView;
class DBGSection;
class DBGControl;

DBGView* DebugView_Create(const char* name, bool visible, int32_t x, int32_t y, int32_t width, int32_t height);
DBGSection* DebugView_AddSection(const char* name, bool open);
// Appends to the current section of the current view, making a "Default" view and section
// when there is none.
void DebugView_AddControl(DBGControl* control);

DBGControl* DebugView_AddButton(const char* label, int32_t ref, int32_t width, int32_t height);
DBGControl* DebugView_AddCheckBox(const char* label, int32_t ref);
DBGControl* DebugView_AddColour(const char* label, int32_t ref);
DBGControl* DebugView_AddDropDown(const char* label, int32_t ref, const char* specifier);
DBGControl* DebugView_AddDropDownFromArrays(const char* label, int32_t ref, int32_t count, const char* const* names,
                                            const RValue* values);
DBGControl* DebugView_AddSameLine();
DBGControl* DebugView_AddSlider(const char* label, int32_t ref, double minimum, double maximum, double step);
DBGControl* DebugView_AddSliderInt(const char* label, int32_t ref, double minimum, double maximum, double step);
DBGControl* DebugView_AddSprite(const char* label, int32_t spriteRef, int32_t frameRef, int32_t width, int32_t height);
DBGControl* DebugView_AddSpriteButton(int32_t functionRef, int32_t spriteRef, int32_t frameRef, int32_t width,
                                      int32_t height, int32_t regionX, int32_t regionY, int32_t regionWidth,
                                      int32_t regionHeight, uint32_t background, uint32_t tint);
// ref -1 (or outside the table): a fixed text.
DBGControl* DebugView_AddText(const char* label, int32_t ref);
// Alignment kind: 1 centre, 2 right, anything else left.
DBGControl* DebugView_AddTextSeparator(const char* label, int32_t ref, int32_t alignmentKind);
DBGControl* DebugView_AddTextInput(const char* label, int32_t ref, const char* type);
DBGControl* DebugView_AddWatch(const char* label, int32_t ref);

// The lookups search the lists as they are and never follow a pointer not found there.
bool DebugView_Exists(const void* view);
bool DebugView_SectionExists(const void* section);
bool DebugView_ControlExists(const void* control);
bool DebugView_SetView(void* view);
bool DebugView_SetSection(void* section);
bool DebugView_Delete(void* view);
bool DebugView_DeleteSection(void* section);
bool DebugView_DeleteControl(void* control);

// The "Views" menu: one checkable item per view.
void DebugView_DrawMenuItems();
// Installs the overlay as the dbg_ built-ins' services unless others are installed.
void DebugView_InstallOverlayServices();
