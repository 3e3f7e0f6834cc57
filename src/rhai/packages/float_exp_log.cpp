/*
 * Computes exp, logarithms, pow and the hyperbolic functions in double-double arithmetic, rounding
 * once at the end. Everything builds on expm1_reduced, a series for e^t - 1 on a small argument.
 * exp_dd reduces its input by multiples of ln 2 and returns a scale exponent that the caller
 * applies with ldexp. log_dd refines a double estimate with one correction through expm1_reduced.
 * pow, the hyperbolic functions and their inverses combine the two, and each public function first
 * settles NaN, infinities, zeros and out-of-range inputs.
 */
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "rhai/packages/double_double.hpp"
#include "rhai/packages/float_math.hpp"

// Exponentials, logarithms, powers and the hyperbolic functions.
namespace rhai::math {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kTiny = 0x1p-28;  // below this, sinh x, tanh x, ... round to x
constexpr double kHuge = 0x1p28;   // above this, asinh x, acosh x round to ln(2x)

// Scaling by a power of two is exact unless a part overflows or becomes subnormal.
DD scale(DD a, int n) { return {std::ldexp(a.hi, n), std::ldexp(a.lo, n)}; }

// 1/k! for k = 2..11.
constexpr std::array<DD, 10> kInverseFactorials = {{
    {0x1.0000000000000p-1, 0x0.0p+0},
    {0x1.5555555555555p-3, 0x1.5555555555555p-57},
    {0x1.5555555555555p-5, 0x1.5555555555555p-59},
    {0x1.1111111111111p-7, 0x1.1111111111111p-63},
    {0x1.6c16c16c16c17p-10, -0x1.f49f49f49f49fp-65},
    {0x1.a01a01a01a01ap-13, 0x1.a01a01a01a01ap-73},
    {0x1.a01a01a01a01ap-16, 0x1.a01a01a01a01ap-76},
    {0x1.71de3a556c734p-19, -0x1.c154f8ddc6c00p-73},
    {0x1.27e4fb7789f5cp-22, 0x1.cbbc05b4fa99ap-76},
    {0x1.ae64567f544e4p-26, -0x1.c062e06d1f209p-80},
}};

// e^t - 1 for |t| <= 0.35: a Taylor series on t / 256, then eight squarings
// in the form (1 + p)^2 - 1 = p (2 + p), which keeps p's full precision.
DD expm1_reduced(DD t) {
    // Dividing by 256 shrinks |t| to at most about 0.0014, so the series through 1/11! converges
    // fast.
    const DD u = scale(t, -8);
    DD q = kInverseFactorials.back();
    // Horner's rule from 1/11! down to 1/2!, so q = 1/2! + u/3! + ... and p = u + u^2 q = e^u - 1.
    for (std::size_t k = kInverseFactorials.size() - 1; k-- > 0;) q = add(mul(u, q), kInverseFactorials[k]);
    DD p = add(mul(mul(u, u), q), u);
    // Each step turns e^u - 1 into e^(2u) - 1; eight steps restore t = 256 u.
    for (int i = 0; i < 8; ++i) p = mul(p, add(p, 2.0));
    return p;
}

// ln(m) for m in [0.7, 1.42], to a few ulps: the atanh series.
double approx_log(double m) {
    // ln m = 2 atanh(s) with s = (m - 1)/(m + 1); for m in [0.7, 1.42], |s| stays below about
    // 0.18.
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    double sum = 1.0 / 21.0;
    // Sums 1 + s^2/3 + s^4/5 + ... + s^20/21 by Horner's rule.
    for (int k = 19; k >= 1; k -= 2) sum = 1.0 / k + s2 * sum;
    return 2.0 * s * sum;
}

// Results for the special inputs of a logarithm; empty when x is positive
// and finite.
std::optional<double> log_special(double x) {
    // NaN and negative inputs give NaN; -0.0 is not below 0.0, so it falls to the next test and
    // gives minus infinity.
    if (std::isnan(x) || x < 0.0) return kNaN;
    if (x == 0.0) return -kInf;
    if (std::isinf(x)) return kInf;
    return std::nullopt;
}

// Every double of magnitude 2^53 or more is an even integer, so only smaller ones can be odd; fmod
// keeps the sign, so -3 gives -1, which is nonzero.
bool is_odd_integer(double y) { return std::fabs(y) < 0x1p53 && std::fmod(y, 2.0) != 0.0 && y == std::floor(y); }

}  // namespace

DD expm1_dd(DD x) {
    // Small arguments use the series directly, avoiding the cancellation in forming e^x and then
    // subtracting 1.
    if (std::fabs(x.hi) <= 0.35) return expm1_reduced(x);
    int n = 0;
    const DD e = exp_dd(x, n);
    return add(scale(e, n), -1.0);
}

DD exp_dd(DD x, int& n) {
    // n is the integer nearest x / ln 2, so r = x - n ln 2 stays within about ln 2 / 2. For
    // example, x = 1 gives n = 1 and r ≈ 0.307, inside expm1_reduced's range.
    n = static_cast<int>(std::floor(x.hi * 0x1.71547652b82fep+0 + 0.5));
    // n ln 2 is formed in double-double so r stays accurate even for large n.
    const DD r = sub(x, mul(kLn2, static_cast<double>(n)));
    return add(expm1_reduced(r), 1.0);
}

// One Newton step from a rough value y0 of ln(m): ln m = y0 + ln(1 + d)
// with d = m e^-y0 - 1, and e^-y0 = 1 + p.
DD log_dd(DD x) {
    int e = 0;
    double m = std::frexp(x.hi, &e);
    // Trades a factor of 2 into the exponent so that m lies within approx_log's interval around 1.
    if (m < 0x1.6a09e667f3bcdp-1) {
        m *= 2.0;
        --e;
    }
    // x.lo is scaled by the same power of two, so m + m_lo equals x / 2^e.
    const double m_lo = std::ldexp(x.lo, -e);
    const double y0 = approx_log(m);
    // p = e^-y0 - 1; y0 is already within the series' 0.35 bound, so no reduction is needed.
    const DD p = expm1_reduced(DD{-y0, 0.0});
    // d = (m + m_lo)(1 + p) - 1, expanded as m p + (m - 1) + m_lo so the 1 cancels exactly.
    const DD d = add(mul(DD{m, m_lo}, p), add(DD{m - 1.0, 0.0}, m_lo));
    DD y = add(DD{y0, 0.0}, d);
    // ln(1 + d) ≈ d - d^2/2, with higher terms left out.
    y = add(y, -0.5 * d.hi * d.hi);
    // Adds back e ln 2.
    return add(mul(kLn2, static_cast<double>(e)), y);
}

double exp(double x) {
    if (std::isnan(x)) return x;
    // Outside these bounds the result overflows to infinity or underflows to zero.
    if (x > 710.0) return kInf;
    if (x < -746.0) return 0.0;
    int n = 0;
    const DD e = exp_dd(DD{x, 0.0}, n);
    // Rounds the double-double, then applies 2^n.
    return std::ldexp(round(e), n);
}

double ln(double x) {
    if (const auto special = log_special(x)) return *special;
    return round(log_dd(DD{x, 0.0}));
}

double log10(double x) {
    if (const auto special = log_special(x)) return *special;
    return round(mul(log_dd(DD{x, 0.0}), kInvLn10));
}

double log(double x, double base) {
    const double lx = ln(x);
    const double lb = ln(base);
    // Zero, infinite or NaN logarithms fall back to plain division: log(1, 10) gives 0, and base 1
    // divides by zero, giving an infinity or NaN.
    if (!std::isfinite(lx) || !std::isfinite(lb) || lx == 0.0 || lb == 0.0) return lx / lb;
    return round(div(log_dd(DD{x, 0.0}), log_dd(DD{base, 0.0})));
}

double pow(double x, double y) {
    // Checked before NaN, so pow(NaN, 0) and pow(1, NaN) both give 1.
    if (y == 0.0 || x == 1.0) return 1.0;
    if (std::isnan(x) || std::isnan(y)) return kNaN;
    const bool odd = is_odd_integer(y);
    if (x == 0.0) {
        // Zero to a negative power gives infinity; odd exponents carry the zero's sign onto it.
        if (y < 0.0) return odd ? std::copysign(kInf, x) : kInf;
        return odd ? x : 0.0;
    }
    if (std::isinf(y)) {
        const double a = std::fabs(x);
        if (a == 1.0) return 1.0;
        // |x| < 1 with y = -inf, or |x| > 1 with y = +inf, gives infinity; the other two
        // combinations give 0.
        return (a < 1.0) == (y < 0.0) ? kInf : 0.0;
    }
    if (std::isinf(x)) {
        const double magnitude = y > 0.0 ? kInf : 0.0;
        return x < 0.0 && odd ? -magnitude : magnitude;
    }
    // A negative base needs an integer exponent.
    if (x < 0.0 && y != std::floor(y)) return kNaN;
    const double sign = x < 0.0 && odd ? -1.0 : 1.0;
    const DD l = log_dd(DD{std::fabs(x), 0.0});
    // A cheap double estimate of y ln|x| screens out overflow and underflow before the full
    // computation.
    const double estimate = l.hi * y;
    if (estimate > 710.0) return sign * kInf;
    // sign * 0.0 gives -0.0 for a negative base with an odd exponent.
    if (estimate < -746.0) return sign * 0.0;
    int n = 0;
    const DD e = exp_dd(mul(l, y), n);
    return sign * std::ldexp(round(e), n);
}

double sinh(double x) {
    const double a = std::fabs(x);
    if (!std::isfinite(x) || a < kTiny) return x;
    if (a > 720.0) return std::copysign(kInf, x);
    // Below 22, e^-a still affects the result; beyond it, sinh a rounds to e^a / 2.
    if (a < 22.0) {
        // (e^a - e^-a) / 2 = p (2 + p) / (2 (1 + p)) with e^a = 1 + p.
        const DD p = expm1_dd(DD{a, 0.0});
        return std::copysign(round(div(mul(p, add(p, 2.0)), scale(add(p, 1.0), 1))), x);
    }
    int n = 0;
    const DD e = exp_dd(DD{a, 0.0}, n);
    // The halving is folded into the exponent as n - 1.
    return std::copysign(std::ldexp(round(e), n - 1), x);
}

double cosh(double x) {
    const double a = std::fabs(x);
    if (std::isnan(x)) return x;
    // Beyond 720, e^a / 2 overflows.
    if (a > 720.0) return kInf;
    if (a < kTiny) return 1.0;
    if (a < 22.0) {
        // (e^a + e^-a) / 2 = 1 + p^2 / (2 (1 + p)).
        const DD p = expm1_dd(DD{a, 0.0});
        return round(add(div(mul(p, p), scale(add(p, 1.0), 1)), 1.0));
    }
    int n = 0;
    const DD e = exp_dd(DD{a, 0.0}, n);
    return std::ldexp(round(e), n - 1);
}

double tanh(double x) {
    const double a = std::fabs(x);
    if (std::isnan(x) || a < kTiny) return x;
    // Beyond 22, tanh a rounds to ±1.
    if (a > 22.0) return std::copysign(1.0, x);
    // tanh a = (e^(2a) - 1)/(e^(2a) + 1) = p / (p + 2).
    const DD p = expm1_dd(DD{2.0 * a, 0.0});
    return std::copysign(round(div(p, add(p, 2.0))), x);
}

double asinh(double x) {
    const double a = std::fabs(x);
    if (!std::isfinite(x) || a < kTiny) return x;
    // For large a, the 1 under the root is negligible and asinh a ≈ ln(2a) = ln a + ln 2.
    if (a > kHuge) return std::copysign(round(add(log_dd(DD{a, 0.0}), kLn2)), x);
    // a^2 is formed exactly by two_prod; asinh a = ln(a + sqrt(a^2 + 1)).
    const DD root = sqrt(add(two_prod(a, a), 1.0));
    return std::copysign(round(log_dd(add(root, a))), x);
}

double acosh(double x) {
    if (std::isnan(x) || x < 1.0) return kNaN;
    if (std::isinf(x)) return x;
    if (x > kHuge) return round(add(log_dd(DD{x, 0.0}), kLn2));
    // x^2 - 1 is formed as (x - 1)(x + 1), each factor exact through two_sum, which avoids
    // cancellation near 1.
    const DD root = sqrt(mul(two_sum(x, -1.0), two_sum(x, 1.0)));
    return round(log_dd(add(root, x)));
}

double atanh(double x) {
    const double a = std::fabs(x);
    if (std::isnan(x) || a > 1.0) return kNaN;
    if (a == 1.0) return std::copysign(kInf, x);
    if (a < kTiny) return x;
    // atanh a = ln((1 + a)/(1 - a)) / 2, with 1 ± a formed exactly.
    const DD ratio = div(two_sum(1.0, a), two_sum(1.0, -a));
    return std::copysign(0.5 * round(log_dd(ratio)), x);
}

double hypot(double x, double y) {
    if (std::isinf(x) || std::isinf(y)) return kInf;
    if (std::isnan(x) || std::isnan(y)) return kNaN;
    double a = std::fabs(x);
    double b = std::fabs(y);
    if (a < b) std::swap(a, b);
    // When b is below 2^-60 of a, b^2 is negligible next to a^2.
    if (b == 0.0 || b < a * 0x1p-60) return a;
    int e = 0;
    std::frexp(a, &e);
    // Scaling both by 2^-e puts a in [0.5, 1), so the squares neither overflow nor underflow; 2^e
    // is restored at the end.
    a = std::ldexp(a, -e);
    b = std::ldexp(b, -e);
    const DD sum = add(two_prod(a, a), two_prod(b, b));
    return std::ldexp(round(sqrt(sum)), e);
}

}  // namespace rhai::math
