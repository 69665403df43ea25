#pragma once
// SHDR entries of layer filters for the device's own bytecode. A filter's vertex stage places
// the batch's vertices (position, colour, texture coordinate) by the world-view-projection
// matrix, the fifth of kw_Matrices; its pixel stage reads what lies below from kw_BaseTexture
// (stage 0) and has the uniforms and further samplers the caller lists.
#include <string>
#include <vector>

#include "datafile/ShaderBlob.h"
#include "datafile/ShaderWriter.h"

namespace datafile {

ShaderEntry FilterShader(const std::string& name, const char* pixelSource,
                         const std::vector<ShaderBlobSpec::Uniform>& uniforms,
                         const std::vector<ShaderBlobSpec::Sampler>& samplers = {});

// "<name>": what lies below times the colour uniform g_Tint (four floats).
ShaderEntry TintFilterShader(const std::string& name);

} // namespace datafile
