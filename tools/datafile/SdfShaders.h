#pragma once
// The three shaders distance-field text is drawn through, as SHDR entries for the device's own
// bytecode. They read the glyph sheet's alpha as a distance field (0.5 on the glyph's edge,
// larger inside, 0..1 spanning twice the font's spread) and the uniforms the runner sets:
//
// "__vx_sdf_shader" (plain): kw_SDF_Dist_UV (texture size x 0.4 / spread) turns the screen-space
//   change of the texture coordinate into the change of the distance across one pixel, w. The
//   glyph's coverage is saturate((d - 0.5) / w + 0.5): a one-pixel ramp on the edge at any scale.
//   Colour: the vertex colour with its alpha times that coverage.
// "__vx_sdf_effect_shader" (glow, outline, core): the same width w; each layer's coverage is the
//   ramp at its threshold (kw_SDF_Core_Thresh, kw_SDF_Outline_Thresh when kw_SDF_DrawOutline is
//   1). The glow's is linear between kw_SDF_Glow_MinMax.x (its outer end) and .y (its inner
//   start) when kw_SDF_DrawGlow is 1. Layers are composited back to front with "over" in
//   straight alpha: glow, outline, then the core, whose colour is multiplied by the vertex colour.
//   Each layer's alpha is its colour uniform's alpha times its coverage; the vertex alpha scales
//   the result.
// "__vx_sdf_blur_shader" (drop shadow): coverage is linear from kw_SDF_Blur_MinMax.x to .y (a
//   softness of 0 gives a hard edge at their common value); colour kw_SDF_Blur_Col, its alpha
//   times the coverage and the vertex alpha.
//
// The vertex stage of all three places the batch's vertices (position, colour, texture
// coordinate) by the world-view-projection matrix, the fifth of kw_Matrices.
#include <cstdint>
#include <vector>

namespace datafile {

struct ShaderEntry;

// The vertex stage above as a vertex block, for other shaders that draw the batch the same way.
std::vector<uint8_t> BatchVertexBlock();
// The three entries, in the order plain, effects, blur.
std::vector<ShaderEntry> SdfShaders();

} // namespace datafile
