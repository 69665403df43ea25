// Room and game control (each only posts a request that the main loop carries out), frame
// timing, and the pure geometry tests.
#include <algorithm>
#include <cmath>

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Game.h"
#include "Files/Function/Function_Game_Internal.h"
#include "Files/Function/Function_Misc.h"
#include "Files/Graphics_API/Graphics_Math.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_SaveGame.h"
#include "Files/Support/Win32/Support_GameChange.h"
#include "Files/Support/Support_Timing.h"
#include "Win32/Kilnworks.h"

namespace {

void SetRoomRef(RValue& result, int32_t room) {
    RValue_Release(&result);
    result.flags = 0;
    result.v64 = Ref_MakePayload(REFTAG_ROOM, static_cast<uint32_t>(room));
    result.kind = VALUE_REF;
}

// The room after or before one in the room order; -1 for a missing room or past the ends.
void NeighbourRoom(RValue& result, RValue* args, int32_t (*step)(int32_t)) {
    SetRoomRef(result, -1);
    int32_t room = Arg_GetInt32(args, 0);
    if (!Room_Exists(room)) return;
    SetRoomRef(result, step(room));
}

void GameEnd(int32_t argc, const RValue* code) {
    if (argc > 0) g_ExitCode = RValue_ToInt32(code);
    // A call from the game-end code itself only records the exit code.
    if (Command_GameEndRunning()) return;
    Command_GameEnd();
    g_DebugConsole.Output("###game_end###%d\n", g_ExitCode);
}

// Corner inclusion is inclusive on every edge.
bool Inside(float px, float py, float x1, float y1, float x2, float y2) {
    return px >= x1 && px <= x2 && py >= y1 && py <= y2;
}
// A horizontal segment y = hy over [hx1, hx2] against a vertical one x = vx over [vy1, vy2],
// end points included.
bool Crosses(float hy, float hx1, float hx2, float vx, float vy1, float vy2) {
    return vx >= hx1 && vx <= hx2 && hy >= vy1 && hy <= vy2;
}

} // namespace

bool Geometry_PointInTriangle(double px, double py, double x1, double y1, double x2, double y2, double x3, double y3) {
    double ex = x2 - x1, ey = y2 - y1, fx = x3 - x1, fy = y3 - y1, wx = px - x1, wy = py - y1;
    double dEE = ex * ex + ey * ey, dEF = ex * fx + ey * fy, dFF = fx * fx + fy * fy;
    double bE = wx * ex + wy * ey, bF = wx * fx + wy * fy;
    double inv = 1 / (dEE * dFF - dEF * dEF);
    double u = (dEE * bF - bE * dEF) * inv, v = (bE * dFF - bF * dEF) * inv;
    // A degenerate triangle gives an infinite or undefined inverse: never inside.
    return u >= 0 && v >= 0 && u + v < 1;
}

// ---- Rooms ----

GAME_BUILTIN(room_goto) {
    Command_RoomGoto(Arg_GetRefIndex(args, 0, REFTAG_ROOM, Room_Count(), nullptr, false, false));
}
GAME_BUILTIN(room_goto_next) { Fast_room_goto_next(); }
GAME_BUILTIN(room_goto_previous) { Command_RoomGotoPrevious(); }
GAME_BUILTIN(room_restart) { Command_RoomGoto(g_CurrentRoomIndex); }
GAME_BUILTIN(room_next) { NeighbourRoom(result, args, Room_Next); }
GAME_BUILTIN(room_previous) { NeighbourRoom(result, args, Room_Previous); }

// ---- The game ----

GAME_BUILTIN(game_end) { GameEnd(argc, argc > 0 ? &args[0] : nullptr); }
GAME_BUILTIN(game_restart) { Command_GameRestart(); }
GAME_BUILTIN(game_save) { SaveGameToFile(Arg_GetString(args, 0)); }
GAME_BUILTIN(game_load) { QueueGameLoad(Arg_GetString(args, 0)); }
GAME_BUILTIN(game_save_buffer) { SaveGameToBuffer(Arg_GetInt32(args, 0)); }
GAME_BUILTIN(game_load_buffer) { QueueGameLoadFromBuffer(Arg_GetInt32(args, 0)); }
GAME_BUILTIN(game_change) {
    RefuseInWallpaper("game_change");
    GameChange(Arg_GetString(args, 0), Arg_GetString(args, 1));
}

// ---- Frame timing ----

GAME_BUILTIN(sleep) {
    // In 64 bits: a large millisecond count must not wrap before the cap.
    int64_t microseconds = static_cast<int64_t>(Arg_GetInt32(args, 0)) * 1000;
    SleepMicroseconds(std::min<int64_t>(microseconds, 3000000), false);
}
GAME_BUILTIN(scheduler_resolution_set) { SetSchedulerResolution(Arg_GetInt32(args, 0)); }
GAME_BUILTIN(scheduler_resolution_get) { Game_SetReal(result, Scheduler_GetResolution()); }

// ---- Geometry ----

GAME_BUILTIN(point_in_rectangle) {
    float px = Arg_GetFloat(args, 0), py = Arg_GetFloat(args, 1);
    Game_SetReal(result, Inside(px, py, Arg_GetFloat(args, 2), Arg_GetFloat(args, 3), Arg_GetFloat(args, 4),
                                Arg_GetFloat(args, 5))
                             ? 1
                             : 0);
}
GAME_BUILTIN(point_in_circle) {
    float dx = Arg_GetFloat(args, 0) - Arg_GetFloat(args, 2), dy = Arg_GetFloat(args, 1) - Arg_GetFloat(args, 3);
    Game_SetReal(result, std::sqrt(dx * dx + dy * dy) <= Arg_GetFloat(args, 4) ? 1 : 0);
}
GAME_BUILTIN(point_in_triangle) {
    double v[8];
    for (int32_t k = 0; k < 8; ++k) v[k] = Arg_GetReal(args, k);
    Game_SetReal(result, Geometry_PointInTriangle(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]) ? 1 : 0);
}
GAME_BUILTIN(rectangle_in_rectangle) {
    float a[8];
    for (int32_t k = 0; k < 8; ++k) a[k] = Arg_GetFloat(args, k);
    float sl = std::min(a[0], a[2]), sr = std::max(a[0], a[2]), st = std::min(a[1], a[3]), sb = std::max(a[1], a[3]);
    float dl = std::min(a[4], a[6]), dr = std::max(a[4], a[6]), dt = std::min(a[5], a[7]), db = std::max(a[5], a[7]);
    int32_t inside = Inside(sl, st, dl, dt, dr, db) + Inside(sr, st, dl, dt, dr, db) + Inside(sr, sb, dl, dt, dr, db) +
                     Inside(sl, sb, dl, dt, dr, db);
    double answer = inside == 4 ? 1 : inside > 0 ? 2 : 0;
    if (answer == 0) {
        bool dInS = Inside(dl, dt, sl, st, sr, sb) || Inside(dr, dt, sl, st, sr, sb) || Inside(dr, db, sl, st, sr, sb) ||
                    Inside(dl, db, sl, st, sr, sb);
        bool cross = false;
        for (float hy : {st, sb})
            for (float vx : {dl, dr}) cross = cross || Crosses(hy, sl, sr, vx, dt, db);
        for (float hy : {dt, db})
            for (float vx : {sl, sr}) cross = cross || Crosses(hy, dl, dr, vx, st, sb);
        answer = dInS || cross ? 2 : 0;
    }
    Game_SetReal(result, answer);
}
GAME_BUILTIN(rectangle_in_circle) {
    float x1 = Arg_GetFloat(args, 0), y1 = Arg_GetFloat(args, 1), x2 = Arg_GetFloat(args, 2), y2 = Arg_GetFloat(args, 3);
    float cx = Arg_GetFloat(args, 4), cy = Arg_GetFloat(args, 5), r = Arg_GetFloat(args, 6);
    auto within = [&](float px, float py) { return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r; };
    float nx = std::min(x2, std::max(x1, cx)), ny = std::min(y2, std::max(y1, cy));
    double answer = 0;
    if (within(nx, ny)) answer = within(x1, y1) && within(x2, y1) && within(x2, y2) && within(x1, y2) ? 1 : 2;
    Game_SetReal(result, answer);
}
GAME_BUILTIN(rectangle_in_triangle) {
    double a[10];
    for (int32_t k = 0; k < 10; ++k) a[k] = Arg_GetReal(args, k);
    const double corners[4][2] = {{a[0], a[1]}, {a[2], a[1]}, {a[2], a[3]}, {a[0], a[3]}};
    int32_t inside = 0;
    for (const auto& c : corners) inside += Geometry_PointInTriangle(c[0], c[1], a[4], a[5], a[6], a[7], a[8], a[9]);
    if (inside > 0) {
        Game_SetReal(result, inside == 4 ? 1 : 2);
        return;
    }
    GeometryPoint triangle[3], rectangle[4];
    for (int32_t k = 0; k < 3; ++k) triangle[k] = {static_cast<float>(a[4 + 2 * k]), static_cast<float>(a[5 + 2 * k])};
    for (int32_t k = 0; k < 4; ++k) rectangle[k] = {static_cast<float>(corners[k][0]), static_cast<float>(corners[k][1])};
    const GeometryPoint& p1 = triangle[0];
    const GeometryPoint& p2 = triangle[1];
    const GeometryPoint& p3 = triangle[2];
    const GeometryPoint axes[5] = {{0, 1}, {1, 0}, {p1.y - p2.y, p2.x - p1.x}, {p2.y - p3.y, p3.x - p2.x}, {p3.y - p1.y, p1.x - p3.x}};
    for (const GeometryPoint& axis : axes) {
        float tMin, tMax, rMin, rMax;
        Geometry_ProjectPolygon(triangle, 3, axis, &tMin, &tMax);
        Geometry_ProjectPolygon(rectangle, 4, axis, &rMin, &rMax);
        if (tMin >= rMax || rMin >= tMax) {
            Game_SetReal(result, 0);
            return;
        }
    }
    Game_SetReal(result, 2);
}

void Fast_game_end(int32_t argc, RValue** args) { GameEnd(argc, argc > 0 ? args[0] : nullptr); }
void Fast_room_goto_next() { Command_RoomGotoNext(); }
