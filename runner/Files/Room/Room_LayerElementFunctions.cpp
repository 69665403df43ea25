// Built-ins of background, sprite, sequence and particle-system elements. Stand-ins until those
// families are built: each answers real -1 and changes nothing.
#include "Files/Code/Code_RValue.h"
#include "Files/Room/Room_LayerBuiltins.h"

LAYER_RUN_BACKGROUNDS(LAYER_STANDIN_ROW, LAYER_STANDIN_ALIAS)
LAYER_RUN_SPRITES(LAYER_STANDIN_ROW, LAYER_STANDIN_ALIAS)
LAYER_RUN_SEQUENCES(LAYER_STANDIN_ROW, LAYER_STANDIN_ALIAS)
LAYER_RUN_PARTICLES(LAYER_STANDIN_ROW, LAYER_STANDIN_ALIAS)
