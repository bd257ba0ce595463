#pragma once

namespace fv3 {

// Sine oscillator as a rotating phasor; double precision keeps sub-hertz rates exact at 192 kHz.
// The caller renormalises now and then (once per block) to cancel the slow drift of the radius.
class SineLfo {
public:
    void setFrequency(double hz, double sampleRate);
    void reset()
    {
        cos_ = 1.0;
        sin_ = 0.0;
    }
    void renormalise();

    float step()
    {
        const double c = cos_ * stepCos_ - sin_ * stepSin_;
        sin_ = sin_ * stepCos_ + cos_ * stepSin_;
        cos_ = c;
        return static_cast<float>(sin_);
    }

private:
    double cos_ = 1.0;
    double sin_ = 0.0;
    double stepCos_ = 1.0;
    double stepSin_ = 0.0;
};

} // namespace fv3
