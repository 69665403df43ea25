#include "Files/DebugOverlay/DebugOverlay_FlexPanelWindow.h"

#include <imgui.h>
#include <json-c/json.h>

#include <algorithm>
#include <cstring>

#include "Files/Code/Code_RValue.h"
#include "Files/DebugOverlay/DebugOverlay_Main.h"
#include "Files/Function/Function_Json.h"
#include "Files/UI/FlexLayout/FlexLayout.h"
#include "Files/UI/FlexPanel/FlexPanel_Main.h"

const char kFlexPanelInitialLayout[] =
    "{\r\n"
    "  \"width\" : 250,\r\n"
    "  \"height\" : 475,\r\n"
    "  \"padding\" : 10,\r\n"
    "  \"nodes\" : [\r\n"
    "    {\r\n"
    "      \"flex\":1,\r\n"
    "      \"rowGap\" : 10,\r\n"
    "      \"nodes\" : [\r\n"
    "        { \"height\": 60 },\r\n"
    "        { \"flex\": 1, \"marginInline\" : 10 },\r\n"
    "        { \"flex\": 2, \"marginInline\" : 10 },\r\n"
    "        {\r\n"
    "          \"position\": \"absolute\",\r\n"
    "          \"width\": \"100%\",\r\n"
    "          \"bottom\": 0,\r\n"
    "          \"height\": 64,\r\n"
    "          \"flexDirection\": \"row\",\r\n"
    "          \"alignItems\": \"center\",\r\n"
    "          \"justifyContent\": \"space-around\",\r\n"
    "          \"nodes\" : [\r\n"
    "            { \"width\": 40, \"height\" : 40 },\r\n"
    "            { \"width\": 40, \"height\" : 40 },\r\n"
    "            { \"width\": 40, \"height\" : 40 },\r\n"
    "            { \"width\": 40, \"height\" : 40 }\r\n"
    "          ]\r\n"
    "        }\r\n"
    "      ]\r\n"
    "    }\r\n"
    "  ]\r\n"
    "}\r\n";
static_assert(sizeof kFlexPanelInitialLayout - 1 == 744, "the initial layout text");

const uint32_t kFlexPanelPalette[14] = {0xFF808080u, 0xFF000080u, 0xFF008000u, 0xFF800000u, 0xFF008080u,
                                        0xFF808000u, 0xFF800080u, 0xFFC0C0C0u, 0xFF0000C0u, 0xFF00C000u,
                                        0xFFC00000u, 0xFF00C0C0u, 0xFFC0C000u, 0xFFC000C0u};

namespace {

using kw::flex::Node;

// The largest right and bottom edges of the nodes below `node`, whose own top-left is (x, y).
void Edges(const Node* node, float x, float y, float* right, float* bottom) {
    for (int32_t i = 0; i < node->GetChildCount(); ++i) {
        const Node* child = node->GetChild(i);
        const kw::flex::LayoutResult& l = child->Layout();
        const float cx = x + l.left, cy = y + l.top;
        *right = std::max(*right, cx + l.width);
        *bottom = std::max(*bottom, cy + l.height);
        Edges(child, cx, cy, right, bottom);
    }
}

// Parents before children, counting nodes from 0 for the palette.
void DrawTree(ImDrawList* draw, const Node* node, ImVec2 parent, float scale, int32_t* count) {
    const kw::flex::LayoutResult& l = node->Layout();
    const ImVec2 at(parent.x + l.left * scale, parent.y + l.top * scale);
    const ImVec2 end(at.x + l.width * scale, at.y + l.height * scale);
    draw->AddRectFilled(at, end, kFlexPanelPalette[*count % 14]);
    draw->AddRect(at, end, 0xFF000000u, 0.0f, 0, 1.0f);
    ++*count;
    for (int32_t i = 0; i < node->GetChildCount(); ++i) DrawTree(draw, node->GetChild(i), at, scale, count);
}

}  // namespace

KWFlexPanelView::KWFlexPanelView() : KWDebugWindowBase("FlexPanel", kDebugWindowFlexPanel), text(new char[16384]()) {
    std::memcpy(text, kFlexPanelInitialLayout, sizeof kFlexPanelInitialLayout);
}

KWFlexPanelView::~KWFlexPanelView() { delete[] text; }

void KWFlexPanelView::Apply() {
    if (!root) root = FlexPanel_CreateNode(nullptr);
    json_tokener_error error = json_tokener_success;
    json_object* json = json_tokener_parse_verbose(text, &error);
    hasMessage = false;
    if (error == json_tokener_success) {
        RValue value;
        value.flags = 0;
        RValue_InitUndefined(&value);
        JsonObjectToValue(&value, nullptr, json);
        json_object_put(json);
        if (!root || !FlexPanel_ApplyStruct(root, &value)) {
            message = g_FlexPanelLastError ? g_FlexPanelLastError : "";
            hasMessage = true;
        }
        RValue_Release(&value);
    } else {
        message = json_tokener_error_desc(error);
        hasMessage = true;
    }
    needsApply = false;
}

void KWFlexPanelView::Extent(int32_t* width, int32_t* height) const {
    *width = *height = -1;
    if (!root || root->GetChildCount() == 0) return;
    const kw::flex::LayoutResult& l = root->Layout();
    float right = -1, bottom = -1;
    Edges(root, l.left, l.top, &right, &bottom);
    *width = int32_t(right);
    *height = int32_t(bottom);
}

void KWFlexPanelView::Draw() {
    ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("FlexPanel", &open)) {
        ImGui::Columns(2, nullptr, true);
        ImGui::BeginGroup();
        if (!needsApply) {
            const ImVec2 size(-1.0f, ImGui::GetContentRegionAvail().y - ImGui::GetFrameHeightWithSpacing());
            if (ImGui::InputTextMultiline("##flexpanelsource", text, size_t(capacity), size, ImGuiInputTextFlags_AllowTabInput))
                needsApply = true;
        }
        if (needsApply) Apply();
        ImGui::Text("%s", hasMessage ? message.c_str() : "ok");
        ImGui::EndGroup();
        ImGui::NextColumn();
        if (root) {
            FlexPanel_CalculateLayout(root, 1920.0f, 1080.0f, kw::flex::DIRECTION_LTR, true);
            int32_t ew, eh;
            Extent(&ew, &eh);
            const ImVec2 avail = ImGui::GetContentRegionAvail();
            const float sx = avail.x < float(ew) ? avail.x / float(ew) : 1.0f;
            const float scale = avail.y < float(eh) ? sx * (avail.y / float(eh)) : sx;
            int32_t count = 0;
            DrawTree(ImGui::GetWindowDrawList(), root, ImGui::GetCursorScreenPos(), scale, &count);
        }
        ImGui::Columns(1);
    }
    RecordCollapsed();
    ImGui::End();
}
