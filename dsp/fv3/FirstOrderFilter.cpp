#include "fv3/FirstOrderFilter.h"

#include <algorithm>
#include <cmath>

namespace fv3 {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

void FirstOrderFilter::setLowpass(double cutoffHz, double sampleRate)
{
    if (cutoffHz >= 0.5 * sampleRate) {
        b1_ = 1.0f;
        b2_ = 0.0f;
        a2_ = 0.0f;
        return;
    }
    const double t = std::tan(kPi * std::max(cutoffHz, 0.0) / sampleRate);
    b1_ = static_cast<float>(t / (1.0 + t));
    b2_ = b1_;
    a2_ = static_cast<float>((1.0 - t) / (1.0 + t));
}

void FirstOrderFilter::setHighpass(double cutoffHz, double sampleRate)
{
    const double t = std::tan(kPi * std::clamp(cutoffHz, 0.0, 0.45 * sampleRate) / sampleRate);
    b1_ = static_cast<float>(1.0 / (1.0 + t));
    b2_ = -b1_;
    a2_ = static_cast<float>((1.0 - t) / (1.0 + t));
}

} // namespace fv3
