// The runner's entry with the room-drawing replay game registered by name, run on a virtual
// clock so that every frame's time is the same on every run. Every presented back buffer is
// hashed (64-bit FNV-1a over its rows, one running hash for the whole run); at exit the number
// of frames and the hash are printed.
#include <cinttypes>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_String.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Dispatch.h"
#include "ReplayGame.h"
#include "host/gpu/Display.h"
#include "runner/TestGameRunner.h"

namespace {

using namespace replay;

uint64_t g_Hash = 14695981039346656037ull;
int32_t g_Presents = 0;

void OnPresent(void*, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t pitch) {
    for (uint32_t y = 0; y < height; ++y)
        for (const uint8_t *p = pixels + size_t(y) * pitch, *end = p + size_t(width) * 4; p != end; ++p)
            g_Hash = (g_Hash ^ *p) * 1099511628211ull;
    ++g_Presents;
}

// A built-in called for its effect alone.
void Call(BuiltinReference& ref, CInstance* self, std::initializer_list<const RValue*> args) {
    RValue result = CallNamed(ref, self, args);
    RValue_Release(&result);
}

void WalkerCreate(CInstance* self, CInstance*) {
    self->SetSpeed(2.5f);
    self->SetDirection(30);
}

// Bounces off the room's edges.
void WalkerStep(CInstance* self, CInstance*) {
    if (self->x < 8 || self->x > kRoomWidth - 8) self->SetHSpeed(-self->hspeed);
    if (self->y < 8 || self->y > kRoomHeight - 8) self->SetVSpeed(-self->vspeed);
}

// Turns and grows, so its sprite takes the transformed drawing path.
void SpinnerStep(CInstance* self, CInstance*) {
    self->SetImageAngle(self->image_angle + 3);
    self->SetImageXScale(1.5f + 0.5f * float(int32_t(self->image_angle) % 90) / 90.0f);
}

void FramedCreate(CInstance* self, CInstance*) { self->SetHSpeed(-1); }

// draw_self(); draw_rectangle(x - 10, y - 10, x + 9, y + 9, true)
void FramedDraw(CInstance* self, CInstance*) {
    static BuiltinReference drawSelf{"draw_self", -1}, rectangle{"draw_rectangle", -1};
    Call(drawSelf, self, {});
    RValue x1 = Number(self->x - 10), y1 = Number(self->y - 10), x2 = Number(self->x + 9), y2 = Number(self->y + 9),
           outline = Number(1);
    Call(rectangle, self, {&x1, &y1, &x2, &y2, &outline});
}

int32_t g_Steps = 0;

double CallNumber(BuiltinReference& ref, CInstance* self, std::initializer_list<const RValue*> args) {
    RValue result = CallNamed(ref, self, args);
    double value = RValue_ToReal(&result);
    RValue_Release(&result);
    return value;
}

// var star = layer_sprite_get_id("Assets", "star");
// layer_sprite_angle(star, 30 + 4 * steps); layer_sprite_x(star, 90 + steps mod 40);
// layer_background_blend(layer_background_get_id("Fill"), make_colour_rgb(32 + steps mod 64, 48, 64))
void ChangeElements(CInstance* self) {
    static BuiltinReference spriteId{"layer_sprite_get_id", -1}, angle{"layer_sprite_angle", -1},
        x{"layer_sprite_x", -1}, backgroundId{"layer_background_get_id", -1}, blend{"layer_background_blend", -1};
    RValue assets = {}, starName = {}, fill = {};
    RValue_InitString(&assets, "Assets");
    RValue_InitString(&starName, "star");
    RValue_InitString(&fill, "Fill");
    RValue star = Number(CallNumber(spriteId, self, {&assets, &starName}));
    RValue turn = Number(30 + 4 * g_Steps), along = Number(90 + g_Steps % 40);
    Call(angle, self, {&star, &turn});
    Call(x, self, {&star, &along});
    RValue background = Number(CallNumber(backgroundId, self, {&fill}));
    RValue colour = Number((32 + g_Steps % 64) | 48 << 8 | 64 << 16);
    Call(blend, self, {&background, &colour});
    for (RValue* text : {&assets, &starName, &fill}) RValue_Release(text);
}

void ControllerStep(CInstance* self, CInstance*) {
    ChangeElements(self);
    if (++g_Steps == kFrames) Command_GameEnd();
}

// draw_set_colour(c_navy); draw_rectangle(4, 4, 120, 22, false);
// draw_set_colour(c_white); draw_text(8, 6, "frame " + string(steps))
void ControllerDrawGui(CInstance* self, CInstance*) {
    static BuiltinReference colour{"draw_set_colour", -1}, rectangle{"draw_rectangle", -1}, text{"draw_text", -1};
    RValue navy = Number(0x800000), white = Number(0xFFFFFF), x1 = Number(4), y1 = Number(4), x2 = Number(120),
           y2 = Number(22), filled = Number(0), tx = Number(8), ty = Number(6), line = {};
    Call(colour, self, {&navy});
    Call(rectangle, self, {&x1, &y1, &x2, &y2, &filled});
    Call(colour, self, {&white});
    RValue_InitString(&line, ("frame " + std::to_string(g_Steps)).c_str());
    Call(text, self, {&tx, &ty, &line});
    RValue_Release(&line);
}

CompiledFunctionEntry g_Table[ROW_COUNT] = {
    {"kwl_Object_obj_walker_Create_0", {.event = WalkerCreate}, nullptr},
    {"kwl_Object_obj_walker_Step_0", {.event = WalkerStep}, nullptr},
    {"kwl_Object_obj_spinner_Step_0", {.event = SpinnerStep}, nullptr},
    {"kwl_Object_obj_framed_Create_0", {.event = FramedCreate}, nullptr},
    {"kwl_Object_obj_framed_Draw_0", {.event = FramedDraw}, nullptr},
    {"kwl_Object_obj_controller_Step_0", {.event = ControllerStep}, nullptr},
    {"kwl_Object_obj_controller_Draw_64", {.event = ControllerDrawGui}, nullptr},
};

}  // namespace

int main(int argc, char** argv) {
    host::gpu::setPresentObserver(OnPresent, nullptr);
    const int status = RunTestGameOnVirtualClock(g_Table, ROW_COUNT, argc, argv);
    std::printf("replay: %d frames, hash %016" PRIx64 "\n", g_Presents, g_Hash);
    return status;
}
