#include "script_cases.hpp"

namespace rhai::testing {
namespace {

TEST(MapPackage, EntriesInKeyOrder) {
    const ValueCase cases[] = {
        {"let m = #{b: 2, a: 1, \"Z\": 0}; [m.keys(), m.values(), m.len(), len(m), m.is_empty(), #{}.is_empty()]",
         "[[\"Z\", \"a\", \"b\"], [0, 1, 2], 3, 3, false, true]"},
        {"let m = #{a: 1}; [m.get(\"a\"), m.get(\"b\"), m.contains(\"a\"), \"b\" in m, m.len]", "[1, (), true, false, ()]"},
        {"let m = #{a: 1}; m.set(\"b\", 2); m.set(\"a\", 3); [m, m.remove(\"a\"), m.remove(\"q\"), m]", "[#{a: 3, b: 2}, 3, (), #{b: 2}]"},
        {"let m = #{a: 1, b: 2}; m.mixin(#{b: 3, c: 4}); m", "#{a: 1, b: 3, c: 4}"},
        {"let m = #{a: 1, b: 2}; m.fill_with(#{b: 3, c: 4}); m", "#{a: 1, b: 2, c: 4}"},
        {"let m = #{a: 1}; let n = m + #{a: 2, z: 0}; m.clear(); [m, n]", "[#{}, #{a: 2, z: 0}]"},
        {"[#{a: 1, b: [2]} == #{b: [2], a: 1}, #{a: 1} != #{a: 1.0}, #{a: 1} == #{a: 1, b: ()}]", "[true, false, false]"},
    };
    expect_values(cases);
}

// A key shares its text with the string it was made from and with the
// strings that keys() and loops give out, yet changing any of those strings
// leaves the key as it was.
TEST(MapPackage, KeysShareTextYetNeverChange) {
    const ValueCase cases[] = {
        {"let k = \"a\"; let m = #{}; m[k] = 1; k += \"b\"; [m, k, m.keys()]", "[#{a: 1}, \"ab\", [\"a\"]]"},
        {"let m = #{x: 1}; let ks = m.keys(); ks[0] += \"y\"; ks[0].append(\"z\"); [m, ks, m.x]", "[#{x: 1}, [\"xyz\"], 1]"},
        {"let m = #{}; for k in [\"p\", \"q\"] { m[k] = k; } m.p += \"!\"; m[\"q\"].append(\"?\"); [m, m.keys()]",
         "[#{p: \"p!\", q: \"q?\"}, [\"p\", \"q\"]]"},
        {"let k = \"s\"; let m = #{}; m.set(k, 1); k.append(\"t\"); let n = m; n[k] = 2; [m, n]",
         "[#{s: 1}, #{s: 1, st: 2}]"},
        {"let m = #{}; for k in #{b: 1, a: 2}.keys() { m[k] = k; k.pad(3, \"_\"); m[k] = k; } m",
         "#{a: \"a\", a__: \"a__\", b: \"b\", b__: \"b__\"}"},
    };
    expect_values(cases);
}

// A for loop over keys() or values() walks the entries as they were when the
// loop began, whatever its body does to the map, and meets the same size
// limits as the array those functions return.
TEST(MapPackage, LoopsOverKeysAndValues) {
    const ValueCase cases[] = {
        {"let m = #{b: 2, a: 1}; let seen = []; for k in m.keys() { m[k + k] = 0; m.remove(\"b\"); seen.push(k); } [seen, m]",
         "[[\"a\", \"b\"], #{a: 1, aa: 0, bb: 0}]"},
        {"let m = #{a: [1], b: 2}; let seen = []; for v in m.values() { m.a.push(9); m.b = 5; seen.push(v); } [seen, m]",
         "[[[1], 2], #{a: [1, 9, 9], b: 5}]"},
        {"let s = \"\"; for (k, i) in #{y: 2, x: 1}.keys() { s += k + i; } s", "\"x0y1\""},
        // The loop variable is written in place only while nothing else holds its text.
        {"let m = #{a: 1, bb: 2, ccc: 3}; let last = \"\"; let out = [];"
         " for k in m.keys() { out.push(k.len()); last = k; k += \"!\"; out.push(k); } [out, last]",
         "[[1, \"a!\", 2, \"bb!\", 3, \"ccc!\"], \"ccc\"]"},
        // Closures made in the loop share its one variable.
        {"let fs = []; for k in #{b: 2, a: 1}.keys() { fs.push(|| k); } fs.map(|f| f.call())", "[\"b\", \"b\"]"},
        {"let m = #{}; let s = 0; for k in m.keys() { s += 1; } for v in m.values() { s += 1; } s", "0"},
        {"fn keys() { [\"own\"] } let out = []; for k in #{a: 1}.keys() { out.push(k); } out", "[\"own\"]"},
        {"let m = #{keys: || [\"p\"]}; let out = []; for k in m.keys() { out.push(k); } out", "[\"p\"]"},
        {"let a = []; a.pad(4000, 0); let b = []; b.pad(94, 0); let m = #{a: a, b: b}; let n = 0;"
         " for v in m.values() { n += v.len(); } n",
         "4094"},
    };
    expect_values(cases);
    const ErrorCase errors[] = {
        {"let m = #{}; for i in 0..4097 { m[\"k\" + i] = i; } for k in m.keys() { }", ErrorKind::DataTooLarge,
         "Size of array/BLOB too large"},
        {"let m = #{}; for i in 0..4097 { m[\"k\" + i] = i; } let k = m.keys();", ErrorKind::DataTooLarge,
         "Size of array/BLOB too large"},
        {"let m = #{}; let s = \"x\"; while s.len < 4000 { s += s; } for i in 0..5 { m[s + i] = i; } for k in m.keys() { }",
         ErrorKind::DataTooLarge, "Length of string too large"},
        {"let a = []; a.pad(4000, 0); let b = []; b.pad(95, 0); let m = #{a: a, b: b}; for v in m.values() { }",
         ErrorKind::DataTooLarge, "Size of array/BLOB too large"},
        {"let a = []; a.pad(4000, 0); let b = []; b.pad(95, 0); let m = #{a: a, b: b}; let v = m.values();",
         ErrorKind::DataTooLarge, "Size of array/BLOB too large"},
    };
    expect_errors(errors);
}

// Callbacks take (key, value), or (key) with the value as `this`.
TEST(MapPackage, Callbacks) {
    const ValueCase cases[] = {
        {"let m = #{a: 1, b: 2}; [m.map(|k, v| k + v), m.map(|k| this * 10), m.filter(|k, v| v > 1), m.filter(|k| k == \"a\")]",
         "[#{a: \"a1\", b: \"b2\"}, #{a: 10, b: 20}, #{b: 2}, #{a: 1}]"},
        {"let m = #{a: 1, b: 2, c: 3}; let d = m.drain(|k, v| v > 1); [m, d]", "[#{a: 1}, #{b: 2, c: 3}]"},
        {"let m = #{a: 1, b: 2, c: 3}; let r = m.retain(|k| this > 1); [m, r]", "[#{b: 2, c: 3}, #{a: 1}]"},
        {"let order = []; #{b: 1, a: 2}.map(|k, v| { order.push(k); v }); order", "[\"a\", \"b\"]"},
    };
    expect_values(cases);
}

TEST(MapPackage, JsonText) {
    const ValueCase cases[] = {
        {"#{b: [1, \"x\"], a: (), c: #{d: 1.5, e: true}, \"q\\\"\": 'c'}.to_json()",
         R"x("{\"a\":null,\"b\":[1, \"x\"],\"c\":{\"d\":1.5,\"e\":true},\"q\\\"\":c}")x"},
        {"#{}.to_json()", "\"{}\""},
    };
    expect_values(cases);
}

}  // namespace
}  // namespace rhai::testing
