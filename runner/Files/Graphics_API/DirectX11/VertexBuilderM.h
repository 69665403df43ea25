#pragma once
// The primitive batcher as far as the rest of the back end needs it. Stand-in until the
// batcher lands: nothing is ever queued, so a flush only hands pending render states over.
class D3DTexture;

void GR_Batch_Flush();
// The texture of the pending batch (none while nothing is queued).
extern D3DTexture* g_BatchTexture;
// Drops the texture as the batch's current one (it is being freed or unbound).
void GR_Batch_ForgetTexture(D3DTexture* texture);
// The batcher's vertex ring and its built-in shaders, which live as long as the device.
// Stand-ins until the batcher lands: there are none yet.
void GR_Batch_FreeRing();
void GR_CreateBuiltinShaders();
