#pragma once

namespace fv3 {

// Second-order all-pass (cookbook design, bandwidth in octaves). For an all-pass b2 = 1, a1 = b1 and
// a2 = b0, so direct form I reduces to two multiplies per sample.
class AllpassBiquad {
public:
    void design(double centreHz, double bandwidthOctaves, double sampleRate);
    // The inputs and outputs of the last two samples. T may hold several channels, one per lane,
    // that share these coefficients.
    template <class T>
    struct History {
        T x1 {}, x2 {}, y1 {}, y2 {};
    };

    void clear() { history_ = {}; }

    float process(float x) { return process(x, history_); }

    template <class T>
    T process(T x, History<T>& h) const
    {
        const T y = b0_ * (x - h.y2) + b1_ * (h.x1 - h.y1) + h.x2;
        h.x2 = h.x1;
        h.x1 = x;
        h.y2 = h.y1;
        h.y1 = y;
        return y;
    }

    History<float>& history() { return history_; }

    float b0() const { return b0_; }
    float b1() const { return b1_; }

private:
    float b0_ = 1.0f;
    float b1_ = 0.0f;
    History<float> history_;
};

} // namespace fv3
