#pragma once

namespace fv3 {

// First-order bilinear low- or high-pass: y = b1 x + s, s' = a2 y + b2 x.
class FirstOrderFilter {
public:
    // A cutoff at or above Nyquist leaves the low-pass transparent instead of unstable.
    void setLowpass(double cutoffHz, double sampleRate);
    void setHighpass(double cutoffHz, double sampleRate);
    void setCoefficients(float b1, float b2, float a2)
    {
        b1_ = b1;
        b2_ = b2;
        a2_ = a2;
    }
    void clear() { s_ = 0.0f; }

    float process(float x) { return process(x, s_); }

    // The same filter on a state of one's own; T may hold several channels, one per lane.
    template <class T>
    T process(T x, T& state) const
    {
        const T y = b1_ * x + state;
        state = a2_ * y + b2_ * x;
        return y;
    }

    float& state() { return s_; }

    float b1() const { return b1_; }
    float b2() const { return b2_; }
    float a2() const { return a2_; }

private:
    float b1_ = 1.0f;
    float b2_ = 0.0f;
    float a2_ = 0.0f;
    float s_ = 0.0f;
};

} // namespace fv3
