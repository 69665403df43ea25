#include "Win32/Win32_Shutdown.h"

#include "Files/Base/GC_Main.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Debug/Profiler.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_File.h"
#include "Files/Function/Vexa_Functions.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBuffer.h"
#include "Files/Graphics_API/DirectX11/ShaderM.h"
#include "Files/Graphics_API/DirectX11/VertexFormatM.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/IO/IO_Main.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Object/Object_Collision.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Motion/Motion_Grid.h"
#include "Files/Path/Path_Main.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Particle/Particle_System.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/Run_Main.h"
#include "Files/TimeSource/TimeSource_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sequence/Sequence_Main.h"
#include "Files/Shader/Shader_Main.h"
#include "Files/Background/Background_Main.h"
#include "Files/IO/Gesture_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Graphics/Graphics_Video.h"
#include "Files/Sound/Audio_Interface.h"
#include "Files/Support/Support_HighScore.h"
#include "Files/Support/Win32/Support_FileM.h"
#include "Win32/Win32_Window.h"

// The teardown in its fixed order.
void ShutdownRunner() {
    Gesture_FreeAll();
    Network_FreeAllSockets();
    Sequence_FreeAll();
    Function_FreeAll();
    Run_FreeLiveRooms();
    Run_FreeCarriedInstances();
    Room_FreeAll();
    Background_FreeAll();
    Sprite_FreeAll();
    Sprite_Shutdown();
    Font_FreeAll();
    CViewCameraManager::FreeAll();
    Layer_FreePools();
    InstanceMap_Clear();
    ObjectLists_Free();
    Particle_FreeAll();
    VertexBuffer_FreeAll();
    VertexFormat_FreeAll();
    Shader_FreeAll();
    CompiledShaders_FreeAll();
    GR_Texture_FreeAll();
    Script_Free();
    BuiltinVariables_Free();
    CloseAllOpenFiles();
    TimeLine_FreeAll();
    Path_FreeAll();
    MotionGrid_FreeAll();
    TimeSource_Shutdown();
    ReleaseGameData();
    HighScore_Save();
    HighScore_Free();
    DeleteTempDirectory();
    Video_Shutdown();
    VideoDraw_Reset();
    Audio_ReleaseHostTables();
    g_profiler.Shutdown();
    Audio_Quit();
    GR_ReleaseAll();
    if (Window_Exists()) Window_Destroy();
    FreeAllBuffers();
    FreeAllDataStructures();
    GC_Finalise();
    GC_CollectAll();
    Object_FreeAll();
    GC_CollectAll();
    GC_ResetGenerations();
    GC_StopThread();
}
