#pragma once

// Transcendental functions that give the same bits on every machine.
//
// The host's libm may pick different code paths by processor (for example
// versions using fused multiply-add), and its results are not guaranteed to
// be correctly rounded, so two machines could disagree in the last bit and
// scripts could diverge. These use only IEEE additions, multiplications,
// divisions and square roots (all exactly rounded), with the build's
// -ffp-contract=off keeping the compiler from fusing them. Internally they
// work in double-double precision (about 106 bits), so results are within
// about half an ulp of the true value and rounded once at the end.
namespace rhai::math {

double exp(double x);
double ln(double x);
double log10(double x);
double log(double x, double base);
double pow(double x, double y);

double sin(double x);
double cos(double x);
double tan(double x);
double asin(double x);
double acos(double x);
double atan(double x);
double atan2(double y, double x);

double sinh(double x);
double cosh(double x);
double tanh(double x);
double asinh(double x);
double acosh(double x);
double atanh(double x);

double hypot(double x, double y);

}  // namespace rhai::math
