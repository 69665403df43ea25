// Text items on layers: the layer_text_* built-ins.
#include <cstdlib>
#include <cstring>

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Result.h"
#include "Files/Code/Code_String.h"
#include "Files/Font/Font_Main.h"
#include "Files/Room/Room_LayerBuiltins.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Room/Room_UILayerSeam.h"
#include "Files/Runner/Runner_Form.h"

namespace {

constexpr int32_t kTagFont = 0x1000006;
constexpr int kNoCount = -1;

// Placed by a UI layer: the placing item moves and scales, not the element.
bool PlacedByUILayer(const TextElement* t) {
    return t->layer && t->layer->kind != LAYER_KIND_ROOM && t->uiItem;
}

void SetText(TextElement* t, const char* text) {
    if (t->text && !GameData_Contains(t->text)) std::free(const_cast<char*>(t->text));
    t->text = text ? strdup(text) : nullptr;
}

} // namespace

#define WITH_TEXT(name, count, preset, miss)                                                                      \
    auto* t = Layer_ElementFrameAs<TextElement>(result, #name, argc, count, args, LAYER_ELEMENT_TEXT, preset, miss);                                   \
    if (!t) return

LAYER_BUILTIN(layer_text_create) {
    RValue_AssignReal(&result, -1);
    CRoom* room = nullptr;
    CRoomLayer* layer = Layer_CreateTarget(argc, 5, "layer_textitem_create() - wrong number of arguments", args,
                                           "layer_textitem_create() - could not find specified layer in current room\n",
                                           true, &room);
    if (!layer) return;
    TextElement* t = Layer_NewTextElement();
    t->font = Arg_GetRefIndex(args, 3, kTagFont, Font_Count(), nullptr, false, false);
    t->x = Arg_GetFloat(args, 1);
    t->y = Arg_GetFloat(args, 2);
    SetText(t, Arg_GetString(args, 4));
    RValue_AssignReal(&result, Layer_AddElement(room, layer, t, room == g_CurrentRoom));
}

LAYER_BUILTIN(layer_text_destroy) { Layer_DestroyBuiltin(result, "layer_text_destroy", argc, args); }

LAYER_BUILTIN(layer_text_exists) {
    Layer_ExistsBuiltin(result, "layer_text_exists", argc, args, LAYER_ELEMENT_TEXT);
}

LAYER_BUILTIN(layer_text_get_id) {
    Layer_NamedIdBuiltin(result, "layer_text_get_id", argc, args, LAYER_ELEMENT_TEXT);
}

// Position and scale: no count check; on a UI layer the placing item takes the change.
#define TEXT_PLACE(name, field, axis, move)                                                                       \
    LAYER_BUILTIN(name) {                                                                                          \
        WITH_TEXT(name, kNoCount, 0, 0);                                                                          \
        float value = Arg_GetFloat(args, 1);                                                                      \
        if (!PlacedByUILayer(t)) t->field = value;                                                                \
        else if (move) UILayer_MoveItem(t->layer, t->uiItem, axis, value - t->field);                             \
        else UILayer_ScaleItem(t->uiItem, axis, value);                                                           \
    }
TEXT_PLACE(layer_text_x, x, 0, true)
TEXT_PLACE(layer_text_y, y, 1, true)
TEXT_PLACE(layer_text_xscale, xscale, 0, false)
TEXT_PLACE(layer_text_yscale, yscale, 1, false)
#undef TEXT_PLACE

#define TEXT_SETTER(name, preset, statement)                                                                      \
    LAYER_BUILTIN(name) {                                                                                          \
        WITH_TEXT(name, 2, preset, preset);                                                                       \
        statement;                                                                                                \
    }
TEXT_SETTER(layer_text_angle, -1, t->angle = Arg_GetFloat(args, 1))
TEXT_SETTER(layer_text_blend, -1, t->blend = Arg_GetInt32(args, 1))
TEXT_SETTER(layer_text_alpha, -1, t->alpha = Arg_GetFloat(args, 1))
TEXT_SETTER(layer_text_font, 0, t->font = Arg_GetRefIndex(args, 1, kTagFont, Font_Count(), nullptr, false, false))
TEXT_SETTER(layer_text_xorigin, -1, t->xorigin = Arg_GetFloat(args, 1))
TEXT_SETTER(layer_text_yorigin, -1, t->yorigin = Arg_GetFloat(args, 1))
TEXT_SETTER(layer_text_origin, -1, t->origin = Arg_GetInt32(args, 1))
TEXT_SETTER(layer_text_text, 0, SetText(t, Arg_GetString(args, 1)))
TEXT_SETTER(layer_text_halign, 0,
            t->alignment = (t->alignment & ~0xFF) | (Arg_GetInt32(args, 1) & 0xFF))
TEXT_SETTER(layer_text_valign, 0, t->alignment = (t->alignment & 0xFF) | ((Arg_GetInt32(args, 1) & 0xFF) << 8))
TEXT_SETTER(layer_text_charspacing, -1, t->charSpacing = Arg_GetFloat(args, 1))
TEXT_SETTER(layer_text_linespacing, -1, t->lineSpacing = Arg_GetFloat(args, 1))
TEXT_SETTER(layer_text_paragraphspacing, -1, t->paragraphSpacing = Arg_GetFloat(args, 1))
TEXT_SETTER(layer_text_framew, -1, t->frameWidth = Arg_GetFloat(args, 1))
TEXT_SETTER(layer_text_frameh, -1, t->frameHeight = Arg_GetFloat(args, 1))
TEXT_SETTER(layer_text_wrap, -1, t->wrap = Arg_GetBool(args, 1) ? 1 : 0)
TEXT_SETTER(layer_text_wrapmode, -1, t->wrapMode = Arg_GetInt32(args, 1))
#undef TEXT_SETTER

#define TEXT_GETTER(name, count, preset, miss, value)                                                             \
    LAYER_BUILTIN(name) {                                                                                          \
        WITH_TEXT(name, count, preset, miss);                                                                     \
        RValue_AssignReal(&result, value);                                                                        \
    }
TEXT_GETTER(layer_text_get_x, kNoCount, 0, 0, t->x)
TEXT_GETTER(layer_text_get_y, kNoCount, 0, 0, t->y)
TEXT_GETTER(layer_text_get_xscale, 1, -1, 1, t->xscale)
TEXT_GETTER(layer_text_get_yscale, 1, -1, 1, t->yscale)
TEXT_GETTER(layer_text_get_angle, 1, -1, 0, t->angle)
TEXT_GETTER(layer_text_get_blend, 1, -1, 0xFFFFFF, Layer_Colour(t->blend))
TEXT_GETTER(layer_text_get_alpha, 1, -1, 1, t->alpha)
TEXT_GETTER(layer_text_get_xorigin, 1, -1, 0, t->xorigin)
TEXT_GETTER(layer_text_get_yorigin, 1, -1, 0, t->yorigin)
TEXT_GETTER(layer_text_get_origin, 1, -1, 0, t->origin)
TEXT_GETTER(layer_text_get_charspacing, 1, -1, 0, t->charSpacing)
TEXT_GETTER(layer_text_get_linespacing, 1, -1, 0, t->lineSpacing)
TEXT_GETTER(layer_text_get_paragraphspacing, 1, -1, 0, t->paragraphSpacing)
TEXT_GETTER(layer_text_get_framew, 1, -1, -1, t->frameWidth)
TEXT_GETTER(layer_text_get_frameh, 1, -1, -1, t->frameHeight)
TEXT_GETTER(layer_text_get_wrap, 1, -1, 0, t->wrap ? 1 : 0)
TEXT_GETTER(layer_text_get_wrapmode, 1, -1, 0, t->wrapMode)
#undef TEXT_GETTER

LAYER_BUILTIN(layer_text_get_font) {
    WITH_TEXT(layer_text_get_font, 1, 0, 0);
    Result_SetRef(&result, kTagFont, t->font);
}
LAYER_BUILTIN(layer_text_get_text) {
    WITH_TEXT(layer_text_get_text, 1, 0, 0);
    RValue_SetString(&result, t->text ? t->text : "");
}
LAYER_BUILTIN(layer_text_get_halign) {
    WITH_TEXT(layer_text_get_halign, 1, 0, 0);
    RValue_InitInt32(&result, t->alignment & 0xFF);
}
LAYER_BUILTIN(layer_text_get_valign) {
    WITH_TEXT(layer_text_get_valign, 1, 0, 0);
    RValue_InitInt32(&result, (t->alignment >> 8) & 0xFF);
}

#undef WITH_TEXT
