// The struct and JSON form of flex-panel trees: style keys by variable slot, lengths as numbers
// or texts ("50%", "auto"), children under "nodes" and UI-layer elements under "layerElements".
#include <json-c/json.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Json.h"
#include "Files/UI/FlexLayout/FlexLayout.h"
#include "Files/UI/FlexPanel/FlexPanel_Main.h"
#include "Files/UI/FlexPanel/FlexPanel_Tables.h"
#include "Files/UI/UILayer/UILayer_Class.h"
#include "Platform/MemoryManager.h"

using kw::flex::Length;
using kw::flex::Node;
using namespace kw::flex;

namespace {

// The edges in the order the struct form writes them.
constexpr int32_t kWriteEdges[9] = {EDGE_LEFT, EDGE_RIGHT, EDGE_BOTTOM, EDGE_TOP, EDGE_START,
                                    EDGE_END,  EDGE_HORIZONTAL, EDGE_VERTICAL, EDGE_ALL};

// Keys of the edge families, indexed by edge.
constexpr FlexPanelKey kMarginKeys[9] = {FPK_MARGIN_LEFT, FPK_MARGIN_TOP, FPK_MARGIN_RIGHT, FPK_MARGIN_BOTTOM,
                                         FPK_MARGIN_START, FPK_MARGIN_END, FPK_MARGIN_HORIZONTAL,
                                         FPK_MARGIN_VERTICAL, FPK_MARGIN};
constexpr FlexPanelKey kPaddingKeys[9] = {FPK_PADDING_LEFT, FPK_PADDING_TOP, FPK_PADDING_RIGHT, FPK_PADDING_BOTTOM,
                                          FPK_PADDING_START, FPK_PADDING_END, FPK_PADDING_HORIZONTAL,
                                          FPK_PADDING_VERTICAL, FPK_PADDING};
constexpr FlexPanelKey kPositionKeys[9] = {FPK_LEFT, FPK_TOP, FPK_RIGHT, FPK_BOTTOM, FPK_START,
                                           FPK_END,  FPK_HORIZONTAL, FPK_VERTICAL, FPK_POSITION};
constexpr FlexPanelKey kBorderKeys[9] = {FPK_BORDER_LEFT, FPK_BORDER_TOP, FPK_BORDER_RIGHT, FPK_BORDER_BOTTOM,
                                         FPK_BORDER_START, FPK_BORDER_END, FPK_BORDER_HORIZONTAL,
                                         FPK_BORDER_VERTICAL, FPK_BORDER};

const char* Key(FlexPanelKey k) { return g_FlexPanelKeyNames[k]; }

VXObjectBase* NewStruct(RValue* out) {
    RValue_NewStruct(out);
    InitStructObject(out);
    return out->obj;
}

void WriteNumber(VXObjectBase* o, FlexPanelKey k, double v) { o->AddNamedReal(Key(k), v, MEMBER_ATTRIBUTES_DATA); }

void WriteEnum(VXObjectBase* o, FlexPanelKey k, const FlexEnumTable& table, int32_t value) {
    o->AddNamedString(Key(k), FlexEnum_Name(table, value), MEMBER_ATTRIBUTES_DATA);
}

// A value's text form.
std::string TextOf(const RValue* v) {
    if (RValue_Kind(v) == VALUE_STRING) return RValue_StringOrEmpty(v);
    char* printed = RValue_PrintToNewText(v);
    std::string text = printed ? printed : "";
    MemoryManager_Free(printed);
    return text;
}

// The last unknown-key text; g_FlexPanelLastError points into it.
std::string& LastErrorText() {
    static std::string text;
    return text;
}

} // namespace

void FlexPanel_WriteLength(VXObjectBase* o, const char* key, Length length) {
    if (length.unit == UNIT_POINT && !std::isnan(length.value)) {
        o->AddNamedReal(key, length.value, MEMBER_ATTRIBUTES_DATA);
    } else if (length.unit == UNIT_PERCENT && !std::isnan(length.value)) {
        char text[64];
        if (length.value == std::floor(length.value) && std::fabs(length.value) < 1e15f)
            std::snprintf(text, sizeof text, "%.0f%%", static_cast<double>(length.value));
        else
            std::snprintf(text, sizeof text, "%.2f%%", static_cast<double>(length.value));
        o->AddNamedString(key, text, MEMBER_ATTRIBUTES_DATA);
    }
}

Length FlexPanel_ParseLength(const RValue* value, bool autoAllowed) {
    if (RValue_Kind(value) == VALUE_STRING) {
        const char* text = RValue_StringOrEmpty(value);
        if (autoAllowed && std::strncmp(text, "auto", 4) == 0) return Length::Auto();
        char* end = nullptr;
        double number = std::strtod(text, &end);
        if (end == text) number = 0;
        if (end && *end == '%') return Length::Percent(static_cast<float>(number));
        return Length::Points(static_cast<float>(number));
    }
    return Length::Points(static_cast<float>(RValue_ToReal(value)));
}

void FlexPanel_NodeToStruct(Node* node, RValue* out) {
    VXObjectBase* o = NewStruct(out);
    GCContainerScope scope(o);
    FlexPanelNode* r = FlexPanel_GetRecord(node);
    if (r && r->name) o->AddNamedString(Key(FPK_NAME), r->name, MEMBER_ATTRIBUTES_DATA);
    if (r && r->data) o->AddNamedObject(Key(FPK_DATA), r->data, MEMBER_ATTRIBUTES_DATA);
    auto intStyle = [node](IntStyle p) { return node->GetInt(p); };
    if (intStyle(IntStyle::AlignContent) != ALIGN_FLEX_START)
        WriteEnum(o, FPK_ALIGN_CONTENT, g_FlexAlignTable, intStyle(IntStyle::AlignContent));
    if (intStyle(IntStyle::AlignItems) != ALIGN_STRETCH)
        WriteEnum(o, FPK_ALIGN_ITEMS, g_FlexAlignTable, intStyle(IntStyle::AlignItems));
    if (intStyle(IntStyle::AlignSelf) != ALIGN_AUTO)
        WriteEnum(o, FPK_ALIGN_SELF, g_FlexAlignTable, intStyle(IntStyle::AlignSelf));
    float aspect = node->GetFloat(FloatStyle::AspectRatio);
    if (!std::isnan(aspect)) WriteNumber(o, FPK_ASPECT_RATIO, aspect);
    if (intStyle(IntStyle::Display) != DISPLAY_FLEX)
        WriteEnum(o, FPK_DISPLAY, g_FlexDisplayTable, intStyle(IntStyle::Display));
    float flexValue = node->GetFloat(FloatStyle::Flex);
    if (!std::isnan(flexValue)) WriteNumber(o, FPK_FLEX, flexValue);
    if (node->GetFloat(FloatStyle::FlexGrow) != 0) WriteNumber(o, FPK_FLEX_GROW, node->GetFloat(FloatStyle::FlexGrow));
    if (node->GetFloat(FloatStyle::FlexShrink) != 0)
        WriteNumber(o, FPK_FLEX_SHRINK, node->GetFloat(FloatStyle::FlexShrink));
    FlexPanel_WriteLength(o, Key(FPK_FLEX_BASIS), node->GetLength(LengthStyle::FlexBasis));
    if (intStyle(IntStyle::FlexDirection) != FLEX_COLUMN)
        WriteEnum(o, FPK_FLEX_DIRECTION, g_FlexDirectionTable, intStyle(IntStyle::FlexDirection));
    if (intStyle(IntStyle::FlexWrap) != WRAP_NONE)
        WriteEnum(o, FPK_FLEX_WRAP, g_FlexWrapTable, intStyle(IntStyle::FlexWrap));
    const FlexPanelKey gaps[3] = {FPK_GAP_COLUMN, FPK_GAP_ROW, FPK_GAP};
    for (int32_t g = 0; g < 3; ++g)
        if (!std::isnan(node->GetGap(g))) WriteNumber(o, gaps[g], node->GetGap(g));
    if (intStyle(IntStyle::JustifyContent) != JUSTIFY_FLEX_START)
        WriteEnum(o, FPK_JUSTIFY_CONTENT, g_FlexJustifyTable, intStyle(IntStyle::JustifyContent));
    if (intStyle(IntStyle::Direction) != DIRECTION_INHERIT)
        WriteEnum(o, FPK_DIRECTION, g_FlexTextDirectionTable, intStyle(IntStyle::Direction));
    for (int32_t e : kWriteEdges) FlexPanel_WriteLength(o, Key(kMarginKeys[e]), node->GetMargin(e));
    for (int32_t e : kWriteEdges) FlexPanel_WriteLength(o, Key(kPaddingKeys[e]), node->GetPadding(e));
    for (int32_t e : kWriteEdges) FlexPanel_WriteLength(o, Key(kPositionKeys[e]), node->GetPosition(e));
    for (int32_t e : kWriteEdges)
        if (!std::isnan(node->GetBorder(e))) WriteNumber(o, kBorderKeys[e], node->GetBorder(e));
    if (intStyle(IntStyle::PositionType) != POSITION_RELATIVE)
        WriteEnum(o, FPK_POSITION_TYPE, g_FlexPositionTypeTable, intStyle(IntStyle::PositionType));
    FlexPanel_WriteLength(o, Key(FPK_MIN_WIDTH), node->GetLength(LengthStyle::MinWidth));
    FlexPanel_WriteLength(o, Key(FPK_MAX_WIDTH), node->GetLength(LengthStyle::MaxWidth));
    FlexPanel_WriteLength(o, Key(FPK_MIN_HEIGHT), node->GetLength(LengthStyle::MinHeight));
    FlexPanel_WriteLength(o, Key(FPK_MAX_HEIGHT), node->GetLength(LengthStyle::MaxHeight));
    FlexPanel_WriteLength(o, Key(FPK_WIDTH), node->GetLength(LengthStyle::Width));
    FlexPanel_WriteLength(o, Key(FPK_HEIGHT), node->GetLength(LengthStyle::Height));
    if (node->GetChildCount() > 0) {
        RValue nodes;
        RValue_InitUndefined(&nodes);
        RValue_MakeNewArray(&nodes);
        for (int32_t i = 0; i < node->GetChildCount(); ++i) {
            RValue child;
            RValue_InitUndefined(&child);
            FlexPanel_NodeToStruct(node->GetChild(i), &child);
            if (RValue* slot = RValue_ArrayElementForWrite(&nodes, i)) RValue_Assign(slot, &child);
            RValue_Release(&child);
        }
        o->AddNamedValue(Key(FPK_NODES), &nodes, MEMBER_ATTRIBUTES_DATA);
        RValue_Release(&nodes);
    }
    if (r && r->container) {
        RValue elements;
        RValue_InitUndefined(&elements);
        r->container->ElementsToArray(&elements);
        o->AddNamedValue(Key(FPK_LAYER_ELEMENTS), &elements, MEMBER_ATTRIBUTES_DATA);
        RValue_Release(&elements);
        o->AddNamedBool(Key(FPK_CLIP_CONTENT), r->container->GetClipContent(), MEMBER_ATTRIBUTES_DATA);
    }
}

namespace {

struct Member {
    int32_t slot;
    RValue value; // a copy: applying may run code that changes the struct
};

// The struct's members in its member order, copied.
std::vector<Member> MembersOf(VXObjectBase* o) {
    std::vector<Member> members;
    MemberMap* map = o->m_members;
    if (!map) return members;
    for (int32_t i = 0; i < map->capacity; ++i) {
        const MemberMapEntry& e = map->entries[i];
        if (e.hash == 0 || !e.value || RValue_Kind(e.value) == VALUE_UNSET || e.key == StaticInitSlot) continue;
        Member m{e.key, {}};
        RValue_InitUndefined(&m.value);
        RValue_Assign(&m.value, e.value);
        members.push_back(m);
    }
    return members;
}

struct MemberList {
    std::vector<Member> members;
    ~MemberList() {
        for (Member& m : members) RValue_Release(&m.value);
    }
};

int32_t KeyOfSlot(int32_t slot) {
    for (int32_t k = 0; k < FPK_COUNT; ++k)
        if (g_FlexPanelKeySlots[k] == slot) return k;
    return -1;
}

bool IsStruct(const RValue* v) { return RValue_Kind(v) == VALUE_OBJECT && v->obj && !v->obj->IsMethod(); }

void SetEdgeLength(Node* node, int32_t family, int32_t edge, Length l) {
    if (family == 0) node->SetMargin(edge, l);
    else if (family == 1) node->SetPadding(edge, l);
    else node->SetPosition(edge, l);
}

bool ApplyToNode(Node* node, const RValue* value);

// One member; false for an unknown key.
bool ApplyMember(Node* node, int32_t key, const Member& m, bool* displayNone) {
    const RValue* v = &m.value;
    auto enumKey = [&](const FlexEnumTable& table, IntStyle p) {
        int32_t found = FlexEnum_Value(table, TextOf(v).c_str());
        if (found >= 0) node->SetInt(p, found);
        return found;
    };
    auto number = [&]() { return static_cast<float>(RValue_ToReal(v)); };
    for (int32_t e = 0; e < 9; ++e) {
        if (key == kMarginKeys[e]) {
            SetEdgeLength(node, 0, e, FlexPanel_ParseLength(v, false));
            return true;
        }
        if (key == kPaddingKeys[e]) {
            SetEdgeLength(node, 1, e, FlexPanel_ParseLength(v, false));
            return true;
        }
        if (key == kPositionKeys[e] && key != FPK_POSITION) {
            SetEdgeLength(node, 2, e, FlexPanel_ParseLength(v, false));
            return true;
        }
        if (key == kBorderKeys[e]) {
            node->SetBorder(e, number());
            return true;
        }
    }
    switch (key) {
    case FPK_NAME: FlexPanel_SetNodeName(node, TextOf(v).c_str()); return true;
    case FPK_DATA:
        if (!IsStruct(v)) {
            RaiseRuntimeError("flexpanel data must be a struct");
            return true;
        }
        if (FlexPanelNode* r = FlexPanel_GetRecord(node)) r->SetData(v->obj);
        return true;
    case FPK_ALIGN_CONTENT: enumKey(g_FlexAlignTable, IntStyle::AlignContent); return true;
    case FPK_ALIGN_ITEMS: enumKey(g_FlexAlignTable, IntStyle::AlignItems); return true;
    case FPK_ALIGN_SELF: enumKey(g_FlexAlignTable, IntStyle::AlignSelf); return true;
    case FPK_DISPLAY: {
        int32_t d = enumKey(g_FlexDisplayTable, IntStyle::Display);
        if (d >= 0) *displayNone = d == DISPLAY_NONE;
        return true;
    }
    case FPK_FLEX_DIRECTION: enumKey(g_FlexDirectionTable, IntStyle::FlexDirection); return true;
    case FPK_FLEX_WRAP: enumKey(g_FlexWrapTable, IntStyle::FlexWrap); return true;
    case FPK_JUSTIFY_CONTENT: enumKey(g_FlexJustifyTable, IntStyle::JustifyContent); return true;
    case FPK_DIRECTION: enumKey(g_FlexTextDirectionTable, IntStyle::Direction); return true;
    case FPK_POSITION_TYPE:
    case FPK_POSITION: enumKey(g_FlexPositionTypeTable, IntStyle::PositionType); return true;
    case FPK_ASPECT_RATIO: node->SetFloat(FloatStyle::AspectRatio, number()); return true;
    case FPK_FLEX: node->SetFloat(FloatStyle::Flex, number()); return true;
    case FPK_FLEX_GROW: node->SetFloat(FloatStyle::FlexGrow, number()); return true;
    case FPK_FLEX_SHRINK: node->SetFloat(FloatStyle::FlexShrink, number()); return true;
    case FPK_GAP_COLUMN: node->SetGap(GUTTER_COLUMN, number()); return true;
    case FPK_GAP_ROW:
    case FPK_ROW_GAP: node->SetGap(GUTTER_ROW, number()); return true;
    case FPK_GAP: node->SetGap(GUTTER_ALL, number()); return true;
    case FPK_BORDER_WIDTH: node->SetBorder(EDGE_ALL, number()); return true;
    case FPK_MARGIN_INLINE: {
        Length l = FlexPanel_ParseLength(v, false);
        node->SetMargin(EDGE_LEFT, l);
        node->SetMargin(EDGE_RIGHT, l);
        return true;
    }
    case FPK_FLEX_BASIS: node->SetLength(LengthStyle::FlexBasis, FlexPanel_ParseLength(v, true)); return true;
    case FPK_WIDTH: node->SetLength(LengthStyle::Width, FlexPanel_ParseLength(v, true)); return true;
    case FPK_HEIGHT: node->SetLength(LengthStyle::Height, FlexPanel_ParseLength(v, true)); return true;
    case FPK_MIN_WIDTH: node->SetLength(LengthStyle::MinWidth, FlexPanel_ParseLength(v, false)); return true;
    case FPK_MAX_WIDTH: node->SetLength(LengthStyle::MaxWidth, FlexPanel_ParseLength(v, false)); return true;
    case FPK_MIN_HEIGHT: node->SetLength(LengthStyle::MinHeight, FlexPanel_ParseLength(v, false)); return true;
    case FPK_MAX_HEIGHT: node->SetLength(LengthStyle::MaxHeight, FlexPanel_ParseLength(v, false)); return true;
    default: return false;
    }
}

void UnknownKey(int32_t slot) {
    const char* name = Variable_GetName(slot);
    std::string& text = LastErrorText();
    text = std::string("unknown flexpanel style key ") + (name ? name : "");
    g_DebugConsole.Output("%s\n", text.c_str());
    g_FlexPanelLastError = text.c_str();
}

// The container a "layerElements" or "clipContent" asks for replaces the one the node had.
void ReplaceContainer(Node* node, const RValue* elements, bool clip) {
    FlexPanelNode* r = FlexPanel_GetRecord(node);
    if (!r) return;
    if (r->container && r->container->IsRoot()) return; // a layer's own box keeps its layer
    auto* panel = new kw::uilayer::UILayerFlexPanel(node, elements, clip);
    if (r->container) {
        r->container->node = nullptr;
        delete r->container;
    }
    r->container = panel;
}

bool ApplyToNode(Node* node, const RValue* value) {
    if (!IsStruct(value)) return true;
    MemberList list;
    list.members = MembersOf(value->obj);
    if (list.members.empty()) return true;
    bool ok = true, displayNone = false, clip = false;
    const RValue* nodes = nullptr;
    const RValue* elements = nullptr;
    for (const Member& m : list.members) {
        int32_t key = KeyOfSlot(m.slot);
        if (key == FPK_NODES) {
            nodes = &m.value;
        } else if (key == FPK_LAYER_ELEMENTS) {
            elements = &m.value;
        } else if (key == FPK_CLIP_CONTENT) {
            clip = RValue_ToBool(&m.value);
        } else if (key < 0 || key == FPK_HAD_OVERFLOW || key == FPK_VALUE || key == FPK_UNIT ||
                   !ApplyMember(node, key, m, &displayNone)) {
            UnknownKey(m.slot);
            ok = false;
        }
    }
    if (elements) {
        if (RValue_Kind(elements) != VALUE_ARRAY) {
            RaiseRuntimeError("'layerElements' property in flexpanel data must be an array");
            return false;
        }
        ReplaceContainer(node, elements, clip);
    } else if (clip) {
        ReplaceContainer(node, nullptr, true);
    }
    if (displayNone) {
        if (kw::uilayer::UILayerContainer* c = FlexPanel_GetNodeContainer(node)) c->SetElementsVisible(false);
    }
    if (nodes) {
        if (RValue_Kind(nodes) != VALUE_ARRAY) {
            RaiseRuntimeError("'nodes' property in flexpanel data must be an array");
            return false;
        }
        node->RemoveAllChildren();
        RValueArray* array = nodes->arr;
        for (int32_t i = 0; array && i < array->length; ++i) {
            Node* child = FlexPanel_CreateNode(nullptr);
            if (!child) break;
            node->InsertChild(child, node->GetChildCount());
            RValue entry;
            RValue_InitUndefined(&entry);
            RValue_Assign(&entry, &array->items[i]);
            bool childOk = ApplyToNode(child, &entry);
            RValue_Release(&entry);
            ok = ok && childOk;
        }
    }
    return ok;
}

} // namespace

bool FlexPanel_ApplyStruct(Node* node, const RValue* value) { return ApplyToNode(node, value); }

bool FlexPanel_ApplyJson(Node* node, const char* text) {
    json_tokener* tokener = json_tokener_new();
    json_object* json = json_tokener_parse_ex(tokener, text, static_cast<int>(std::strlen(text)));
    json_tokener_error error = json_tokener_get_error(tokener);
    if (!json && error == json_tokener_continue) error = json_tokener_error_parse_eof;
    json_tokener_free(tokener);
    if (error != json_tokener_success) {
        if (json) json_object_put(json);
        RaiseRuntimeError("json parsing error - %s", json_tokener_error_desc(error));
        return true;
    }
    if (!json || !json_object_is_type(json, json_type_object)) {
        if (json) json_object_put(json);
        return true;
    }
    RValue value;
    RValue_InitUndefined(&value);
    JsonObjectToValue(&value, "", json);
    json_object_put(json);
    struct Release {
        RValue* v;
        ~Release() { RValue_Release(v); }
    } release{&value};
    return FlexPanel_ApplyStruct(node, &value);
}
