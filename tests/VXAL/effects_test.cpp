// Effects against reference models computed in double precision.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

#include "VXAL/src/AudioEffect.h"
#include "VXAL/src/Effects/FilterEffects.h"
#include "VXAL/src/Effects/GainEffect.h"
#include "VXAL/src/Effects/Reverb1Effect.h"
#include "VXAL/src/Effects/Smoothers.h"
#include "VXAL/src/Effects/TremoloEffect.h"
#include "VxalTestSupport.h"

namespace {

constexpr AudioOutputFormat kStereo48k{48000, 2};
constexpr AudioOutputFormat kMono48k{48000, 1};

class EffectsTest : public ::testing::Test {
protected:
    void SetUp() override { vxal_test::InstallDefaults(); }
};

std::shared_ptr<AudioEffect> Make(int32_t type, std::vector<double> parameters, AudioOutputFormat format = kMono48k) {
    return CreateAudioEffect(type, parameters.data(), format);
}

// Runs a mono signal through the effect in one call.
std::vector<float> Apply(AudioEffect& effect, std::vector<float> samples) {
    effect.Process(samples.data(), 1, static_cast<int32_t>(samples.size()));
    return samples;
}

TEST_F(EffectsTest, IdsBypassRuleAndUnknownType) {
    auto first = Make(AudioEffect_Gain, {0, 1});
    auto none = Make(12, {0});
    auto second = Make(AudioEffect_Gain, {0, 1});
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(second->GetId(), first->GetId() + 1); // the unknown type took no id

    const struct {
        double value;
        bool bypassed;
    } cases[] = {{0.25, true}, {1.0, true}, {7.0, true}, {0.0, false}, {-1.0, false}, {NAN, false}};
    for (const auto& c : cases) {
        first->SetParam(0, c.value);
        EXPECT_EQ(first->IsBypassed(), c.bypassed) << c.value;
    }
}

TEST_F(EffectsTest, GainSmootherApproachesByThePolePerFrame) {
    EXPECT_EQ(std::exp(-static_cast<double>(static_cast<float>(M_PI / 120))), OnePoleSmoother::kPole);
    auto gain = GainEffect::InitDefault();
    gain->SetParam(1, 0.5);
    const std::vector<float> out = Apply(*gain, std::vector<float>(200, 1.0f));
    for (size_t n = 0; n < out.size(); ++n) {
        const double expected = 0.5 + 0.5 * std::pow(OnePoleSmoother::kPole, static_cast<double>(n + 1));
        ASSERT_NEAR(out[n], expected, 1e-6) << n;
    }
    gain->SetParam(0, 1);
    EXPECT_EQ(Apply(*gain, {0.3f, -0.7f}), (std::vector<float>{0.3f, -0.7f}));
}

TEST_F(EffectsTest, LinearRampGlidesOver720Frames) {
    LinearRamp ramp(0.0f);
    ramp.Set(1.0f);
    for (int n = 1; n <= 720; ++n) ASSERT_NEAR(ramp.Next(), n / 720.0, 1e-5) << n;
    EXPECT_EQ(ramp.Next(), 1.0f); // then exactly the target
}

TEST_F(EffectsTest, BitcrusherQuantisesAsymmetricallyAndHolds) {
    // gain 1, factor 1, resolution 2 (q = 2), mix 1
    auto crusher = Make(AudioEffect_Bitcrusher, {0, 1, 1, 2, 1});
    EXPECT_EQ(Apply(*crusher, {0.4f, 0.6f, -0.6f, -0.8f}), (std::vector<float>{0.0f, 1.0f, -0.5f, -1.0f}));

    auto held = Make(AudioEffect_Bitcrusher, {0, 1, 4, 2, 1});
    EXPECT_EQ(Apply(*held, {0.6f, 0.0f, -0.6f, 0.0f, -0.8f, 0.4f}),
              (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f, -1.0f, -1.0f}));
}

TEST_F(EffectsTest, DelayEchoesAfterOneFrameAndAfterItsTime) {
    auto shortest = Make(AudioEffect_Delay, {0, 0, 0, 1});
    EXPECT_EQ(Apply(*shortest, {0.5f, -0.25f, 0.125f, 0.0f}), (std::vector<float>{0.0f, 0.5f, -0.25f, 0.125f}));

    auto half = Make(AudioEffect_Delay, {0, 0.5, 0, 1});
    std::vector<float> impulse(24100, 0.0f);
    impulse[0] = 1.0f;
    const std::vector<float> out = Apply(*half, impulse);
    for (size_t n = 0; n < out.size(); ++n) ASSERT_EQ(out[n], n == 24001 ? 1.0f : 0.0f) << n;
}

TEST_F(EffectsTest, DelayTimeChangeGlidesInsteadOfJumping) {
    auto delay = Make(AudioEffect_Delay, {0, 0, 0, 1});
    delay->SetParam(1, 0.01); // 480 frames, reached after the 720-frame glide
    std::vector<float> ramp(2000);
    for (size_t n = 0; n < ramp.size(); ++n) ramp[n] = static_cast<float>(n);
    const std::vector<float> out = Apply(*delay, ramp);
    // Each output is the input some frames back; that distance grows smoothly to 480.
    double previousLag = 0.0;
    for (size_t n = 1; n < 720; ++n) {
        const double lag = static_cast<double>(n) - out[n];
        ASSERT_GE(lag, previousLag - 1e-3) << n;
        ASSERT_LE(lag - previousLag, 1.01) << n; // the read position never jumps
        previousLag = lag;
    }
    EXPECT_NEAR(static_cast<double>(1500) - out[1500], 481.0, 1e-3);
}

TEST_F(EffectsTest, CompressorStaticCurve) {
    // ingain 1, threshold, ratio, attack 0.001, release 0.01, outgain 1
    auto steady = [](double threshold, double ratio, float level) {
        auto compressor = Make(AudioEffect_Compressor, {0, 1, threshold, ratio, 0.001, 0.01, 1});
        return Apply(*compressor, std::vector<float>(48000, level)).back();
    };
    EXPECT_NEAR(steady(1.0, 4.0, 1.0f), 1.0, 1e-6);   // at the threshold: nothing to reduce
    EXPECT_NEAR(steady(1.0, 4.0, 0.5f), 0.5, 1e-6);   // below it
    EXPECT_NEAR(steady(0.125, 1.0, 1.0f), 1.0, 1e-6); // ratio 1 never reduces
    const double over = -20.0 * std::log10(0.125);
    EXPECT_NEAR(steady(0.125, 4.0, 1.0f), std::pow(10.0, (over / 4 - over) / 20), 1e-5);
}

TEST_F(EffectsTest, CompressorKeepsItsTimesAcrossARateChange) {
    const double parameters[] = {0, 1, 0.125, 4, 0.01, 0.1, 1};
    auto built = CreateAudioEffect(AudioEffect_Compressor, parameters, {96000, 1});
    auto moved = CreateAudioEffect(AudioEffect_Compressor, parameters, {48000, 1});
    moved->SetFormat({96000, 1});
    std::vector<float> burst(4000, 0.0f);
    for (size_t n = 1000; n < 3000; ++n) burst[n] = 0.9f;
    EXPECT_EQ(Apply(*moved, burst), Apply(*built, burst));
}

// |H(e^jw)| of the cookbook biquad, straight from the formulas.
double Magnitude(BiquadEffect::Kind kind, double f0, double q, double gain, double f, double rate) {
    const double w0 = 2 * M_PI * f0 / rate, c = std::cos(w0), alpha = std::sin(w0) / (2 * q);
    const double A = std::sqrt(gain), beta = 2 * std::sqrt(A) * alpha;
    double b[3] = {}, a[3] = {};
    switch (kind) {
    case BiquadEffect::Kind::LowPass:
        b[0] = (1 - c) / 2, b[1] = 1 - c, b[2] = (1 - c) / 2, a[0] = 1 + alpha, a[1] = -2 * c, a[2] = 1 - alpha;
        break;
    case BiquadEffect::Kind::HighPass:
        b[0] = (1 + c) / 2, b[1] = -(1 + c), b[2] = (1 + c) / 2, a[0] = 1 + alpha, a[1] = -2 * c, a[2] = 1 - alpha;
        break;
    case BiquadEffect::Kind::Peak:
        b[0] = 1 + alpha * A, b[1] = -2 * c, b[2] = 1 - alpha * A, a[0] = 1 + alpha / A, a[1] = -2 * c,
        a[2] = 1 - alpha / A;
        break;
    case BiquadEffect::Kind::LowShelf:
        b[0] = A * ((A + 1) - (A - 1) * c + beta), b[1] = 2 * A * ((A - 1) - (A + 1) * c),
        b[2] = A * ((A + 1) - (A - 1) * c - beta), a[0] = (A + 1) + (A - 1) * c + beta,
        a[1] = -2 * ((A - 1) + (A + 1) * c), a[2] = (A + 1) + (A - 1) * c - beta;
        break;
    case BiquadEffect::Kind::HighShelf:
        b[0] = A * ((A + 1) + (A - 1) * c + beta), b[1] = -2 * A * ((A - 1) + (A + 1) * c),
        b[2] = A * ((A + 1) + (A - 1) * c - beta), a[0] = (A + 1) - (A - 1) * c + beta,
        a[1] = 2 * ((A - 1) - (A + 1) * c), a[2] = (A + 1) - (A - 1) * c - beta;
        break;
    }
    const std::complex<double> z = std::polar(1.0, -2 * M_PI * f / rate);
    return std::abs((b[0] + b[1] * z + b[2] * z * z) / (a[0] + a[1] * z + a[2] * z * z));
}

// Amplitude of the settled response to a unit sine: its projection onto sine and cosine over
// the last 4800 frames (a whole number of cycles for the frequencies used).
double SineResponse(AudioEffect& effect, double f) {
    std::vector<float> signal(24000);
    for (size_t n = 0; n < signal.size(); ++n) signal[n] = static_cast<float>(std::sin(2 * M_PI * f * n / 48000));
    const std::vector<float> out = Apply(effect, signal);
    double s = 0, c = 0;
    const size_t first = out.size() - 4800;
    for (size_t n = first; n < out.size(); ++n) {
        s += out[n] * std::sin(2 * M_PI * f * n / 48000);
        c += out[n] * std::cos(2 * M_PI * f * n / 48000);
    }
    return 2.0 / 4800 * std::hypot(s, c);
}

TEST_F(EffectsTest, BiquadsMatchTheirTransferFunctions) {
    const struct {
        int32_t type;
        BiquadEffect::Kind kind;
        double f0, q, gain;
    } filters[] = {
        {AudioEffect_LPF2, BiquadEffect::Kind::LowPass, 500, 1.5, 1},
        {AudioEffect_HPF2, BiquadEffect::Kind::HighPass, 1500, 1.5, 1},
        {AudioEffect_PeakEQ, BiquadEffect::Kind::Peak, 1500, 2, 4},
        {AudioEffect_LoShelf, BiquadEffect::Kind::LowShelf, 500, 1, 0.25},
        {AudioEffect_HiShelf, BiquadEffect::Kind::HighShelf, 5000, 1, 3},
    };
    for (const auto& filter : filters) {
        for (const double f : {100.0, 400.0, 1500.0, 4000.0, 12000.0}) {
            auto effect = Make(filter.type, {0, filter.f0, filter.q, filter.gain});
            const double expected = Magnitude(filter.kind, filter.f0, filter.q, filter.gain, f, 48000);
            // Float samples and state: within 1e-4 of the magnitude, relative above 1.
            EXPECT_NEAR(SineResponse(*effect, f), expected, 1e-4 * std::max(1.0, expected))
                << "type " << filter.type << " at " << f << " Hz";
        }
    }
}

TEST_F(EffectsTest, BiquadDcGainsUnityBandsAndClamp) {
    auto lowPass = Make(AudioEffect_LPF2, {0, 500, 1.5});
    auto highPass = Make(AudioEffect_HPF2, {0, 500, 1.5});
    // The float feedback state near the poles at DC limits the settled value to about 1e-5.
    EXPECT_NEAR(Apply(*lowPass, std::vector<float>(20000, 1.0f)).back(), 1.0, 1e-4);
    EXPECT_NEAR(Apply(*highPass, std::vector<float>(20000, 1.0f)).back(), 0.0, 1e-4);

    std::vector<float> noise(3000);
    uint32_t seed = 1;
    for (float& x : noise) x = static_cast<float>((seed = seed * 1664525u + 1013904223u) >> 8) / 16777216.0f - 0.5f;
    for (const int32_t type : {AudioEffect_PeakEQ, AudioEffect_LoShelf, AudioEffect_HiShelf}) {
        auto unity = Make(type, {0, 1000, 2, 1});
        EXPECT_EQ(Apply(*unity, noise), noise) << type;
    }

    auto clamped = std::static_pointer_cast<BiquadEffect>(Make(AudioEffect_LPF2, {0, 30000, 1}, kStereo48k));
    EXPECT_EQ(clamped->GetFrequency(), 21600.0);
}

TEST_F(EffectsTest, EqualiserBypassIsExactAndDroppedBandsAreSkipped) {
    auto eq = std::static_pointer_cast<EQEffect>(Make(AudioEffect_EQ, {1}));
    auto band = Make(AudioEffect_PeakEQ, {0, 1000, 1, 8});
    auto cut = Make(AudioEffect_LPF2, {0, 200, 1});
    eq->SetBand(2, band);
    eq->SetBand(7, cut);
    eq->SetBand(8, band); // ignored
    std::vector<float> signal(512);
    for (size_t n = 0; n < signal.size(); ++n) signal[n] = static_cast<float>(std::sin(n * 0.3));
    EXPECT_EQ(Apply(*eq, signal), signal);

    eq->SetParam(0, 0);
    EXPECT_NE(Apply(*eq, signal), signal);
    band.reset();
    cut.reset();
    EXPECT_EQ(Apply(*eq, signal), signal); // both bands gone: nothing runs
}

TEST_F(EffectsTest, TremoloSquareAndOffsets) {
    // rate 1 Hz at 1024 frames per second: the phase moves half a table entry per frame.
    auto square = Make(AudioEffect_Tremolo, {0, 1, 1, 0, 3}, {1024, 1});
    const std::vector<float> out = Apply(*square, std::vector<float>(1024, 1.0f));
    for (int n = 0; n < 1024; ++n) {
        double level;
        if (n <= 510) level = 0.0;               // phase below 255/512
        else if (n <= 512) level = (n - 510) / 2.0; // rising to 1 at 256/512
        else if (n <= 1022) level = 1.0;
        else level = 0.5;                         // falling back over the last entry
        ASSERT_NEAR(out[n], level, 1e-6) << n;
    }

    auto wide = std::static_pointer_cast<TremoloEffect>(Make(AudioEffect_Tremolo, {0, 5, 1, 0.5, 0}, kStereo48k));
    auto apart = [&] {
        double d = wide->Oscillator(1).GetPhase() - wide->Oscillator(0).GetPhase();
        return d < 0 ? d + 1 : d;
    };
    EXPECT_NEAR(apart(), 0.5, 1e-12);
    std::vector<float> frames(2 * 1000, 1.0f);
    wide->Process(frames.data(), 2, 1000);
    wide->SetFormat({44100, 2});
    EXPECT_NEAR(apart(), 0.5, 1e-12);

    auto still = Make(AudioEffect_Tremolo, {0, 0, 1, 0, 1});
    const std::vector<float> constant = Apply(*still, std::vector<float>(100, 1.0f));
    EXPECT_EQ(constant.front(), constant.back());

    auto off = Make(AudioEffect_Tremolo, {0, 5, 0, 0, 2});
    EXPECT_EQ(Apply(*off, {0.5f, -0.25f, 1.0f}), (std::vector<float>{0.5f, -0.25f, 1.0f}));
}

TEST_F(EffectsTest, LfoShapesAndClamps) {
    LFO probe; // builds the tables
    const double* square = LFOShapeTables::Get(3);
    const double* cosine = LFOShapeTables::Get(2);
    ASSERT_TRUE(square && cosine);
    EXPECT_EQ(square[255], 0.0);
    EXPECT_EQ(square[256], 1.0);
    EXPECT_NEAR(cosine[0], 0.0, 1e-15);
    EXPECT_NEAR(cosine[256], 1.0, 1e-15);
    EXPECT_EQ(LFOShapeTables::Get(4)[128], 0.5);

    // The shape is truncated and clamped: 7 reads the triangle, 2.9 the raised cosine.
    const struct {
        double shape;
        const double* table;
    } cases[] = {{7, LFOShapeTables::Get(4)}, {2.9, cosine}, {-3, LFOShapeTables::Get(0)}};
    for (const auto& c : cases) {
        // At 1 Hz and 512 frames per second frame n reads entry n of the chosen table.
        auto moving = Make(AudioEffect_Tremolo, {0, 1, 1, 0, c.shape}, {512, 1});
        const std::vector<float> out = Apply(*moving, std::vector<float>(101, 1.0f));
        EXPECT_NEAR(out[100], c.table[100], 1e-6) << c.shape;
    }
}

TEST_F(EffectsTest, ReverbSizesFirstEchoAndParameters) {
    auto at44 = std::static_pointer_cast<Reverb1Effect>(Make(AudioEffect_Reverb1, {0, 0.7, 0.1, 1}, {44100, 2}));
    const int32_t even[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(at44->Comb(0, k).size, even[k]);
        EXPECT_EQ(at44->Comb(1, k).size, even[k] + 23);
    }
    auto at48 = std::static_pointer_cast<Reverb1Effect>(Make(AudioEffect_Reverb1, {0, 0.7, 0.1, 1}, kStereo48k));
    EXPECT_EQ(at48->Comb(0, 0).size, 1215);

    std::vector<float> frames(2 * 1200, 0.0f);
    frames[0] = 1.0f;
    at44->Process(frames.data(), 2, 1200);
    for (int n = 0; n < 1116; ++n) ASSERT_EQ(frames[2 * n], 0.0f) << n;
    EXPECT_EQ(frames[2 * 1116], 0.015f);

    at44->SetParam(1, 1);
    at44->SetParam(2, 1);
    EXPECT_EQ(at44->Comb(1, 3).feedback.load(), 0.98f);
    EXPECT_EQ(at44->Comb(0, 0).damp1.load(), 0.4f);
    EXPECT_EQ(at44->Comb(0, 0).damp2.load(), 0.6f);

    // More channels at the same rate keep the existing ones.
    const float* kept = at44->Comb(1, 0).buffer;
    at44->SetFormat({44100, 6});
    EXPECT_EQ(at44->GetChannels(), 6);
    EXPECT_EQ(at44->Comb(1, 0).buffer, kept);
    EXPECT_NE(at44->Comb(5, 0).buffer, nullptr);
}

TEST_F(EffectsTest, ReverbAtMixZeroOrBypassedPassesTheInputExactly) {
    std::vector<float> signal(2 * 3000);
    for (size_t n = 0; n < signal.size(); ++n) signal[n] = static_cast<float>(std::sin(n * 0.01) * 0.8);
    auto dry = Make(AudioEffect_Reverb1, {0, 0.7, 0.1, 0}, kStereo48k);
    auto bypassed = Make(AudioEffect_Reverb1, {1, 0.7, 0.1, 0.35}, kStereo48k);
    for (auto* effect : {dry.get(), bypassed.get()}) {
        std::vector<float> frames = signal;
        effect->Process(frames.data(), 2, 3000);
        EXPECT_EQ(frames, signal);
    }
}

} // namespace
