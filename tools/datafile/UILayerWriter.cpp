#include "UILayerWriter.h"

#include "DataFileWriter.h"

namespace datafile {

namespace {

void Length(ChunkBuilder& c, const UILength& l) { c.F32(l.value).I32(l.unit); }

void ContainerFlex(ChunkBuilder& c, const UIContainerFlex& f) {
    c.I32(f.alignItems).I32(f.flexDirection).I32(f.flexWrap).I32(f.alignContent).F32(f.rowGap).F32(f.columnGap);
    Length(c, f.paddingLeft);
    Length(c, f.paddingRight);
    Length(c, f.paddingTop);
    Length(c, f.paddingBottom);
    c.I32(f.justifyContent).I32(f.direction);
}

void ElementFlex(ChunkBuilder& c, const UIElementFlex& f) {
    c.U32(f.visible).I32(f.anchor).U32(f.stretchWidth).U32(f.stretchHeight).U32(f.tileHorizontal);
    c.U32(f.tileVertical).U32(f.keepAspect);
}

void Node(Writer& w, ChunkBuilder& c, const UINode& n) {
    c.I32(n.kind);
    if (n.kind == 0 || n.kind == 1) {
        Label record = w.NewLabel();
        c.Ref(record).U32(static_cast<uint32_t>(n.children.size()));
        std::vector<Label> children;
        for (const UINode& child : n.children) {
            children.push_back(w.NewLabel());
            if (child.present) c.Ref(children.back());
            else c.U32(0);
        }
        c.Place(record);
        if (n.kind == 0) {
            c.String(n.name, true).I32(n.layerKind).U32(n.visible); // empty: no name (malformed)
            ContainerFlex(c, n.flex);
        } else {
            c.String(n.name, true);
            for (const UILength* l : {&n.width, &n.height, &n.minWidth, &n.minHeight, &n.maxWidth, &n.maxHeight,
                                      &n.left, &n.right, &n.top, &n.bottom})
                Length(c, *l);
            c.U32(n.clipContent).I32(n.positionType).I32(n.alignSelf);
            for (const UILength* l : {&n.marginLeft, &n.marginRight, &n.marginTop, &n.marginBottom}) Length(c, *l);
            c.F32(n.flexGrow).F32(n.flexShrink);
            ContainerFlex(c, n.flex);
        }
        for (size_t i = 0; i < n.children.size(); ++i) {
            if (!n.children[i].present) continue;
            c.Place(children[i]);
            Node(w, c, n.children[i]);
        }
        return;
    }
    c.U32(0).U32(0); // reserved
    switch (n.kind) {
    case 3:
        c.I32(n.x).I32(n.y).I32(n.index).I32(n.instanceId).I32(n.creationCode).F32(n.scaleX).F32(n.scaleY);
        c.F32(n.imageSpeed).I32(n.imageIndex).U32(n.colour).F32(n.angle).I32(n.preCreateCode);
        ElementFlex(c, n.element);
        break;
    case 4:
    case 5:
        c.String(n.name, true).I32(n.index).I32(n.x).I32(n.y).F32(n.scaleX).F32(n.scaleY).U32(n.colour);
        c.F32(n.imageSpeed).I32(n.speedType).F32(n.headPosition).F32(n.angle);
        ElementFlex(c, n.element);
        break;
    case 6:
        c.String(n.name, true).I32(n.x).I32(n.y).I32(n.index).F32(n.scaleX).F32(n.scaleY).F32(n.angle);
        c.U32(n.colour).F32(n.originX).F32(n.originY).String(n.text).I32(n.alignment).F32(n.characterSpacing);
        c.F32(n.lineSpacing).F32(n.paragraphSpacing).F32(n.frameWidth).F32(n.frameHeight).U32(n.wrap);
        c.U32(n.wrapMode).I32(n.origin);
        ElementFlex(c, n.element);
        break;
    default: break;
    }
}

} // namespace

void WriteUILayers(Writer& writer, const std::vector<UINode>& layers) {
    ChunkBuilder& c = writer.Chunk("UILR");
    std::vector<Label> labels = WriteOffsetList(writer, c, layers);
    for (size_t i = 0; i < layers.size(); ++i) {
        if (!layers[i].present) continue;
        c.Place(labels[i]);
        Node(writer, c, layers[i]);
    }
}

} // namespace datafile
