// The demo game's logic, written as compiled game code is: one function per object event,
// bound to the objects of the data file by name. Movers start moving when created and bounce
// off walls; the paddle reports the ball it meets; the patrol walks its path round and round;
// the player walks with the arrow keys and stops at walls; the controller throws in an extra
// ball for a while, plays a tone as the game starts, loads the chimes' audio group when space is
// pressed and plays a chime once the group is loaded. The controller's Draw event writes a title in
// the data file's font and the room's name in the runner's default font.
#include "demo/DemoGame.h"

#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Dispatch.h"
#include "Files/Runner/Runner_CompiledCode.h"
#include "Files/Support/Support_Data_Structures.h"

#include <initializer_list>
#include <string>

namespace {

// A built-in called by name as compiled code calls it; its index is found on first use.
void CallNamed(BuiltinReference& ref, CInstance* self, RValue* result, std::initializer_list<const RValue*> args) {
    if (ref.index < 0) Function_Find(ref.name, &ref.index);
    CallBuiltin(ref, self, self, result, args);
}
RValue Number(double d) {
    RValue v = {};
    RValue_InitReal(&v, d);
    return v;
}

void kwl_Object_obj_mover_Create_0(CInstance* self, CInstance*) {
    self->SetSpeed(2);
    self->SetDirection(45);
}

// The left stick of every connected pad pushes the movers along, four pixels a step at full
// deflection: x += gamepad_axis_value(pad, gp_axislh) * 4, likewise y with gp_axislv.
void PushWithPads(CInstance* self) {
    static BuiltinReference count{"gamepad_get_device_count", -1}, connected{"gamepad_is_connected", -1},
        axis{"gamepad_axis_value", -1};
    for (BuiltinReference* ref : {&count, &connected, &axis})
        if (ref->index < 0) Function_Find(ref->name, &ref->index);
    RValue result = {}, pad = {}, code = {};
    CallBuiltin(count, self, self, &result, {});
    int32_t pads = RValue_AsInt32(&result);
    for (int32_t i = 0; i < pads; ++i) {
        RValue_InitReal(&pad, i);
        CallBuiltin(connected, self, self, &result, {&pad});
        if (RValue_ToReal(&result) == 0) continue;
        RValue_InitReal(&code, 32785);  // gp_axislh
        CallBuiltin(axis, self, self, &result, {&pad, &code});
        float dx = float(4.0 * RValue_ToReal(&result));
        RValue_InitReal(&code, 32786);  // gp_axislv
        CallBuiltin(axis, self, self, &result, {&pad, &code});
        float dy = float(4.0 * RValue_ToReal(&result));
        self->SetPosition(self->x + dx, self->y + dy);
    }
}

void kwl_Object_obj_mover_Step_0(CInstance* self, CInstance*) {
    PushWithPads(self);
    if (self->x < 0 || self->x > 640) self->SetHSpeed(-self->hspeed);
    if (self->y < 0 || self->y > 480) self->SetVSpeed(-self->vspeed);
    // if (place_meeting(x + hspeed, y, obj_wall)) hspeed = -hspeed
    static BuiltinReference placeMeeting{"place_meeting", -1};
    RValue result = {}, x = Number(self->x + self->hspeed), y = Number(self->y), wall = Number(demo::OBJ_WALL);
    CallNamed(placeMeeting, self, &result, {&x, &y, &wall});
    if (RValue_ToReal(&result) != 0) self->SetHSpeed(-self->hspeed);
}

void kwl_Object_obj_ball_Collision_obj_wall(CInstance* self, CInstance*) { self->SetDirection(self->direction + 180); }

void kwl_Object_obj_paddle_Collision_obj_ball(CInstance* self, CInstance* other) {
    g_OutputConsole.Output("paddle %d met ball %d\n", self->id, other->id);
}

void kwl_Object_obj_patrol_Create_0(CInstance* self, CInstance*) {
    // path_start(pth_patrol, 3, path_action_restart, false)
    self->StartPath(demo::PTH_PATROL, 3, 1, 0, true, 1);
}

void kwl_Object_obj_patrol_Other_8(CInstance* self, CInstance*) {
    g_OutputConsole.Output("patrol %d finished a lap\n", self->id);
}

// The player walks while an arrow key is held (the keyboard event of that key fires every
// step), sliding along walls: move_and_collide(dx, dy, obj_wall).
void MovePlayer(CInstance* self, float dx, float dy) {
    static BuiltinReference moveAndCollide{"move_and_collide", -1};
    RValue result = {}, x = Number(dx), y = Number(dy), wall = Number(demo::OBJ_WALL);
    CallNamed(moveAndCollide, self, &result, {&x, &y, &wall});
    RValue_Release(&result);
    g_OutputConsole.Output("player %d at %g, %g\n", self->id, double(self->x), double(self->y));
}

void kwl_Object_obj_player_Keyboard_37(CInstance* self, CInstance*) { MovePlayer(self, -4, 0); }
void kwl_Object_obj_player_Keyboard_38(CInstance* self, CInstance*) { MovePlayer(self, 0, -4); }
void kwl_Object_obj_player_Keyboard_39(CInstance* self, CInstance*) { MovePlayer(self, 4, 0); }
void kwl_Object_obj_player_Keyboard_40(CInstance* self, CInstance*) { MovePlayer(self, 0, 4); }

// The persistent controller reports each frame until drawing lands, then moves on: to the
// second room after a while, and from there to the end of the game.
void kwl_Object_obj_controller_Step_0(CInstance* self, CInstance*) {
    static int32_t frames = 0;
    // An extra ball from frame 5 to frame 20: instance_create_depth(160, 100, 0, obj_ball), then
    // instance_destroy(that ball).
    static BuiltinReference create{"instance_create_depth", -1}, destroy{"instance_destroy", -1};
    static RValue extra = {};
    if (frames == 5) {
        RValue x = Number(160), y = Number(100), depth = Number(0), ball = Number(demo::OBJ_BALL);
        CallNamed(create, self, &extra, {&x, &y, &depth, &ball});
    } else if (frames == 20) {
        RValue none = {};
        CallNamed(destroy, self, &none, {&extra});
    }
    int32_t count = g_CurrentRoom ? g_CurrentRoom->active.count : 0;
    g_OutputConsole.Output("frame %d: room %s, %d instances\n", frames, Room_GetName(g_CurrentRoomIndex), count);
    ++frames;
    if (frames == demo::DEMO_FRAMES_PER_ROOM) Command_RoomGoto(demo::ROOM_YARD);
    else if (frames == 2 * demo::DEMO_FRAMES_PER_ROOM) Command_GameEnd();
}

// Asset references are made from kind << 24 | index; sounds are kind 2.
constexpr int32_t kSoundAssetKind = 2;

// audio_play_sound(sound, 0, false)
void PlaySound(CInstance* self, demo::DemoSound sound, const char* name) {
    static BuiltinReference play{"audio_play_sound", -1};
    RValue result = {}, asset = {}, priority = Number(0), loop = {};
    RValue_InitAssetRef(&asset, kSoundAssetKind << 24 | sound);
    RValue_InitBool(&loop, 0);
    CallNamed(play, self, &result, {&asset, &priority, &loop});
    g_OutputConsole.Output("playing %s as %d\n", name, RValue_ToInt32(&result));
}

RValue Text(const char* text) {
    RValue v = {};
    RValue_InitString(&v, text);
    return v;
}

// draw_set_font(font); draw_text(x, y, text)
void DrawText(CInstance* self, double font, double x, double y, const char* text) {
    static BuiltinReference setFont{"draw_set_font", -1}, drawText{"draw_text", -1};
    RValue result = {}, f = Number(font), px = Number(x), py = Number(y), t = Text(text);
    CallNamed(setFont, self, &result, {&f});
    CallNamed(drawText, self, &result, {&px, &py, &t});
    RValue_Release(&t);
}

// draw_set_font(fnt_title); show_debug_message(string_width("Kilnworks demo"))
void kwl_Object_obj_controller_Create_0(CInstance* self, CInstance*) {
    PlaySound(self, demo::SND_TONE, "snd_tone");
    static BuiltinReference setFont{"draw_set_font", -1}, width{"string_width", -1};
    RValue result = {}, font = Number(demo::FNT_TITLE), title = Text("Kilnworks demo");
    CallNamed(setFont, self, &result, {&font});
    CallNamed(width, self, &result, {&title});
    RValue_Release(&title);
    g_OutputConsole.Output("the title is %g pixels wide in fnt_title\n", RValue_ToReal(&result));
}

void kwl_Object_obj_controller_Draw_0(CInstance* self, CInstance*) {
    DrawText(self, demo::FNT_TITLE, 16, 12, "Kilnworks demo");
    std::string room = std::string("room ") + Room_GetName(g_CurrentRoomIndex) + " - arrows walk, space chimes";
    DrawText(self, -1, 16, 452, room.c_str());
}

// if (audio_group_load(audiogroup_chimes)) show_debug_message("loading the chimes")
void kwl_Object_obj_controller_KeyPress_32(CInstance* self, CInstance*) {
    static BuiltinReference load{"audio_group_load", -1};
    RValue result = {}, group = Number(demo::AGRP_CHIMES);
    CallNamed(load, self, &result, {&group});
    if (RValue_ToBool(&result)) g_OutputConsole.Output("loading the chimes\n");
}

// Async - Audio Playback: async_load[? "group_id"] names the group that finished loading.
void kwl_Object_obj_controller_Other_72(CInstance* self, CInstance*) {
    double group = -1;
    if (CDS_Map* map = GetDsMap(CurrentAsyncMap)) {
        RValue key{};
        RValue_InitString(&key, "group_id");
        if (MapEntry* entry = map->Find(&key)) group = entry->value.real;
        RValue_Release(&key);
    }
    g_OutputConsole.Output("audio group %g loaded\n", group);
    if (group == static_cast<double>(demo::AGRP_CHIMES)) PlaySound(self, demo::SND_CHIME, "snd_chime");
}

// Draw: draw_self(); draw_rectangle(bbox_left - 2, bbox_top - 2, bbox_right + 2, bbox_bottom + 2, true)
void kwl_Object_obj_patrol_Draw_0(CInstance* self, CInstance*) {
    static BuiltinReference drawSelf{"draw_self", -1}, rectangle{"draw_rectangle", -1};
    RValue result = {};
    CallNamed(drawSelf, self, &result, {});
    RValue x1 = Number(self->x - 10), y1 = Number(self->y - 10), x2 = Number(self->x + 9), y2 = Number(self->y + 9),
           outline = Number(1);
    CallNamed(rectangle, self, &result, {&x1, &y1, &x2, &y2, &outline});
}

// Draw GUI: a panel in the window's top-left corner, whatever the view shows.
// draw_set_colour(c_navy); draw_rectangle(8, 8, 120, 28, false); draw_set_colour(c_white);
void kwl_Object_obj_controller_Draw_64(CInstance* self, CInstance*) {
    static BuiltinReference colour{"draw_set_colour", -1}, rectangle{"draw_rectangle", -1};
    RValue result = {};
    RValue navy = Number(0x800000), white = Number(0xFFFFFF), x1 = Number(8), y1 = Number(8), x2 = Number(120),
           y2 = Number(28), filled = Number(0);
    CallNamed(colour, self, &result, {&navy});
    CallNamed(rectangle, self, &result, {&x1, &y1, &x2, &y2, &filled});
    CallNamed(colour, self, &result, {&white});
}

CompiledFunctionEntry g_Table[demo::DEMO_ROW_COUNT] = {
    {"kwl_Object_obj_mover_Create_0", {.event = kwl_Object_obj_mover_Create_0}, nullptr},
    {"kwl_Object_obj_mover_Step_0", {.event = kwl_Object_obj_mover_Step_0}, nullptr},
    {"kwl_Object_obj_ball_Collision_obj_wall", {.event = kwl_Object_obj_ball_Collision_obj_wall}, nullptr},
    {"kwl_Object_obj_paddle_Collision_obj_ball", {.event = kwl_Object_obj_paddle_Collision_obj_ball}, nullptr},
    {"kwl_Object_obj_patrol_Create_0", {.event = kwl_Object_obj_patrol_Create_0}, nullptr},
    {"kwl_Object_obj_patrol_Other_8", {.event = kwl_Object_obj_patrol_Other_8}, nullptr},
    {"kwl_Object_obj_controller_Step_0", {.event = kwl_Object_obj_controller_Step_0}, nullptr},
    {"kwl_Object_obj_player_Keyboard_37", {.event = kwl_Object_obj_player_Keyboard_37}, nullptr},
    {"kwl_Object_obj_player_Keyboard_38", {.event = kwl_Object_obj_player_Keyboard_38}, nullptr},
    {"kwl_Object_obj_player_Keyboard_39", {.event = kwl_Object_obj_player_Keyboard_39}, nullptr},
    {"kwl_Object_obj_player_Keyboard_40", {.event = kwl_Object_obj_player_Keyboard_40}, nullptr},
    {"kwl_Object_obj_controller_Create_0", {.event = kwl_Object_obj_controller_Create_0}, nullptr},
    {"kwl_Object_obj_controller_KeyPress_32", {.event = kwl_Object_obj_controller_KeyPress_32}, nullptr},
    {"kwl_Object_obj_controller_Other_72", {.event = kwl_Object_obj_controller_Other_72}, nullptr},
    {"kwl_Object_obj_controller_Draw_0", {.event = kwl_Object_obj_controller_Draw_0}, nullptr},
    {"kwl_Object_obj_patrol_Draw_0", {.event = kwl_Object_obj_patrol_Draw_0}, nullptr},
    {"kwl_Object_obj_controller_Draw_64", {.event = kwl_Object_obj_controller_Draw_64}, nullptr},
};

} // namespace

void demo::RegisterGame() { Code_RegisterCompiledFunctions(g_Table, DEMO_ROW_COUNT); }
