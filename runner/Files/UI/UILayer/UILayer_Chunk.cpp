// The UILR chunk: UI layers as trees of layer, flex-panel and element nodes. The whole chunk is
// checked against the file before anything is built, so that the build itself reads in place.
#include <cstring>
#include <unordered_set>

#include "Files/Code/Code_Unit.h"
#include "Files/Debug/DebugInfo.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/UI/FlexPanel/FlexPanel_Main.h"
#include "Files/UI/UILayer/UILayer_Chunk.h"
#include "Files/UI/UILayer/UILayer_Element.h"
#include "Files/UI/UILayer/UILayer_Main.h"

using namespace kw::uilayer;

UILayerChunk g_UILayerChunk;
int32_t g_UILayerNextElementOrder = 10;

namespace {

constexpr uint32_t KIND_LAYER = 0, KIND_PANEL = 1, KIND_INSTANCE = 3, KIND_SEQUENCE = 4, KIND_SPRITE = 5,
                   KIND_TEXT = 6;
constexpr uint32_t kLayerRecordBytes = 76;
constexpr uint32_t kPanelRecordBytes = 200;
// Deeper nesting than this cannot come from a designed layout; it would only exhaust the stack.
constexpr int32_t kMaxNesting = 256;

uint32_t ElementNodeBytes(uint32_t kind) {
    switch (kind) {
    case KIND_INSTANCE: return 88;
    case KIND_SEQUENCE:
    case KIND_SPRITE: return 84;
    case KIND_TEXT: return 120;
    default: return 12;
    }
}

// Reads of the file image at absolute offsets.
struct Image {
    const uint8_t* base = nullptr;
    uint64_t size = 0;

    bool Fits(uint64_t offset, uint64_t bytes) const { return offset <= size && bytes <= size - offset; }
    uint32_t U32(uint32_t offset) const {
        uint32_t v;
        std::memcpy(&v, base + offset, 4);
        return v;
    }
    int32_t I32(uint32_t offset) const { return static_cast<int32_t>(U32(offset)); }
    float F32(uint32_t offset) const {
        float v;
        std::memcpy(&v, base + offset, 4);
        return v;
    }
    // A NUL-terminated text inside the file; offset 0 is none.
    bool StringFits(uint32_t offset) const {
        if (offset == 0) return true;
        if (offset >= size) return false;
        return std::memchr(base + offset, 0, static_cast<size_t>(size - offset)) != nullptr;
    }
    const char* Str(uint32_t offset) const {
        return offset ? reinterpret_cast<const char*>(base + offset) : nullptr;
    }
};

Image ChunkImage() {
    Image im;
    im.base = g_UILayerChunk.image;
    im.size = g_UILayerChunk.imageSize;
    return im;
}

bool Damaged(const char* what, uint32_t offset) {
    g_OutputConsole.Output("UILR: %s at offset %u lies outside the file or makes no sense\n", what, offset);
    return false;
}

// Skipped layers: the name is required and kind 0 attaches to no room.
bool LayerRecordUsable(const Image& im, uint32_t record, bool report) {
    uint32_t name = im.U32(record);
    int32_t kind = im.I32(record + 4);
    if (name != 0 && kind != 0) return true;
    if (report)
        g_OutputConsole.Output("UILR: layer record at offset %u has %s; the layer is skipped\n", record,
                               name == 0 ? "no name" : "kind 0");
    return false;
}

class Checker {
public:
    Checker(const Image& im) : m_im(im), m_budget(im.size / 12 + 1) {}

    bool Node(uint32_t offset, int32_t depth) {
        if (depth > kMaxNesting) return Damaged("nesting", offset);
        if (m_budget-- == 0) return Damaged("shared nodes", offset);
        if (!m_im.Fits(offset, 12)) return Damaged("node", offset);
        uint32_t kind = m_im.U32(offset);
        // A layer below the top level is reported and skipped when built.
        if (kind == KIND_LAYER && depth > 0) return true;
        if (kind != KIND_LAYER && kind != KIND_PANEL) {
            if (kind >= KIND_INSTANCE && kind <= KIND_TEXT) return Element(offset, kind);
            return true; // reported and skipped when built
        }
        uint32_t record = m_im.U32(offset + 4);
        uint32_t bytes = kind == KIND_LAYER ? kLayerRecordBytes : kPanelRecordBytes;
        if (!m_im.Fits(record, bytes)) return Damaged("data record", offset);
        if (!m_im.StringFits(m_im.U32(record))) return Damaged("name", record);
        uint32_t count = m_im.U32(offset + 8);
        if (!m_im.Fits(offset + 12ull, 4ull * count)) return Damaged("child list", offset);
        if (!m_path.insert(offset).second) return Damaged("child leading back to an ancestor", offset);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t child = m_im.U32(offset + 12 + 4 * i);
            if (child == 0) continue;
            if (!Node(child, depth + 1)) return false;
        }
        m_path.erase(offset);
        return true;
    }

private:
    bool Element(uint32_t offset, uint32_t kind) {
        if (!m_im.Fits(offset, ElementNodeBytes(kind))) return Damaged("element", offset);
        if (kind == KIND_SEQUENCE || kind == KIND_SPRITE || kind == KIND_TEXT) {
            if (!m_im.StringFits(m_im.U32(offset + 12))) return Damaged("element name", offset);
        }
        if (kind == KIND_TEXT && !m_im.StringFits(m_im.U32(offset + 52))) return Damaged("text", offset);
        return true;
    }

    const Image& m_im;
    uint64_t m_budget;
    std::unordered_set<uint32_t> m_path;
};

kw::flex::Length LengthAt(const Image& im, uint32_t at) { return {im.F32(at), im.I32(at + 4)}; }

ContainerFlexProperties FlexPropertiesAt(const Image& im, uint32_t at) {
    ContainerFlexProperties p;
    p.alignItems = im.I32(at);
    p.flexDirection = im.I32(at + 4);
    p.flexWrap = im.I32(at + 8);
    p.alignContent = im.I32(at + 12);
    p.rowGap = im.F32(at + 16);
    p.columnGap = im.F32(at + 20);
    p.paddingLeft = LengthAt(im, at + 24);
    p.paddingRight = LengthAt(im, at + 32);
    p.paddingTop = LengthAt(im, at + 40);
    p.paddingBottom = LengthAt(im, at + 48);
    p.justifyContent = im.I32(at + 56);
    p.direction = im.I32(at + 60);
    return p;
}

ElementFlexProperties ElementFlexAt(const Image& im, uint32_t at) {
    ElementFlexProperties f;
    f.visible = im.U32(at) != 0;
    f.anchor = im.I32(at + 4);
    f.stretchWidth = im.U32(at + 8) != 0;
    f.stretchHeight = im.U32(at + 12) != 0;
    f.tileHorizontal = im.U32(at + 16) != 0;
    f.tileVertical = im.U32(at + 20) != 0;
    f.keepAspect = im.U32(at + 24) != 0;
    return f;
}

UILayerElement* MakeElement(const Image& im, uint32_t n, uint32_t kind) {
    const int32_t depth = g_UILayerNextElementOrder;
    if (kind == KIND_INSTANCE) {
        UILayerInstanceData d;
        d.depth = depth;
        d.offsetX = static_cast<float>(im.I32(n + 12));
        d.offsetY = static_cast<float>(im.I32(n + 16));
        d.objectIndex = im.I32(n + 20);
        d.instanceId = im.I32(n + 24);
        d.creationCode = Code_Add(im.I32(n + 28), 0);
        d.scaleX = im.F32(n + 32);
        d.scaleY = im.F32(n + 36);
        d.imageSpeed = im.F32(n + 40);
        d.imageIndex = static_cast<float>(im.I32(n + 44));
        d.colour = im.I32(n + 48);
        d.angle = im.F32(n + 52);
        d.preCreateCode = Code_Add(im.I32(n + 56), 0);
        d.flex = ElementFlexAt(im, n + 60);
        return new UILayerInstance(d);
    }
    if (kind == KIND_TEXT) {
        UILayerTextData d;
        d.depth = depth;
        d.name = im.Str(im.U32(n + 12));
        d.offsetX = static_cast<float>(im.I32(n + 16));
        d.offsetY = static_cast<float>(im.I32(n + 20));
        d.fontIndex = im.I32(n + 24);
        d.scaleX = im.F32(n + 28);
        d.scaleY = im.F32(n + 32);
        d.angle = im.F32(n + 36);
        d.colour = im.I32(n + 40);
        d.originX = im.F32(n + 44);
        d.originY = im.F32(n + 48);
        d.text = im.Str(im.U32(n + 52));
        d.alignment = im.I32(n + 56);
        d.characterSpacing = im.F32(n + 60);
        d.lineSpacing = im.F32(n + 64);
        d.paragraphSpacing = im.F32(n + 68);
        d.frameWidth = im.F32(n + 72);
        d.frameHeight = im.F32(n + 76);
        d.wrap = im.U32(n + 80) != 0;
        d.wrapMode = im.U32(n + 84) != 0;
        d.origin = im.I32(n + 88);
        d.flex = ElementFlexAt(im, n + 92);
        return new UILayerTextItem(d);
    }
    UILayerGraphicData d;
    d.depth = depth;
    d.name = im.Str(im.U32(n + 12));
    d.index = im.I32(n + 16);
    d.offsetX = static_cast<float>(im.I32(n + 20));
    d.offsetY = static_cast<float>(im.I32(n + 24));
    d.scaleX = im.F32(n + 28);
    d.scaleY = im.F32(n + 32);
    d.colour = im.I32(n + 36);
    d.imageSpeed = im.F32(n + 40);
    d.speedType = im.I32(n + 44);
    d.headPosition = im.F32(n + 48);
    d.angle = im.F32(n + 52);
    d.flex = ElementFlexAt(im, n + 56);
    if (kind == KIND_SPRITE) return new UILayerSpriteGraphic(d);
    return new UILayerSequenceGraphic(d);
}

void BuildPanel(const Image& im, uint32_t n, UILayerContainer* parent);

// The container pass: children in order, panels before the elements that follow them.
void FillContainer(const Image& im, uint32_t n, UILayerContainer* c) {
    uint32_t count = im.U32(n + 8);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t child = im.U32(n + 12 + 4 * i);
        if (child == 0) continue;
        uint32_t kind = im.U32(child);
        if (kind == KIND_PANEL) {
            BuildPanel(im, child, c);
        } else if (kind >= KIND_INSTANCE && kind <= KIND_TEXT) {
            c->elements.push_back(MakeElement(im, child, kind));
            g_UILayerNextElementOrder += 10;
        } else {
            g_DebugConsole.Output("Unexpected node type %d in UILR chunk\n", static_cast<int32_t>(kind));
        }
    }
}

void BuildPanel(const Image& im, uint32_t n, UILayerContainer* parent) {
    auto* panel = new UILayerFlexPanel(parent);
    if (!panel->node) {
        delete panel;
        return;
    }
    FillContainer(im, n, panel);
    uint32_t r = im.U32(n + 4);
    FlexPropertiesAt(im, r + 136).Apply(panel->node);
    if (uint32_t name = im.U32(r)) FlexPanel_SetNodeName(panel->node, im.Str(name));
    PanelStyle& s = panel->style;
    s.width = LengthAt(im, r + 4);
    s.height = LengthAt(im, r + 12);
    s.minWidth = LengthAt(im, r + 20);
    s.minHeight = LengthAt(im, r + 28);
    s.maxWidth = LengthAt(im, r + 36);
    s.maxHeight = LengthAt(im, r + 44);
    s.left = LengthAt(im, r + 52);
    s.right = LengthAt(im, r + 60);
    s.top = LengthAt(im, r + 68);
    s.bottom = LengthAt(im, r + 76);
    panel->clipContent = im.U32(r + 84) != 0;
    s.positionType = im.I32(r + 88);
    s.alignSelf = im.I32(r + 92);
    s.marginLeft = LengthAt(im, r + 96);
    s.marginRight = LengthAt(im, r + 104);
    s.marginTop = LengthAt(im, r + 112);
    s.marginBottom = LengthAt(im, r + 120);
    s.flexGrow = im.F32(r + 128);
    s.flexShrink = im.F32(r + 132);
    panel->ApplyStyle();
    if (FlexPanelNode* record = FlexPanel_GetRecord(panel->node)) record->container = panel;
}

UILayer* BuildLayer(const Image& im, uint32_t n) {
    auto* layer = new UILayer();
    if (!layer->node) {
        delete layer;
        return nullptr;
    }
    FillContainer(im, n, layer);
    uint32_t r = im.U32(n + 4);
    static_cast<ContainerFlexProperties&>(*layer) = FlexPropertiesAt(im, r + 12);
    layer->ContainerFlexProperties::Apply(layer->node);
    layer->SetName(im.Str(im.U32(r)));
    layer->kind = im.I32(r + 4);
    layer->visible = im.U32(r + 8) != 0;
    return layer;
}

// Each top-level layer node of the kept chunk, in order.
template <typename F>
void ForEachLayerNode(const Image& im, const F& visit) {
    const uint8_t* body = g_UILayerChunk.body;
    if (!body) return;
    uint32_t count;
    std::memcpy(&count, body, 4);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset;
        std::memcpy(&offset, body + 4 + 4 * i, 4);
        if (offset != 0 && im.U32(offset) == KIND_LAYER) visit(offset);
    }
}

void BuildAll() {
    const Image im = ChunkImage();
    ForEachLayerNode(im, [&im](uint32_t offset) {
        if (!LayerRecordUsable(im, im.U32(offset + 4), true)) return;
        if (UILayer* layer = BuildLayer(im, offset)) g_UILayers.push_back(layer);
        g_UILayerNextElementOrder = 10;
    });
}

template <typename F>
void VisitInstances(const Image& im, uint32_t n, const F& visit) {
    uint32_t count = im.U32(n + 8);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t child = im.U32(n + 12 + 4 * i);
        if (child == 0) continue;
        uint32_t kind = im.U32(child);
        if (kind == KIND_PANEL) VisitInstances(im, child, visit);
        else if (kind == KIND_INSTANCE) visit(im.I32(child + 20), im.I32(child + 28));
    }
}

} // namespace

bool UILayer_LoadChunk(const uint8_t* body, uint32_t length, const uint8_t* image) {
    Image im;
    im.base = image;
    // The chunk's own end bounds a file that is not the loaded image (tests, fuzzing).
    im.size = (image == g_GameData && g_GameData) ? g_GameDataSize
                                                  : static_cast<uint64_t>(body - image) + length;
    if (length < 4) return Damaged("chunk", 0);
    uint32_t count;
    std::memcpy(&count, body, 4);
    if (4ull * count > length - 4ull) return Damaged("layer list", 0);
    Checker check(im);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset;
        std::memcpy(&offset, body + 4 + 4 * i, 4);
        if (offset == 0) continue;
        if (!im.Fits(offset, 12)) return Damaged("layer node", offset);
        if (im.U32(offset) != KIND_LAYER) continue;
        if (!im.Fits(im.U32(offset + 4), kLayerRecordBytes)) return Damaged("layer record", offset);
        if (!check.Node(offset, 0)) return false;
    }
    g_UILayerChunk.body = body;
    g_UILayerChunk.length = length;
    g_UILayerChunk.image = image;
    g_UILayerChunk.imageSize = static_cast<uint32_t>(im.size);
    BuildAll();
    return true;
}

void UILayer_CreateAll() { BuildAll(); }

void UILayer_ForEachChunkInstance(const std::function<void(int32_t, int32_t)>& visit) {
    const Image im = ChunkImage();
    ForEachLayerNode(im, [&](uint32_t offset) { VisitInstances(im, offset, visit); });
}

const char* UILayer_DebugInstanceName(int32_t position) { return DebugInfo_GetInstanceName(position); }
