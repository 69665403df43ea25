// The runner's entry with a small compiled "game" registered by name that uses the audio
// facade as the audio built-ins will: it plays the tone of the default group as it starts, loads
// the second group when the tone has ended, plays that group's chime once the group-loaded
// event arrives, and ends the game when the chime has ended.
#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Dispatch.h"
#include "Files/Runner/Runner_CompiledCode.h"
#include "Files/Sound/Audio_Interface.h"
#include "Files/Support/Support_Data_Structures.h"
#include "VXAL/src/AudioVoice.h"
#include "Win32/Kilnworks.h"

namespace {

// async_load[? key], or -1.
double AsyncReal(const char* key) {
    double value = -1;
    if (CDS_Map* map = GetDsMap(CurrentAsyncMap)) {
        RValue k{};
        RValue_InitString(&k, key);
        if (MapEntry* entry = map->Find(&k)) value = entry->value.real;
        RValue_Release(&k);
    }
    return value;
}

int32_t Play(const char* name) {
    SoundPlayParams params;
    params.sound = Audio_Find(name);
    const int32_t voice = Audio_SoundPlay(params);
    g_OutputConsole.Output("playing %s as %d\n", name, voice);
    return voice;
}

int32_t g_Chime = -1;

void kwl_Object_obj_sound_Create_0(CInstance*, CInstance*) { Play("snd_tone"); }

// Async - Audio Playback: a sound ended.
void kwl_Object_obj_sound_Other_80(CInstance*, CInstance*) {
    const double sound = AsyncReal("sound_id");
    g_OutputConsole.Output("sound %g ended\n", sound);
    if (sound == 400001.0) g_OutputConsole.Output("group load: %d\n", Audio_GroupLoad(1) ? 1 : 0);
    if (sound == g_Chime) Command_GameEnd();
}

// Async - Audio Group Load.
void kwl_Object_obj_sound_Other_72(CInstance*, CInstance*) {
    const double group = AsyncReal("group_id");
    g_OutputConsole.Output("group %g loaded\n", group);
    if (group == 1.0) g_Chime = Play("snd_chime");
}

// Never runs for ever, whatever the device does.
void kwl_Object_obj_sound_Step_0(CInstance*, CInstance*) {
    static int32_t frames = 0;
    if (++frames == 600) {
        g_OutputConsole.Output("gave up waiting\n");
        Command_GameEnd();
    }
}

CompiledFunctionEntry g_Functions[] = {
    {"kwl_Object_obj_sound_Create_0", {.event = kwl_Object_obj_sound_Create_0}, nullptr},
    {"kwl_Object_obj_sound_Other_80", {.event = kwl_Object_obj_sound_Other_80}, nullptr},
    {"kwl_Object_obj_sound_Other_72", {.event = kwl_Object_obj_sound_Other_72}, nullptr},
    {"kwl_Object_obj_sound_Step_0", {.event = kwl_Object_obj_sound_Step_0}, nullptr},
};

} // namespace

int main(int argc, char** argv) {
    Code_RegisterCompiledFunctions(g_Functions, sizeof g_Functions / sizeof g_Functions[0]);
    return Runner_Main(argc, argv);
}
