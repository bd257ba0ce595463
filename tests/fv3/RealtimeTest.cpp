// Behaviour both objects owe the audio thread: no heap traffic after setSampleRate, room-size
// changes that do not interrupt the sound, immunity to non-finite input, determinism, and sane
// operation at any supported rate or before any rate is set.
#include "fv3/earlyref_f.h"
#include "fv3/strev_f.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "AllocationCounter.h"
#include "TestSignals.h"

namespace {

template <class Reverb>
struct Traits;

template <>
struct Traits<fv3::earlyref_f> {
    // Samples after the end of the input over which the object still sounds.
    static std::size_t tail(float fs) { return static_cast<std::size_t>(0.02f * fs); }
    static void exerciseSetters(fv3::earlyref_f& early)
    {
        early.setPreDelay(fv3::earlyref_f::kMaxPreDelayMs);
        early.setPreDelay(0.0f);
        early.setPreDelay(37.5f);
    }
};

template <>
struct Traits<fv3::strev_f> {
    static std::size_t tail(float fs) { return static_cast<std::size_t>(0.5f * fs); }
    static void exerciseSetters(fv3::strev_f& tank)
    {
        tank.setrt60(7.0f);
        tank.setrt60(0.0f);
        tank.setrt60(1.5f);
        tank.setdccutfreq(12.0f);
        tank.setidiffusion1(0.7f);
        tank.setidiffusion2(0.6f);
        tank.setdiffusion1(0.65f);
        tank.setdiffusion2(0.4f);
        tank.setspin(3.0f);
        tank.setspindiff(0.3f);
        tank.setspinlimit(15.0f);
        tank.setwander(0.2f);
        tank.setmodulationnoise1(0.07f);
        tank.setmodulationnoise2(0.02f);
    }
};

template <class Reverb>
class Realtime : public testing::Test {};

using Reverbs = testing::Types<fv3::earlyref_f, fv3::strev_f>;
TYPED_TEST_SUITE(Realtime, Reverbs);

TYPED_TEST(Realtime, NoHeapTrafficAfterSetSampleRate)
{
    {
        static int* volatile sink = nullptr;
        const ScopedAllocationCount probe;
        sink = new int(7);
        delete sink;
        ASSERT_EQ(probe.allocations(), 1u) << "the counter must see an allocation";
    }

    TypeParam reverb;
    reverb.setSampleRate(96000.0f);
    const std::vector<float> in = fv3test::noise(20000, 3);
    std::vector<float> outL(in.size()), outR(in.size());

    const ScopedAllocationCount allocations;
    reverb.setRSFactor(0.6f);
    reverb.setRSFactor(0.6f);
    reverb.setRSFactor(2.0f);
    Traits<TypeParam>::exerciseSetters(reverb);
    reverb.processreplace(in.data(), in.data(), outL.data(), outR.data(), 1);
    reverb.processreplace(in.data(), in.data(), outL.data(), outR.data(), 256);
    reverb.processreplace(in.data(), in.data(), outL.data(), outR.data(), static_cast<long>(in.size()));
    reverb.processreplace(in.data(), in.data(), outL.data(), outR.data(), 0);
    reverb.processreplace(in.data(), in.data(), outL.data(), outR.data(), -5);
    reverb.setRSFactor(0.3f);
    reverb.mute();
    reverb.processreplace(in.data(), in.data(), outL.data(), outR.data(), 4096);
    EXPECT_EQ(allocations.allocations(), 0u);
}

TYPED_TEST(Realtime, UnchangedRoomSizeChangesNothing)
{
    struct Case {
        float initial;
        float repeated;
    };
    const Case cases[] = { { 0.7f, 0.7f }, { 1.0f, 1.0f }, { 1.0f, 1.5f } };
    const std::vector<float> first = fv3test::noise(3000, 5);
    const std::vector<float> second = fv3test::noise(20000, 6);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rs " << c.initial << " then " << c.repeated);
        TypeParam untouched, repeated;
        untouched.setRSFactor(c.initial);
        repeated.setRSFactor(c.initial);
        fv3test::run(untouched, first, first);
        fv3test::run(repeated, first, first);
        repeated.setRSFactor(c.repeated);
        const fv3test::Stereo expected = fv3test::run(untouched, second, second);
        const fv3test::Stereo actual = fv3test::run(repeated, second, second);
        EXPECT_EQ(actual.left, expected.left);
        EXPECT_EQ(actual.right, expected.right);
    }
}

// A new room size is re-derived over the stored audio: the sound already in flight keeps playing
// at about the same level instead of being cleared or dimmed; "about", as each size's late level
// is its own, a decibel or two apart.
TYPED_TEST(Realtime, NewRoomSizeKeepsTheSoundInFlight)
{
    const float fs = 48000.0f;
    const std::vector<float> burst = fv3test::noise(4096, 9);
    const std::vector<float> silence(Traits<TypeParam>::tail(fs), 0.0f);
    for (float rs : { 0.5f, 0.9f }) {
        SCOPED_TRACE(testing::Message() << "rs 1 to " << rs);
        TypeParam steady, resized;
        fv3test::run(steady, burst, burst);
        fv3test::run(resized, burst, burst);
        resized.setRSFactor(rs);
        const fv3test::Stereo a = fv3test::run(steady, silence, silence);
        const fv3test::Stereo b = fv3test::run(resized, silence, silence);
        const double ratio = (fv3test::energy(b.left, 0, silence.size()) + fv3test::energy(b.right, 0, silence.size()))
            / (fv3test::energy(a.left, 0, silence.size()) + fv3test::energy(a.right, 0, silence.size()));
        EXPECT_GT(ratio, 0.5);
        EXPECT_LT(ratio, 1.4);
    }
}

// Only sound in flight is worth gliding over: a silent object takes a new room size at once, a
// sounding one glides to it and arrives, and muting ends a glide.
TYPED_TEST(Realtime, NewRoomSizeGlidesOverSoundOnlyAndArrives)
{
    const std::vector<float> burst = fv3test::noise(4096, 9);
    const std::vector<float> silence(96000, 0.0f);
    TypeParam silent, sounding;
    silent.setRSFactor(0.5f);
    EXPECT_FALSE(silent.gliding());

    fv3test::run(sounding, burst, burst);
    sounding.setRSFactor(0.5f);
    EXPECT_TRUE(sounding.gliding());
    fv3test::run(sounding, silence, silence);
    EXPECT_FALSE(sounding.gliding());

    sounding.setRSFactor(0.8f);
    EXPECT_TRUE(sounding.gliding());
    sounding.mute();
    EXPECT_FALSE(sounding.gliding());
}

// NaN and infinities count as silence: the output equals that of zeros in their place, and the
// object still answers a later impulse.
TYPED_TEST(Realtime, NonFiniteInputCountsAsSilence)
{
    const std::size_t length = 30000, later = 20000;
    std::vector<float> cleanL = fv3test::noise(length, 21), cleanR = fv3test::noise(length, 22);
    std::fill(cleanL.begin() + 4000, cleanL.end(), 0.0f);
    std::fill(cleanR.begin() + 4000, cleanR.end(), 0.0f);
    cleanL[later] = 1.0f;
    cleanR[later] = 1.0f;

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Bad {
        bool left;
        std::size_t at;
        float value;
    };
    const Bad bad[] = { { true, 100, nan }, { false, 101, inf }, { true, 1500, -inf }, { false, 1500, nan },
        { true, 3999, inf } };
    std::vector<float> dirtyL = cleanL, dirtyR = cleanR;
    for (const Bad& b : bad) {
        (b.left ? dirtyL : dirtyR)[b.at] = b.value;
        (b.left ? cleanL : cleanR)[b.at] = 0.0f;
    }

    TypeParam dirtyReverb, cleanReverb;
    const fv3test::Stereo dirty = fv3test::run(dirtyReverb, dirtyL, dirtyR);
    const fv3test::Stereo clean = fv3test::run(cleanReverb, cleanL, cleanR);
    EXPECT_TRUE(fv3test::allFinite(dirty));
    EXPECT_EQ(dirty.left, clean.left);
    EXPECT_EQ(dirty.right, clean.right);

    std::vector<float> wet(length - later - 1);
    for (std::size_t i = 0; i < wet.size(); ++i)
        wet[i] = dirty.left[later + 1 + i];
    EXPECT_GT(fv3test::energy(wet, 0, wet.size()), 1e-4);
}

TYPED_TEST(Realtime, DeterministicAcrossInstancesAndMute)
{
    const std::vector<float> inL = fv3test::noise(40000, 31), inR = fv3test::noise(40000, 32);
    TypeParam first, second, muted;
    fv3test::run(muted, fv3test::noise(7777, 33), fv3test::noise(7777, 34), 100);
    muted.mute();
    const fv3test::Stereo a = fv3test::run(first, inL, inR, 256);
    const fv3test::Stereo b = fv3test::run(second, inL, inR, 61);
    const fv3test::Stereo c = fv3test::run(muted, inL, inR, 1024);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);
    EXPECT_EQ(a.left, c.left);
    EXPECT_EQ(a.right, c.right);
}

TYPED_TEST(Realtime, ProcessesAt48kHzBeforeAnyRateIsSet)
{
    const std::vector<float> in = fv3test::noise(20000, 41);
    TypeParam fresh, configured;
    configured.setSampleRate(96000.0f);
    configured.setSampleRate(48000.0f);
    const fv3test::Stereo a = fv3test::run(fresh, in, in);
    const fv3test::Stereo b = fv3test::run(configured, in, in);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);
    EXPECT_NE(a.left, in) << "the wet path must contribute";
}

// Every supported rate and room size: finite output, and a tail that outlasts the input.
TYPED_TEST(Realtime, RunsAtEveryRateAndRoomSize)
{
    const float rates[] = { 8000.0f, 11025.0f, 22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f, 384000.0f,
        768000.0f };
    for (float fs : rates) {
        for (float rs : { 0.01f, 0.5f, 1.0f }) {
            SCOPED_TRACE(testing::Message() << "fs " << fs << " rs " << rs);
            TypeParam reverb;
            reverb.setSampleRate(fs);
            reverb.setRSFactor(rs);
            const auto burst = static_cast<std::size_t>(0.05f * fs);
            std::vector<float> in = fv3test::noise(burst, 51);
            in.resize(burst + Traits<TypeParam>::tail(fs) / 4, 0.0f);
            const fv3test::Stereo out = fv3test::run(reverb, in, in);
            ASSERT_TRUE(fv3test::allFinite(out));
            EXPECT_GT(fv3test::energy(out.left, burst + 1, in.size())
                    + fv3test::energy(out.right, burst + 1, in.size()),
                0.0);
        }
    }
}

} // namespace
