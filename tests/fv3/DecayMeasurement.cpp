#include "DecayMeasurement.h"

#include <cmath>
#include <complex>

namespace fv3test {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Section {
    double b0, b1, b2, a1, a2;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

    double process(double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

struct BandPass {
    Section first, second;
    double process(double x) { return second.process(first.process(x)); }
};

// Second-order Butterworth low-pass prototype, low-pass to band-pass transform, bilinear transform
// with pre-warped edges: two sections with zeros at DC and Nyquist, unity gain at the centre.
BandPass octaveBandPass(double lowHz, double highHz, double fs)
{
    using C = std::complex<double>;
    const double w1 = 2.0 * fs * std::tan(kPi * lowHz / fs);
    const double w2 = 2.0 * fs * std::tan(kPi * highHz / fs);
    const double centreSquared = w1 * w2;
    const double bandwidth = w2 - w1;
    const C prototypePole = std::polar(1.0, 3.0 * kPi / 4.0);
    const C root = std::sqrt(prototypePole * prototypePole * bandwidth * bandwidth - 4.0 * centreSquared);
    const C analogPoles[2] = { (prototypePole * bandwidth + root) / 2.0, (prototypePole * bandwidth - root) / 2.0 };

    Section sections[2] {};
    for (int i = 0; i < 2; ++i) {
        const C z = (1.0 + analogPoles[i] / (2.0 * fs)) / (1.0 - analogPoles[i] / (2.0 * fs));
        sections[i] = Section { 1.0, 0.0, -1.0, -2.0 * z.real(), std::norm(z) };
    }
    const C zInv = std::polar(1.0, -2.0 * std::atan(std::sqrt(centreSquared) / (2.0 * fs)));
    C response = 1.0;
    for (const Section& s : sections)
        response *= (s.b0 + s.b1 * zInv + s.b2 * zInv * zInv) / (1.0 + s.a1 * zInv + s.a2 * zInv * zInv);
    const double g = 1.0 / std::abs(response);
    sections[0].b0 *= g;
    sections[0].b1 *= g;
    sections[0].b2 *= g;
    return BandPass { sections[0], sections[1] };
}

} // namespace

double octaveT30(const std::vector<float>& left, const std::vector<float>& right, double sampleRate, double centreHz)
{
    BandPass bandL = octaveBandPass(centreHz / std::sqrt(2.0), centreHz * std::sqrt(2.0), sampleRate);
    BandPass bandR = bandL;
    std::vector<double> curve(left.size());
    for (std::size_t i = 0; i < left.size(); ++i) {
        const double l = bandL.process(left[i]);
        const double r = bandR.process(right[i]);
        curve[i] = l * l + r * r;
    }
    for (std::size_t i = curve.size() - 1; i-- > 0;)
        curve[i] += curve[i + 1];

    double n = 0.0, sumT = 0.0, sumD = 0.0, sumTT = 0.0, sumTD = 0.0;
    bool reached = false;
    for (std::size_t i = 0; i < curve.size(); ++i) {
        const double db = 10.0 * std::log10(curve[i] / curve[0]);
        if (db < -35.0) {
            reached = true;
            break;
        }
        if (db <= -5.0) {
            const double t = static_cast<double>(i) / sampleRate;
            n += 1.0;
            sumT += t;
            sumD += db;
            sumTT += t * t;
            sumTD += t * db;
        }
    }
    if (!reached)
        return -1.0;
    const double slope = (n * sumTD - sumT * sumD) / (n * sumTT - sumT * sumT);
    return -60.0 / slope;
}

} // namespace fv3test
