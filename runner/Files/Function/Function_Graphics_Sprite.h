#pragma once
// The sprite drawing built-ins (draw_self, the draw_sprite family and sprite_get_uvs, registered
// in the "Graphic.." group's lists; sphere_is_visible) and the typed entries compiled code calls
// without the dispatcher.
#include <cstdint>

class CInstance;
struct RValue;

// sphere_is_visible, a row of the "Game.." group.
void F_sphere_is_visible(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

void Fast_draw_self(CInstance* self);
void Fast_draw_sprite(CInstance* self, int32_t sprite, float subimg, float x, float y);
void Fast_draw_sprite_ext(CInstance* self, int32_t sprite, float subimg, float x, float y, float xscale, float yscale,
                          float rot, int32_t colour, float alpha);
void Fast_draw_sprite_part(CInstance* self, int32_t sprite, float subimg, float left, float top, float width,
                           float height, float x, float y);
void Fast_sprite_get_texture(RValue* result, int32_t sprite, int32_t frame);
