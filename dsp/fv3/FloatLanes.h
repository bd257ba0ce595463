#pragma once

namespace fv3 {

// Four floats side by side, one per lane, computed lane by lane exactly as plain floats would be,
// so that filters sharing their coefficients can run on the left and right channels at once. GCC
// and Clang keep them in one vector register; elsewhere a plain four-float record stands in.
#if defined(__GNUC__) || defined(__clang__)
using FloatLanes = float __attribute__((vector_size(16)));
#else
struct FloatLanes {
    float lane[4] {};

    FloatLanes() = default;
    FloatLanes(float a, float b, float c, float d) : lane { a, b, c, d } {}

    float operator[](int i) const { return lane[i]; }

    template <class Op>
    friend FloatLanes each(const FloatLanes& x, const FloatLanes& y, Op op)
    {
        return { op(x.lane[0], y.lane[0]), op(x.lane[1], y.lane[1]), op(x.lane[2], y.lane[2]),
            op(x.lane[3], y.lane[3]) };
    }
    friend FloatLanes operator+(const FloatLanes& x, const FloatLanes& y)
    {
        return each(x, y, [](float a, float b) { return a + b; });
    }
    friend FloatLanes operator-(const FloatLanes& x, const FloatLanes& y)
    {
        return each(x, y, [](float a, float b) { return a - b; });
    }
    friend FloatLanes operator*(const FloatLanes& x, const FloatLanes& y)
    {
        return each(x, y, [](float a, float b) { return a * b; });
    }
    friend FloatLanes operator*(float s, const FloatLanes& y) { return FloatLanes { s, s, s, s } * y; }
};
#endif

} // namespace fv3
