// Rollback input (being built).
#include "Files/Rollback/Rollback_Input.h"

std::vector<RollbackInputEntry> g_RollbackInputDefinition;
int32_t g_RollbackInputSize = 0;
std::map<int32_t, std::vector<RollbackInputEntry>> g_RollbackMockInputs;
InputBlock g_RollbackLocalInput;
std::vector<InputBlock> g_RollbackCurrentInputs;
std::vector<InputBlock> g_RollbackPreviousInputs;
InputBlock g_RollbackLastInputs;
InputBlock g_RollbackNewInputs;
int32_t g_RollbackInputPlayers = 0;

void InputBlock::Resize(uint32_t size) {
    if (size != bytes.size()) bytes.assign(size, 0);
}
void InputBlock::Free() { std::vector<uint8_t>().swap(bytes); }
uint32_t InputBlock::ReadBits(int32_t, int32_t*) const { return 0; }
int32_t RollbackInput_KeyWidth(int32_t) { return 1; }
void RollbackInput_SetDefaultDefinition() {}
void RollbackInput_Define(VXObjectBase*) {}
void RollbackInput_DefineMock(int32_t, VXObjectBase*) {}
void RollbackInput_SortDefinition() {}
int32_t RollbackInput_GetInputSize() { return g_RollbackInputSize; }
bool RollbackInput_CheckSize() { return true; }
void RollbackInput_ResizeBuffers(int32_t) {}
InputBlock* RollbackInput_PackLocal() { return &g_RollbackLocalInput; }
InputBlock* RollbackInput_NewInputs() { return &g_RollbackNewInputs; }
InputBlock* RollbackInput_LastInputs() { return &g_RollbackLastInputs; }
void RollbackInput_AdvanceFrame() {}
VXObjectBase* RollbackInput_GetPlayerInput(int32_t, bool) { return nullptr; }
void RollbackInput_SetMember(RollbackInputLabelTable*, VXObjectBase*, const std::string&, float) {}
void RollbackInput_Reset() {}
