#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

namespace fv3 {

// A set of values (filter coefficients, gains) that move from where they are to a new target in a
// straight line, one step per sample, over a fixed number of samples. A filter whose coefficients
// are stepped this way while it runs changes its response without the transient a jump of its
// coefficients would leave in a held tone. Designs whose coefficients are affine in one parameter
// (first-order low- and high-passes) stay designs of the same kind all along the line.
template <std::size_t N>
class LinearGlide {
public:
    using Values = std::array<float, N>;

    void setLength(int samples) { length_ = std::max(samples, 1); }

    // Takes `values` at once.
    void jumpTo(const Values& values)
    {
        current_ = target_ = values;
        remaining_ = 0;
    }

    void glideTo(const Values& values)
    {
        if (values == target_)
            return;
        target_ = values;
        remaining_ = length_;
        for (std::size_t i = 0; i < N; ++i)
            step_[i] = (target_[i] - current_[i]) / static_cast<float>(length_);
    }

    bool active() const { return remaining_ > 0; }
    // Samples still to go, at most `limit`.
    int remaining(int limit) const { return std::min(remaining_, limit); }

    // One sample on; the last step lands on the target exactly.
    const Values& advance()
    {
        if (remaining_ > 0 && --remaining_ == 0)
            current_ = target_;
        else if (remaining_ > 0)
            for (std::size_t i = 0; i < N; ++i)
                current_[i] += step_[i];
        return current_;
    }

    // Moves n samples on at once, as n calls of advance would.
    void skip(int n)
    {
        if (n >= remaining_) {
            current_ = target_;
            remaining_ = 0;
            return;
        }
        for (std::size_t i = 0; i < N; ++i)
            current_[i] += step_[i] * static_cast<float>(n);
        remaining_ -= n;
    }

    const Values& current() const { return current_; }
    // How far each value moves per sample while it glides.
    const Values& step() const { return step_; }
    const Values& target() const { return target_; }

private:
    Values current_ {}, target_ {}, step_ {};
    int length_ = 1;
    int remaining_ = 0;
};

} // namespace fv3
