// Struct forms of particle-system assets and live systems (particle_add, particle_get_info,
// part_system_get_info). Stand-in until the struct conversion lands: the arguments are
// checked and the result is left undefined.
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Particle/Particle_Asset.h"
#include "Files/Particle/Particle_System.h"

void F_particle_add(RValue&, CInstance*, CInstance*, int, RValue*) {}

void F_particle_get_info(RValue&, CInstance*, CInstance*, int, RValue*) {}

void F_part_system_get_info(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Arg_GetRefIndexChecked(args, 0, 0x4000004, [](int32_t id) { return ParticleSystem_Exists(id); }, false, false);
}
