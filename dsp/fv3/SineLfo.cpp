#include "fv3/SineLfo.h"

#include <cmath>

namespace fv3 {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

void SineLfo::setFrequency(double hz, double sampleRate)
{
    const double w = 2.0 * kPi * hz / sampleRate;
    stepCos_ = std::cos(w);
    stepSin_ = std::sin(w);
}

void SineLfo::renormalise()
{
    const double scale = 1.0 / std::sqrt(cos_ * cos_ + sin_ * sin_);
    cos_ *= scale;
    sin_ *= scale;
}

} // namespace fv3
