#pragma once

#include <vector>

namespace fv3test {

// T30 of the summed energy of two channels in the octave around centreHz (707–1414 Hz for 1 kHz,
// 4th-order Butterworth band-pass): Schroeder backward integration, least-squares line through the decay
// curve between −5 and −35 dB, extrapolated to 60 dB. Returns a negative value when the curve never
// reaches −35 dB.
double octaveT30(const std::vector<float>& left, const std::vector<float>& right, double sampleRate,
    double centreHz = 1000.0);

} // namespace fv3test
