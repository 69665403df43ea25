#include "Files/Room/Room_LayerTextDraw.h"

#include <cmath>

#include "Files/Base/TStringList.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Depth.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/Graphics_API/Graphics_Math.h"
#include "Files/Graphics_API/Graphics_Matrix.h"
#include "Files/Room/Room_LayerRender.h"
#include "Files/Room/Room_Layers.h"

TextClipLevels g_TextClipLevels;

namespace {

// Stencil functions and operations as the device numbers them.
constexpr uint32_t kFuncEqual = 3, kFuncLessEqual = 4, kFuncGreater = 5;
constexpr uint32_t kOpZero = 2, kOpReplace = 3, kOpIncrement = 7;

struct StateSlot {
    int32_t index;
    uint32_t StencilClipLevel::*field;
};
constexpr StateSlot kSlots[9] = {
    {RS_STENCILREF, &StencilClipLevel::stencilRef},       {RS_STENCILENABLE, &StencilClipLevel::stencilEnable},
    {RS_STENCILFUNC, &StencilClipLevel::stencilFunc},     {RS_STENCILPASS, &StencilClipLevel::stencilPass},
    {RS_COLORWRITEENABLE, &StencilClipLevel::colourWrite}, {RS_ZWRITEENABLE, &StencilClipLevel::depthWrite},
    {RS_ALPHATESTENABLE, &StencilClipLevel::alphaTest},   {RS_ALPHAREF, &StencilClipLevel::alphaRef},
    {RS_ALPHAFUNC, &StencilClipLevel::alphaFunc},
};

void Set(int32_t index, uint32_t value) { g_RenderStateManager.SetRenderState(index, value); }

// The frame's rectangle, one pixel larger than the frame, written into the stencil.
void DrawFrameStrip(float width, float height) {
    struct ColourVertex {
        float x, y, z;
        uint32_t colour;
    };
    D3DTexture* white = g_WhiteTexture.record ? g_WhiteTexture.record->texture : nullptr;
    float z = g_GR_Depth;
    if (auto* v = static_cast<ColourVertex*>(GR_Batch_Reserve(PrimType_TriangleStrip, white, 16, 4))) {
        v[0] = {0, 0, z, 0xFFFFFFFF};
        v[1] = {0, height + 1, z, 0xFFFFFFFF};
        v[2] = {width + 1, 0, z, 0xFFFFFFFF};
        v[3] = {width + 1, height + 1, z, 0xFFFFFFFF};
    }
    GR_Batch_Flush();
}

bool SavedAlphaTestOff() { return g_TextClipLevels.saved.alphaTest == 0; }

void PushClip(float width, float height) {
    TextClipLevels& clip = g_TextClipLevels;
    const StencilClipLevel& saved = clip.saved;
    if (clip.levels.empty()) {
        for (const StateSlot& s : kSlots) clip.saved.*s.field = g_RenderStateManager.GetRenderState(s.index);
        Set(RS_STENCILENABLE, 1);
    }
    StencilClipLevel level;
    level.stencilRef = static_cast<uint32_t>(clip.levels.size()) + 1;
    level.stencilFunc = kFuncGreater;
    level.stencilPass = kOpReplace;
    level.colourWrite = 0;
    level.depthWrite = 0;
    clip.levels.push_back(level);
    StencilClipLevel::Apply(level);
    if (SavedAlphaTestOff()) {
        Set(RS_ALPHATESTENABLE, 1);
        Set(RS_ALPHAREF, 0);
        Set(RS_ALPHAFUNC, kFuncGreater);
    }
    DrawFrameStrip(width, height);
    bool only = clip.levels.size() == 1;
    Set(RS_STENCILPASS, kOpIncrement);
    Set(RS_STENCILFUNC, only ? kFuncLessEqual : kFuncEqual);
    Set(RS_COLORWRITEENABLE, only ? saved.colourWrite : 0);
    Set(RS_ZWRITEENABLE, only ? saved.depthWrite : 0);
    if (SavedAlphaTestOff()) {
        Set(RS_ALPHATESTENABLE, 0);
        Set(RS_ALPHAREF, saved.alphaRef);
        Set(RS_ALPHAFUNC, saved.alphaFunc);
    }
}

// The frame's stencil values are cleared again, and the innermost level goes.
void PopClip(float width, float height) {
    TextClipLevels& clip = g_TextClipLevels;
    if (SavedAlphaTestOff()) {
        Set(RS_ALPHATESTENABLE, 1);
        Set(RS_ALPHAREF, 0);
        Set(RS_ALPHAFUNC, kFuncGreater);
    }
    Set(RS_STENCILPASS, kOpZero);
    Set(RS_STENCILFUNC, kFuncEqual);
    Set(RS_COLORWRITEENABLE, 0);
    Set(RS_ZWRITEENABLE, 0);
    DrawFrameStrip(width, height);
    StencilClipLevel level = clip.levels.back();
    clip.levels.pop_back();
    StencilClipLevel::Apply(level);
    if (clip.levels.empty()) StencilClipLevel::Apply(clip.saved);
}

} // namespace

void StencilClipLevel::Apply(const StencilClipLevel& level) {
    for (const StateSlot& s : kSlots)
        if (level.*s.field != kUnset) Set(s.index, level.*s.field);
}

void TextLayout_Free(TextLineList* list) {
    if (!list) return;
    std::vector<TextLayoutLine>().swap(list->lines);
    std::vector<uint32_t>().swap(list->codes);
}

void Text_DrawInFrame(const char* text, int32_t font, int32_t colour, float alpha, int32_t frameWidth,
                      int32_t frameHeight, int32_t alignment, bool wrap, int32_t wrapMode, float charSpacing,
                      float lineSpacing, float paragraphSpacing, const FontEffectParams* effects, bool ascender) {
    int32_t rememberedFont = Font_GetCurrent();
    uint32_t rememberedColour = GR_GetDrawColour();
    float rememberedAlpha = GR_GetDrawAlpha();
    Font_SetCurrent(font);
    GR_SetDrawColour(colour);
    GR_SetDrawAlpha(alpha);
    Text_SelectFont();
    TextLineList list;
    float width = 0, height = 0;
    Text_Layout(text, &list, frameWidth, frameHeight, alignment, wrap, wrapMode, charSpacing, lineSpacing,
                paragraphSpacing, &width, &height);
    float fw = static_cast<float>(frameWidth), fh = static_cast<float>(frameHeight);
    bool clipped = wrap && (width > fw + 2 || height > fh + 2);
    if (clipped) PushClip(fw, fh);
    Text_DrawWithEffects(0, 0, &list, charSpacing, effects, ascender);
    if (clipped) PopClip(fw, fh);
    Font_SetCurrent(rememberedFont);
    TextLayout_Free(&list);
    GR_SetDrawColour(static_cast<int32_t>(rememberedColour));
    GR_SetDrawAlpha(rememberedAlpha);
}

namespace {

// A frame size as an integer, held to the int32 range (NaN as 0): a script may store anything.
int32_t FrameSize(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return 2147483520;
    if (v <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int32_t>(v);
}

void Translation(float m[16], float x, float y) {
    Matrix_Identity(m);
    m[12] = x;
    m[13] = y;
}

// product = product x factor, starting from the factor when there is no product yet.
void Append(float product[16], bool* any, const float factor[16]) {
    if (*any) Matrix_Multiply(product, product, factor);
    else for (int i = 0; i < 16; ++i) product[i] = factor[i];
    *any = true;
}

} // namespace

void Layer_DrawText(const float*, CRoomLayer*, LayerElement* element) {
    if (!element || element->Kind() != LAYER_ELEMENT_TEXT) return;
    auto* t = static_cast<TextElement*>(element);
    if (!t->text) return;
    float ox = t->xorigin, oy = t->yorigin;
    if (t->origin != 0) {
        float bw = 0, bh = 0;
        if (t->wrap) {
            bw = static_cast<float>(FrameSize(t->frameWidth));
            bh = static_cast<float>(FrameSize(t->frameHeight));
        } else {
            Text_GetExtents(t->text, t->font, t->charSpacing, t->lineSpacing, t->paragraphSpacing, &bw, &bh);
        }
        ox += static_cast<float>(t->origin % 3) * bw / 2;
        oy += static_cast<float>(t->origin / 3) * bh / 2;
    }
    float m[16], factor[16];
    bool any = false;
    if (ox != 0 || oy != 0) {
        Translation(factor, -ox, -oy);
        Append(m, &any, factor);
    }
    if (t->xscale != 1 || t->yscale != 1) {
        Matrix_Identity(factor);
        factor[0] = t->xscale;
        factor[5] = t->yscale;
        Append(m, &any, factor);
    }
    if (t->angle != 0) {
        Matrix_BuildRotationZ(factor, t->angle);
        Append(m, &any, factor);
    }
    if (t->x != 0 || t->y != 0) {
        Translation(factor, t->x, t->y);
        Append(m, &any, factor);
    }
    float saved[16];
    if (any) {
        GR_GetMatrix(MATRIX_WORLD, saved);
        Matrix_Multiply(factor, m, saved);
        GR_SetMatrix(MATRIX_WORLD, factor);
    }
    Text_DrawInFrame(t->text, t->font, t->blend, t->alpha, FrameSize(t->frameWidth), FrameSize(t->frameHeight), t->alignment, t->wrap != 0, t->wrapMode,
                     t->charSpacing, t->lineSpacing, t->paragraphSpacing, nullptr, false);
    if (any) GR_SetMatrix(MATRIX_WORLD, saved);
}
