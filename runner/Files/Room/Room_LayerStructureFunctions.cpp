// Built-ins that create, destroy and re-order layers and move instances and elements between
// them. Stand-ins until that family is built: each answers real -1 and changes nothing.
#include "Files/Code/Code_RValue.h"
#include "Files/Room/Room_LayerBuiltins.h"

LAYER_RUN_STRUCTURE_A(LAYER_STANDIN_ROW, LAYER_STANDIN_ALIAS)
LAYER_RUN_STRUCTURE_B(LAYER_STANDIN_ROW, LAYER_STANDIN_ALIAS)
LAYER_RUN_STRUCTURE_C(LAYER_STANDIN_ROW, LAYER_STANDIN_ALIAS)
LAYER_RUN_STRUCTURE_D(LAYER_STANDIN_ROW, LAYER_STANDIN_ALIAS)
LAYER_RUN_STRUCTURE_E(LAYER_STANDIN_ROW, LAYER_STANDIN_ALIAS)
