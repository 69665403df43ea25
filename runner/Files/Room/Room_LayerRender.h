#pragma once
// The layer renderer and the Draw-event passes over layers. Each pass visits the running
// room's visible layers from the largest depth to the smallest, selected by a layer-kind mask
// (3: room layers and view-space UI layers, 4: screen-space UI layers), and wraps each layer in
// its view-space set-up, effect hooks, shader and begin and end scripts. The renderer draws the
// elements by kind and performs the main Draw event; the event passes perform the other Draw
// events on the layers' instances. Culling uses g_VisibleRect (Room_Draw.h). Main thread only.
#include <cstdint>

class CBackground;
struct CRoomLayer;
struct LayerElement;
struct ParticleElement;
struct RValue;
struct TilemapElement;

// Draws the visible layers whose kind is in the mask; `rect` becomes g_VisibleRect.
void DrawLayers(const float rect[4], int32_t mask);
// A background element: its sprite tiled or stretched over the visible area, or without a
// sprite a colour fill of the whole target.
void Layer_DrawBackground(const float rect[4], CRoomLayer* layer, LayerElement* element);
// Draws a tilemap's cells. With a layer the position is the element's plus the layer offset;
// without one (draw_tilemap) cell (0, 0) goes at (x, y) and the depth is the one given.
void Tilemap_Draw(const CRoomLayer* layer, TilemapElement* element, float x, float y, float depth);
// Draws one tile word of a tile set at (x, y): the global mask applied, the frame taken modulo
// the tile set's frame count, mirror, flip and rotate honoured; the draw colour and alpha.
void Tile_DrawFromTileSet(const CBackground* tileSet, uint32_t tile, int32_t frame, float x, float y, float depth);
// The point of a rectangle (x0, y0, x1, y1) that an alignment code 0..8 names (column code % 3,
// row code / 3: start, centre, end), plus (dx, dy); (dx, dy) alone for another code.
void Layer_GetElementAnchor(float out[2], const float rect[4], float dx, float dy, int32_t alignment);

// A Draw event other than the main one on the instances of the visible layers in the mask.
void Layer_PerformDrawEvent(const float rect[4], int32_t type, int32_t subtype, int32_t mask);
// The Pre-Draw event on the instances of every visible layer; with `clear` the back buffer is
// cleared with the window colour before the first event performed. True when it cleared.
bool Layer_PerformPreDraw(const float rect[4], int32_t type, int32_t subtype, bool clear);
// A layer's begin or end script (a method, or a script index; -1 none), with event_object the
// layer id and event_type/event_number the pass's event.
void Layer_RunScript(int32_t layerId, const RValue* script, int32_t type, int32_t subtype);
// "layer_begin" or "layer_end" of the layer's enabled effect.
void Layer_CallEffectMethod(CRoomLayer* layer, const char* method, int32_t type, int32_t subtype);
// shader_set with the id unless it is -1.
void Layer_ApplyShader(int32_t shader);

// An instance's Draw event, or without one the default drawing of its sprite.
class CInstance;
void Layer_DrawInstanceContent(CInstance* instance);

// Elements drawn by their own units: particle systems (the particle unit), text items
// (Room_LayerTextDraw) and sequences (Room_LayerSequenceDraw).
void Layer_DrawParticleSystem(ParticleElement* element);
void Layer_DrawText(const float rect[4], CRoomLayer* layer, LayerElement* element);
void Layer_DrawSequence(const float rect[4], CRoomLayer* layer, LayerElement* element);
