#pragma once

#include "BiquadState.h"

#include <type_traits>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define SOLVANE_STEREO_BIQUAD_SSE2 1
#endif

// Two biquad sections in series on a pair of channels, in double precision: the same operations in
// the same order as BiquadState, each section's output rounded to the sample type before the next,
// so the result is the same sample for sample. For float samples where SSE2 is at hand the two
// channels run side by side in one register, which halves the multiplies and additions that the
// four sections' feedback chains compete for.
struct StereoBiquadCascade
{
    using Section = BiquadState<double>;

    template <typename SampleType>
    static void processRun (Section& firstA, Section& firstB, Section& secondA, Section& secondB, SampleType* samplesA,
                            SampleType* samplesB, int numSamples, const double* first, const double* second) noexcept
    {
#if SOLVANE_STEREO_BIQUAD_SSE2
        if constexpr (std::is_same_v<SampleType, float>)
        {
            processLanes (firstA, firstB, secondA, secondB, samplesA, samplesB, numSamples, first, second);
            return;
        }
#endif
        auto oneA = firstA, oneB = firstB, twoA = secondA, twoB = secondB;
        for (int i = 0; i < numSamples; ++i)
        {
            const auto a = twoA.process (oneA.process (samplesA[i], first), second);
            const auto b = twoB.process (oneB.process (samplesB[i], first), second);
            samplesA[i] = a;
            samplesB[i] = b;
        }
        firstA = oneA;
        firstB = oneB;
        secondA = twoA;
        secondB = twoB;
    }

private:
#if SOLVANE_STEREO_BIQUAD_SSE2
    static void processLanes (Section& firstA, Section& firstB, Section& secondA, Section& secondB, float* samplesA,
                              float* samplesB, int numSamples, const double* first, const double* second) noexcept
    {
        Lanes one { firstA, firstB }, two { secondA, secondB };
        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = _mm_cvtps_pd (_mm_setr_ps (samplesA[i], samplesB[i], 0.0f, 0.0f));
            const auto y = _mm_cvtpd_ps (one.process (x, first));
            const auto z = _mm_cvtpd_ps (two.process (_mm_cvtps_pd (y), second));
            samplesA[i] = _mm_cvtss_f32 (z);
            samplesB[i] = _mm_cvtss_f32 (_mm_shuffle_ps (z, z, 1));
        }
        one.store (firstA, firstB);
        two.store (secondA, secondB);
    }

    // One section's state for both channels, channel A in the low lane.
    struct Lanes
    {
        __m128d s1, s2;

        Lanes (const Section& a, const Section& b) : s1 (_mm_setr_pd (a.s1, b.s1)), s2 (_mm_setr_pd (a.s2, b.s2)) {}

        __m128d process (__m128d x, const double* c) noexcept
        {
            const auto y = _mm_add_pd (_mm_mul_pd (_mm_set1_pd (c[0]), x), s1);
            s1 = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (_mm_set1_pd (c[1]), x), _mm_mul_pd (_mm_set1_pd (c[3]), y)), s2);
            s2 = _mm_sub_pd (_mm_mul_pd (_mm_set1_pd (c[2]), x), _mm_mul_pd (_mm_set1_pd (c[4]), y));
            return y;
        }

        void store (Section& a, Section& b) const noexcept
        {
            _mm_storel_pd (&a.s1, s1);
            _mm_storeh_pd (&b.s1, s1);
            _mm_storel_pd (&a.s2, s2);
            _mm_storeh_pd (&b.s2, s2);
        }
    };
#endif
};
