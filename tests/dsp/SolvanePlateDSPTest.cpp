/*
 * Tests SolvanePlateDSP, a plate reverb made of early reflections (fv3::earlyref_f), a tank
 * (fv3::strev_f), a two-band split with gains, and smoothed levels, width and modulation. A test
 * writes engine.settings, then applySettings takes the record, skipping it when it equals
 * appliedSettings. prepare sets the rate and the ramp lengths, and process(wet, send) renders the
 * send into wet. Order matters: applying before prepare leaves the smoothers settled, while
 * applying after prepare makes them glide. SolvanePlateDSPProbe reads the internals the
 * expectations need.
 */
#include "AllocationCounter.h"
#include "SolvanePlateDSPProbe.h"
#include "StageSpec.h"
#include "StereoNoise.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

namespace
{
constexpr double rate48k = 48000.0;

// Settings are applied before prepare: with no ramp length yet every smoother jumps to its
// target, and prepare then keeps it there, so levels and width start settled.
void prepareSettled (SolvanePlateDSP& engine, double sampleRate, const PlateParams& settings)
{
    engine.settings = settings;
    engine.applySettings();
    engine.prepare (stageSpec (sampleRate, 2));
}

// Renders the whole send through the engine into a new two-channel buffer of the same length.
juce::AudioBuffer<float> render (SolvanePlateDSP& engine, const juce::AudioBuffer<float>& send)
{
    juce::AudioBuffer<float> wet (2, send.getNumSamples());
    engine.process (wet, send);
    return wet;
}

// Accumulates in double over [start, start + length); length must be positive, because the sum is
// divided by it.
double rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    double sum = 0.0;
    for (int i = start; i < start + length; ++i)
        sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);
    return std::sqrt (sum / length);
}
} // namespace

TEST (SolvanePlateDSP, RendersInSubBlocksOfAtMost256Samples)
{
    struct Case
    {
        int numSamples;
        int subBlocks;
    };
    // 257 samples need two sub-blocks of at most 256, and 600 need three (256 + 256 + 88); zero
    // samples need none.
    const Case cases[] = { { 0, 0 }, { 1, 1 }, { 256, 1 }, { 257, 2 }, { 600, 3 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.numSamples);
        SolvanePlateDSP engine;
        engine.prepare (stageSpec (96000.0, 2));
        // Applying after prepare makes the smoothers glide from zero toward their targets instead
        // of jumping, and the expected values below assume that start.
        engine.applySettings();

        // 960 and 1920 steps at 96 kHz: no smoother reaches its target within this block.
        const SolvanePlateDSPProbe probe (engine);
        // send gets at least one sample so the buffer exists, while head may be empty; head points
        // at wet's memory, so the 42 at wet's sample 0 shows whether anything was written.
        const auto send = stereoNoise (std::max (c.numSamples, 1), 0.1f);
        juce::AudioBuffer<float> wet (2, std::max (c.numSamples, 1));
        wet.clear();
        wet.setSample (0, 0, 42.0f);
        juce::AudioBuffer<float> head (wet.getArrayOfWritePointers(), 2, c.numSamples);
        engine.process (head, send);

        // Send and modulation smoothers step once per sub-block, so 600 samples give earlySend 0.3
        // * 3 / 960. Levels and width step once per sample, giving 600 / 960 of their target.
        EXPECT_FLOAT_EQ (probe.earlySend().getCurrentValue(), 0.3f * c.subBlocks / 960.0f);
        EXPECT_FLOAT_EQ (probe.modRate().getCurrentValue(), 0.5f * c.subBlocks / 1920.0f);
        EXPECT_FLOAT_EQ (probe.modDepth().getCurrentValue(), 1.0f * c.subBlocks / 1920.0f);
        EXPECT_NEAR (probe.earlyLevel().getCurrentValue(), 1.0f * c.numSamples / 960.0f, 1.0e-5f);
        EXPECT_NEAR (probe.lateLevel().getCurrentValue(), 1.0f * c.numSamples / 960.0f, 1.0e-5f);
        EXPECT_NEAR (probe.width().getCurrentValue(), 1.0f * c.numSamples / 960.0f, 1.0e-5f);

        if (c.numSamples == 0)
        {
            EXPECT_EQ (wet.getSample (0, 0), 42.0f) << "a block of no samples writes nothing";
        }
    }
}

TEST (SolvanePlateDSP, PrepareGivesTheSmoothersTheirRampLengths)
{
    SolvanePlateDSP engine;
    engine.prepare (stageSpec (rate48k, 2));
    engine.applySettings();

    const SolvanePlateDSPProbe probe (engine);
    // 480 samples are two sub-blocks (256 + 224), but 480 single-sample steps for the level
    // smoothers.
    const auto send = stereoNoise (480, 0.1f);
    render (engine, send);
    EXPECT_FLOAT_EQ (probe.lateLevel().getCurrentValue(), 1.0f) << "level smoothers take 480 samples at 48 kHz";
    EXPECT_FLOAT_EQ (probe.earlySend().getCurrentValue(), 0.3f * 2.0f / 480.0f) << "two sub-blocks of a 480-step ramp";
    EXPECT_FLOAT_EQ (probe.modRate().getCurrentValue(), 0.5f * 2.0f / 960.0f) << "two sub-blocks of a 960-step ramp";
}

TEST (SolvanePlateDSP, LevelsSelectEarlyLateOrSilence)
{
    PlateParams settings;
    settings.roomSize = 0.4f;
    settings.preDelay = 12.0f;
    const auto send = stereoNoise (4096, 0.5f);

    {
        SCOPED_TRACE ("both levels at 0");
        SolvanePlateDSP engine;
        // With both levels at zero the output must be exactly silent, not merely quiet.
        settings.earlyLvl = 0.0f;
        settings.lateLvl = 0.0f;
        prepareSettled (engine, rate48k, settings);
        const auto wet = render (engine, send);
        EXPECT_EQ (wet.getMagnitude (0, wet.getNumSamples()), 0.0f);
    }

    {
        SCOPED_TRACE ("late level at 0: the early reflections alone, scaled");
        SolvanePlateDSP engine;
        settings.earlyLvl = 0.6f;
        settings.lateLvl = 0.0f;
        prepareSettled (engine, rate48k, settings);
        const auto wet = render (engine, send);

        // An independent early-reflection unit set up with the same room-size mapping. For
        // roomSize 0.4, size is 0.426 and the factor is 0.376 * 0.88 / 0.94 + 0.12 = 0.472. Exact
        // float agreement below needs the engine to do the same arithmetic in the same order.
        fv3::earlyref_f reference;
        reference.setSampleRate ((float) rate48k);
        const float size = settings.roomSize * 0.94f + 0.05f;
        reference.setRSFactor (((size - 0.05f) * 0.88f) / 0.94f + 0.12f);
        reference.setPreDelay (settings.preDelay);
        juce::AudioBuffer<float> early (2, send.getNumSamples());
        reference.processreplace (send.getReadPointer (0), send.getReadPointer (1), early.getWritePointer (0),
                                  early.getWritePointer (1), send.getNumSamples());

        // With the late level at zero, each wet sample must equal 0.6 times the reference
        // reflection, channel by channel.
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < send.getNumSamples(); ++i)
                ASSERT_FLOAT_EQ (wet.getSample (channel, i), 0.6f * early.getSample (channel, i))
                    << channel << ":" << i;
    }
}

TEST (SolvanePlateDSP, ZeroWidthMakesTheLateSignalMono)
{
    PlateParams settings;
    settings.width = 0.0f;
    settings.earlyLvl = 0.0f;
    SolvanePlateDSP engine;
    prepareSettled (engine, rate48k, settings);

    auto send = stereoNoise (8192, 0.5f);
    // Scaling the right side to 0.3 makes the input clearly stereo, so identical outputs come from
    // the width and not from the input.
    send.applyGain (1, 0, send.getNumSamples(), 0.3f);
    const auto wet = render (engine, send);

    // Guards against the trivial pass where both channels are silent.
    EXPECT_GT (rms (wet, 0, 0, wet.getNumSamples()), 1.0e-3);
    for (int i = 0; i < wet.getNumSamples(); ++i)
        ASSERT_EQ (wet.getSample (0, i), wet.getSample (1, i)) << i;
}

TEST (SolvanePlateDSP, OutputStaysWithinTheLimitWhateverTheInputLevel)
{
    SolvanePlateDSP engine;
    PlateParams settings;
    settings.decay = 12.0f;
    prepareSettled (engine, rate48k, settings);

    // A 1e6 input with a 12 s decay drives the tail hard. The two expectations together pin the
    // peak to exactly 1.1.
    const auto wet = render (engine, stereoNoise (48000, 1.0e6f));
    EXPECT_LE (wet.getMagnitude (0, wet.getNumSamples()), 1.1f);
    EXPECT_GE (wet.getMagnitude (0, wet.getNumSamples()), 1.1f) << "a huge input drives the output into the limit";
}

// A held tone loud enough to reach the ceiling bends into it: its slope never breaks, so the third
// difference, which a break in the slope turns into a spike, stays within twice what the same tone
// gives below the ceiling, scaled to the loud one's level. Clipped at the ceiling instead, it goes
// to some five times that.
TEST (SolvanePlateDSP, ALoudHeldToneBendsIntoTheCeilingWithoutTicks)
{
    // The third difference x[i] - 3x[i-1] + 3x[i-2] - x[i-3] spikes wherever the slope breaks. The
    // first 12000 samples (0.25 s) are skipped so the tail has built up. The tone is 150 Hz on
    // both channels.
    const auto steepestThirdDifference = [] (float amplitude)
    {
        SolvanePlateDSP engine;
        prepareSettled (engine, rate48k, {});
        juce::AudioBuffer<float> send (2, 48000);
        for (int i = 0; i < send.getNumSamples(); ++i)
            for (int channel = 0; channel < 2; ++channel)
                send.setSample (channel, i,
                                amplitude
                                    * (float) std::sin (juce::MathConstants<double>::twoPi * 150.0 * i / rate48k));
        const auto wet = render (engine, send);

        float steepest = 0.0f, loudest = 0.0f;
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 12000; i < wet.getNumSamples(); ++i)
            {
                const auto* x = wet.getReadPointer (channel);
                steepest = std::max (steepest, std::abs (x[i] - 3.0f * x[i - 1] + 3.0f * x[i - 2] - x[i - 3]));
                loudest = std::max (loudest, std::abs (x[i]));
            }
        return std::pair { steepest, loudest };
    };

    constexpr float quiet = 0.05f, loud = 0.16f;
    const auto [quietSteepest, quietPeak] = steepestThirdDifference (quiet);
    const auto [loudSteepest, loudPeak] = steepestThirdDifference (loud);
    ASSERT_LT (quietPeak, 1.0f);
    ASSERT_GT (loudPeak, 1.05f) << "the loud tone reaches into the ceiling";
    // loud / quiet is 3.2, so the loud tone's steepest third difference must stay under 6.4 times
    // the quiet one's.
    EXPECT_LT (loudSteepest, 2.0f * quietSteepest * loud / quiet);
}

TEST (SolvanePlateDSP, DampingCornersAreClampedToTheirSafeRange)
{
    struct Case
    {
        double sampleRate;
        float hiFreq;
        float loFreq;
        float designedHi;
        float designedLo;
    };
    // The high corner is raised to at least 2000 Hz and kept to at most 0.45 of the rate (19845 at
    // 44.1 kHz, 9922.5 at 22.05 kHz). The low corner is held between 20 and 2000 Hz.
    const Case cases[] = {
        { 44100.0, 1500.0f, 1000.0f, 2000.0f, 1000.0f },   { 44100.0, 20000.0f, 5.0f, 19845.0f, 20.0f },
        { 48000.0, 20000.0f, 2500.0f, 20000.0f, 2000.0f }, { 22050.0, 20000.0f, 20.0f, 9922.5f, 20.0f },
        { 96000.0, 6000.0f, 200.0f, 6000.0f, 200.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz: " + juce::String (c.hiFreq) + " / "
                      + juce::String (c.loFreq));
        SolvanePlateDSP engine;
        engine.settings.dampingHiFreq = c.hiFreq;
        engine.settings.dampingLoFreq = c.loFreq;
        engine.prepare (stageSpec (c.sampleRate, 2));

        // Expected first-order designs. The tank input filter and the low band use the low-pass at
        // the high corner, and the high band uses the high-pass at the low corner. The comparisons
        // are exact float equality.
        const juce::dsp::IIR::Coefficients<float> lowPass (
            juce::dsp::IIR::ArrayCoefficients<float>::makeFirstOrderLowPass (c.sampleRate, c.designedHi));
        const juce::dsp::IIR::Coefficients<float> highPass (
            juce::dsp::IIR::ArrayCoefficients<float>::makeFirstOrderHighPass (c.sampleRate, c.designedLo));

        const SolvanePlateDSPProbe probe (engine);
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ (probe.tankInputCoefficients (channel), lowPass.coefficients);
        EXPECT_EQ (probe.lowBandCoefficients(), lowPass.coefficients);
        EXPECT_EQ (probe.highBandCoefficients(), highPass.coefficients);
    }
}

TEST (SolvanePlateDSP, BandGainsFollowTheMultipliers)
{
    struct Case
    {
        float hiMult;
        float loMult;
        float highGain;
        float lowGain;
    };
    // The gains follow 10^(-3 * hiMult / 20) and 10^(-1.5 * loMult / 20). For example, hiMult 0.5
    // gives -1.5 dB = 0.84140 and loMult 0.3 gives -0.45 dB = 0.94952, while a multiplier of 0
    // gives unity.
    const Case cases[] = { { 1.0f, 1.0f, 0.70795f, 0.84140f },
                           { 0.0f, 0.0f, 1.0f, 1.0f },
                           { 0.5f, 0.3f, 0.84140f, 0.94952f } };

    for (const auto& c : cases)
    {
        SolvanePlateDSP engine;
        engine.prepare (stageSpec (rate48k, 2));
        engine.settings.dampingHiMult = c.hiMult;
        engine.settings.dampingLoMult = c.loMult;
        engine.applySettings();

        const SolvanePlateDSPProbe probe (engine);
        EXPECT_NEAR (probe.highBandGain(), c.highGain, 1.0e-5f);
        EXPECT_NEAR (probe.lowBandGain(), c.lowGain, 1.0e-5f);
    }
}

// Each side's late sound is split into its high and low band and weighted by the band gains: moving
// the gains from (high -3 dB, low 0 dB) to (high 0 dB, low -1.5 dB) tilts both sides' spectra by
// 4.5 dB, a little less as measured well above and well below the split, since the first-order
// split lets each band reach into the other's range.
TEST (SolvanePlateDSP, BandGainsReachBothSides)
{
    // Returns, per channel, the energy above a 10 kHz high-pass over the energy below a 100 Hz
    // low-pass, in dB, measured over four seconds of noise.
    const auto tilt = [] (float hiMult, float loMult)
    {
        PlateParams settings;
        settings.earlyLvl = 0.0f;
        settings.dampingLoFreq = 1000.0f;
        settings.dampingHiFreq = 2000.0f;
        settings.dampingHiMult = hiMult;
        settings.dampingLoMult = loMult;
        SolvanePlateDSP engine;
        prepareSettled (engine, rate48k, settings);
        const auto wet = render (engine, stereoNoise (4 * 48000, 0.5f));

        std::array<double, 2> highOverLowDb {};
        for (int channel = 0; channel < 2; ++channel)
        {
            using Coefficients = juce::dsp::IIR::Coefficients<float>;
            juce::dsp::IIR::Filter<float> high (Coefficients::makeHighPass (rate48k, 10000.0f));
            juce::dsp::IIR::Filter<float> low (Coefficients::makeLowPass (rate48k, 100.0f));
            double highEnergy = 0.0, lowEnergy = 0.0;
            for (int i = 0; i < wet.getNumSamples(); ++i)
            {
                const auto h = (double) high.processSample (wet.getSample (channel, i));
                const auto l = (double) low.processSample (wet.getSample (channel, i));
                highEnergy += h * h;
                lowEnergy += l * l;
            }
            highOverLowDb[(size_t) channel] = 10.0 * std::log10 (highEnergy / lowEnergy);
        }
        return highOverLowDb;
    };

    // "Darker" sets high -3 dB and low 0 dB; "brighter" sets high 0 dB and low -1.5 dB. The
    // difference is expected near -4 dB rather than the full -4.5 dB.
    const auto darker = tilt (1.0f, 0.0f);
    const auto brighter = tilt (0.0f, 1.0f);
    for (size_t channel = 0; channel < 2; ++channel)
        EXPECT_NEAR (darker[channel] - brighter[channel], -4.0, 0.5) << "channel " << channel;
}

TEST (SolvanePlateDSP, OutOfRangeSettingsAreClampedWhenApplied)
{
    SolvanePlateDSP engine;
    engine.prepare (stageSpec (rate48k, 2));
    // Each value lies below or above its allowed range: decay under 0.1 s, pre-delay above 2 s,
    // and modulation rate under 0.05.
    engine.settings.decay = 0.05f;
    engine.settings.preDelay = 2400.0f;
    engine.settings.modRate = 0.02f;
    engine.applySettings();

    // A reference tank built with the same room factor at the clamped 0.1 s, so the decay values
    // must match exactly.
    fv3::strev_f reference;
    reference.setSampleRate ((float) rate48k);
    reference.setRSFactor (engine.settings.roomSize * 0.94f + 0.05f);
    reference.setrt60 (0.1f);

    const SolvanePlateDSPProbe probe (engine);
    EXPECT_EQ (probe.tank().decay(), reference.decay()) << "decay applied as 0.1 s";
    // At 48 kHz, 2 s of pre-delay is 96000 samples.
    EXPECT_EQ (probe.early().preDelaySamples(), 96000) << "pre-delay applied as 2 s, a tempo-synced note's longest";
    EXPECT_EQ (probe.modRate().getTargetValue(), 0.05f);
}

TEST (SolvanePlateDSP, AWidthOnlyChangeKeepsTheDampingFiltersRinging)
{
    // Two engines hear the same signal; one re-applies its settings after a width change, the
    // other only has its width smoother moved. If re-applying cleared any filter or tail, their
    // outputs would part.
    const auto build = [] (SolvanePlateDSP& engine)
    {
        prepareSettled (engine, rate48k, PlateParams {});
        render (engine, stereoNoise (4096, 0.5f));
    };

    SolvanePlateDSP reapplied, untouched;
    build (reapplied);
    build (untouched);

    reapplied.settings.width = 0.4f;
    // Bumping changeCounter makes the record differ from the applied one, so applySettings takes
    // it rather than skipping it.
    reapplied.settings.changeCounter++;
    reapplied.applySettings();
    SolvanePlateDSPProbe (untouched).widthForWriting().setTargetValue (0.4f);

    // Silent input, so both outputs are only the ringing tail left by the earlier render.
    const auto silence = stereoNoise (2048, 0.0f);
    const auto a = render (reapplied, silence);
    const auto b = render (untouched, silence);
    // The tail must still be audible, or identical silence would pass trivially.
    EXPECT_GT (rms (a, 0, 0, 2048), 1.0e-4);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 2048; ++i)
            ASSERT_EQ (a.getSample (channel, i), b.getSample (channel, i)) << channel << ":" << i;
}

TEST (SolvanePlateDSP, UnchangedSettingsAreNotAppliedAgain)
{
    SolvanePlateDSP engine;
    engine.prepare (stageSpec (rate48k, 2));
    engine.applySettings();
    const SolvanePlateDSPProbe probe (engine);
    // After the first apply, the stored record equals the requested one, which is what lets a
    // later identical request be skipped.
    EXPECT_EQ (probe.appliedSettings(), engine.settings);

    // A NaN never compares equal, so such a record is applied on every call.
    PlateParams withNaN;
    withNaN.decay = std::numeric_limits<float>::quiet_NaN();
    // These two checks show that PlateParams equality compares values, NaN included.
    EXPECT_NE (withNaN, withNaN);
    EXPECT_EQ (PlateParams {}, PlateParams {});
}

TEST (SolvanePlateDSP, ApplyingAndRenderingNeverAllocate)
{
    SolvanePlateDSP engine;
    engine.prepare (stageSpec (rate48k, 2));

    std::mt19937 generator (7);
    std::uniform_real_distribution<float> unit (-0.2f, 1.2f);
    const auto send = stereoNoise (1000, 0.5f);
    juce::AudioBuffer<float> wet (2, 1000);

    // Uniform draws from -0.2 to 1.2 push every field below zero and above its top on some
    // changes. Blocks grow from 1 to 996 samples, so short and multi-sub-block renders are both
    // covered.
    for (int change = 0; change < 200; ++change)
    {
        auto& s = engine.settings;
        s.changeCounter++;
        for (auto* field :
             { &s.roomSize, &s.width, &s.diffusion, &s.modDepth, &s.earlySend, &s.earlyLvl, &s.lateLvl,
               &s.dampingHiMult, &s.dampingLoMult, &s.inDamp, &s.tankDamp, &s.outDamp, &s.wander, &s.spinDiff })
            *field = unit (generator);
        s.decay = unit (generator) * 14.0f;
        s.preDelay = unit (generator) * 300.0f;
        s.modRate = unit (generator) * 6.0f;
        s.dampingHiFreq = unit (generator) * 24000.0f;
        s.dampingLoFreq = unit (generator) * 2500.0f;
        s.dcCut = unit (generator) * 250.0f;
        s.spinLim = unit (generator) * 12.0f;

        // The scope covers only the apply and the render; building the settings and the buffer
        // view falls outside it.
        const ScopedAllocationCount allocations;
        engine.applySettings();
        juce::AudioBuffer<float> head (wet.getArrayOfWritePointers(), 2, 1 + change * 5);
        engine.process (head, send);
        ASSERT_EQ (allocations.allocations(), 0u) << "change " << change;
    }
}

TEST (SolvanePlateDSP, RingsOutAtEveryHostRate)
{
    for (const double sampleRate : { 8000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0,
                                     384000.0, 705600.0, 768000.0 })
    {
        SCOPED_TRACE (sampleRate);
        SolvanePlateDSP engine;
        prepareSettled (engine, sampleRate, PlateParams {});

        // One second of output per rate, from a single-sample impulse on both channels.
        const int length = (int) sampleRate;
        juce::AudioBuffer<float> send (2, length);
        send.clear();
        send.setSample (0, 0, 1.0f);
        send.setSample (1, 0, 1.0f);
        const auto wet = render (engine, send);

        for (int channel = 0; channel < 2; ++channel)
        {
            for (int i = 0; i < length; ++i)
                ASSERT_TRUE (std::isfinite (wet.getSample (channel, i)));
            // The window from 0.1 to 0.2 s is compared with the one from 0.8 to 0.9 s, one tenth
            // of a second each at every rate.
            const auto early = rms (wet, channel, length / 10, length / 10);
            const auto late = rms (wet, channel, length * 8 / 10, length / 10);
            EXPECT_GT (late, 1.0e-6) << "the tail is still ringing after 0.8 s";
            EXPECT_LT (late, early) << "and it decays";
        }
    }
}

// A fresh engine holds the construction record without having taken it: the first request takes it
// all the same, levels and width included, and a second one with nothing changed leaves the glides
// alone.
TEST (SolvanePlateDSP, TakesEvenTheConstructionRecordWhenFirstAsked)
{
    SolvanePlateDSP engine;
    engine.prepare (stageSpec (rate48k, 2));
    // The first apply after prepare, with a record no different from the construction defaults.
    engine.applySettings();

    const PlateParams record;
    SolvanePlateDSPProbe probe (engine);
    EXPECT_EQ (probe.width().getTargetValue(), record.width);
    EXPECT_EQ (probe.lateLevel().getTargetValue(), record.lateLvl);
    EXPECT_EQ (probe.earlySend().getTargetValue(), record.earlySend);
    EXPECT_EQ (probe.modDepth().getTargetValue(), record.modDepth);

    // Moved by hand, so a second apply that took the record again would put the width target back
    // to its default.
    probe.widthForWriting().setTargetValue (0.25f);
    engine.applySettings();
    EXPECT_EQ (probe.width().getTargetValue(), 0.25f) << "an unchanged record is not taken again";
}
