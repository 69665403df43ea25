#pragma once
// gif_open, gif_add_surface, gif_save and gif_save_buffer: animated GIFs recorded from surfaces,
// encoded by giflib into a grow buffer.
struct RValue;
class CInstance;

void F_gif_open(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_gif_add_surface(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_gif_save(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_gif_save_buffer(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
