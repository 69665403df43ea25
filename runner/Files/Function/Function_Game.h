#pragma once
// Built-ins of the game unit: creating, copying, changing, destroying, counting and finding
// instances; instances on paths and motion planning (path_start and path_end, the mp_linear_*
// and mp_potential_* steps and paths, and the mp_grid_* grids).
#include <cstdint>

class CDS_List;
class CInstance;
struct RValue;

// Whether deprecated built-ins may run (the options chunk's flag; on until the options reader
// sets it).
extern bool g_AllowDeprecatedFunctions;

// Registers the instance life-cycle built-ins in their fixed order.
void Game_RegisterInstanceBuiltins();
// Registers the activation built-ins in their fixed order.
void Game_RegisterActivationBuiltins();
// Activates what the target names: -1 self, -2 other (whatever their space), -3 every
// deactivated instance of the space, an instance id (whatever its space), an object index (its
// deactivated instances and its descendants' in the space). A space of 3 means every space.
void Instance_ActivateMatching(CInstance* self, CInstance* other, int32_t target, int32_t space);
// Registers them in their fixed order (part of the "Interaction.." family).
void Game_RegisterPathAndPlanningBuiltins();

// Self's mask moved to (x, y) against a target (a number, a reference or an array of them): the
// first hit as a reference payload (instance or tilemap), or -1 when nothing is met.
int64_t Collision_InstancePlaceTarget(CInstance* self, CInstance* other, float x, float y, const RValue* target);
// Appends the hits of a list query (instance pointers and references) to a ds_list as
// references, in their order or by ascending distance from (px, py).
void CollisionList_ToDsList(const CDS_List* temporary, CDS_List* destination, float px, float py, bool ordered);

// Direct entries that compiled code calls in place of the built-in dispatcher.
void Fast_instance_destroy(CInstance* self, CInstance* other, int32_t argc, RValue** args);
void Fast_instance_change(CInstance* self, int32_t object, bool performEvents);
// move_snap for an instance: each coordinate rounded to its grid (a grid of 0 or less keeps it).
void Fast_move_snap(CInstance* instance, float hsnap, float vsnap);
// True when the target names a live instance.
bool InstanceExistsIterated(CInstance* self, CInstance* other, int32_t target);
// -1 and -2: 1 when self (other) is a live instance, else 0; any other target: the count of its
// live instances (callers use it as a truth value).
int32_t Fast_instance_exists(CInstance* self, CInstance* other, int32_t target);
