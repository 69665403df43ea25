// The runner's entry with the rollback test game registered by name, on a virtual clock. The
// controller starts a local sync test of the players the environment asks for and ends the game
// after the given number of drawn frames; each player walks by a draw of the game's random
// stream plus its input, and keeps a score. With the leak switch on, player 0's score also
// takes a counter kept outside the game state.
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "Files/Base/Instance_Class.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Run/Run_Command.h"
#include "RollbackGame.h"
#include "runner/TestGameRunner.h"

namespace {

using namespace rollbackgame;

int32_t EnvNumber(const char* name, int32_t fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

double Call(BuiltinReference& ref, CInstance* self, std::initializer_list<const RValue*> args) {
    RValue result = CallNamed(ref, self, args);
    double value = RValue_Kind(&result) == VALUE_UNDEFINED ? 0 : RValue_ToReal(&result);
    RValue_Release(&result);
    return value;
}

double Member(CInstance* self, const char* name) {
    RValue* v = VXObjectBase_FindNamedMember(self, name);
    return v ? RValue_ToReal(v) : 0;
}

int32_t g_Draws = 0;
int64_t g_Outside = 0;

// rollback_define_player(obj_player); rollback_create_game(players)
void ControllerCreate(CInstance* self, CInstance*) {
    static BuiltinReference define{"rollback_define_player", -1}, create{"rollback_create_game", -1};
    RValue object = Number(OBJ_PLAYER), players = Number(EnvNumber(kPlayersVariable, 2));
    Call(define, self, {&object});
    Call(create, self, {&players});
}

// Drawn once per frame, never re-simulated: it counts the frames.
void ControllerDraw(CInstance*, CInstance*) {
    if (++g_Draws == EnvNumber(kFramesVariable, 300)) Command_GameEnd();
}

void PlayerCreate(CInstance* self, CInstance*) {
    self->x = static_cast<float>(40 + 30 * Member(self, "player_id"));
    self->AddNamedReal("score", 0, MEMBER_ATTRIBUTES_DATA);
}

// var step = irandom(4) - 2; x += step; score += step * step + (the player's input);
void PlayerStep(CInstance* self, CInstance*) {
    static BuiltinReference irandom{"irandom", -1};
    RValue four = Number(4);
    double step = Call(irandom, self, {&four}) - 2;
    self->x += static_cast<float>(step);
    double score = Member(self, "score") + step * step;
    if (std::getenv(kLeakVariable) && Member(self, "player_id") == 0) score += static_cast<double>(++g_Outside);
    self->AddNamedReal("score", score, MEMBER_ATTRIBUTES_DATA);
}

CompiledFunctionEntry g_Table[ROW_COUNT] = {
    {"kwl_Object_obj_controller_Create_0", {.event = ControllerCreate}, nullptr},
    {"kwl_Object_obj_controller_Draw_0", {.event = ControllerDraw}, nullptr},
    {"kwl_Object_obj_player_Create_0", {.event = PlayerCreate}, nullptr},
    {"kwl_Object_obj_player_Step_0", {.event = PlayerStep}, nullptr},
};

} // namespace

int main(int argc, char** argv) {
    return RunTestGameOnVirtualClock(g_Table, ROW_COUNT, argc, argv);
}
