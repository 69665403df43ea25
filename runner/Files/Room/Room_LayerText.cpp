// Text items on layers: the layer_text_* built-ins. Stand-ins until text items are built: each
// answers real -1 and changes nothing.
#include "Files/Code/Code_RValue.h"
#include "Files/Room/Room_LayerBuiltins.h"

LAYER_RUN_TEXT(LAYER_STANDIN_ROW, LAYER_STANDIN_ALIAS)
