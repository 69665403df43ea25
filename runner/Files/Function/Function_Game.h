#pragma once
// Built-ins of instances on paths and of motion planning: path_start and path_end, the
// mp_linear_* and mp_potential_* steps and paths, and the mp_grid_* grids.

// Registers them in their fixed order (part of the "Interaction.." family).
void Game_RegisterPathAndPlanningBuiltins();
