#include "Files/Graphics_API/DirectX11/BuiltinShadersM.h"

#include <cmath>
#include <cstring>

#include "host/gpu/Program.h"

using namespace host::gpu;

namespace {

// Input registers of the vertex programs.
const SignatureEntry kInputsA[] = {{"POSITION", 0, 0}, {"NORMAL", 0, 1}, {"COLOR", 0, 2}, {"TEXCOORD", 0, 3}};
const SignatureEntry kInputsC[] = {{"POSITION", 0, 0}, {"COLOR", 0, 1}};
const SignatureEntry kInputsD[] = {{"POSITION", 0, 0}, {"COLOR", 0, 1}, {"TEXCOORD", 0, 2}};

constexpr int kLights = 8;

struct Constants {
    float transforms[48] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0,
                            0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int32_t fogOn = 0;
    float fogStart = 0.0f, fogScale = 1.0f;
    const float* lights = nullptr;  // 4 + 16 * 8 floats, or none
};

void Read(const ConstantData& c, void* out, uint32_t offset, uint32_t size) {
    if (c.data && c.size >= offset + size) std::memcpy(out, c.data + offset, size);
}

Constants ReadConstants(const VertexBatch& b) {
    Constants k;
    Read(b.constants[0], k.transforms, 0, sizeof k.transforms);
    Read(b.constants[1], &k.fogOn, 4, 4);
    Read(b.constants[1], &k.fogStart, 8, 4);
    Read(b.constants[1], &k.fogScale, 12, 4);
    if (b.constants[2].data && b.constants[2].size >= (4 + 16 * kLights) * sizeof(float))
        k.lights = reinterpret_cast<const float*>(b.constants[2].data);
    return k;
}

// Row vector (x, y, z, 1) times the 4x4 matrix at m; component j only.
float Row(const float* m, const float* p, int j) {
    return ((p[0] * m[j] + p[1] * m[4 + j]) + p[2] * m[8 + j]) + m[12 + j];
}

float Clamp01(float f) { return f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f; }

// Clip position and fog amount of vertex i.
void Transform(const VertexBatch& b, const Constants& k, int posReg, int fogOut, int i) {
    const float* p = b.in[posReg][i];
    for (int j = 0; j < 4; ++j) b.out[0][i][j] = Row(k.transforms + 32, p, j);
    float fog = 0.0f;
    if (k.fogOn) fog = Clamp01((Row(k.transforms + 16, p, 2) - k.fogStart) * k.fogScale);
    float* f = b.out[fogOut][i];
    f[0] = fog, f[1] = 0.0f, f[2] = 0.0f, f[3] = 0.0f;
}

void Copy(float* out, const float* in) { std::memcpy(out, in, 16); }

void VertexA(const VertexBatch& b, const void*) {
    Constants k = ReadConstants(b);
    for (int i = 0; i < b.count; ++i) {
        Transform(b, k, 0, 3, i);
        Copy(b.out[1][i], b.in[2][i]);
        Copy(b.out[2][i], b.in[3][i]);
    }
}

float Length(const float* v) { return std::sqrt((v[0] * v[0] + v[1] * v[1]) + v[2] * v[2]); }

void Normalise(float* v) {
    float l = Length(v);
    if (l > 0.0f)
        for (int c = 0; c < 3; ++c) v[c] /= l;
}

float Dot(const float* a, const float* b) { return (a[0] * b[0] + a[1] * b[1]) + a[2] * b[2]; }

void VertexB(const VertexBatch& b, const void*) {
    Constants k = ReadConstants(b);
    for (int i = 0; i < b.count; ++i) {
        Transform(b, k, 0, 3, i);
        Copy(b.out[2][i], b.in[3][i]);
        float* colour = b.out[1][i];
        Copy(colour, b.in[2][i]);
        if (!k.lights) continue;
        const float* world = k.transforms;
        const float* pos = b.in[0][i];
        const float* nin = b.in[1][i];
        float n[3], p[3];
        for (int j = 0; j < 3; ++j) {
            n[j] = (nin[0] * world[j] + nin[1] * world[4 + j]) + nin[2] * world[8 + j];
            p[j] = Row(world, pos, j);
        }
        Normalise(n);
        float light[3] = {k.lights[0], k.lights[1], k.lights[2]};
        for (int l = 0; l < kLights; ++l) {
            const float* d = k.lights + 4 + l * 8;
            float dir[3] = {-d[0], -d[1], -d[2]};
            Normalise(dir);
            float amount = Dot(n, dir);
            if (amount > 0.0f)
                for (int c = 0; c < 3; ++c) light[c] += d[4 + c] * amount;
            const float* pt = k.lights + 4 + (kLights + l) * 8;
            float to[3] = {pt[0] - p[0], pt[1] - p[1], pt[2] - p[2]};
            float distance = Length(to);
            if (!(distance < pt[3]) || !(distance > 0.0f)) continue;
            for (float& c : to) c /= distance;
            amount = Dot(n, to) * (1.0f - distance / pt[3]);
            if (amount > 0.0f)
                for (int c = 0; c < 3; ++c) light[c] += pt[4 + c] * amount;
        }
        for (int c = 0; c < 3; ++c) colour[c] *= Clamp01(light[c]);
    }
}

void VertexC(const VertexBatch& b, const void*) {
    Constants k = ReadConstants(b);
    for (int i = 0; i < b.count; ++i) {
        Transform(b, k, 0, 2, i);
        Copy(b.out[1][i], b.in[1][i]);
    }
}

void VertexD(const VertexBatch& b, const void*) {
    Constants k = ReadConstants(b);
    for (int i = 0; i < b.count; ++i) {
        Transform(b, k, 0, 3, i);
        Copy(b.out[1][i], b.in[1][i]);
        Copy(b.out[2][i], b.in[2][i]);
    }
}

uint32_t Unorm8(float f) { return !(f > 0.0f) ? 0 : f >= 1.0f ? 255 : uint32_t(f * 255.0f + 0.5f); }

// Texture times colour in bytes, for every lane.
void Tint(PixelBatch& b) {
    const int n = b.quads * 4;
    uint32_t texels[kMaxBatchLanes];
    sampleBatchPacked(b, 0, b.in[1][0], b.in[1][1], texels);
    for (int l = 0; l < n; ++l) {
        uint32_t out = 0;
        for (int c = 0; c < 4; ++c) {
            uint32_t t = (texels[l] >> (8 * c)) & 255;
            out |= ((t * Unorm8(b.in[0][c][l]) + 127) / 255) << (8 * c);
        }
        b.outPacked[0][l] = out;
    }
}

// Alpha test and fog over the packed colours; fog amount in input `fogIn`.
void Finish(PixelBatch& b, int fogIn) {
    int32_t fogOn = 0, alphaTest = 0;
    float fogColour[3] = {0, 0, 0}, reference = 0.0f;
    Read(b.constants[0], &fogOn, 0, 4);
    Read(b.constants[0], fogColour, 4, 12);
    Read(b.constants[0], &alphaTest, 16, 4);
    Read(b.constants[0], &reference, 20, 4);
    const int n = b.quads * 4;
    for (int l = 0; l < n; ++l) {
        uint32_t& out = b.outPacked[0][l];
        if (alphaTest && !(float(out >> 24) / 255.0f > reference)) b.live[l] = 0;
        if (!fogOn) continue;
        float f = b.in[fogIn][0][l];
        uint32_t mixed = out & 0xff000000u;
        for (int c = 0; c < 3; ++c) {
            float v = float((out >> (8 * c)) & 255) / 255.0f;
            mixed |= Unorm8(v + (fogColour[c] - v) * f) << (8 * c);
        }
        out = mixed;
    }
}

void PixelTextured(PixelBatch& b, const void*) {
    Tint(b);
    Finish(b, 2);
}

void PixelTinted(PixelBatch& b, const void*) { Tint(b); }

void PixelColour(PixelBatch& b, const void*) {
    const int n = b.quads * 4;
    for (int l = 0; l < n; ++l) {
        uint32_t out = 0;
        for (int c = 0; c < 4; ++c) out |= Unorm8(b.in[0][c][l]) << (8 * c);
        b.outPacked[0][l] = out;
    }
    Finish(b, 1);
}

} // namespace

NativeVertexProgramDesc BuiltinShader_VertexDesc(BuiltinVertexProgram which) {
    switch (which) {
    case kBuiltinVS_A: return {VertexA, nullptr, kInputsA, 4, 4};
    case kBuiltinVS_B: return {VertexB, nullptr, kInputsA, 4, 4};
    case kBuiltinVS_C: return {VertexC, nullptr, kInputsC, 2, 3};
    default: return {VertexD, nullptr, kInputsD, 3, 4};
    }
}

NativePixelProgramDesc BuiltinShader_PixelDesc(BuiltinPixelProgram which) {
    NativePixelProgramDesc d;
    d.packedOutput = true;
    d.independentLanes = true;
    switch (which) {
    case kBuiltinPS_Textured: d.fn = PixelTextured, d.inputCount = 3; break;
    case kBuiltinPS_Colour: d.fn = PixelColour, d.inputCount = 2; break;
    default:
        d.fn = PixelTinted, d.inputCount = 2;
        d.kind = PixelProgramKind::TexturedTinted;
        break;
    }
    return d;
}
