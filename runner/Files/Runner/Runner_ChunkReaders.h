#pragma once
// Readers of the chunks that other subsystems own, as the dispatcher calls them: (payload,
// payload length, data image). Each is defined in the unit of the subsystem that owns the chunk.
#include <cstdint>

#define KW_CHUNK_READER(name) bool name(const uint8_t* payload, uint32_t length, const uint8_t* image)
KW_CHUNK_READER(AnimCurve_LoadChunk);
KW_CHUNK_READER(Audio_RegisterGroups);
KW_CHUNK_READER(Audio_AttachGroupImages);
KW_CHUNK_READER(Background_LoadChunk);
KW_CHUNK_READER(FilterEffects_LoadChunk);
KW_CHUNK_READER(Font_LoadChunk);
KW_CHUNK_READER(Language_LoadChunk);
KW_CHUNK_READER(Object_LoadChunk);
KW_CHUNK_READER(Option_Load);
KW_CHUNK_READER(Path_LoadChunk);
KW_CHUNK_READER(ParticleEmitter_LoadChunk);
KW_CHUNK_READER(ParticleSystem_LoadChunk);
KW_CHUNK_READER(Room_LoadChunk);
KW_CHUNK_READER(Script_LoadChunk);
KW_CHUNK_READER(Sequence_LoadChunk);
KW_CHUNK_READER(Shader_LoadChunk);
KW_CHUNK_READER(Audio_RegisterSounds);
KW_CHUNK_READER(Sprite_LoadChunk);
KW_CHUNK_READER(AssetTags_LoadChunk);
KW_CHUNK_READER(TimeLine_LoadChunk);
KW_CHUNK_READER(UILayer_LoadChunk);
KW_CHUNK_READER(Extension_LoadChunk);
#undef KW_CHUNK_READER

// Built-in registration groups of the pre-scan, in their fixed order; each subsystem fills its
// own.
void InitFunctions_Game();
void InitFunctions_Math();
void InitFunctions_Graphic();
void InitFunctions_File();
void InitFunctions_Resource();
void InitFunctions_Interaction();
void InitFunctions_3D();
void InitFunctions_Particle();
void InitFunctions_Misc();
void InitFunctions_Time();
void InitFunctions_DS();
void InitFunctions_Sound();
void InitFunctions_Physics();
void InitFunctions_Gamepad();
void InitFunctions_Buffers();
void InitFunctions_Networking();
void InitFunctions_Shaders();
void InitFunctions_Vexa();
void InitFunctions_Multiplayer();
