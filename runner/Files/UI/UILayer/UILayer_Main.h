#pragma once
// The list of UI layers and their life with the runner: built from the UILR chunk at load and
// at a restart, attached to the room at the first room start of a game, laid out by every view
// and the GUI pass, looked up by the layer and flex-panel built-ins, destroyed at game end.
#include <cstdint>
#include <vector>

#include "Files/UI/UILayer/UILayer_Class.h"

struct CRoomLayer;
class IBuffer;

extern std::vector<kw::uilayer::UILayer*> g_UILayers; // owned, in chunk order
extern bool g_UILayersLaidOut;
// The depth the next element read from the chunk receives: 10, 20, ... within a layer.
extern int32_t g_UILayerNextElementOrder;

// The chunk body (kept for restarts); length and image give the reader its bounds.
struct UILayerChunk {
    const uint8_t* body = nullptr;
    uint32_t length = 0;
    const uint8_t* image = nullptr; // the data file: offsets count from here
    uint32_t imageSize = 0;
};
extern UILayerChunk g_UILayerChunk;

// The chunk dispatcher's reader: checks the whole chunk, then builds the layers. False (the
// load fails as damaged) when an offset, count or string leaves the file or the tree loops.
bool UILayer_LoadChunk(const uint8_t* body, uint32_t length, const uint8_t* image);
// Builds the layers again from the kept chunk (game restart).
void UILayer_CreateAll();
void UILayer_DestroyAll();
// Every layer laid out in the rectangle for one region (2 the views, 4 the GUI pass).
void UILayer_LayoutAll(float x0, float y0, float x1, float y1, int32_t region);
// First room start of a game: room layers for every UI layer, then the first layout.
void UILayer_LayoutAllForRoom();
kw::uilayer::Rect UILayer_GetDisplayRect();
kw::uilayer::UILayer* UILayer_FindByLayer(const CRoomLayer* layer);
kw::uilayer::UILayer* UILayer_FindByName(const char* name);
// The UI layers' section of the debugger's symbol information.
void UILayer_WriteDebugInfo(IBuffer* buffer, int32_t first);
