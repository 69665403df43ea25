#include "Files/Shader/Shader_Main.h"

Shader* g_ActiveShader = nullptr;

namespace {
std::string g_ErrorShaderName;
int32_t g_ErrorStage = -1;
}  // namespace

void Shader_SetErrorContext(const char* shaderName, int32_t stage) {
    g_ErrorShaderName = shaderName ? shaderName : "";
    g_ErrorStage = stage;
}
const char* Shader_ErrorContextName() { return g_ErrorShaderName.c_str(); }
int32_t Shader_ErrorContextStage() { return g_ErrorStage; }
