#include "fv3/DelayLine.h"

#include <algorithm>

#include "fv3/ClearStored.h"

namespace fv3 {

void DelayLine::allocate(std::size_t maxDelay)
{
    // A fractional read also takes the two samples past its delay.
    std::size_t size = 1;
    while (size <= maxDelay + 2)
        size <<= 1;
    data_.assign(size, 0.0f);
    mask_ = static_cast<std::uint32_t>(size - 1);
}

void DelayLine::clear()
{
    std::fill(data_.begin(), data_.end(), 0.0f);
}

void DelayLine::clear(std::size_t from, std::size_t count)
{
    clearStored(data_, from, count);
}

} // namespace fv3
