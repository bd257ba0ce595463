#include "DecayMeasurement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TestSignals.h"

namespace {

// The measuring tool itself: exponentially decaying noise of a known decay time. The noise's own
// energy fluctuations in one octave allow a few per cent.
TEST(DecayMeasurement, ReadsASyntheticDecay)
{
    for (double fs : { 44100.0, 96000.0 }) {
        for (double t60 : { 0.5, 4.0 }) {
            const auto length = static_cast<std::size_t>(fs * t60);
            std::vector<float> left = fv3test::noise(length, 71), right = fv3test::noise(length, 72);
            for (std::size_t i = 0; i < length; ++i) {
                const auto envelope = static_cast<float>(std::pow(10.0, -3.0 * static_cast<double>(i) / (fs * t60)));
                left[i] *= envelope;
                right[i] *= envelope;
            }
            EXPECT_NEAR(fv3test::octaveT30(left, right, fs) / t60, 1.0, 0.04) << "fs " << fs << " T60 " << t60;
        }
    }
}

} // namespace
