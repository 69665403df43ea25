#pragma once
// Particle systems and their table. A system owns its emitters (which own the particles) and
// carries what applies to all of them: draw order, origin, position, angle, colour, space and
// the layer element that places it in a room. Ids below PARTICLE_DIRECT_LIMIT index direct slots;
// systems placed by room data carry explicit ids kept in an id-sorted table. Main thread only.
#include <cstdint>

struct ParticleEmitter;
struct ParticleElement;

constexpr int32_t PARTICLE_DIRECT_LIMIT = 0x800000;

struct ParticleSystem {
    int32_t id;
    int32_t asset; // particle-system asset it was made from, -1 none
    int32_t emitterSlots;
    ParticleEmitter** emitters;
    int32_t emitterCount; // always equal to emitterSlots
    uint8_t oldToNew;     // 1: oldest drawn first (newest on top)
    float depth;          // for any new layer element
    float xorigin, yorigin;
    float x, y;
    uint8_t automaticUpdate;
    uint8_t automaticDraw;
    uint32_t colour; // 0x00BBGGRR multiplier
    float alpha;
    float angle;
    uint8_t globalSpace;
    float transform[16]; // local to room, row vectors; rebuilt by every update
    int32_t element;     // layer element id, -1 none
    uint8_t destroyAtRoomEnd;
    char* savedLayerName; // between room end and room start: the layer it goes back onto
};

ParticleSystem* ParticleSystem_Get(int32_t id);
bool ParticleSystem_Exists(int32_t id);
// Allocates and links a system; the element (if any) is the one already placed. Answers the id,
// -1 when an explicit id is refused (already in the sorted table or negative).
int32_t ParticleSystem_AllocSlot(int32_t layerId, bool persistent, ParticleElement* element, int32_t id);
int32_t ParticleSystem_CreateOnLayer(int32_t layerId, bool persistent, int32_t id);
int32_t ParticleSystem_Create(int32_t asset, int32_t layerId, bool persistent, ParticleElement* element,
                              int32_t id);
void ParticleSystem_Clear(int32_t id, bool relink);
void ParticleSystem_Destroy(int32_t id);
void ParticleSystem_DestroyAll();

void ParticleSystem_SetDrawOrder(int32_t id, bool oldToNew);
void ParticleSystem_SetAutomaticUpdate(int32_t id, bool on);
void ParticleSystem_SetAutomaticDraw(int32_t id, bool on);
void ParticleSystem_SetPosition(int32_t id, float x, float y);
void ParticleSystem_SetAngle(int32_t id, float angle);
void ParticleSystem_SetColour(int32_t id, uint32_t colour, float alpha);
void ParticleSystem_SetGlobalSpace(int32_t id, bool on);
// Holds only until the next update rebuilds the transform.
void ParticleSystem_SetMatrix(int32_t id, const float matrix[16]);
// Stores the depth and queues a layer move, applied by UpdateActiveLists.
void ParticleSystem_SetDepth(int32_t id, float depth);
// Applies and empties the queue of layer moves.
void ParticleSystem_ApplyDepthChanges();
void ParticleSystem_ResetLayerElement(int32_t id);
void ParticleSystem_SetLayer(int32_t id, int32_t layerId);
int32_t ParticleSystem_GetLayer(int32_t id);

void ParticleSystem_UpdateAll();
void ParticleSystem_SaveLayers();
void ParticleSystem_RestoreLayers();

// Live systems; maxIndex the last live position in iteration order (-1 none); allocated the
// direct slots plus the sorted entries.
int32_t ParticleSystem_Count(int32_t* maxIndex, int32_t* allocated);
int32_t ParticleSystem_GetSlotCount();
// Calls `visit` with every live system id: direct slots in index order, then the sorted table.
// The table sizes are read again after each call.
void ParticleSystem_ForEach(void (*visit)(int32_t id, void* context), void* context);

void Particle_ClearAll();
void Particle_FreeAll();
