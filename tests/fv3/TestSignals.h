#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fv3test {

struct Stereo {
    std::vector<float> left;
    std::vector<float> right;
};

// Uniform noise in ±0.5 from a fixed seed.
std::vector<float> noise(std::size_t length, std::uint32_t seed);
std::vector<float> impulse(std::size_t length, std::size_t at = 0, float height = 1.0f);

double energy(const std::vector<float>& x, std::size_t from, std::size_t to);
bool allFinite(const Stereo& s);

// Feeds the input through `reverb` in blocks of `block` samples, the way a host would.
template <class Reverb>
Stereo run(Reverb& reverb, const std::vector<float>& inL, const std::vector<float>& inR, std::size_t block = 256)
{
    Stereo out { std::vector<float>(inL.size()), std::vector<float>(inL.size()) };
    for (std::size_t at = 0; at < inL.size(); at += block) {
        const std::size_t n = std::min(block, inL.size() - at);
        reverb.processreplace(inL.data() + at, inR.data() + at, out.left.data() + at, out.right.data() + at,
            static_cast<long>(n));
    }
    return out;
}

} // namespace fv3test
