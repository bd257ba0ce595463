#include "fv3/AllpassBiquad.h"

#include <algorithm>
#include <cmath>

namespace fv3 {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

void AllpassBiquad::design(double centreHz, double bandwidthOctaves, double sampleRate)
{
    // Kept below Nyquist so that an unusually low rate still yields a stable section.
    const double fc = std::min(centreHz, 0.45 * sampleRate);
    const double w0 = 2.0 * kPi * fc / sampleRate;
    const double sinW0 = std::sin(w0);
    const double alpha = sinW0 * std::sinh(std::log(2.0) / 2.0 * bandwidthOctaves * w0 / sinW0);
    b0_ = static_cast<float>((1.0 - alpha) / (1.0 + alpha));
    b1_ = static_cast<float>(-2.0 * std::cos(w0) / (1.0 + alpha));
}

} // namespace fv3
