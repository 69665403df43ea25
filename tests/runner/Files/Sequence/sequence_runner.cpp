// The runner's entry with the sequence playback game registered by name, on a virtual clock.
// Its events print one line each on standard output, so that the test reads the order in which
// the step ran them: the watcher's Begin Step, Step and End Step and the Broadcast Message
// events (with the async map they see), and the Step of the instance a sequence drives.
#include <cstdio>
#include <string>

#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_String.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Dispatch.h"
#include "Files/Support/Support_Data_Structures.h"
#include "SequenceGame.h"
#include "runner/TestGameRunner.h"

namespace {

using namespace seqgame;

int32_t g_Frame = 0;

// A text of the current async map, "-" when it has none.
std::string AsyncText(const char* key) {
    CDS_Map* map = GetDsMap(CurrentAsyncMap);
    if (!map) return "-";
    RValue k = {};
    RValue_InitString(&k, key);
    MapEntry* e = map->Find(&k);
    RValue_Release(&k);
    if (!e) return "-";
    if (RValue_Kind(&e->value) == VALUE_STRING) return RValue_StringOrEmpty(&e->value);
    return std::to_string(static_cast<int64_t>(RValue_ToReal(&e->value)));
}

void Line(const std::string& text) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

void WatcherBeginStep(CInstance*, CInstance*) { Line("frame " + std::to_string(++g_Frame) + " begin"); }
void WatcherStep(CInstance*, CInstance*) { Line("frame " + std::to_string(g_Frame) + " step"); }
void WatcherEndStep(CInstance*, CInstance*) {
    Line("frame " + std::to_string(g_Frame) + " end");
    if (g_Frame == kFrames) Command_GameEnd();
}
void WatcherBroadcast(CInstance*, CInstance*) {
    Line("message " + AsyncText("message") + " " + AsyncText("event_type"));
}
void ActorStep(CInstance* self, CInstance*) {
    Line("actor " + std::to_string(g_Frame) + " " + std::to_string(static_cast<int32_t>(self->x)) + " " +
         std::to_string(static_cast<int32_t>(self->y)) + " " + ((self->instanceFlags & INSTANCE_VISIBLE) ? "1" : "0"));
}

CompiledFunctionEntry g_Table[ROW_COUNT] = {
    {"kwl_Object_obj_watcher_Step_1", {.event = WatcherBeginStep}, nullptr},
    {"kwl_Object_obj_watcher_Step_0", {.event = WatcherStep}, nullptr},
    {"kwl_Object_obj_watcher_Step_2", {.event = WatcherEndStep}, nullptr},
    {"kwl_Object_obj_watcher_Other_76", {.event = WatcherBroadcast}, nullptr},
    {"kwl_Object_obj_actor_Step_0", {.event = ActorStep}, nullptr},
};

} // namespace

int main(int argc, char** argv) {
    return RunTestGameOnVirtualClock(g_Table, ROW_COUNT, argc, argv);
}
