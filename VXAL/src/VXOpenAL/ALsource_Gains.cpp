// Per-period gains of a source: distance attenuation, the sound cone, Doppler shift and
// panning over the output speakers. Single precision except square roots, the arc cosine
// and powers.
#include <algorithm>
#include <cmath>

#include "VXAL/src/VXOpenAL/ALCdevice.h"
#include "VXAL/src/VXOpenAL/ALdeviceContext.h"
#include "VXAL/src/VXOpenAL/ALsource.h"

namespace {

struct Vec3 {
    float x, y, z;
};

Vec3 Of(const float* v) { return {v[0], v[1], v[2]}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Length(Vec3 v) { return static_cast<float>(std::sqrt(static_cast<double>(Dot(v, v)))); }

// A zero-length vector stays as it is.
Vec3 Normalised(Vec3 v) {
    const float length = Length(v);
    if (length == 0.0f) return v;
    return {v.x / length, v.y / length, v.z / length};
}

float Power(float base, float exponent) {
    return static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(exponent)));
}

float DistanceGain(int32_t model, float d, float r, float m, float k) {
    const float clamped = std::min(m, std::max(r, d));
    switch (model) {
    case AL_INVERSE_DISTANCE:
    case AL_INVERSE_DISTANCE_CLAMPED: {
        if (model == AL_INVERSE_DISTANCE_CLAMPED) {
            if (r > m) return 1.0f;
            d = clamped;
        }
        const float denominator = r + k * (d - r);
        return r > 0.0f && denominator > 0.0f ? r / denominator : 1.0f;
    }
    case AL_LINEAR_DISTANCE:
        if (m == r) return 1.0f;
        return 1.0f - k * (std::min(m, d) - r) / (m - r);
    case AL_LINEAR_DISTANCE_CLAMPED:
        if (r > m || m == r) return 1.0f;
        return 1.0f - k * (clamped - r) / (m - r);
    case AL_EXPONENT_DISTANCE: return d > 0.0f && r > 0.0f ? Power(d / r, -k) : 1.0f;
    case AL_EXPONENT_DISTANCE_CLAMPED:
        if (r > m) return 1.0f;
        return clamped > 0.0f && r > 0.0f ? Power(clamped / r, -k) : 1.0f;
    case AL_FALLOFF_DISTANCE_INVERSE: {
        const float denominator = r + k * (clamped - r);
        if (!(r < m && r > 0.0f && denominator > 0.0f)) return 1.0f;
        return Power((m - clamped) / (m - r), clamped / m) * (r / denominator);
    }
    case AL_FALLOFF_DISTANCE_EXPONENT:
        if (!(r < m && r > 0.0f)) return 1.0f;
        return Power((m - clamped) / (m - r), clamped / m) * Power(clamped / r, -k);
    default: return 1.0f;
    }
}

// Cone angles are compared whole, not halved.
float ConeGain(float angle, float inner, float outer, float outerGain) {
    if (angle < inner) return angle > outer ? outerGain : 1.0f;
    if (angle > outer) return outerGain;
    return 1.0f + (angle - inner) / (outer - inner) * (outerGain - 1.0f);
}

} // namespace

int PanTableIndex(float front, float right) {
    const float sum = std::fabs(front) + std::fabs(right);
    int n = 0;
    if (sum > 0.0f) {
        double share = std::floor(128.0f * std::fabs(right) / sum + 0.5f);
        if (!(share >= 0.0)) share = 0.0; // NaN from infinite components
        n = static_cast<int>(std::min(share, 128.0));
    }
    if (front < 0.0f) n = 256 - n;
    if (right < 0.0f) n = 512 - n;
    return n % 512;
}

void ALsource::ComputeMixGains(const ALdeviceContext* context, const ALCdevice_struct* device, float gain,
                               SourceMixGains* out) const {
    const float dopplerProduct = dopplerFactor * context->dopplerFactor;

    Vec3 p, dir, vs, vl;
    if (relative) {
        p = Of(position);
        dir = Of(direction);
        vs = Of(velocity);
        vl = {0, 0, 0};
    } else {
        const Vec3 at = Normalised(Of(context->listenerAt));
        const Vec3 up = Normalised(Of(context->listenerUp));
        const Vec3 right = Normalised(Cross(at, up));
        auto toListener = [&](Vec3 v) { return Vec3{Dot(v, right), Dot(v, up), -Dot(v, at)}; };
        p = toListener(Of(position) - Of(context->listenerPosition));
        dir = toListener(Of(direction));
        vs = toListener(Of(velocity));
        vl = toListener(Of(context->listenerVelocity));
    }
    const Vec3 toward = Normalised(-p); // from the source to the listener
    dir = Normalised(dir);
    const float distance = Length(p);

    const float distanceGain = DistanceGain(distanceModel, distance, referenceDistance, maxDistance, rolloffFactor);
    const double cosine = std::clamp(static_cast<double>(Dot(toward, dir)), -1.0, 1.0);
    const float angle = static_cast<float>(std::acos(cosine) * 180.0 / M_PI);
    const float coneGain = ConeGain(angle, coneInnerAngle, coneOuterAngle, coneOuterGain);
    const float mixGain = std::max(minGain, distanceGain * gain * coneGain) * context->listenerGain;

    const int channels = std::clamp(device->NumChan, 0, kMaxOutputChannels);
    std::fill(std::begin(out->gains), std::end(out->gains), 0.0f);
    if (direct) {
        for (int i = 0; i < channels; ++i) out->gains[i] = mixGain;
        out->pitchFactor = 1.0f;
        return;
    }

    if (dopplerProduct == 0.0f) {
        out->pitchFactor = 1.0f;
    } else {
        const float speed = context->speedOfSound * context->dopplerVelocity;
        const float limit = speed / dopplerProduct;
        auto limited = [limit](float v) { return v >= limit ? limit - 1.0f : v <= -limit ? 1.0f - limit : v; };
        const float sourceSpeed = limited(Dot(toward, vs));
        const float listenerSpeed = limited(Dot(toward, vl));
        out->pitchFactor = (speed - dopplerProduct * listenerSpeed) / (speed - dopplerProduct * sourceSpeed);
    }

    const float scale = std::max(referenceDistance, distance);
    const float x = scale > 0.0f ? p.x / scale : p.x;
    const float z = scale > 0.0f ? p.z / scale : p.z;
    const int row = PanTableIndex(-z, x);
    const float directional = static_cast<float>(std::sqrt(static_cast<double>(x * x + z * z)));
    const float ambient =
        static_cast<float>(1.0 / std::sqrt(static_cast<double>(channels > 0 ? channels : 1))) * (1.0f - directional);
    for (int i = 0; i < channels; ++i) {
        const int speaker = device->channelMap[i];
        out->gains[i] = speaker == SPEAKER_LFE
                            ? mixGain
                            : (directional * device->panningTable[row][std::clamp(speaker, 0, 8)] + ambient) * mixGain;
    }
}
