#pragma once
// The built-ins of layers and their elements, in registration order: runs of rows
// ROW(name, argument count) and ALIAS(name, function, argument count) for a second name of a
// function. Each family's unit defines the functions of its runs (F_<name>); Layer_RegisterBuiltins
// registers every run in the order of LAYER_RUNS.
#include <cstdint>

#include "Files/Code/Code_BuiltinFunction.h"

class CRoom;
struct CRoomLayer;
struct LayerElement;

#define LAYER_RUN_PROPERTIES_A(ROW, ALIAS) \
    ROW(layer_get_id, 1) \
    ROW(layer_get_id_at_depth, 1) \
    ROW(layer_get_depth, 1)

#define LAYER_RUN_STRUCTURE_A(ROW, ALIAS) \
    ROW(layer_create, 2) \
    ROW(layer_destroy, 1) \
    ROW(layer_destroy_instances, 1) \
    ROW(layer_add_instance, 2) \
    ROW(layer_has_instance, 2) \
    ROW(layer_set_visible, 2)

#define LAYER_RUN_PROPERTIES_B(ROW, ALIAS) \
    ROW(layer_get_visible, 1) \
    ROW(layer_exists, 1) \
    ROW(layer_x, 2) \
    ROW(layer_y, 2) \
    ROW(layer_get_x, 1) \
    ROW(layer_get_y, 1) \
    ROW(layer_hspeed, 2) \
    ROW(layer_vspeed, 2) \
    ROW(layer_get_hspeed, 1) \
    ROW(layer_get_vspeed, 1) \
    ROW(layer_get_flexpanel_node, 1) \
    ROW(layer_script_begin, 2) \
    ROW(layer_script_end, 2) \
    ROW(layer_shader, 2) \
    ROW(layer_get_script_begin, 1) \
    ROW(layer_get_script_end, 1) \
    ROW(layer_get_shader, 1) \
    ROW(layer_set_target_room, 1) \
    ROW(layer_get_target_room, 0) \
    ROW(layer_reset_target_room, 0) \
    ROW(layer_get_all, 0)

#define LAYER_RUN_STRUCTURE_B(ROW, ALIAS) \
    ROW(layer_get_all_elements, 1)

#define LAYER_RUN_PROPERTIES_C(ROW, ALIAS) \
    ROW(layer_get_name, 1)

#define LAYER_RUN_STRUCTURE_C(ROW, ALIAS) \
    ROW(layer_depth, 2) \
    ROW(layer_get_element_layer, 1) \
    ROW(layer_get_element_type, 1) \
    ROW(layer_element_move, 2)

#define LAYER_RUN_PROPERTIES_D(ROW, ALIAS) \
    ROW(layer_force_draw_depth, 2) \
    ROW(layer_is_draw_depth_forced, 0) \
    ROW(layer_get_forced_depth, 0) \
    ROW(layer_get_type, 1)

#define LAYER_RUN_BACKGROUNDS(ROW, ALIAS) \
    ROW(layer_background_get_id, 1) \
    ROW(layer_background_exists, 2) \
    ROW(layer_background_create, 2) \
    ROW(layer_background_destroy, 1) \
    ROW(layer_background_visible, 2) \
    ROW(layer_background_htiled, 2) \
    ROW(layer_background_vtiled, 2) \
    ROW(layer_background_xscale, 2) \
    ROW(layer_background_yscale, 2) \
    ROW(layer_background_stretch, 2) \
    ROW(layer_background_blend, 2) \
    ROW(layer_background_alpha, 2) \
    ROW(layer_background_index, 2) \
    ROW(layer_background_speed, 2) \
    ROW(layer_background_sprite, 2) \
    ALIAS(layer_background_change, layer_background_sprite, 2) \
    ROW(layer_background_get_visible, 1) \
    ROW(layer_background_get_sprite, 1) \
    ROW(layer_background_get_htiled, 1) \
    ROW(layer_background_get_vtiled, 1) \
    ROW(layer_background_get_xscale, 1) \
    ROW(layer_background_get_yscale, 1) \
    ROW(layer_background_get_stretch, 1) \
    ROW(layer_background_get_blend, 1) \
    ROW(layer_background_get_alpha, 1) \
    ROW(layer_background_get_index, 1) \
    ROW(layer_background_get_speed, 1)

#define LAYER_RUN_SPRITES(ROW, ALIAS) \
    ROW(layer_sprite_get_id, 2) \
    ROW(layer_sprite_exists, 2) \
    ROW(layer_sprite_create, 4) \
    ROW(layer_sprite_destroy, 1) \
    ROW(layer_sprite_change, 2) \
    ROW(layer_sprite_index, 2) \
    ROW(layer_sprite_speed, 2) \
    ROW(layer_sprite_xscale, 2) \
    ROW(layer_sprite_yscale, 2) \
    ROW(layer_sprite_angle, 2) \
    ROW(layer_sprite_blend, 2) \
    ROW(layer_sprite_alpha, 2) \
    ROW(layer_sprite_x, 2) \
    ROW(layer_sprite_y, 2) \
    ROW(layer_sprite_get_sprite, 1) \
    ROW(layer_sprite_get_index, 1) \
    ROW(layer_sprite_get_speed, 1) \
    ROW(layer_sprite_get_xscale, 1) \
    ROW(layer_sprite_get_yscale, 1) \
    ROW(layer_sprite_get_angle, 1) \
    ROW(layer_sprite_get_blend, 1) \
    ROW(layer_sprite_get_alpha, 1) \
    ROW(layer_sprite_get_x, 1) \
    ROW(layer_sprite_get_y, 1)

#define LAYER_RUN_STRUCTURE_D(ROW, ALIAS) \
    ROW(instance_activate_layer, 1) \
    ROW(instance_deactivate_layer, 1)

#define LAYER_RUN_TILEMAPS_A(ROW, ALIAS) \
    ROW(layer_tilemap_get_id, 1) \
    ROW(layer_tilemap_exists, 2) \
    ROW(layer_tilemap_get_colmask, 1) \
    ROW(layer_tilemap_set_colmask, 2) \
    ROW(layer_tilemap_create, 6) \
    ROW(layer_tilemap_destroy, 1) \
    ROW(tilemap_tileset, 2) \
    ROW(tilemap_x, 2) \
    ROW(tilemap_y, 2) \
    ROW(tilemap_set, 4) \
    ROW(tilemap_set_at_pixel, 4)

#define LAYER_RUN_TILESETS(ROW, ALIAS) \
    ROW(tileset_get_texture, 1) \
    ROW(tileset_get_uvs, 1) \
    ROW(tileset_get_name, 1) \
    ROW(tileset_get_info, 1)

#define LAYER_RUN_TILEMAPS_B(ROW, ALIAS) \
    ROW(tilemap_get_tileset, 1) \
    ROW(tilemap_get_tile_width, 1) \
    ROW(tilemap_get_tile_height, 1) \
    ROW(tilemap_get_width, 1) \
    ROW(tilemap_get_height, 1) \
    ROW(tilemap_set_width, 2) \
    ROW(tilemap_set_height, 2) \
    ROW(tilemap_get_x, 1) \
    ROW(tilemap_get_y, 1) \
    ROW(tilemap_get, 3) \
    ROW(tilemap_get_at_pixel, 3) \
    ROW(tilemap_get_cell_x_at_pixel, 3) \
    ROW(tilemap_get_cell_y_at_pixel, 3) \
    ROW(tilemap_clear, 2) \
    ROW(draw_tilemap, 3) \
    ROW(draw_tile, 5) \
    ROW(tilemap_set_global_mask, 1) \
    ROW(tilemap_get_global_mask, 0) \
    ROW(tilemap_set_mask, 2) \
    ROW(tilemap_get_mask, 1) \
    ROW(tilemap_get_frame, 1) \
    ROW(tile_set_empty, 1) \
    ROW(tile_set_index, 2) \
    ROW(tile_set_flip, 2) \
    ROW(tile_set_mirror, 2) \
    ROW(tile_set_rotate, 2) \
    ROW(tile_get_empty, 1) \
    ROW(tile_get_index, 1) \
    ROW(tile_get_flip, 1) \
    ROW(tile_get_mirror, 1) \
    ROW(tile_get_rotate, 1)

#define LAYER_RUN_TILES(ROW, ALIAS) \
    ROW(layer_tile_exists, 2) \
    ROW(layer_tile_create, 8) \
    ROW(layer_tile_destroy, 1) \
    ROW(layer_tile_change, 2) \
    ROW(layer_tile_xscale, 2) \
    ROW(layer_tile_yscale, 2) \
    ROW(layer_tile_blend, 2) \
    ROW(layer_tile_alpha, 2) \
    ROW(layer_tile_x, 2) \
    ROW(layer_tile_y, 2) \
    ROW(layer_tile_region, 5) \
    ROW(layer_tile_visible, 2) \
    ROW(layer_tile_get_sprite, 1) \
    ROW(layer_tile_get_xscale, 1) \
    ROW(layer_tile_get_yscale, 1) \
    ROW(layer_tile_get_blend, 1) \
    ROW(layer_tile_get_alpha, 1) \
    ROW(layer_tile_get_x, 1) \
    ROW(layer_tile_get_y, 1) \
    ROW(layer_tile_get_region, 1) \
    ROW(layer_tile_get_visible, 1)

#define LAYER_RUN_STRUCTURE_E(ROW, ALIAS) \
    ROW(layer_instance_get_instance, 1)

#define LAYER_RUN_SEQUENCES(ROW, ALIAS) \
    ROW(layer_sequence_create, 4) \
    ROW(layer_sequence_destroy, 1) \
    ROW(layer_sequence_exists, 2) \
    ROW(layer_sequence_x, 2) \
    ROW(layer_sequence_y, 2) \
    ROW(layer_sequence_angle, 2) \
    ROW(layer_sequence_xscale, 2) \
    ROW(layer_sequence_yscale, 2) \
    ROW(layer_sequence_alpha, 2) \
    ROW(layer_sequence_blend, 2) \
    ROW(layer_sequence_headpos, 2) \
    ROW(layer_sequence_headdir, 2) \
    ROW(layer_sequence_pause, 1) \
    ROW(layer_sequence_play, 1) \
    ROW(layer_sequence_speedscale, 2) \
    ROW(layer_sequence_get_x, 1) \
    ROW(layer_sequence_get_y, 1) \
    ROW(layer_sequence_get_angle, 1) \
    ROW(layer_sequence_get_xscale, 1) \
    ROW(layer_sequence_get_yscale, 1) \
    ROW(layer_sequence_get_headpos, 1) \
    ROW(layer_sequence_get_headdir, 1) \
    ROW(layer_sequence_get_sequence, 1) \
    ROW(layer_sequence_get_instance, 1) \
    ROW(layer_sequence_is_paused, 1) \
    ROW(layer_sequence_is_finished, 1) \
    ROW(layer_sequence_get_speedscale, 1) \
    ROW(layer_sequence_get_length, 1) \
    ROW(sequence_instance_exists, 1)

#define LAYER_RUN_PARTICLES(ROW, ALIAS) \
    ROW(layer_particle_xscale, 2) \
    ROW(layer_particle_yscale, 2) \
    ROW(layer_particle_angle, 2) \
    ROW(layer_particle_blend, 2) \
    ROW(layer_particle_alpha, 2) \
    ROW(layer_particle_x, 2) \
    ROW(layer_particle_y, 2) \
    ROW(layer_particle_get_id, 2) \
    ROW(layer_particle_get_instance, 1) \
    ROW(layer_particle_get_system, 1) \
    ROW(layer_particle_get_xscale, 1) \
    ROW(layer_particle_get_yscale, 1) \
    ROW(layer_particle_get_angle, 1) \
    ROW(layer_particle_get_blend, 1) \
    ROW(layer_particle_get_alpha, 1) \
    ROW(layer_particle_get_x, 1) \
    ROW(layer_particle_get_y, 1)

#define LAYER_RUN_TEXT(ROW, ALIAS) \
    ROW(layer_text_get_id, 2) \
    ROW(layer_text_exists, 2) \
    ROW(layer_text_create, 5) \
    ROW(layer_text_destroy, 1) \
    ROW(layer_text_x, 2) \
    ROW(layer_text_y, 2) \
    ROW(layer_text_angle, 2) \
    ROW(layer_text_xscale, 2) \
    ROW(layer_text_yscale, 2) \
    ROW(layer_text_blend, 2) \
    ROW(layer_text_alpha, 2) \
    ROW(layer_text_font, 2) \
    ROW(layer_text_xorigin, 2) \
    ROW(layer_text_yorigin, 2) \
    ROW(layer_text_origin, 2) \
    ROW(layer_text_text, 2) \
    ROW(layer_text_halign, 2) \
    ROW(layer_text_valign, 2) \
    ROW(layer_text_charspacing, 2) \
    ROW(layer_text_linespacing, 2) \
    ROW(layer_text_paragraphspacing, 2) \
    ROW(layer_text_framew, 2) \
    ROW(layer_text_frameh, 2) \
    ROW(layer_text_wrap, 2) \
    ROW(layer_text_wrapmode, 2) \
    ROW(layer_text_get_x, 1) \
    ROW(layer_text_get_y, 1) \
    ROW(layer_text_get_xscale, 1) \
    ROW(layer_text_get_yscale, 1) \
    ROW(layer_text_get_angle, 1) \
    ROW(layer_text_get_blend, 1) \
    ROW(layer_text_get_alpha, 1) \
    ROW(layer_text_get_font, 1) \
    ROW(layer_text_get_xorigin, 1) \
    ROW(layer_text_get_yorigin, 1) \
    ROW(layer_text_get_origin, 1) \
    ROW(layer_text_get_text, 1) \
    ROW(layer_text_get_halign, 1) \
    ROW(layer_text_get_valign, 1) \
    ROW(layer_text_get_charspacing, 1) \
    ROW(layer_text_get_linespacing, 1) \
    ROW(layer_text_get_paragraphspacing, 1) \
    ROW(layer_text_get_framew, 1) \
    ROW(layer_text_get_frameh, 1) \
    ROW(layer_text_get_wrap, 1) \
    ROW(layer_text_get_wrapmode, 1)

#define LAYER_RUNS(ROW, ALIAS)                                                                                    \
    LAYER_RUN_PROPERTIES_A(ROW, ALIAS) \
    LAYER_RUN_STRUCTURE_A(ROW, ALIAS) \
    LAYER_RUN_PROPERTIES_B(ROW, ALIAS) \
    LAYER_RUN_STRUCTURE_B(ROW, ALIAS) \
    LAYER_RUN_PROPERTIES_C(ROW, ALIAS) \
    LAYER_RUN_STRUCTURE_C(ROW, ALIAS) \
    LAYER_RUN_PROPERTIES_D(ROW, ALIAS) \
    LAYER_RUN_BACKGROUNDS(ROW, ALIAS) \
    LAYER_RUN_SPRITES(ROW, ALIAS) \
    LAYER_RUN_STRUCTURE_D(ROW, ALIAS) \
    LAYER_RUN_TILEMAPS_A(ROW, ALIAS) \
    LAYER_RUN_TILESETS(ROW, ALIAS) \
    LAYER_RUN_TILEMAPS_B(ROW, ALIAS) \
    LAYER_RUN_TILES(ROW, ALIAS) \
    LAYER_RUN_STRUCTURE_E(ROW, ALIAS) \
    LAYER_RUN_SEQUENCES(ROW, ALIAS) \
    LAYER_RUN_PARTICLES(ROW, ALIAS) \
    LAYER_RUN_TEXT(ROW, ALIAS)

#define LAYER_DECLARE_ROW(name, count) void F_##name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
#define LAYER_DECLARE_ALIAS(name, function, count)
LAYER_RUNS(LAYER_DECLARE_ROW, LAYER_DECLARE_ALIAS)
#undef LAYER_DECLARE_ROW
#undef LAYER_DECLARE_ALIAS

// Registers the 253 names.
void Layer_RegisterBuiltins();

// Shared by the families: a layer argument of the room acted on. A string names a layer
// (case-insensitive, first in list order; a layer without a name never matches); any other value
// is a layer reference or a plain id. Null when the room has no such layer.
CRoomLayer* Layer_FromArgument(CRoom* room, const RValue* args, int32_t i);
constexpr int32_t LAYER_REF_TAG = 0x8000006;
// The argument count; false after raising the message.
bool Layer_CountIs(int argc, int expected, const char* message);
// The common frame of the layer built-ins after the preset: the count (no check without a
// message), the room acted on, the layer of argument 0. A miss warns when a warning is given
// (only with a room).
CRoomLayer* Layer_Frame(int argc, int expected, const char* countMessage, const RValue* args, const char* warning);

// The element of argument 0 in the room acted on when its kind word is exactly `kind` (an
// element waiting for removal fails); null otherwise. The element found becomes the room's
// last-found element.
LayerElement* Layer_ElementArgument(const RValue* args, int32_t kind);
// The common frame of the element families: the result preset, the count checked against
// "<name>() - wrong number of arguments" (count < 0: no check), the result reset to the miss
// value, then the element of argument 0 of the kind. Null on any miss.
LayerElement* Layer_ElementFrame(RValue& result, const char* name, int argc, int count, const RValue* args,
                                 int32_t kind, double preset, double miss);
template <typename T>
T* Layer_ElementFrameAs(RValue& result, const char* name, int argc, int count, const RValue* args, int32_t kind,
                        double preset, double miss) {
    return static_cast<T*>(Layer_ElementFrame(result, name, argc, count, args, kind, preset, miss));
}
// The first element of the layer with the id decides whether it is of the kind.
bool Layer_HoldsAs(const CRoomLayer* layer, int32_t id, int32_t kind);
// The first element of the layer whose name matches (case-insensitive) decides: its id when it
// is of the kind, else -1.
int32_t Layer_NamedElementId(const CRoomLayer* layer, const char* name, int32_t kind);
// Removes any element of the id, whatever its kind: in the current room it waits for the end of
// the phase, another room loses it at once.
void Layer_DestroyElementById(int32_t id);
// The shared forms of <family>_destroy (element id), <family>_exists (layer, element id: real 1
// when the layer's first element of that id is of the kind) and <family>_get_id (layer, name:
// the id when the layer's first element of that name is of the kind, else real -1).
void Layer_DestroyBuiltin(RValue& result, const char* name, int argc, const RValue* args);
void Layer_ExistsBuiltin(RValue& result, const char* name, int argc, const RValue* args, int32_t kind);
void Layer_NamedIdBuiltin(RValue& result, const char* name, int argc, const RValue* args, int32_t kind);
// The layer of argument 0 for the creating built-ins, after the count check: the room acted on
// (none: null without a message unless `noRoomFails`) and its layer; no layer raises `miss`.
CRoomLayer* Layer_CreateTarget(int argc, int count, const char* countMessage, const RValue* args, const char* miss,
                               bool noRoomFails, CRoom** room);
// Colours are kept as stored and read back unsigned.
inline double Layer_Colour(int32_t colour) { return static_cast<double>(static_cast<uint32_t>(colour)); }

#define LAYER_BUILTIN(name)                                                                                       \
    void F_##name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self,                             \
                  [[maybe_unused]] CInstance* other, [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)
