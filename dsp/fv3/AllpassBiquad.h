#pragma once

namespace fv3 {

// Second-order all-pass (cookbook design, bandwidth in octaves). For an all-pass b2 = 1, a1 = b1 and
// a2 = b0, so direct form I reduces to two multiplies per sample.
class AllpassBiquad {
public:
    void design(double centreHz, double bandwidthOctaves, double sampleRate);
    void clear() { x1_ = x2_ = y1_ = y2_ = 0.0f; }

    float process(float x)
    {
        const float y = b0_ * (x - y2_) + b1_ * (x1_ - y1_) + x2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

    float b0() const { return b0_; }
    float b1() const { return b1_; }

private:
    float b0_ = 1.0f;
    float b1_ = 0.0f;
    float x1_ = 0.0f, x2_ = 0.0f, y1_ = 0.0f, y2_ = 0.0f;
};

} // namespace fv3
