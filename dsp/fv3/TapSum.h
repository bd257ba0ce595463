#pragma once

#include <array>
#include <cstddef>
#include <cstring>

#include "fv3/FloatLanes.h"

namespace fv3 {

// Sums weighted taps over `count` samples: sum[j] = gains[0] · taps[0][j] + gains[1] · taps[1][j] + …,
// added in table order. Thirty-two samples at a time collect all the taps in registers before they are
// stored once; the samples past the last whole group are summed one by one in the same order.
template <std::size_t Taps>
void sumTaps(const std::array<const float*, Taps>& taps, const float* gains, float* sum, int count)
{
    static_assert(Taps > 0, "at least one tap");
    constexpr int kLanes = 4;
    constexpr int kVectors = 8;
    constexpr int kGroup = kLanes * kVectors;
    const auto load = [](const float* from) {
        FloatLanes lanes;
        std::memcpy(&lanes, from, sizeof(lanes));
        return lanes;
    };
    int j = 0;
    for (; j + kGroup <= count; j += kGroup) {
        FloatLanes group[kVectors];
        for (int v = 0; v < kVectors; ++v)
            group[v] = gains[0] * load(taps[0] + j + v * kLanes);
        for (std::size_t i = 1; i < Taps; ++i) {
            const float g = gains[i];
            for (int v = 0; v < kVectors; ++v)
                group[v] = group[v] + g * load(taps[i] + j + v * kLanes);
        }
        for (int v = 0; v < kVectors; ++v)
            std::memcpy(sum + j + v * kLanes, &group[v], sizeof(group[v]));
    }
    for (; j < count; ++j) {
        float total = gains[0] * taps[0][j];
        for (std::size_t i = 1; i < Taps; ++i)
            total += gains[i] * taps[i][j];
        sum[j] = total;
    }
}

} // namespace fv3
