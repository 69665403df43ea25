#pragma once
// Tests of sprites made at run time: the texture-load fixture's bundle, save area, load manager
// and job workers, a CPU device, the resource built-ins registered, and image files written by
// the test encoders.
#include <string>
#include <vector>

#include "Files/Function/Function_Resource_Asset.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Load.h"
#include "datafile/ImageEncodersJpegGif.h"
#include "host/gpu/Device.h"
#include "runner/BuiltinCall.h"
#include "runner/Files/Graphics/TextureFixture.h"

class SpriteLoadTest : public TextureTest {
protected:
    host::gpu::Ref<host::gpu::Device> device;

    void SetUp() override {
        TextureTest::SetUp();
        host::gpu::DeviceOptions options;
        options.threads = 1;
        ASSERT_EQ(host::gpu::createDevice(options, nullptr, 0, &device, nullptr), host::gpu::kOk);
        GR_D3D_SetDevice(device.get());
        Resource_RegisterBuiltins();
    }
    void TearDown() override {
        TextureTest::TearDown();
        GR_Texture_FreeAll();
        GR_D3D_SetDevice(nullptr);
    }

    // RGBA words of a w x h strip from a function of (x, y).
    template <class F>
    static std::vector<uint32_t> Pixels(int32_t w, int32_t h, F colour) {
        std::vector<uint32_t> px(size_t(w) * size_t(h));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) px[size_t(y) * size_t(w) + size_t(x)] = colour(x, y);
        return px;
    }
    static std::vector<uint8_t> PngOf(const std::vector<uint32_t>& px, int32_t w, int32_t h) {
        return datafile::EncodePngImage(px.data(), uint32_t(w), uint32_t(h));
    }
    // The words of bitmap `frame` of a sprite (device bytes red, green, blue, alpha).
    static std::vector<uint32_t> BitmapWords(const CSprite* s, int32_t frame) {
        const CBitmap32* b = s->bitmaps[frame];
        return std::vector<uint32_t>(b->GetBits(), b->GetBits() + size_t(b->GetWidth()) * size_t(b->GetHeight()));
    }
    static double MapNumber(int32_t map, const char* key) {
        CDS_Map* m = GetDsMap(map);
        Str k(key);
        MapEntry* e = m ? m->Find(&k.v) : nullptr;
        return e ? e->value.real : -999;
    }
    static std::string MapText(int32_t map, const char* key) {
        CDS_Map* m = GetDsMap(map);
        Str k(key);
        MapEntry* e = m ? m->Find(&k.v) : nullptr;
        return e ? RValue_StringOrEmpty(&e->value) : "<none>";
    }
    static int32_t RefIndex(const RValue& value) { return int32_t(uint32_t(value.v64)); }
    static RValue Undefined() {
        RValue v;
        v.flags = 0;
        RValue_InitUndefined(&v);
        return v;
    }
    // A string argument for BuiltinCall, which releases it.
    static RValue Text(const char* text) {
        RValue v;
        v.flags = 0;
        RValue_InitString(&v, text);
        return v;
    }
};
