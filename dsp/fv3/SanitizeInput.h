#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace fv3 {

// A non-finite input sample counts as silence, and finite ones are bounded far above any real
// signal so that no internal sum can overflow. Branch-free: a compare and two clamps.
inline float sanitizeInput(float x)
{
    constexpr float kLimit = 1.0e12f;
    const float bounded = std::min(std::max(x, -kLimit), kLimit);
    return std::fabs(x) <= std::numeric_limits<float>::max() ? bounded : 0.0f;
}

} // namespace fv3
