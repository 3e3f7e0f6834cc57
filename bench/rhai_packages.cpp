// The standard packages under script load: array callbacks and sorting,
// string searching, and the deterministic transcendental functions beside
// the host's libm for scale.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "rhai/engine.hpp"
#include "rhai/packages/float_math.hpp"
#include "rhai/packages/packages.hpp"

namespace bench {
namespace {

// Compiles its script once in the constructor, after the standard packages are registered, so the
// timed loop pays only for evaluation.
struct Scripted {
    explicit Scripted(const char* source) {
        rhai::packages::register_standard(engine);
        engine.limits().max_operations = 0;
        script = engine.compile(source);
    }
    rhai::Engine engine;
    rhai::Script script;
};

void run_script(benchmark::State& state, const char* source) {
    Scripted s(source);
    // Each iteration evaluates the whole script again, building its array from scratch.
    for (auto _ : state) benchmark::DoNotOptimize(s.engine.eval(s.script));
}

void BM_SortWithComparer(benchmark::State& state) {
    // 7919 mod 1000 is 919, which shares no factor with 1000, so `(i * 7919) % 1000` visits each
    // of 0..999 exactly once: the sort gets a shuffled permutation.
    run_script(state, "let a = []; for i in 0..1000 { a.push((i * 7919) % 1000); } a.sort(|x, y| x - y); a.len()");
}
void BM_SortNatural(benchmark::State& state) {
    run_script(state, "let a = []; for i in 0..1000 { a.push((i * 7919) % 1000); } a.sort(); a.len()");
}
void BM_MapFilterReduce(benchmark::State& state) {
    // The 1000 threes become 3·i by index; only even i stay even, so the reduce adds 3·i over even
    // i from 0 to 998, which is 748500.
    run_script(state, "let a = []; a.pad(1000, 3); a.map(|x, i| x * i).filter(|x| x % 2 == 0).reduce(|s, x| s + x, 0)");
}
void BM_StringSplitReplace(benchmark::State& state) {
    // The last expression is an array of three results, so the split, search and substring are all
    // part of the value that gets returned.
    run_script(state,
               "let s = \"\"; s.pad(4000, \"alpha,beta;\"); let parts = s.split(\",\"); s.replace(\";\", \"--\"); "
               "[parts.len(), s.index_of(\"beta\", -100), s.sub_string(100, 50).len]");
}
BENCHMARK(BM_SortWithComparer);
BENCHMARK(BM_SortNatural);
BENCHMARK(BM_MapFilterReduce);
BENCHMARK(BM_StringSplitReplace);

// Taking the function as a template parameter compiles each instantiation into a direct call, so
// the script library's functions and libm are timed the same way.
template <double (*Fn)(double)>
void math_loop(benchmark::State& state) {
    double x = 0.1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Fn(x));
        // Stepping by 0.37 and subtracting 100 once x passes 100 keeps every input in (0, 100], so
        // ln and pow only ever see positive arguments.
        x += 0.37;
        if (x > 100.0) x -= 100.0;
    }
}

// Plain wrappers give the overloaded std functions a single `double(double)` address that the
// template can take.
double libm_sin(double x) { return std::sin(x); }
double libm_exp(double x) { return std::exp(x); }
double libm_log(double x) { return std::log(x); }
double libm_atan(double x) { return std::atan(x); }
// The exponent is fixed at 1.7 to fit the one-argument template; `libm_pow` uses the same exponent
// so the two compare directly.
double pow_fixed(double x) { return rhai::math::pow(x, 1.7); }
double libm_pow(double x) { return std::pow(x, 1.7); }

BENCHMARK(math_loop<rhai::math::sin>)->Name("BM_Sin");
BENCHMARK(math_loop<libm_sin>)->Name("BM_SinLibm");
BENCHMARK(math_loop<rhai::math::exp>)->Name("BM_Exp");
BENCHMARK(math_loop<libm_exp>)->Name("BM_ExpLibm");
BENCHMARK(math_loop<rhai::math::ln>)->Name("BM_Ln");
BENCHMARK(math_loop<libm_log>)->Name("BM_LnLibm");
BENCHMARK(math_loop<rhai::math::atan>)->Name("BM_Atan");
BENCHMARK(math_loop<libm_atan>)->Name("BM_AtanLibm");
BENCHMARK(math_loop<pow_fixed>)->Name("BM_Pow");
BENCHMARK(math_loop<libm_pow>)->Name("BM_PowLibm");

}  // namespace
}  // namespace bench
