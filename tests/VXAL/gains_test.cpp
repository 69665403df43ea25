#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "VXAL/src/Audio_Listener.h"
#include "VXAL/src/VXOpenAL/ALCdevice.h"
#include "VXAL/src/VXOpenAL/ALdeviceContext.h"
#include "VXAL/src/VXOpenAL/ALsource.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"
#include "VxalTestSupport.h"

namespace {

// ---- an independent double-precision model of the gain computation ----

struct V {
    double x, y, z;
};
V Load(const float* f) { return {f[0], f[1], f[2]}; }
double Dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V Cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V Scale(V a, double s) { return {a.x * s, a.y * s, a.z * s}; }
V Norm(V a) {
    const double l = std::sqrt(Dot(a, a));
    return l == 0 ? a : Scale(a, 1 / l);
}

double ModelDistance(int model, double d, double r, double m, double k) {
    const double c = std::min(m, std::max(r, d));
    switch (model) {
    case 0xD001: return r > 0 && r + k * (d - r) > 0 ? r / (r + k * (d - r)) : 1;
    case 0xD002: return r > m ? 1 : (r > 0 && r + k * (c - r) > 0 ? r / (r + k * (c - r)) : 1);
    case 0xD003: return m == r ? 1 : 1 - k * (std::min(m, d) - r) / (m - r);
    case 0xD004: return r > m || m == r ? 1 : 1 - k * (c - r) / (m - r);
    case 0xD005: return d > 0 && r > 0 ? std::pow(d / r, -k) : 1;
    case 0xD006: return r > m ? 1 : (c > 0 && r > 0 ? std::pow(c / r, -k) : 1);
    case 0xD007:
        return r < m && r > 0 && r + k * (c - r) > 0 ? std::pow((m - c) / (m - r), c / m) * r / (r + k * (c - r)) : 1;
    case 0xD008: return r < m && r > 0 ? std::pow((m - c) / (m - r), c / m) * std::pow(c / r, -k) : 1;
    default: return 1;
    }
}

int ModelRow(double front, double right) {
    const double s = std::fabs(front) + std::fabs(right);
    int n = s > 0 ? static_cast<int>(std::floor(128 * std::fabs(right) / s + 0.5)) : 0;
    if (front < 0) n = 256 - n;
    if (right < 0) n = 512 - n;
    return n % 512;
}

SourceMixGains Model(const ALsource& s, const ALdeviceContext& c, const ALCdevice_struct& dev, double gain) {
    SourceMixGains out{};
    const double df = double{s.dopplerFactor} * c.dopplerFactor;
    V p, dir, vs, vl;
    if (s.relative) {
        p = Load(s.position), dir = Load(s.direction), vs = Load(s.velocity), vl = {0, 0, 0};
    } else {
        const V a = Norm(Load(c.listenerAt)), u = Norm(Load(c.listenerUp)), r = Norm(Cross(a, u));
        auto rel = [&](V v) { return V{Dot(v, r), Dot(v, u), -Dot(v, a)}; };
        const V lp = Load(c.listenerPosition), sp = Load(s.position);
        p = rel({sp.x - lp.x, sp.y - lp.y, sp.z - lp.z});
        dir = rel(Load(s.direction)), vs = rel(Load(s.velocity)), vl = rel(Load(c.listenerVelocity));
    }
    const V t = Norm(Scale(p, -1));
    dir = Norm(dir);
    const double d = std::sqrt(Dot(p, p));
    const double gd = ModelDistance(s.distanceModel, d, s.referenceDistance, s.maxDistance, s.rolloffFactor);
    const double angle = std::acos(std::clamp(Dot(t, dir), -1.0, 1.0)) * 180 / M_PI;
    double gc;
    if (angle < s.coneInnerAngle) {
        gc = angle > s.coneOuterAngle ? s.coneOuterGain : 1;
    } else if (angle > s.coneOuterAngle) {
        gc = s.coneOuterGain;
    } else {
        gc = 1 + (angle - s.coneInnerAngle) / (s.coneOuterAngle - s.coneInnerAngle) * (s.coneOuterGain - 1);
    }
    const double mix = std::max<double>(s.minGain, gd * gain * gc) * c.listenerGain;
    if (s.direct) {
        for (int i = 0; i < dev.NumChan; ++i) out.gains[i] = static_cast<float>(mix);
        out.pitchFactor = 1;
        return out;
    }
    if (df == 0) {
        out.pitchFactor = 1;
    } else {
        const double speed = double{c.speedOfSound} * c.dopplerVelocity, limit = speed / df;
        auto lim = [&](double v) { return v >= limit ? limit - 1 : v <= -limit ? 1 - limit : v; };
        out.pitchFactor = static_cast<float>((speed - df * lim(Dot(t, vl))) / (speed - df * lim(Dot(t, vs))));
    }
    const double q = std::max<double>(s.referenceDistance, d);
    const double x = q > 0 ? p.x / q : p.x, z = q > 0 ? p.z / q : p.z;
    const int row = ModelRow(-z, x);
    const double gp = std::sqrt(x * x + z * z), ga = (1 / std::sqrt(double(dev.NumChan))) * (1 - gp);
    for (int i = 0; i < dev.NumChan; ++i) {
        const int kind = dev.channelMap[i];
        out.gains[i] = static_cast<float>(kind == SPEAKER_LFE ? mix : (gp * dev.panningTable[row][kind] + ga) * mix);
    }
    return out;
}

// ---- fixture ----

class GainsTest : public ::testing::Test {
protected:
    void SetUp() override {
        vxal_test::InstallDefaults();
        UseFormat(AL_FORMAT_STEREO16);
        // The engine's listener faces +z with y up.
        const float orientation[6] = {0, 0, 1, 0, 1, 0};
        VXOpenAL_Listenerfv(AL_ORIENTATION, orientation);
    }
    void UseFormat(int32_t format) {
        device.format = format;
        ALCdevice_InitSpeakerLayout(&device);
    }
    SourceMixGains Compute(float gain = 1.0f) {
        SourceMixGains out{};
        source.ComputeMixGains(scope.context, &device, gain, &out);
        return out;
    }
    void ExpectModel(const char* what, float gain = 1.0f) {
        const SourceMixGains got = Compute(gain);
        const SourceMixGains want = Model(source, *scope.context, device, gain);
        for (int i = 0; i < kMaxOutputChannels; ++i) EXPECT_NEAR(got.gains[i], want.gains[i], 1e-6) << what << " ch " << i;
        EXPECT_NEAR(got.pitchFactor, want.pitchFactor, 1e-6) << what;
    }
    void Place(float x, float y, float z) {
        source.position[0] = x, source.position[1] = y, source.position[2] = z;
    }

    vxal_test::ContextScope scope;
    ALCdevice_struct device;
    ALsource source{1};
};

TEST_F(GainsTest, InverseClampedDistanceAtTheKnownPoints) {
    source.direct = true; // every channel carries the mixing gain itself
    source.maxDistance = 1000.0f;
    const std::pair<float, float> cases[] = {{0.5f, 1.0f}, {10.0f, 0.1f}, {2000.0f, 0.001f}};
    for (const auto& [distance, gain] : cases) {
        Place(0, 0, distance);
        const SourceMixGains got = Compute();
        EXPECT_NEAR(got.gains[0], gain, 1e-6) << distance;
        EXPECT_NEAR(got.gains[1], gain, 1e-6) << distance;
        EXPECT_EQ(got.gains[2], 0.0f);
        EXPECT_EQ(got.pitchFactor, 1.0f);
    }
}

TEST_F(GainsTest, EveryDistanceModelMatchesTheModel) {
    struct Params {
        float r, m, k;
    };
    const Params params[] = {{1, 1000, 1}, {2, 50, 2.5f}, {5, 3, 1}, {4, 4, 0.5f}, {0, 100, 1}};
    const int models[] = {0, 0xD001, 0xD002, 0xD003, 0xD004, 0xD005, 0xD006, 0xD007, 0xD008, 0xD00A};
    for (int model : models) {
        for (const Params& p : params) {
            for (float d : {0.0f, 0.5f, 3.0f, 10.0f, 60.0f, 2000.0f}) {
                source.distanceModel = model;
                source.referenceDistance = p.r, source.maxDistance = p.m, source.rolloffFactor = p.k;
                Place(d * 0.6f, 0.0f, d * 0.8f);
                ExpectModel("distance", 0.7f);
            }
        }
    }
    // Linear rolloff above 1 would go negative; the minimum gain is the floor.
    source.distanceModel = 0xD003, source.referenceDistance = 1, source.maxDistance = 10, source.rolloffFactor = 3;
    source.minGain = 0.05f;
    source.direct = true;
    Place(0, 0, 9);
    EXPECT_NEAR(Compute().gains[0], 0.05f, 1e-7);
    // Clamped linear with the reference beyond the maximum: 1 at every distance.
    source.distanceModel = 0xD004, source.referenceDistance = 20, source.minGain = 0;
    for (float d : {1.0f, 15.0f, 500.0f}) {
        Place(0, 0, d);
        EXPECT_EQ(Compute().gains[0], 1.0f) << d;
    }
}

TEST_F(GainsTest, ConesCompareWholeAngles) {
    Place(0, 0, 10); // ahead of the listener
    source.distanceModel = 0;
    source.coneInnerAngle = 60, source.coneOuterAngle = 120, source.coneOuterGain = 0.25f;
    source.direct = true;
    struct Case {
        float dx, dy, dz, gain;
    };
    const Case cases[] = {
        {0, 0, -1, 1.0f},   // facing the listener
        {1, 0, 0, 0.625f},  // 90 degrees: part-way between the angles
        {0, 0, 1, 0.25f},   // facing away
        {0, 0, 0, 0.625f},  // no direction: 90 degrees as well
    };
    for (const Case& c : cases) {
        source.direction[0] = c.dx, source.direction[1] = c.dy, source.direction[2] = c.dz;
        EXPECT_NEAR(Compute().gains[0], c.gain, 1e-6) << c.dx << c.dz;
        ExpectModel("cone");
    }
    source.coneInnerAngle = 100, source.coneOuterAngle = 50; // inside the inner, past the outer
    source.direction[0] = 1, source.direction[2] = 0;
    EXPECT_NEAR(Compute().gains[0], 0.25f, 1e-6);
}

TEST_F(GainsTest, DopplerShift) {
    const float speed = scope.context->speedOfSound;
    Place(0, 0, 10);
    source.velocity[2] = -speed / 2; // towards the listener at half the speed of sound
    EXPECT_NEAR(Compute().pitchFactor, 2.0f, 1e-5);
    ExpectModel("half speed");
    source.velocity[2] = -2 * speed; // faster than sound: held just below the limit
    EXPECT_NEAR(Compute().pitchFactor, speed, 1e-2);
    ExpectModel("limited");
    scope.context->listenerVelocity[2] = 3 * speed;
    ExpectModel("both limited");
    source.dopplerFactor = 0.0f;
    EXPECT_EQ(Compute().pitchFactor, 1.0f);
    source.dopplerFactor = 0.5f;
    scope.context->listenerVelocity[2] = 40;
    ExpectModel("half factor");
}

TEST_F(GainsTest, SourceAtTheListenerIsAmbient) {
    UseFormat(AL_FORMAT_51CHN16);
    const SourceMixGains got = Compute(0.5f);
    for (int i = 0; i < 6; ++i) {
        const float expected = i == 3 ? 0.5f : 0.5f / std::sqrt(6.0f); // the low-frequency channel gets M
        EXPECT_NEAR(got.gains[i], expected, 1e-6) << i;
    }
    EXPECT_EQ(got.gains[6], 0.0f);
}

TEST_F(GainsTest, DirectionsPickTheirRows) {
    source.distanceModel = 0;
    Place(0, 0, 10); // straight ahead: row 0
    SourceMixGains got = Compute();
    EXPECT_NEAR(got.gains[0], 0.70710678f, 1e-6);
    EXPECT_NEAR(got.gains[1], 0.70710678f, 1e-6);
    Place(-10, 0, 0); // the listener's right, facing +z with y up: row 128
    got = Compute();
    EXPECT_NEAR(got.gains[0], 0.0f, 1e-6);
    EXPECT_NEAR(got.gains[1], 1.0f, 1e-6);

    UseFormat(AL_FORMAT_51CHN32);
    for (const auto& position : {V{3, 1, 4}, V{-2, 0, -7}, V{0.3, 0, 0.2}, V{50, -5, -1}}) {
        Place(position.x, position.y, position.z);
        ExpectModel("5.1 row", 0.9f);
    }
    source.relative = true;
    Place(1, 2, -3);
    ExpectModel("relative");
}

TEST(PanTableIndexTest, QuarterTurns) {
    const struct {
        float front, right;
        int row;
    } cases[] = {
        {1, 0, 0}, {0, 1, 128}, {-1, 0, 256}, {0, -1, 384}, {0, 0, 0}, {1, 1, 64}, {1, -1e-6f, 0},
        {INFINITY, INFINITY, 0}, {NAN, 1, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(PanTableIndex(c.front, c.right), c.row) << c.front << "," << c.right;
}

TEST(ListenerTest, GainAtOnceAndTheRestOnUpdate) {
    vxal_test::InstallDefaults();
    AudioListener listener;
    listener.SetPosition(1, 2, 3);
    listener.Update(); // no context: nothing
    vxal_test::ContextScope scope;
    listener.SetGain(0.5f);
    EXPECT_EQ(scope.context->listenerGain, 0.5f);
    EXPECT_EQ(scope.context->listenerPosition[0], 0.0f); // not before the tick
    listener.SetVelocity(4, 5, 6);
    listener.Update();
    EXPECT_EQ(scope.context->listenerPosition[2], 3.0f);
    EXPECT_EQ(scope.context->listenerVelocity[1], 5.0f);
    EXPECT_EQ(scope.context->listenerAt[2], 1.0f);
    EXPECT_EQ(scope.context->listenerUp[1], 1.0f);
    EXPECT_TRUE(vxal_test::TakeLog().empty());

    listener.SetGain(-1.0f); // refused by the device layer and reported
    EXPECT_EQ(listener.GetGain(), -1.0f);
    EXPECT_EQ(scope.context->listenerGain, 0.5f);
    const auto log = vxal_test::TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].text.find("After: Setting listener gain"), std::string::npos);
}

} // namespace
