/*
 * Evaluates the language's binary, unary and compound-assignment operators. Interp::binary_op
 * first offers the operands to builtin_binary, which handles integer pairs exactly (overflow is an
 * error), mixed numbers as doubles, text, blobs, bools and comparisons through compare_values.
 * Anything it declines by returning nullopt goes to a native overload looked up under the
 * operator's symbol from binop_name. A per-site CallCache remembers that overload together with
 * the two operand kinds, so a later call with the same kinds skips both the built-in attempt and
 * the overload search. op_assign does `+=` in place on arrays, strings, chars, maps and blobs, and
 * otherwise falls back to binary_op.
 */
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/wrapping.hpp"
#include "rhai/interp.hpp"
#include "rhai/packages/float_math.hpp"
#include "rhai/text.hpp"
#include "rhai/value_ops.hpp"

// The built-in operators for the standard kinds; everything else goes to the
// registered operator functions.
namespace rhai {

// The symbol is also the name under which registered operator functions are looked up, so `[1] +
// [2]` reaches the "+" overload registered for arrays; "?" comes back only for a value outside the
// listed operators.
std::string_view binop_name(BinOp op) {
    switch (op) {
    case BinOp::Add: return "+";
    case BinOp::Sub: return "-";
    case BinOp::Mul: return "*";
    case BinOp::Div: return "/";
    case BinOp::Mod: return "%";
    case BinOp::Pow: return "**";
    case BinOp::Shl: return "<<";
    case BinOp::Shr: return ">>";
    case BinOp::BitAnd: return "&";
    case BinOp::BitOr: return "|";
    case BinOp::BitXor: return "^";
    case BinOp::Eq: return "==";
    case BinOp::Ne: return "!=";
    case BinOp::Lt: return "<";
    case BinOp::Le: return "<=";
    case BinOp::Gt: return ">";
    case BinOp::Ge: return ">=";
    case BinOp::In: return "in";
    case BinOp::NotIn: return "!in";
    case BinOp::Range: return "..";
    case BinOp::RangeInclusive: return "..=";
    case BinOp::And: return "&&";
    case BinOp::Or: return "||";
    case BinOp::Coalesce: return "??";
    }
    return "?";
}

namespace {

// Raises an Arithmetic error at the operator's position; since it never returns, a switch case can
// end with it and needs no break.
[[noreturn]] void arithmetic(std::string text, Position pos) { throw_error(ErrorKind::Arithmetic, std::move(text), pos); }

// A negative count shifts the other way: shift_left(-8, -2) is -8 >> 2 = -2, and from -64 down
// only the sign remains (-1 or 0). A count of 64 or more clears every bit; below that,
// wrapping_shl drops the bits shifted out instead of failing.
Int shift_left(Int a, Int b) {
    if (b < 0) return b <= -64 ? (a < 0 ? -1 : 0) : a >> (-b);
    if (b >= 64) return 0;
    return core::wrapping_shl(a, static_cast<unsigned>(b));
}

// Mirror of shift_left: shift_right(1, -3) is 1 << 3 = 8, a count of 64 or more leaves only the
// sign (-1 for negatives, 0 otherwise), and a count of -64 or less gives 0.
Int shift_right(Int a, Int b) {
    if (b < 0) return b <= -64 ? 0 : core::wrapping_shl(a, static_cast<unsigned>(-b));
    if (b >= 64) return a < 0 ? -1 : 0;
    return a >> b;
}

// Square-and-multiply over the exponent's bits with checked products: 3 ** 5 sets result 3,
// squares base to 9 and then 81, multiplies result to 243, and stops once e reaches 0 without
// squaring again. A negative exponent is an error, and one above 4294967295 is reported as
// overflow before any multiplication, whatever the base.
Int int_pow(Int a, Int b, Position pos) {
    if (b < 0) arithmetic(fmt::format("Integer raised to a negative power: {} ** {}", a, b), pos);
    if (b > 4294967295) arithmetic(fmt::format("Exponential overflow: {} ** {}", a, b), pos);
    Int result = 1;
    Int base = a;
    Int e = b;
    bool overflow = false;
    while (e > 0) {
        if (e & 1) {
            const auto r = core::checked_mul(result, base);
            if (!r) {
                overflow = true;
                break;
            }
            result = *r;
        }
        e >>= 1;
        if (e > 0) {
            const auto sq = core::checked_mul(base, base);
            if (!sq) {
                // The square is needed only if a remaining bit uses it.
                overflow = true;
                break;
            }
            base = *sq;
        }
    }
    if (overflow) arithmetic(fmt::format("Exponential overflow: {} ** {}", a, b), pos);
    return result;
}

// Integer operators with overflow raised as Arithmetic errors rather than wrapped; nullopt (for
// In, And, Coalesce and the like) tells builtin_binary there is no integer meaning.
std::optional<Value> int_binary(BinOp op, Int a, Int b, Position pos) {
    switch (op) {
    case BinOp::Add:
        if (const auto r = core::checked_add(a, b)) return Value::integer(*r);
        arithmetic(fmt::format("Addition overflow: {} + {}", a, b), pos);
    case BinOp::Sub:
        if (const auto r = core::checked_sub(a, b)) return Value::integer(*r);
        arithmetic(fmt::format("Subtraction overflow: {} - {}", a, b), pos);
    case BinOp::Mul:
        if (const auto r = core::checked_mul(a, b)) return Value::integer(*r);
        arithmetic(fmt::format("Multiplication overflow: {} * {}", a, b), pos);
    case BinOp::Div:
        // Zero is tested first so it gets its own message; checked_div then fails only where the
        // quotient does not fit, as for the minimum Int divided by -1.
        if (b == 0) arithmetic(fmt::format("Division by zero: {} / {}", a, b), pos);
        if (const auto r = core::checked_div(a, b)) return Value::integer(*r);
        arithmetic(fmt::format("Division overflow: {} / {}", a, b), pos);
    case BinOp::Mod:
        // Both failing cases are rejected here, so the checked remainder below always holds a
        // value to dereference.
        if (b == 0 || (a == std::numeric_limits<Int>::min() && b == -1)) {
            arithmetic(fmt::format("Modulo division by zero or overflow: {} % {}", a, b), pos);
        }
        return Value::integer(*core::checked_rem(a, b));
    case BinOp::Pow: return Value::integer(int_pow(a, b, pos));
    case BinOp::Shl: return Value::integer(shift_left(a, b));
    case BinOp::Shr: return Value::integer(shift_right(a, b));
    case BinOp::BitAnd: return Value::integer(a & b);
    case BinOp::BitOr: return Value::integer(a | b);
    case BinOp::BitXor: return Value::integer(a ^ b);
    case BinOp::Eq: return Value::boolean(a == b);
    case BinOp::Ne: return Value::boolean(a != b);
    case BinOp::Lt: return Value::boolean(a < b);
    case BinOp::Le: return Value::boolean(a <= b);
    case BinOp::Gt: return Value::boolean(a > b);
    case BinOp::Ge: return Value::boolean(a >= b);
    // Ranges are built only from two integers; any other operand kinds are left to an overload.
    case BinOp::Range: return Value::range(a, b, false);
    case BinOp::RangeInclusive: return Value::range(a, b, true);
    default: return std::nullopt;
    }
}

// Plain IEEE arithmetic: division by zero gives an infinity or NaN instead of an error, unlike the
// integer path.
std::optional<Value> float_binary(BinOp op, double a, double b) {
    switch (op) {
    case BinOp::Add: return Value::floating(a + b);
    case BinOp::Sub: return Value::floating(a - b);
    case BinOp::Mul: return Value::floating(a * b);
    case BinOp::Div: return Value::floating(a / b);
    case BinOp::Mod: return Value::floating(std::fmod(a, b));
    // The same bits on every machine: the host's pow may differ by processor.
    case BinOp::Pow: return Value::floating(math::pow(a, b));
    default: return std::nullopt;
    }
}

// Picks out the six comparisons so builtin_binary and binary_op can treat them apart from the
// other operators.
std::optional<CompareOp> compare_op(BinOp op) {
    switch (op) {
    case BinOp::Eq: return CompareOp::Eq;
    case BinOp::Ne: return CompareOp::Ne;
    case BinOp::Lt: return CompareOp::Lt;
    case BinOp::Le: return CompareOp::Le;
    case BinOp::Gt: return CompareOp::Gt;
    case BinOp::Ge: return CompareOp::Ge;
    default: return std::nullopt;
    }
}

bool is_text(const Value& v) { return v.is_string() || v.is_char(); }

// Appends a string's text or a char encoded as UTF-8; any other kind, () included, adds nothing,
// which is how () acts as empty text in `+`.
void append_text(std::string& out, const Value& v) {
    if (v.is_string()) {
        out += v.as_string();
    } else if (v.is_char()) {
        append_utf8(out, v.as_char());
    }
}

// `s - t` removes every occurrence of t; an empty s yields t (a quirk kept
// for compatibility).
std::string remove_all(const std::string& s, const std::string& t) {
    // Example: "a-b-a" - "a" finds "a" at 0 and 4, copies "" and then "-b-", and finishes with the
    // empty rest, giving "-b-".
    if (s.empty()) return t;
    if (t.empty()) return s;
    std::string out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t found = s.find(t, at);
        if (found == std::string::npos) break;
        out.append(s, at, found - at);
        at = found + t.size();
    }
    out.append(s, at, std::string::npos);
    return out;
}

// Two integers go to int_binary before anything else, so integer comparisons never reach
// compare_values. Other comparisons are decided by compare_values or left to an overload. Mixed
// Int and Float operands are both widened to double: 1 + 2.5 becomes 1.0 + 2.5 = 3.5.
std::optional<Value> builtin_binary(BinOp op, const Value& a, const Value& b, Position pos) {
    const Type ta = a.type();
    const Type tb = b.type();
    if (ta == Type::Int && tb == Type::Int) return int_binary(op, a.as_int(), b.as_int(), pos);
    if (const auto cmp = compare_op(op)) {
        if (const auto r = compare_values(*cmp, a, b)) return Value::boolean(*r);
        return std::nullopt;
    }
    const bool numbers = (ta == Type::Int || ta == Type::Float) && (tb == Type::Int || tb == Type::Float);
    if (numbers) {
        const double x = ta == Type::Int ? static_cast<double>(a.as_int()) : a.as_float();
        const double y = tb == Type::Int ? static_cast<double>(b.as_int()) : b.as_float();
        return float_binary(op, x, y);
    }
    switch (op) {
    case BinOp::Add:
        // "a" + 'b' gives "ab", "x" + () gives "x", and () + () gives an empty string; two blobs
        // are joined byte by byte.
        if ((is_text(a) || a.is_unit()) && (is_text(b) || b.is_unit())) {
            std::string out;
            append_text(out, a);
            append_text(out, b);
            return Value::string(std::move(out));
        }
        if (ta == Type::Blob && tb == Type::Blob) {
            Blob out = a.as_blob();
            out.insert(out.end(), b.as_blob().begin(), b.as_blob().end());
            return Value::blob(std::move(out));
        }
        return std::nullopt;
    case BinOp::Sub:
        // Only a string on the left is handled here; a char on the left is left to an overload.
        if (ta == Type::String && is_text(b)) {
            std::string t;
            append_text(t, b);
            return Value::string(remove_all(a.as_string(), t));
        }
        return std::nullopt;
    case BinOp::BitAnd:
        // On two bools, &, | and ^ act as logical and, or and not-equal.
        if (ta == Type::Bool && tb == Type::Bool) return Value::boolean(a.as_bool() && b.as_bool());
        return std::nullopt;
    case BinOp::BitOr:
        if (ta == Type::Bool && tb == Type::Bool) return Value::boolean(a.as_bool() || b.as_bool());
        return std::nullopt;
    case BinOp::BitXor:
        if (ta == Type::Bool && tb == Type::Bool) return Value::boolean(a.as_bool() != b.as_bool());
        return std::nullopt;
    case BinOp::Range:
    case BinOp::RangeInclusive: return std::nullopt;
    default: return std::nullopt;
    }
}

}  // namespace

Value Interp::binary_op(BinOp op, const Value& a, const Value& b, Position pos, CallCache& cache) {
    if (op == BinOp::In || op == BinOp::NotIn) {
        // `x in c` is contains(c, x).
        const Value* args[2] = {&b, &a};
        const FnGroup* g = group("contains", cache);
        const NativeOverload* o = g != nullptr ? g->match(args, 2) : nullptr;
        if (o == nullptr) function_not_found("contains", args, 2, pos);
        // The overload gets the original operands through const_cast, not copies as in the general
        // path below.
        Value* mut_args[2] = {const_cast<Value*>(&b), const_cast<Value*>(&a)};
        Value r = call_native(*o, mut_args, 2, pos);
        // Any non-bool result is a type error; NotIn negates the bool.
        if (!r.is_bool()) data_type_error(r, "bool", pos);
        return op == BinOp::In ? r : Value::boolean(!r.as_bool());
    }
    const std::string_view name = binop_name(op);
    const FnGroup* g = group(name, cache);
    // Overloads are chosen by the operands' kinds alone, and so is whether a
    // built-in operator takes them (comparisons aside): kinds that went to an
    // overload at this site go there again.
    const NativeOverload* o = cache.overload;
    const bool remembered = o != nullptr && cache.kinds[0] == a.type() && cache.kinds[1] == b.type();
    // Comparisons try the built-in path even at a remembered site, because their acceptance is not
    // settled by the kinds alone.
    if (!remembered || compare_op(op)) {
        if (auto r = builtin_binary(op, a, b, pos)) {
            // String and blob results can grow without bound, so they are checked against the size
            // limits before they are returned.
            if (r->is_string() || r->is_blob()) check_size(*r, pos);
            return std::move(*r);
        }
    }
    const Value* args[2] = {&a, &b};
    // The lookup and the cache update happen only on a miss, so a site whose kinds change is
    // simply re-cached for the new kinds.
    if (!remembered) {
        o = g != nullptr ? g->match(args, 2) : nullptr;
        if (o == nullptr) function_not_found(name, args, 2, pos);
        cache.overload = o;
        cache.kinds[0] = a.type();
        cache.kinds[1] = b.type();
    }
    // call_native takes mutable arguments; the copies keep the caller's const operands unchanged
    // by the overload.
    Value copy_a = a;
    Value copy_b = b;
    Value* mut_args[2] = {&copy_a, &copy_b};
    return call_native(*o, mut_args, 2, pos);
}

// Built in: -Int with an error on the minimum Int, -Float, + on a number (which returns the
// operand itself), and ! on a bool. Everything else goes to an overload named "-", "+" or "!"; no
// overload is remembered in the cache here.
Value Interp::unary_op(UnOp op, const Value& a, Position pos, CallCache& cache) {
    switch (op) {
    case UnOp::Neg:
        if (a.is_int()) {
            if (a.as_int() == std::numeric_limits<Int>::min()) arithmetic(fmt::format("Negation overflow: -{}", a.as_int()), pos);
            return Value::integer(-a.as_int());
        }
        if (a.is_float()) return Value::floating(-a.as_float());
        break;
    case UnOp::Plus:
        if (a.is_int() || a.is_float()) return a;
        break;
    case UnOp::Not:
        if (a.is_bool()) return Value::boolean(!a.as_bool());
        break;
    }
    const std::string_view name = op == UnOp::Neg ? "-" : op == UnOp::Plus ? "+" : "!";
    const Value* args[1] = {&a};
    const FnGroup* g = group(name, cache);
    const NativeOverload* o = g != nullptr ? g->match(args, 1) : nullptr;
    if (o == nullptr) function_not_found(name, args, 1, pos);
    Value copy = a;
    Value* mut_args[1] = {&copy};
    return call_native(*o, mut_args, 1, pos);
}

void Interp::op_assign(Value& target, BinOp op, Value value, Position pos, CallCache& cache) {
    // `+=` on these kinds changes the target in place instead of building a new value through
    // binary_op.
    if (op == BinOp::Add) {
        switch (target.type()) {
        case Type::Array:
            // An array value is appended element by element and anything else is pushed as one
            // element: [1] += [2] and [1] += 2 both give [1, 2].
            if (value.is_array()) {
                const Array& tail = value.as_array();
                Array& items = target.array_mut();
                items.insert(items.end(), tail.begin(), tail.end());
            } else {
                target.push_element(std::move(value));
            }
            check_size(target, pos);
            return;
        case Type::String:
            if (is_text(value) || value.is_unit()) {
                append_text(target.string_mut(), value);
                check_size(target, pos);
                return;
            }
            break;
        // A char target becomes a string: 'a' += "b" leaves "ab" in the target.
        case Type::Char:
            if (is_text(value)) {
                std::string out;
                append_utf8(out, target.as_char());
                append_text(out, value);
                target = Value::string(std::move(out));
                check_size(target, pos);
                return;
            }
            break;
        case Type::Map:
            if (value.is_map()) {
                Map& map = target.map_mut();
                // Keys from the right-hand map replace those already present.
                for (const auto& [k, v] : value.as_map()) map.insert_or_assign(k, v);
                check_size(target, pos);
                return;
            }
            break;
        case Type::Blob:
            if (value.is_blob()) {
                Blob& bytes = target.blob_mut();
                bytes.insert(bytes.end(), value.as_blob().begin(), value.as_blob().end());
                check_size(target, pos);
                return;
            }
            break;
        default: break;
        }
    }
    // Two integers go straight to int_binary, skipping binary_op and its cache.
    if (target.is_int() && value.is_int()) {
        target = *int_binary(op, target.as_int(), value.as_int(), pos);
        return;
    }
    Value result = binary_op(op, target, value, pos, cache);
    // binary_op checks only built-in string and blob results, so the result of an overload is
    // checked here before it replaces the target.
    check_size(result, pos);
    target = std::move(result);
}

}  // namespace rhai
