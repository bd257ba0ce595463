#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace fv3 {

// Silences whatever of [from, from + count) lies within `data`.
inline void clearStored(std::vector<float>& data, std::size_t from, std::size_t count)
{
    if (from >= data.size())
        return;
    const std::size_t end = from + std::min(count, data.size() - from);
    std::fill(data.begin() + static_cast<std::ptrdiff_t>(from), data.begin() + static_cast<std::ptrdiff_t>(end), 0.0f);
}

// Lines taken end to end as one store: silences [from, from + count) of it and returns its length,
// so that a long silence can be spread over many calls.
template <class Lines>
std::size_t clearAcross(const Lines& lines, std::size_t from, std::size_t count)
{
    std::size_t offset = 0;
    for (auto* line : lines) {
        const std::size_t size = line->storedSamples();
        if (from < offset + size && from + count > offset) {
            const std::size_t begin = std::max(from, offset);
            line->clear(begin - offset, std::min(from + count, offset + size) - begin);
        }
        offset += size;
    }
    return offset;
}

} // namespace fv3
