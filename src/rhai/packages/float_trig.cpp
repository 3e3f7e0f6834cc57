#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "rhai/packages/double_double.hpp"
#include "rhai/packages/float_math.hpp"

// Circular functions: exact argument reduction, Taylor kernels, and the
// inverse functions by one Newton step on the kernels.
namespace rhai::math {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The fraction bits of 2/pi, 64 to a word, most significant first: enough
// for the exact reduction of any double.
constexpr std::array<std::uint64_t, 24> kTwoOverPi = {
    0xa2f9836e4e441529, 0xfc2757d1f534ddc0, 0xdb6295993c439041, 0xfe5163abdebbc561, 0xb7246e3a424dd2e0,
    0x06492eea09d1921c, 0xfe1deb1cb129a73e, 0xe88235f52ebb4484, 0xe99c7026b45f7e41, 0x3991d639835339f4,
    0x9c845f8bbdf9283b, 0x1ff897ffde05980f, 0xef2f118b5a0a6d1f, 0x6d367ecf27cb09b7, 0x4f463f669e5fea2d,
    0x7527bac7ebe5f17b, 0x3d0739f78a5292ea, 0x6bfb5fb11f8d5d08, 0x56033046fc7b6bab, 0xf0cfbc209af4361d,
    0xa9e391615ee61b08, 0x6599855f14a06840, 0x8dffd8804d732731, 0x06061556ca73a8c9,
};

// 1/5!, ... 1/19! with alternating signs, and 1/6!, ... 1/20!.
constexpr std::array<double, 8> kSin = {
    0x1.1111111111111p-7,  -0x1.a01a01a01a01ap-13, 0x1.71de3a556c734p-19, -0x1.ae64567f544e4p-26,
    0x1.6124613a86d09p-33, -0x1.ae7f3e733b81fp-41, 0x1.952c77030ad4ap-49,  -0x1.2f49b46814157p-57,
};
constexpr std::array<double, 8> kCos = {
    -0x1.6c16c16c16c17p-10, 0x1.a01a01a01a01ap-16,  -0x1.27e4fb7789f5cp-22, 0x1.1eed8eff8d898p-29,
    -0x1.93974a8c07c9dp-37, 0x1.ae7f3e733b81fp-45, -0x1.6827863b97d97p-53, 0x1.e542ba4020225p-62,
};

double series(const std::array<double, 8>& c, double z) {
    double s = c.back();
    for (std::size_t i = c.size() - 1; i-- > 0;) s = c[i] + z * s;
    return s;
}

using Acc = std::array<std::uint64_t, 4>;  // 256 bits, least significant word first

void add_at(Acc& acc, std::size_t word, std::uint64_t value) {
    for (std::size_t w = word; w < acc.size() && value != 0; ++w) {
        const std::uint64_t before = acc[w];
        acc[w] += value;
        value = acc[w] < before ? 1 : 0;
    }
}

// Adds p * 2^shift (bits below 2^0 dropped, above 2^256 wrapped away).
void add_shifted(Acc& acc, unsigned __int128 p, int shift) {
    if (shift < 0) {
        if (shift <= -128) return;
        p >>= -shift;
        shift = 0;
    }
    const auto word = static_cast<std::size_t>(shift / 64);
    const int bit = shift % 64;
    const auto lo = static_cast<std::uint64_t>(p);
    const auto hi = static_cast<std::uint64_t>(p >> 64);
    add_at(acc, word, lo << bit);
    if (bit == 0) {
        add_at(acc, word + 1, hi);
    } else {
        add_at(acc, word + 1, (lo >> (64 - bit)) | (hi << bit));
        add_at(acc, word + 2, hi >> (64 - bit));
    }
}

// The sine and cosine of x as double-doubles.
void sin_cos(double x, DD& s, DD& c) {
    int q = 0;
    const DD r = reduce_half_pi(x, q);
    const DD sr = sin_kernel(r);
    const DD cr = cos_kernel(r);
    switch (q) {
    case 0: s = sr, c = cr; break;
    case 1: s = cr, c = neg(sr); break;
    case 2: s = neg(sr), c = neg(cr); break;
    default: s = neg(cr), c = sr; break;
    }
}

// atan(t) for t >= 0 to a few ulps: two argument halvings, then the series.
double approx_atan(double t) {
    if (std::isinf(t)) return kHalfPi.hi;
    if (t > 1.0) return kHalfPi.hi - approx_atan(1.0 / t);
    for (int i = 0; i < 2; ++i) t = t / (1.0 + std::sqrt(1.0 + t * t));
    const double t2 = t * t;
    double sum = 0.0;
    for (int j = 12; j >= 0; --j) sum = (j % 2 == 0 ? 1.0 : -1.0) / (2 * j + 1) + t2 * sum;
    return 4.0 * t * sum;
}

// The angle of the point (x, y) with x, y >= 0, not both zero, in [0, pi/2]:
// a rough value refined by one Newton step on sin(a) x - cos(a) y = 0.
DD angle(DD y, DD x) {
    int e = 0;
    std::frexp(std::fmax(y.hi, x.hi), &e);
    y = {std::ldexp(y.hi, -e), std::ldexp(y.lo, -e)};
    x = {std::ldexp(x.hi, -e), std::ldexp(x.lo, -e)};
    const double a0 = x.hi == 0.0 ? kHalfPi.hi : approx_atan(y.hi / x.hi);
    DD s, c;
    sin_cos(a0, s, c);
    const DD num = sub(mul(y, c), mul(x, s));
    const DD den = add(mul(x, c), mul(y, s));
    return add(div(num, den), a0);
}

}  // namespace

DD reduce_half_pi(double x, int& quadrant) {
    if (std::fabs(x) <= kHalfPi.hi / 2) {
        quadrant = 0;
        return {x, 0.0};
    }
    // |x| = m 2^e exactly; |x| 2/pi modulo 4 in 256-bit fixed point with
    // two integer bits.
    int e = 0;
    const double mantissa = std::frexp(std::fabs(x), &e);
    const auto m = static_cast<std::uint64_t>(std::ldexp(mantissa, 53));
    e -= 53;
    Acc acc{};
    for (std::size_t k = 0; k < kTwoOverPi.size(); ++k) {
        const int shift = e - 64 * static_cast<int>(k + 1) + 254;
        if (shift >= 256) continue;
        if (shift + 117 < 0) break;
        add_shifted(acc, static_cast<unsigned __int128>(m) * kTwoOverPi[k], shift);
    }
    int q = static_cast<int>(acc[3] >> 62);
    const std::uint64_t f_hi = (acc[3] << 2) | (acc[2] >> 62);
    const std::uint64_t f_lo = (acc[2] << 2) | (acc[1] >> 62);
    const auto fraction = static_cast<__int128>((static_cast<unsigned __int128>(f_hi) << 64) | f_lo);
    if (fraction < 0) q = (q + 1) & 3;  // nearest quadrant; the fraction is now below zero
    const double hi = static_cast<double>(fraction);
    const double lo = static_cast<double>(fraction - static_cast<__int128>(hi));
    DD r = mul(DD{std::ldexp(hi, -128), std::ldexp(lo, -128)}, kHalfPi);
    if (x < 0.0) {
        r = neg(r);
        q = (4 - q) & 3;
    }
    quadrant = q;
    return r;
}

// The first correction term of each series is summed in double-double, the
// rest (below 2^-8 of the result) in double.
DD sin_kernel(DD r) {
    const double h = r.hi;
    const double h2 = h * h;
    const DD cube = mul(mul(r, r), r);
    const DD first = mul(cube, DD{-0x1.5555555555555p-3, -0x1.5555555555555p-57});
    const double rest = h * h2 * h2 * series(kSin, h2);
    return add(add(r, first), rest);
}

DD cos_kernel(DD r) {
    const double h2 = r.hi * r.hi;
    const DD square = mul(r, r);
    const DD first = mul(mul(square, square), DD{0x1.5555555555555p-5, 0x1.5555555555555p-59});
    const double rest = h2 * h2 * h2 * series(kCos, h2);
    return add(add(add(mul(square, -0.5), 1.0), first), rest);
}

// Below this, sin x and tan x round to x and cos x to 1.
constexpr double kTiny = 0x1p-27;

double sin(double x) {
    if (!std::isfinite(x)) return kNaN;
    if (std::fabs(x) < kTiny) return x;
    DD s, c;
    sin_cos(x, s, c);
    return round(s);
}

double cos(double x) {
    if (!std::isfinite(x)) return kNaN;
    if (std::fabs(x) < kTiny) return 1.0;
    DD s, c;
    sin_cos(x, s, c);
    return round(c);
}

double tan(double x) {
    if (!std::isfinite(x)) return kNaN;
    if (std::fabs(x) < kTiny) return x;
    DD s, c;
    sin_cos(x, s, c);
    return round(div(s, c));
}

double atan2(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return kNaN;
    if (y == 0.0) return std::signbit(x) ? std::copysign(kPi.hi, y) : y;
    if (x == 0.0) return std::copysign(kHalfPi.hi, y);
    if (std::isinf(y)) {
        if (std::isinf(x)) return std::copysign(x > 0 ? kHalfPi.hi / 2 : 3 * (kHalfPi.hi / 2), y);
        return std::copysign(kHalfPi.hi, y);
    }
    if (std::isinf(x)) return x > 0 ? std::copysign(0.0, y) : std::copysign(kPi.hi, y);
    DD a = angle(DD{std::fabs(y), 0.0}, DD{std::fabs(x), 0.0});
    if (x < 0.0) a = sub(kPi, a);
    return std::copysign(round(a), y);
}

double atan(double x) {
    if (std::isnan(x)) return x;
    if (std::isinf(x)) return std::copysign(kHalfPi.hi, x);
    if (x == 0.0) return x;
    return std::copysign(round(angle(DD{std::fabs(x), 0.0}, DD{1.0, 0.0})), x);
}

namespace {
// sqrt((1 - a)(1 + a)) for 0 <= a <= 1.
DD complement(double a) { return sqrt(mul(two_sum(1.0, -a), two_sum(1.0, a))); }
}  // namespace

double asin(double x) {
    const double a = std::fabs(x);
    if (std::isnan(x) || a > 1.0) return kNaN;
    if (x == 0.0) return x;
    return std::copysign(round(angle(DD{a, 0.0}, complement(a))), x);
}

double acos(double x) {
    const double a = std::fabs(x);
    if (std::isnan(x) || a > 1.0) return kNaN;
    DD r = angle(complement(a), DD{a, 0.0});
    if (x < 0.0) r = sub(kPi, r);
    return round(r);
}

}  // namespace rhai::math
