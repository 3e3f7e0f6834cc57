/*
 * Checks the array package by running scripts and comparing what they produce. Each ValueCase
 * pairs a script with its expected result and goes to expect_values. Each ErrorCase pairs a script
 * with the ErrorKind and message it must fail with and goes to expect_errors. The cases cover
 * indexing, growing, slicing, searching, callbacks and sorting.
 */
#include "script_cases.hpp"

namespace rhai::testing {
namespace {

TEST(ArrayPackage, AccessAndGrowth) {
    // A negative index counts from the end: get(-1) is 3, get(3) past the end is (), and get(-99)
    // gives the first element. set past the end does nothing. insert clamps: 999 appends and -999
    // prepends, while -2 inserts before the 2. pad never shortens. extract cuts its length short
    // at the end.
    const ValueCase cases[] = {
        {"let a = [1, 2, 3]; [a.len, len(a), a.is_empty, [].is_empty, a.get(-1), a.get(3), a.get(-99)]", "[3, 3, false, true, 3, (), 1]"},
        {"let a = [1, 2, 3]; a.set(-1, 9); a.set(5, 0); a", "[1, 2, 9]"},
        {"let a = [1]; a.push([2]); a.append([3, 4]); a", "[1, [2], 3, 4]"},
        {"let a = [1, 2, 3]; a.insert(-2, 4); a.insert(999, 5); a.insert(-999, 0); a", "[0, 1, 4, 2, 3, 5]"},
        {"let a = [1, 2, 3]; pad(a, 5, 42); a.pad(1, 0); a", "[1, 2, 3, 42, 42]"},
        {"let a = [1, 2, 3]; [a.pop(), a.shift(), a, [].pop(), [].shift()]", "[3, 1, [2], (), ()]"},
        {"let a = [1, 2, 3]; [a.remove(-1), a.remove(7), a]", "[3, (), [1, 2]]"},
        {"let a = [1, 2, 3]; a.reverse(); let b = [1, 2, 3]; b.clear(); [a, b]", "[[3, 2, 1], []]"},
        {"let a = [1, 2, 3, 4]; a.truncate(2); let b = [1, 2, 3, 4]; b.chop(3); let c = [1, 2]; c.chop(0); [a, b, c]", "[[1, 2], [2, 3, 4], []]"},
        {"let a = [1, 2, 3]; [extract(a, 1, 10), extract(a, -99, 2), extract(a, 99, 1), a.extract(-2), a.extract(0..=1), a.extract(2..1)]",
         "[[2, 3], [1, 2], [], [2, 3], [1, 2], []]"},
    };
    expect_values(cases);
}

TEST(ArrayPackage, SlicesChangeInPlace) {
    // split keeps the front and returns the rest: split(2) on five elements returns [3, 4, 5], and
    // split(5) on [1] returns []. A splice starting past the end appends. drain(-1..2) takes [1,
    // 2] from the front. retain keeps the given part and returns what it removed, so retain(1, 0)
    // keeps nothing.
    const ValueCase cases[] = {
        {"let a = [1, 2, 3, 4, 5]; let t = a.split(2); let b = [1, 2]; let u = b.split(-1); let c = [1]; let v = c.split(5); [a, t, b, u, c, v]",
         "[[1, 2], [3, 4, 5], [1], [2], [1], []]"},
        {"let a = [1, 2, 3, 4, 5]; a.splice(1, 2, [9, 9, 9]); let b = [1, 2]; b.splice(5, 1, [3]); let c = [1, 2, 3]; c.splice(0..=1, []); [a, b, c]",
         "[[1, 9, 9, 9, 4, 5], [1, 2, 3], [3]]"},
        {"let a = [1, 2, 3, 4, 5, 6]; let d = a.drain(1, 2); let b = [1, 2, 3, 4]; let e = b.drain(-1..2); [a, d, b, e]",
         "[[1, 4, 5, 6], [2, 3], [3, 4], [1, 2]]"},
        {"let a = [1, 2, 3, 4, 5, 6]; let d = a.retain(1..3); let b = [1, 2, 3]; let e = b.retain(1, 0); [a, d, b, e]",
         "[[2, 3], [1, 4, 5, 6], [], [1, 2, 3]]"},
        {"let a = [1, 1, 2, 2, 2, 3, 1]; a.dedup(); a", "[1, 2, 3, 1]"},
    };
    expect_values(cases);
}

TEST(ArrayPackage, SearchAndEquality) {
    // Membership compares with ==, so 'x' matches "x" and the float 2.0 matches 2. index_of(1, 1)
    // starts at index 1 and finds 2, and a start of -1 counts from the end.
    const ValueCase cases[] = {
        {"let a = [1, \"x\", 2.0]; [a.contains(2), 2 in a, \"x\" in a, 'x' in a, a.index_of(2), a.index_of(\"y\"), [1, 2, 1].index_of(1, 1), [1, 2, 1].index_of(1, -1)]",
         "[true, true, true, true, 2, -1, 2, 2]"},
        {"[[1, [2]] == [1, [2]], [1] != [1.0], [1, 2] == [1], [1, 2] + [3]]", "[true, false, false, [1, 2, 3]]"},
    };
    expect_values(cases);
    // Function pointers have no ==, so contains on them fails for lack of == (Fn, Fn). Adding a
    // bare integer to an array finds no + for those types.
    const ErrorCase errors[] = {
        {"[Fn(\"a\")].contains(Fn(\"a\"))", ErrorKind::FunctionNotFound, "Function not found: == (Fn, Fn)"},
        {"[1] + 1", ErrorKind::FunctionNotFound, "Function not found: + (array, i64)"},
    };
    expect_errors(errors);
}

// Callbacks may take the element, the element and its index, or nothing
// with the element as `this`.
TEST(ArrayPackage, CallbackForms) {
    // A callback with no parameters changes each element through this. map and filter pass the
    // index when asked, so [5, 6] maps to [0, 6]. filter keeps an element only on true, so
    // returning 1 keeps none. reduce without a start begins from (). reduce_rev(|s, v, i| s + v *
    // i, 0) on [1, 2, 3] is 3*2 + 2*1 + 1*0 = 8. zip stops at the shorter array.
    const ValueCase cases[] = {
        {"let a = [1, 2, 3]; a.for_each(|i| { this += i }); let b = [1, 2]; b.for_each(|| { this *= 10 }); [a, b]", "[[1, 3, 5], [10, 20]]"},
        {"[[1].map(|| this + 41), [5, 6].map(|v, i| v * i), [1, 2, 3].filter(|v| v > 2), [1, 2].filter(|v| 1)]", "[[42], [0, 6], [3], []]"},
        {"fn big(x) { x > 1 } [[1, 2, 3].filter(Fn(\"big\")), [1, 2, 3].map(Fn(\"big\"))]", "[[2, 3], [false, true, true]]"},
        {"let a = [1, 2, 3]; [a.some(|v| v > 2), a.all(|v| v > 0), [].all(|v| false), [].some(|v| true)]", "[true, true, true, false]"},
        {"let a = [1, 2, 3, 2]; [a.find(|v| v > 1), a.find(|v| v > 1, 2), a.find(|v| v > 5), a.index_of(|v| v == 2, -1), a.find_map(|v| if v > 2 { v * 10 })]",
         "[2, 3, (), 3, 30]"},
        {"let a = [1, 2, 3, 4]; let d = a.drain(|v| v % 2 == 0); let b = [1, 2, 3, 4]; let r = b.retain(|v, i| i < 1); [a, d, b, r]",
         "[[1, 3], [2, 4], [1], [2, 3, 4]]"},
        {"let a = [1, 2, 4, 5, 9]; a.dedup(|p, c| c - p == 1); a", "[1, 4, 9]"},
        {"let a = [1, 2, 3]; [a.reduce(|s, v| s + v, 0), a.reduce(|s, v| (s ?? 0) + v), a.reduce(|s| s + this, 10), a.reduce_rev(|s, v, i| s + v * i, 0), a.reduce_rev(|s, v| s + v, \"\")]",
         "[6, 6, 16, 8, \"321\"]"},
        {"[[1, 2, 3].zip([4, 5], |a, b| a * b), [1, 2].zip([3, 4], |a, b, i| a + b + i)]", "[[4, 10], [4, 7]]"},
    };
    expect_values(cases);
}

TEST(ArrayPackage, Sorting) {
    // Ints, strings, chars, bools, floats and units each sort by their own order. Empty and
    // one-element arrays order without error. A callback may return a number, with its sign taken
    // as the order, or a bool, as in sort_by.
    const ValueCase cases[] = {
        {"let a = [3, 1, 2]; a.sort(); let b = [\"b\", \"a\", \"c\"]; b.sort_desc(); let c = ['b', 'a']; c.sort(); let d = [true, false]; d.sort(); [a, b, c, d]",
         "[[1, 2, 3], [\"c\", \"b\", \"a\"], ['a', 'b'], [false, true]]"},
        {"let a = [2.5, -1.0, 2.0]; a.sort(); let b = [(), ()]; b.sort(); [a, b, [].order(), [7].order_desc()]", "[[-1.0, 2.0, 2.5], [(), ()], [], [7]]"},
        {"let a = [5, 3, 1, 4]; a.sort(|x, y| y - x); let b = [5, 3, 1, 4]; b.sort_by(|x, y| x < y); [a, b]", "[[5, 4, 3, 1], [1, 3, 4, 5]]"},
        // Stable: equal keys keep their order.
        {"let a = [[2, 'a'], [1, 'b'], [2, 'c'], [1, 'd']]; a.sort(|x, y| x[0] - y[0]); a", "[[1, 'b'], [1, 'd'], [2, 'a'], [2, 'c']]"},
        {"let a = [3, 1, 2]; [a.order(), a.order(|x, y| y - x), a.order_by(|x, y| x - y), a.order_desc(), a]", "[[1, 2, 3], [3, 2, 1], [1, 2, 3], [3, 2, 1], [3, 1, 2]]"},
        // A comparer that contradicts itself still leaves every element.
        {"let a = []; for i in 0..50 { a.push((i * 37) % 50); } let n = 0; a.sort(|x, y| { n += 1; n % 3 == 0 }); a.sort(); let e = []; for i in 0..50 { e.push(i); } a == e",
         "true"},
        // A failing comparer leaves the array as it was.
        {"let a = [3, 1, 2]; try { a.sort(|x, y| if x == 2 { throw 1 } else { x - y }); } catch {} a", "[3, 1, 2]"},
    };
    expect_values(cases);
    // Mixed element types cannot be sorted even when both are numbers. Arrays cannot be sorted as
    // elements at all.
    const ErrorCase errors[] = {
        {"[1, \"a\"].sort()", ErrorKind::FunctionNotFound, "Function not found: elements of different types cannot be sorted"},
        {"[1, 2.0].order_desc()", ErrorKind::FunctionNotFound, "Function not found: elements of different types cannot be sorted"},
        {"[[1], [2]].sort()", ErrorKind::FunctionNotFound, "Function not found: elements of type array cannot be sorted"},
    };
    expect_errors(errors);
}

}  // namespace
}  // namespace rhai::testing
