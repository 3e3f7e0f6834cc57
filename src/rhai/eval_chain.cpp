/*
 * Evaluates and assigns property, index and method chains such as `a.b[i].m(x)`. A read moves a
 * pointer along the steps: it points into the existing value where it can, and otherwise into a
 * single `temp`. An `addressable` flag tracks whether that pointer still lies inside a variable,
 * so that a method call can bind `this` to the real value by walking the chain again mutably with
 * `walk_mut`. An assignment recurses through `assign_step`: it writes in place through map entries
 * and array elements, and falls back to read–change–write through getters, setters or copies for
 * other targets. Negative indices count from the end. Strings index by UTF-8 character, integers
 * by bit and blobs by byte. Size limits are checked after each write.
 */
#include <fmt/format.h>

#include "rhai/interp.hpp"
#include "rhai/text.hpp"

// Property, index and method chains: reading without copying what is passed
// through, writing through copy-on-write references.
namespace rhai {
namespace {

// For example, 1 gives "1 element in array" and 3 gives "3 elements in array".
std::string plural(std::size_t n, std::string_view one, std::string_view many) {
    return n == 1 ? fmt::format("1 {}", one) : fmt::format("{} {}", n, many);
}

// Also used for blobs. Index 5 into 3 elements reads "Array index 5 out of bounds: only 3 elements
// in array", and the index and length travel as fields of the error.
[[noreturn]] void array_bounds(Int index, std::size_t len, Position pos) {
    const std::string tail = len == 0 ? "array is empty" : "only " + plural(len, "element in array", "elements in array");
    throw ScriptError(ErrorKind::ArrayBounds, fmt::format("Array index {} out of bounds: {}", index, tail), pos)
        .with("index", Value::integer(index))
        .with("length", Value::integer(static_cast<Int>(len)));
}

[[noreturn]] void string_bounds(Int index, std::size_t len, Position pos) {
    const std::string tail =
        len == 0 ? "string is empty" : "only " + plural(len, "character in string", "characters in string");
    throw ScriptError(ErrorKind::StringBounds, fmt::format("String index {} out of bounds: {}", index, tail), pos)
        .with("index", Value::integer(index))
        .with("length", Value::integer(static_cast<Int>(len)));
}

// The "type" field holds the same "<target> [<index>]" text that ends the message.
[[noreturn]] void no_indexer(const Value& target, const Value& index, Position pos) {
    std::string kinds = fmt::format("{} [{}]", type_name(target), type_name(index));
    ScriptError error(ErrorKind::IndexingType, "Indexer unavailable: " + kinds, pos);
    throw error.with("type", Value::string(std::move(kinds)));
}

// Deliberate: as in Rhai, the map of a caught missing getter or setter holds
// the whole text as its "property".
[[noreturn]] void no_property(std::string message, Position pos) {
    Value property = Value::string(message);
    throw ScriptError(ErrorKind::PropertyNotFound, std::move(message), pos).with("property", std::move(property));
}

// |index| without overflow for the most negative INT.
std::uint64_t magnitude(Int index) { return static_cast<std::uint64_t>(-(index + 1)) + 1; }

// Position of `index` in a sequence of `len`, negative counting from the end.
std::optional<std::size_t> normalize(Int index, std::size_t len) {
    // Examples: normalize(1, 3) gives 1, normalize(-1, 3) gives 2, and both normalize(-4, 3) and
    // normalize(3, 3) give nothing.
    if (index >= 0) {
        if (static_cast<std::uint64_t>(index) < len) return static_cast<std::size_t>(index);
        return std::nullopt;
    }
    const std::uint64_t back = magnitude(index);
    if (back <= len) return len - static_cast<std::size_t>(back);
    return std::nullopt;
}

// Each step decodes one character. Stopping at the end of the string means a count beyond the
// string's length gives the full byte size. The cost grows with `chars`.
std::size_t byte_offset(std::string_view s, std::size_t chars) {
    std::size_t offset = 0;
    for (std::size_t i = 0; i < chars && offset < s.size(); ++i) decode_utf8(s, offset);
    return offset;
}

// The character span [start, end) of a range index into a string. Both bounds
// count from the end when negative; a start further back than the first
// character is an error, an end that far back means the first character. An
// inclusive range whose end resolves to its start, or before it, takes
// nothing.
std::pair<std::size_t, std::size_t> string_range(const Value& range, std::size_t len, Position pos) {
    // For "hello" (length 5) and -3..-1: start is 5-3=2, end is 5-1=4, giving [2, 4), which is
    // "ll". For 1..=10: e becomes 11 and is clamped to 5, giving [1, 5).
    const RangeValue r = range.as_range();
    Int start = r.start;
    if (start < 0) {
        if (magnitude(start) > len) string_bounds(r.start, len, pos);
        start = static_cast<Int>(len - magnitude(start));
    }
    Int end = r.end;
    // An end further back than the start of the string clamps to 0 instead of failing.
    if (end < 0) end = magnitude(end) > len ? 0 : static_cast<Int>(len - magnitude(end));
    // A start past the end of the string clamps to the length, so the result is empty rather than
    // an error.
    const auto s = std::min<std::uint64_t>(static_cast<std::uint64_t>(start), len);
    std::uint64_t e = static_cast<std::uint64_t>(end);
    if (range.type() == Type::RangeInclusive) {
        if (end <= start) return {s, s};
        ++e;  // end >= 0 here: no overflow in 64 unsigned bits
    }
    e = std::min<std::uint64_t>(e, len);
    if (e <= s) return {s, s};
    return {s, e};
}

// Bits 0 to 63 are used as given. -1 to -64 map to 64+index, so -1 is bit 63 and -64 is bit 0. Any
// other index raises a bit-field bounds error.
unsigned bit_index(Int index, Position pos) {
    if (index >= 0 && index < 64) return static_cast<unsigned>(index);
    if (index < 0 && index >= -64) return static_cast<unsigned>(64 + index);
    throw_bit_bounds(index, pos);
}

// A range of bit numbers: the first bit and the count. Negative bit numbers
// count from the most significant bit, at either end.
std::pair<unsigned, unsigned> bit_range(const Value& range, Position pos) {
    const RangeValue r = range.as_range();
    const unsigned start = bit_index(r.start, pos);
    Int end = r.end;
    // An inclusive end is resolved as one bit index and then made exclusive. For example, 4..=7
    // gives start 4 and end 8, so the count is 4.
    if (range.type() == Type::RangeInclusive) {
        end = static_cast<Int>(bit_index(end, pos)) + 1;
    } else if (end < 0) {
        if (end < -64) throw_bit_bounds(end, pos);
        end += 64;
    }
    if (end > 64) end = 64;
    if (end <= static_cast<Int>(start)) return {start, 0};
    return {start, static_cast<unsigned>(end - start)};
}

// A shift by 64 is undefined in C++, so a full mask needs its own case. For example, low_bits(4)
// is 0xF.
std::uint64_t low_bits(unsigned count) { return count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1; }

}  // namespace

const Value* Interp::read_property(const Value& target, const ChainStep& step, Value& temp) {
    // A missing map key reads as the unit value, not as an error.
    if (target.is_map()) {
        const Map& map = target.as_map();
        const auto it = map.find(step.name);
        return it == map.end() ? &unit_ : &it->second;
    }
    const FnGroup* g = nullptr;
    // The getter cache is checked here before calling `group`, so the "get$" name is formatted
    // only when the cache has to be refilled.
    if (step.getter_cache.engine != &engine_ || step.getter_cache.generation != engine_.generation()) {
        g = group(fmt::format("get${}", step.name), step.getter_cache);
    } else {
        g = step.getter_cache.group;
    }
    // The getter receives a copy, so it cannot change the target, which is read-only here.
    Value receiver = target;
    Value* args[1] = {&receiver};
    const NativeOverload* o = g != nullptr ? g->match(args, 1) : nullptr;
    if (o == nullptr) {
        no_property(fmt::format("Unknown property '{}' - a getter is not registered for type '{}'", step.name,
                                type_name(target)),
                    step.pos);
    }
    Value result = call_native(*o, args, 1, step.pos);
    temp = std::move(result);
    return &temp;
}

// Returns a pointer into `target` for array elements and map entries. Characters, substrings, bits
// and bytes are built into `temp`. A missing map key gives the unit value.
const Value* Interp::read_index(const Value& target, const Value& index, Value& temp, Position pos) {
    switch (target.type()) {
    case Type::Array: {
        if (!index.is_int()) data_type_error(index, "i64", pos);
        const Array& items = target.as_array();
        const auto i = normalize(index.as_int(), items.size());
        if (!i) array_bounds(index.as_int(), items.size(), pos);
        return &items[*i];
    }
    case Type::Map: {
        if (!index.is_string()) data_type_error(index, "string", pos);
        const Value* entry = target.as_map().get(index);
        return entry == nullptr ? &unit_ : entry;
    }
    case Type::String: {
        const std::string& text = target.as_string();
        // Character counts and offsets are found by scanning the UTF-8 text, so string indexing is
        // linear in the string's length.
        const std::size_t len = utf8_length(text);
        Value result;
        if (index.is_int()) {
            const auto i = normalize(index.as_int(), len);
            if (!i) string_bounds(index.as_int(), len, pos);
            std::size_t offset = byte_offset(text, *i);
            result = Value::character(decode_utf8(text, offset));
        } else if (index.is_range()) {
            const auto [s, e] = string_range(index, len, pos);
            const std::size_t from = byte_offset(text, s);
            // The end offset is counted from `from` onward, so the prefix is not scanned twice.
            const std::size_t to = from + byte_offset(std::string_view(text).substr(from), e - s);
            result = Value::string(text.substr(from, to - from));
        } else {
            data_type_error(index, "i64", pos);
        }
        temp = std::move(result);
        return &temp;
    }
    case Type::Int: {
        const auto bits = static_cast<std::uint64_t>(target.as_int());
        Value result;
        if (index.is_int()) {
            // For example, 10 (binary 1010) indexed by 1 gives true, and indexed by 0 gives false.
            result = Value::boolean(((bits >> bit_index(index.as_int(), pos)) & 1) != 0);
        } else if (index.is_range()) {
            const auto [start, count] = bit_range(index, pos);
            // For example, 0xF0 indexed by 4..8 shifts right by 4 and masks 4 bits, giving 15.
            result = Value::integer(count == 0 ? 0 : static_cast<Int>((bits >> start) & low_bits(count)));
        } else {
            data_type_error(index, "i64", pos);
        }
        temp = std::move(result);
        return &temp;
    }
    case Type::Blob: {
        if (!index.is_int()) data_type_error(index, "i64", pos);
        const Blob& bytes = target.as_blob();
        const auto i = normalize(index.as_int(), bytes.size());
        if (!i) array_bounds(index.as_int(), bytes.size(), pos);
        temp = Value::integer(bytes[*i]);
        return &temp;
    }
    default: no_indexer(target, index, pos);
    }
}

// A variable with storage yields a pointer to its value, and `this` yields the bound value.
// Anything else is evaluated into `temp`. Callers compare the result with `&temp` to learn whether
// it lives in a variable.
const Value* Interp::chain_root(const Expr& root, Value& temp) {
    bool is_const = false;
    if (root.kind == ExprKind::Variable && storage(static_cast<const VariableExpr&>(root), is_const) != nullptr) {
        return &variable(static_cast<const VariableExpr&>(root));
    }
    if (root.kind == ExprKind::This) {
        if (this_ == nullptr) throw_error(ErrorKind::UnboundThis, "'this' not bound", root.pos);
        return this_;
    }
    temp = eval(root);
    return &temp;
}

Value Interp::eval_chain(const ChainExpr& e) {
    // On this path, the index expression is evaluated before the root expression.
    if (e.steps.size() == 1 && e.steps[0].kind != ChainStep::Kind::Method) {
        // `x[i]` and `x.p`: nothing to keep for later steps.
        const ChainStep& s = e.steps[0];
        Value index_temp;
        const Value* index = s.kind == ChainStep::Kind::Index ? operand(*s.index, index_temp) : nullptr;
        Value root_temp;
        const Value* root = chain_root(*e.root, root_temp);
        tick(s.pos);
        // A `?.` step on a unit value gives unit instead of failing.
        if (s.elvis && root->is_unit()) return Value();
        Value temp;
        return index != nullptr ? *read_index(*root, *index, temp, s.pos) : *read_property(*root, s, temp);
    }
    // Every index and method-argument value is evaluated in step order before the root and before
    // any step is applied. `walk_chain` and `walk_mut` consume them in the same order.
    ValueBuffer values(e.value_count);
    std::size_t k = 0;
    for (const ChainStep& s : e.steps) {
        if (s.kind == ChainStep::Kind::Index) {
            values[k++] = eval(*s.index);
        } else if (s.kind == ChainStep::Kind::Method) {
            for (const ExprPtr& a : s.args) values[k++] = eval(*a);
        }
    }
    Value temp;
    const Value* root = chain_root(*e.root, temp);
    // The chain stays addressable only while the root is a variable's value or `this`.
    return walk_chain(e, root, root != &temp, values.data(), temp);
}

Value Interp::walk_chain(const ChainExpr& e, const Value* cur, bool addressable, Value* values, Value& temp) {
    std::size_t k = 0;
    for (std::size_t i = 0; i < e.steps.size(); ++i) {
        const ChainStep& s = e.steps[i];
        tick(s.pos);
        if (s.elvis && cur->is_unit()) return Value();
        switch (s.kind) {
        case ChainStep::Kind::Property: cur = read_property(*cur, s, temp); break;
        case ChainStep::Kind::Index: cur = read_index(*cur, values[k++], temp, s.pos); break;
        case ChainStep::Kind::Method: {
            Value result = call_method(e, i, cur, addressable, values, k);
            k += s.args.size();
            temp = std::move(result);
            cur = &temp;
            break;
        }
        }
        // Once the current value is a temporary or the shared unit value, it is no longer inside
        // any variable, so later methods can only get a copy as `this`.
        if (cur == &temp || cur == &unit_) addressable = false;
    }
    return *cur;
}

// Repeats the first `step_count` steps to find the receiver as a mutable value, following only map
// properties and array or map indices. A root that is neither a variable nor `this`, a getter or
// method step, a missing key, an out-of-range index or a constant root gives null, so the caller
// works on a copy instead. A constant raises NonPureOnConstant only when a mutating native asked.
Value* Interp::walk_mut(const ChainExpr& e, std::size_t step_count, const Value* values, const std::string& method,
                        bool for_native, Value*& shared_root) {
    Value* cur = nullptr;
    const Expr& root = *e.root;
    if (root.kind == ExprKind::Variable) {
        const auto& var = static_cast<const VariableExpr&>(root);
        bool is_const = false;
        Value* slot = storage(var, is_const);
        if (is_const) {
            if (for_native) {
                throw_non_pure_on_constant(method, e.steps[step_count].pos);
            }
            return nullptr;
        }
        // A shared root slot is reported back so that the caller can mark it as lent for the call.
        if (slot->is_shared()) shared_root = slot;
        cur = &variable(var);
    } else if (root.kind == ExprKind::This) {
        cur = this_;
    } else {
        return nullptr;
    }
    std::size_t k = 0;
    for (std::size_t i = 0; i < step_count && cur != nullptr; ++i) {
        const ChainStep& s = e.steps[i];
        if (s.kind == ChainStep::Kind::Property) {
            if (!cur->is_map()) return nullptr;
            Map& map = cur->map_mut();
            const auto it = map.find(s.name);
            cur = it == map.end() ? nullptr : &it->second;
        } else if (s.kind == ChainStep::Kind::Index) {
            const Value& index = values[k++];
            if (cur->is_array() && index.is_int()) {
                Array& items = cur->array_mut();
                const auto at = normalize(index.as_int(), items.size());
                cur = at ? &items[*at] : nullptr;
            } else if (cur->is_map() && index.is_string()) {
                cur = cur->map_mut().get(index);
            } else {
                return nullptr;
            }
        } else {
            return nullptr;
        }
    }
    return cur;
}

// Resolution order: the special forms first, then a map property holding a function pointer, then
// a script method for the receiver's type (only when the step is marked as a possible script
// call), and finally a native with the receiver as its first argument.
Value Interp::call_method(const ChainExpr& e, std::size_t step_index, const Value* receiver, bool addressable,
                          Value* values, std::size_t first_arg) {
    const ChainStep& s = e.steps[step_index];
    const std::size_t argc = s.args.size();
    Value* args = values + first_arg;
    Value* shared_root = nullptr;
    Value copy;
    // `this` for a call that may change the receiver: the receiver itself
    // when it is reachable from a variable, else a copy.
    auto bind_this = [&](bool for_native) -> Value* {
        // The mutable walk happens only for calls that bind `this`, and only while the chain is
        // still addressable.
        Value* target = addressable ? walk_mut(e, step_index, values, s.name, for_native, shared_root) : nullptr;
        if (target != nullptr) return target;
        copy = *receiver;
        return &copy;
    };
    switch (s.special) {
    case Special::TypeOf: return Value::string(std::string(type_name(*receiver)));
    case Special::IsShared: {
        // Only a variable root at the first step can be known to be shared. Every other case gives
        // false.
        if (step_index == 0 && e.root->kind == ExprKind::Variable) {
            const auto& var = static_cast<const VariableExpr&>(*e.root);
            bool is_const = false;
            if (const Value* slot = storage(var, is_const)) return Value::boolean(slot->is_shared());
        }
        return Value::boolean(false);
    }
    case Special::Curry: return curry(*receiver, args, argc, s.pos);
    case Special::Call:
        if (receiver->is_fn_ptr()) {
            // The pointer is copied before the call, so the call cannot invalidate it.
            const Value fp = *receiver;
            return call_fn_ptr(fp.as_fn_ptr(), nullptr, args, argc, s.pos);
        }
        // With a function pointer as the first argument, the receiver becomes `this` and the
        // remaining arguments are passed on.
        if (argc >= 1 && args[0].is_fn_ptr()) {
            const Value fp = std::move(args[0]);
            Value* this_ptr = bind_this(false);
            // A shared root variable stays marked as lent until the call returns, so code that
            // reaches it again during the call raises a data race.
            BorrowGuard borrow(shared_root);
            return call_fn_ptr(fp.as_fn_ptr(), this_ptr, args + 1, argc - 1, s.pos);
        }
        break;
    default: break;
    }
    if (receiver->is_map()) {
        // A map property holding a function pointer acts as a method.
        const auto it = receiver->as_map().find(s.name);
        if (it != receiver->as_map().end() && it->second.is_fn_ptr()) {
            const Value fp = it->second;
            Value* this_ptr = bind_this(false);
            BorrowGuard borrow(shared_root);
            return call_fn_ptr(fp.as_fn_ptr(), this_ptr, args, argc, s.pos);
        }
    }
    // Script methods are looked up by the receiver's type name and the argument count.
    if (const FnDef* fn = s.script_candidate ? body_.find_method(s.name, argc, type_name(*receiver)) : nullptr) {
        Value* this_ptr = bind_this(false);
        BorrowGuard borrow(shared_root);
        return call_script(*fn, this_ptr, args, argc, s.pos);
    }
    PointerBuffer pointer_buffer(argc + 1);
    Value** pointers = pointer_buffer.data();
    // This pointer is used only for overload matching; it is replaced before any native runs.
    pointers[0] = const_cast<Value*>(receiver);
    for (std::size_t i = 0; i < argc; ++i) pointers[i + 1] = &args[i];
    const FnGroup* g = group(s.name, s.cache);
    const NativeOverload* o = g != nullptr ? g->match(pointers, argc + 1) : nullptr;
    if (o == nullptr) function_not_found(s.name, pointers, argc + 1, s.pos);
    // A mutating native changes the variable the receiver came from when `walk_mut` reaches it.
    // Otherwise it changes a copy, and the change is lost.
    if (o->mutating) {
        pointers[0] = bind_this(true);
        BorrowGuard borrow(shared_root);
        return call_native(*o, pointers, argc + 1, s.pos);
    }
    // The function holds its own reference: a closure it calls may change
    // the variable the receiver came from.
    copy = *receiver;
    pointers[0] = &copy;
    // Passing the step's `walked` flag lets a native with an `items` form report its own sizes
    // instead of having its result measured.
    return call_native(*o, pointers, argc + 1, s.pos, s.walked);
}

// --- assignment ----------------------------------------------------------------

// After writing an entry of a map: the written value in full, and the map's own
// entry count (re-measuring the whole map on every write would make filling
// it quadratic).
void Interp::check_entry(const Value& map, const Value& entry, Position pos) const {
    // A `max_map_size` of 0 means no limit on the entry count. Only the written entry is measured
    // in full.
    if (limits_.max_map_size != 0 && map.as_map().size() > limits_.max_map_size) {
        throw_error(ErrorKind::DataTooLarge, "Size of object map too large", pos);
    }
    check_size(entry, pos);
}

void Interp::assign_chain(const ChainExpr& e, const AssignStmt& s, Value value) {
    // Assignment targets consume only index values, because their steps are properties or indices.
    ValueBuffer values(e.value_count);
    std::size_t k = 0;
    for (const ChainStep& step : e.steps) {
        if (step.kind == ChainStep::Kind::Index) values[k++] = eval(*step.index);
    }
    Value* root = nullptr;
    if (e.root->kind == ExprKind::Variable) {
        root = &assignable(static_cast<const VariableExpr&>(*e.root));
    } else {
        // A root that is not a variable is written through `this`, which must be bound.
        if (this_ == nullptr) throw_error(ErrorKind::UnboundThis, "'this' not bound", e.root->pos);
        root = this_;
    }
    assign_step(*root, e, 0, values, 0, s, value);
}

// Recurses one step at a time. `k` counts only the index values consumed so far, and the last step
// does the actual write.
void Interp::assign_step(Value& target, const ChainExpr& e, std::size_t i, ValueBuffer& values, std::size_t k,
                         const AssignStmt& s, Value& value) {
    const ChainStep& step = e.steps[i];
    tick(step.pos);
    if (step.elvis && target.is_unit()) return;
    const bool last = i + 1 == e.steps.size();
    if (step.kind == ChainStep::Kind::Property) {
        if (last) return set_property(target, step, s, value);
        if (target.is_map()) {
            Map& map = target.map_mut();
            const auto it = map.find(step.name);
            if (it != map.end()) return assign_step(it->second, e, i + 1, values, k, s, value);
            Value missing;
            // The next step then acts on unit in a throwaway value, so the map is left unchanged
            // and the write raises that step's error, unless that step is `?.`.
            return assign_step(missing, e, i + 1, values, k, s, value);
        }
        Value temp;
        // Not a map: the property is read through its getter, assigned into, and written back
        // through its setter. The write-back is a plain assignment because any compound operator
        // was already applied deeper down, as in `obj.pos.x += 1`.
        Value inner = *read_property(target, step, temp);
        assign_step(inner, e, i + 1, values, k, s, value);
        AssignStmt plain(s.pos);
        return set_property(target, step, plain, inner);
    }
    const Value& index = values[k];
    if (last) return set_index(target, index, step, s, value);
    if (target.is_array() && index.is_int()) {
        Array& items = target.array_mut();
        const auto at = normalize(index.as_int(), items.size());
        // Unlike `walk_mut`, an out-of-range array index here raises an error instead of falling
        // back to a copy.
        if (!at) array_bounds(index.as_int(), items.size(), step.pos);
        return assign_step(items[*at], e, i + 1, values, k + 1, s, value);
    }
    if (target.is_map() && index.is_string()) {
        if (Value* entry = target.map_mut().get(index)) return assign_step(*entry, e, i + 1, values, k + 1, s, value);
        Value missing;
        return assign_step(missing, e, i + 1, values, k + 1, s, value);
    }
    Value temp;
    // Strings, integers, blobs and other targets take the same read–change–write path through
    // `read_index` and `set_index`.
    Value inner = *read_index(target, index, temp, step.pos);
    assign_step(inner, e, i + 1, values, k + 1, s, value);
    AssignStmt plain(s.pos);
    set_index(target, index, step, plain, inner);
}

// On a map, a compound assignment to a missing key applies the operator to unit before the key is
// added. For example, `m.x += 1` with no `x` combines unit with 1.
void Interp::set_property(Value& target, const ChainStep& step, const AssignStmt& s, Value& value) {
    if (target.is_map()) {
        Map& map = target.map_mut();
        Value* entry = map.get(step.name);
        if (entry != nullptr) {
            if (s.compound) {
                op_assign(*entry, s.op, std::move(value), step.pos, s.cache);
            } else {
                *entry = std::move(value);
            }
        } else {
            Value fresh;
            if (s.compound) {
                op_assign(fresh, s.op, std::move(value), step.pos, s.cache);
            } else {
                fresh = std::move(value);
            }
            entry = &map.add_new(step.name, std::move(fresh));
        }
        check_entry(target, *entry, step.pos);
        return;
    }
    // Other targets need a "set$" setter that accepts the new value's type. A compound assignment
    // first reads the current value through the getter. The setter lookup uses a fresh cache on
    // every call.
    Value new_value = std::move(value);
    if (s.compound) {
        Value temp;
        Value current = *read_property(target, step, temp);
        op_assign(current, s.op, std::move(new_value), step.pos, s.cache);
        new_value = std::move(current);
    }
    CallCache cache;
    const FnGroup* g = group(fmt::format("set${}", step.name), cache);
    Value* args[2] = {&target, &new_value};
    const NativeOverload* o = g != nullptr ? g->match(args, 2) : nullptr;
    if (o == nullptr) {
        no_property(fmt::format("No writable property '{}' - a setter is not registered for type '{}' to handle '{}'",
                                step.name, type_name(target), type_name(new_value)),
                    step.pos);
    }
    call_native(*o, args, 2, step.pos);
}

void Interp::set_index(Value& target, const Value& index, const ChainStep& step, const AssignStmt& s, Value& value) {
    const Position pos = step.pos;
    // For a compound assignment, the operator is applied to the current value; otherwise the new
    // value is used as it stands.
    auto combine = [&](Value current) {
        if (!s.compound) return std::move(value);
        op_assign(current, s.op, std::move(value), pos, s.cache);
        return current;
    };
    switch (target.type()) {
    case Type::Array: {
        if (!index.is_int()) data_type_error(index, "i64", pos);
        Array& items = target.array_mut();
        const auto at = normalize(index.as_int(), items.size());
        if (!at) array_bounds(index.as_int(), items.size(), pos);
        if (s.compound) {
            op_assign(items[*at], s.op, std::move(value), pos, s.cache);
        } else {
            items[*at] = std::move(value);
        }
        // Only the written element is measured, not the whole array.
        check_size(items[*at], pos);
        return;
    }
    case Type::Map: {
        if (!index.is_string()) data_type_error(index, "string", pos);
        Map& map = target.map_mut();
        if (!s.compound) {
            // One lookup, adding the key or writing over its value.
            const auto written = map.insert_or_assign(index, std::move(value)).first;
            check_entry(target, written->second, pos);
            return;
        }
        Value* entry = map.get(index);
        if (entry != nullptr) {
            if (s.compound) {
                op_assign(*entry, s.op, std::move(value), pos, s.cache);
            } else {
                *entry = std::move(value);
            }
        } else {
            // A failing compound operator leaves no new key behind.
            Value fresh = combine(Value());
            entry = &map.add_new(index, std::move(fresh));
        }
        check_entry(target, *entry, pos);
        return;
    }
    case Type::String: {
        const std::string& text = target.as_string();
        const std::size_t len = utf8_length(text);
        if (index.is_int()) {
            const auto at = normalize(index.as_int(), len);
            if (!at) string_bounds(index.as_int(), len, pos);
            const std::size_t from = byte_offset(text, *at);
            std::size_t to = from;
            const char32_t old = decode_utf8(text, to);
            // The new value must be a character. Its UTF-8 length may differ from the old one,
            // which `replace` handles.
            const Value next = combine(Value::character(old));
            if (!next.is_char()) data_type_error(next, "char", pos);
            std::string replacement;
            append_utf8(replacement, next.as_char());
            std::string& out = target.string_mut();
            out.replace(from, to - from, replacement);
        } else if (index.is_range()) {
            const auto [a, b] = string_range(index, len, pos);
            const std::size_t from = byte_offset(text, a);
            const std::size_t to = from + byte_offset(std::string_view(text).substr(from), b - a);
            // The new value must be a string and may differ in length. For example, "hello" with
            // [1..3] set to "EY" becomes "hEYlo".
            const Value next = combine(Value::string(text.substr(from, to - from)));
            if (!next.is_string()) data_type_error(next, "string", pos);
            const std::string replacement = next.as_string();
            target.string_mut().replace(from, to - from, replacement);
        } else {
            data_type_error(index, "i64", pos);
        }
        check_size(target, pos);
        return;
    }
    case Type::Int: {
        auto bits = static_cast<std::uint64_t>(target.as_int());
        if (index.is_int()) {
            const unsigned bit = bit_index(index.as_int(), pos);
            const Value next = combine(Value::boolean(((bits >> bit) & 1) != 0));
            if (!next.is_bool()) data_type_error(next, "bool", pos);
            // `true` sets the bit and `false` clears it. Any other type raises a mismatch error.
            bits = next.as_bool() ? (bits | (std::uint64_t{1} << bit)) : (bits & ~(std::uint64_t{1} << bit));
        } else if (index.is_range()) {
            const auto [start, count] = bit_range(index, pos);
            const std::uint64_t mask = low_bits(count);
            const Value next = combine(Value::integer(count == 0 ? 0 : static_cast<Int>((bits >> start) & mask)));
            if (!next.is_int()) data_type_error(next, "i64", pos);
            if (count != 0) {
                // Only the low `count` bits of the new value are used, and bits outside the field
                // are kept. For example, writing 0x1F to 0[4..8] gives 0xF0, which is 240.
                bits = (bits & ~(mask << start)) | ((static_cast<std::uint64_t>(next.as_int()) & mask) << start);
            }
        } else {
            data_type_error(index, "i64", pos);
        }
        // The integer is rebuilt and stored as a whole new value.
        target = Value::integer(static_cast<Int>(bits));
        return;
    }
    case Type::Blob: {
        if (!index.is_int()) data_type_error(index, "i64", pos);
        const auto at = normalize(index.as_int(), target.as_blob().size());
        if (!at) array_bounds(index.as_int(), target.as_blob().size(), pos);
        const Value next = combine(Value::integer(target.as_blob()[*at]));
        if (!next.is_int()) data_type_error(next, "i64", pos);
        // Only the low 8 bits are stored, so 300 becomes 44 and -1 becomes 255.
        target.blob_mut()[*at] = static_cast<std::uint8_t>(next.as_int() & 0xFF);
        return;
    }
    default: no_indexer(target, index, pos);
    }
}

}  // namespace rhai
