/*
 * Deterministic test signals and simple measures of them, so that tests can compare runs exactly
 * and check levels and finiteness.
 */
#include "TestSignals.h"

#include <initializer_list>

namespace fv3test {

std::vector<float> noise(std::size_t length, std::uint32_t seed)
{
    std::vector<float> x(length);
    std::uint32_t state = seed;
    for (float& v : x) {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits of the generator's state, divided by 2^24, fall in [0, 1); subtracting
        // 0.5 centres them in [-0.5, 0.5).
        v = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
    }
    return x;
}

std::vector<float> impulse(std::size_t length, std::size_t at, float height)
{
    std::vector<float> x(length, 0.0f);
    // `at` must be below `length`.
    x[at] = height;
    return x;
}

double energy(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    // Stops at the vector's end even when `to` is past it; `from` at or past `to` gives 0.
    for (std::size_t i = from; i < to && i < x.size(); ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return sum;
}

bool allFinite(const Stereo& s)
{
    for (const std::vector<float>* channel : { &s.left, &s.right })
        for (float v : *channel)
            if (!std::isfinite(v))
                return false;
    return true;
}

} // namespace fv3test
