#pragma once

#include <cmath>

// Double-double arithmetic: a value as the unevaluated sum hi + lo of two
// doubles with |lo| <= ulp(hi) / 2, built from error-free transformations
// that need nothing but exactly rounded IEEE operations.
namespace rhai::math {

struct DD {
    double hi = 0.0;
    double lo = 0.0;
};

inline DD two_sum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

inline DD fast_two_sum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// Veltkamp's split into two halves of 26 bits; |a| must stay below 2^995.
inline void split(double a, double& hi, double& lo) {
    const double c = 134217729.0 * a;
    hi = c - (c - a);
    lo = a - hi;
}

inline DD two_prod(double a, double b) {
    const double p = a * b;
    double ah, al, bh, bl;
    split(a, ah, al);
    split(b, bh, bl);
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

inline DD add(DD a, DD b) {
    DD s = two_sum(a.hi, b.hi);
    const DD t = two_sum(a.lo, b.lo);
    s.lo += t.hi;
    s = fast_two_sum(s.hi, s.lo);
    s.lo += t.lo;
    return fast_two_sum(s.hi, s.lo);
}

inline DD add(DD a, double b) {
    DD s = two_sum(a.hi, b);
    s.lo += a.lo;
    return fast_two_sum(s.hi, s.lo);
}

inline DD neg(DD a) { return {-a.hi, -a.lo}; }
inline DD sub(DD a, DD b) { return add(a, neg(b)); }

inline DD mul(DD a, DD b) {
    DD p = two_prod(a.hi, b.hi);
    p.lo += a.hi * b.lo + a.lo * b.hi;
    return fast_two_sum(p.hi, p.lo);
}

inline DD mul(DD a, double b) {
    DD p = two_prod(a.hi, b);
    p.lo += a.lo * b;
    return fast_two_sum(p.hi, p.lo);
}

inline DD div(DD a, DD b) {
    const double q1 = a.hi / b.hi;
    DD r = sub(a, mul(b, q1));
    const double q2 = r.hi / b.hi;
    r = sub(r, mul(b, q2));
    const double q3 = r.hi / b.hi;
    return add(fast_two_sum(q1, q2), q3);
}

inline DD sqrt(DD a) {
    if (a.hi <= 0.0) return {std::sqrt(a.hi), 0.0};
    const double s = std::sqrt(a.hi);
    const DD e = sub(a, two_prod(s, s));
    return fast_two_sum(s, e.hi / (2.0 * s));
}

inline double round(DD a) { return a.hi + a.lo; }

// Constants as double-doubles.
inline constexpr DD kPi{0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53};
inline constexpr DD kHalfPi{0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};
inline constexpr DD kLn2{0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};
inline constexpr DD kInvLn10{0x1.bcb7b1526e50ep-2, 0x1.95355baaafad3p-57};

// e^x - 1 for |x| <= 0.35; e^x (as 1 + the result's value) beyond, up to the
// overflow threshold, scaled by 2^-scale when scale is given.
DD expm1_dd(DD x);
DD exp_dd(DD x, int& scale);
// Natural logarithm of a positive finite value.
DD log_dd(DD x);
// Sine and cosine of a reduced argument |r| <= pi/4.
DD sin_kernel(DD r);
DD cos_kernel(DD r);
// x = r + q * pi/2 with |r| <= pi/4 (q modulo 4).
DD reduce_half_pi(double x, int& quadrant);

}  // namespace rhai::math
