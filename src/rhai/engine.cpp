/*
 * Holds the native-function registry, the compiling and running of scripts, and Interp's run-time
 * machinery: the slot stack, operation counting, data-size checks and an error helper. register_fn
 * keeps each name's overloads ordered by how many kAny masks they have, and it bumps a generation
 * counter on each registration. eval and call_fn each build an Interp, which takes the engine's
 * spare SlotStack (or makes a new one) and hands it back when destroyed. Operations are counted in
 * windows: open_window sets countdown_ to how many may run before the next exact check, and settle
 * books what was used (window minus countdown) into ops_ and the shared allowance.
 */
#include "rhai/engine.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "rhai/interp.hpp"
#include "rhai/parser.hpp"
#include "rhai/value_ops.hpp"

namespace rhai {

// --- function registry -----------------------------------------------------

const NativeOverload* FnGroup::match(const Value* const* args, std::size_t count) const {
    // The first overload with exactly count parameters whose every mask has the bit of its
    // argument's type wins. The vector's order is therefore the priority order set by register_fn,
    // and kAny accepts every type because all its bits are set.
    for (const NativeOverload& o : overloads) {
        if (o.params.size() != count) continue;
        bool ok = true;
        for (std::size_t i = 0; i < count && ok; ++i) ok = (o.params[i] & mask_of(args[i]->type())) != 0;
        if (ok) return &o;
    }
    return nullptr;
}

// Same test as match, for callers that have only the argument types rather than values.
const NativeOverload* FnGroup::match_kinds(const Type* kinds, std::size_t count) const {
    for (const NativeOverload& o : overloads) {
        if (o.params.size() != count) continue;
        bool ok = true;
        for (std::size_t i = 0; i < count && ok; ++i) ok = (o.params[i] & mask_of(kinds[i])) != 0;
        if (ok) return &o;
    }
    return nullptr;
}

bool FnGroup::has_arity(std::size_t count) const {
    return std::any_of(overloads.begin(), overloads.end(), [&](const NativeOverload& o) { return o.params.size() == count; });
}

Engine::Engine() = default;
Engine::~Engine() = default;

void Engine::disable_keyword(std::string keyword) { disabled_.push_back(std::move(keyword)); }

void Engine::register_fn(std::string name, std::vector<TypeMask> params, NativeFn fn, FnFlags flags) {
    NativeOverload overload;
    // any_count ranks the overload, with fewer kAny parameters meaning more specific. A mask
    // allowing several types but not all, such as kInt | kFloat, still counts as specific.
    overload.any_count = static_cast<std::size_t>(std::count(params.begin(), params.end(), kAny));
    overload.params = std::move(params);
    overload.fn = fn;
    overload.mutating = flags == FnFlags::Mutating;
    // operator[] creates an empty group for a new name.
    FnGroup& group = functions_[name];
    auto same = std::find_if(group.overloads.begin(), group.overloads.end(),
                             [&](const NativeOverload& o) { return o.params == overload.params; });
    // The whole overload is replaced in place, so it keeps its position, but an items form set
    // earlier is cleared unless the items overload sets it again.
    if (same != group.overloads.end()) {
        *same = std::move(overload);
    } else {
        // Keep the more specific overloads first; equal ones in registration order.
        auto at = std::find_if(group.overloads.begin(), group.overloads.end(),
                               [&](const NativeOverload& o) { return o.any_count > overload.any_count; });
        // For example, with [kInt, kInt] (any_count 0) and [kInt, kAny] (any_count 1) registered,
        // a new [kAny, kInt] finds no overload with more than one kAny and goes to the end.
        group.overloads.insert(at, std::move(overload));
    }
    // Bumped on every registration, replacements included.
    ++generation_;
}

void Engine::register_fn(std::string name, std::vector<TypeMask> params, NativeFn fn, NativeItemsFn items) {
    // A copy is kept because params is moved into the registration and is still needed to find the
    // stored overload.
    const std::vector<TypeMask> kinds = params;
    register_fn(name, std::move(params), fn);
    for (NativeOverload& o : functions_[name].overloads) {
        // Only the overload with exactly these masks receives items, and that is the one just
        // stored.
        if (o.params == kinds) o.items = items;
    }
}

void Engine::register_getter(std::string_view property, TypeMask receiver, NativeFn fn) {
    // A getter is an ordinary one-parameter function named get$<property>, so `s.len` looks up
    // get$len under the usual overload rules.
    register_fn(fmt::format("get${}", property), {receiver}, fn);
}

void Engine::register_setter(std::string_view property, TypeMask receiver, TypeMask value, NativeFn fn) {
    // A setter takes the receiver and the value and is registered as mutating, so args[0] can be
    // the caller's own storage.
    register_fn(fmt::format("set${}", property), {receiver, value}, fn, FnFlags::Mutating);
}

const FnGroup* Engine::find_function(std::string_view name) const {
    // Looking up with a string_view without building a string relies on the map's StringHash and
    // equal_to<>.
    const auto it = functions_.find(name);
    return it == functions_.end() ? nullptr : &it->second;
}

std::string function_signature(std::string_view name, const Value* const* args, std::size_t count) {
    std::string text = fmt::format("{} (", name);
    for (std::size_t i = 0; i < count; ++i) {
        if (i != 0) text += ", ";
        // Any string argument is shown with all three string type names. Every other argument is
        // shown with its type_name.
        if (args[i]->is_string()) {
            text += "&str | ImmutableString | String";
        } else {
            text += type_name(*args[i]);
        }
    }
    text += ')';
    return text;
}

// --- compile and run -------------------------------------------------------

Script Engine::compile(std::string_view source) const {
    // The parser holds a pointer to the engine's disabled-keyword list, which the engine owns for
    // longer than the parse lasts.
    ParserConfig config;
    config.limits = limits_;
    config.disabled_keywords = &disabled_;
    Parser parser(source, config);
    return Script(parser.parse_script());
}

Value Engine::eval(const Script& script) const {
    Interp in(*this, script);
    return in.run_main();
}

Value Engine::call_fn(const Script& script, std::string_view name, std::vector<Value> args) const {
    Interp in(*this, script);
    // The top-level statements run first, so any globals they set are in place before the function
    // is called. Their value is discarded.
    in.run_main();
    // Only the script's own functions are searched, by name and exact argument count, so a native
    // of that name is not found here.
    const FnDef* fn = script.body().find(name, args.size());
    if (fn == nullptr) {
        std::vector<const Value*> pointers;
        for (const Value& a : args) pointers.push_back(&a);
        throw_function_not_found(function_signature(name, pointers.data(), pointers.size()));
    }
    return in.call_entry(*fn, std::move(args));
}

// --- slot stack --------------------------------------------------------------

namespace {
// The engine keeps a run's slots for the next run; deep recursion chains
// further blocks.
constexpr std::size_t kFirstSlotBlock = 256;
constexpr std::size_t kSlotBlock = 1024;
}  // namespace

// Moves to the block after the current one and reuses it if it has at least n slots; otherwise it
// allocates the block, or replaces it, with max(default, n) slots. The default is 256 for block 0
// and 1024 for the rest, so asking for 2000 slots allocates 2000. The returned base points at n
// slots now in use.
Value* SlotStack::push_block(std::size_t n) {
    const std::size_t next = blocks_.empty() ? 0 : block_ + 1;
    const std::size_t size = std::max(next == 0 ? kFirstSlotBlock : kSlotBlock, n);
    if (next >= blocks_.size()) {
        blocks_.push_back(std::make_unique<Value[]>(size));
        sizes_.push_back(size);
    } else if (sizes_[next] < n) {
        blocks_[next] = std::make_unique<Value[]>(size);
        sizes_[next] = size;
    }
    enter_block(next);
    used_ = n;
    return base_;
}

void SlotStack::enter_block(std::size_t block) {
    block_ = block;
    base_ = blocks_[block].get();
    capacity_ = sizes_[block];
}

// --- the run -----------------------------------------------------------------

Interp::Interp(const Engine& engine, const Script& script)
    : engine_(engine),
      script_(script),
      body_(script.body()),
      limits_(engine.limits()),
      has_progress_(static_cast<bool>(engine.progress_callback())),
      allowance_(engine.allowance()),
      max_levels_(std::min(engine.limits().max_call_levels == 0 ? kMaxCallLevelsCeiling : engine.limits().max_call_levels,
                           kMaxCallLevelsCeiling)),
      stack_owner_(engine.spare_slots_ ? std::move(engine.spare_slots_) : std::make_unique<SlotStack>()),
      stack_(*stack_owner_),
      globals_(script.body().globals.size()),
      globals_set_(script.body().globals.size(), false) {
    // max_levels_ treats a zero limit as kMaxCallLevelsCeiling and caps any larger limit at it.
    // Taking spare_slots_ leaves the engine without spare slots until this run ends. The first
    // counting window opens before any code runs.
    open_window();
}

Interp::~Interp() {
    // Operations not yet booked are charged to ops_ and to the allowance.
    settle();
    // Closures capturing each other's variables form reference cycles; the
    // run's cells are emptied so that everything is freed with the run.
    for (Value& cell : cells_) cell.shared_inner() = Value();
    // The slot stack goes back to the engine for the next run.
    engine_.spare_slots_ = std::move(stack_owner_);
}

Value Interp::run_main() {
    // A FlowSignal escaping the main code, as from a top-level return, supplies the result value.
    FrameHold hold(stack_, body_.main_code->frame_size);
    FrameScope frame(*this, nullptr, hold.frame, nullptr);
    Value out;
    try {
        out = run_code(*body_.main_code);
    } catch (FlowSignal& signal) {
        out = std::move(signal.value);
    }
    return out;
}

Value Interp::call_entry(const FnDef& fn, std::vector<Value> args) {
    FrameHold hold(stack_, fn.code->frame_size);
    FrameScope frame(*this, &fn, hold.frame, nullptr);
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Arguments go into the slots listed in arg_slots, or into slots 0, 1, … when that list is
        // empty.
        const std::size_t slot = fn.arg_slots.empty() ? i : static_cast<std::size_t>(fn.arg_slots[i]);
        slots_[slot] = std::move(args[i]);
    }
    Value out;
    try {
        out = run_code(*fn.code);
    } catch (FlowSignal& signal) {
        out = std::move(signal.value);
    } catch (ScriptError& error) {
        // The host's call has no position: limit errors leave without one.
        if (!is_catchable(error.kind())) error.set_position({});
        throw;
    }
    return out;
}

void Interp::settle() {
    // countdown_ starts at window_ and goes down as operations run. For example, window 1000 and
    // countdown 400 add 600 to ops_ and take 600 from the allowance. The allowance update is a
    // relaxed load and a relaxed store, not an atomic subtraction.
    const std::int64_t taken = window_ - countdown_;
    if (taken > 0) {
        ops_ += static_cast<std::uint64_t>(taken);
        if (allowance_ != nullptr) {
            allowance_->store(allowance_->load(std::memory_order_relaxed) - taken, std::memory_order_relaxed);
        }
    }
    // Zeroing both stops a second settle from booking the same operations twice.
    window_ = countdown_ = 0;
}

// With a progress callback the window is 0, so every operation goes through tick_exactly and the
// callback. Otherwise the window is the smaller of what max_operations leaves (unbounded when the
// limit is 0) and the allowance, floored at 0. For example, a limit of 10000 with 9000 done and an
// allowance of 500 gives 500.
void Interp::open_window() {
    std::int64_t window = 0;
    if (!has_progress_) {
        window = INT64_MAX;
        if (limits_.max_operations != 0) {
            const std::uint64_t left = limits_.max_operations > ops_ ? limits_.max_operations - ops_ : 0;
            window = static_cast<std::int64_t>(std::min<std::uint64_t>(left, INT64_MAX));
        }
        if (allowance_ != nullptr) {
            window = std::min(window, std::max<std::int64_t>(allowance_->load(std::memory_order_relaxed), 0));
        }
    }
    window_ = countdown_ = window;
}

void Interp::tick_exactly(Position pos) {
    ++countdown_;  // this operation is counted here, on its own
    settle();
    // Counted only after settling, so ops_ already includes every earlier operation. Going beyond
    // max_operations with this one fails.
    ++ops_;
    if (limits_.max_operations != 0 && ops_ > limits_.max_operations) too_many_operations(pos);
    if (allowance_ != nullptr) {
        // One thread at a time: a load and a store, no locked subtraction.
        const std::int64_t left = allowance_->load(std::memory_order_relaxed) - 1;
        allowance_->store(left, std::memory_order_relaxed);
        // The operation that takes the allowance below zero ends the run with unit as the
        // termination value.
        if (left < 0) terminated(Value(), pos);
    }
    if (has_progress_) progress(pos);
    // A fresh window starts from the updated totals.
    open_window();
}

void Interp::too_many_operations(Position pos) const {
    throw_error(ErrorKind::TooManyOperations, "Too many operations", pos);
}

void Interp::terminated(Value token, Position pos) {
    throw ScriptError(ErrorKind::Terminated, "Script terminated", pos).set_value(std::move(token));
}

void Interp::progress(Position pos) {
    // The callback receives the run's total count. Any value it returns, unit included, ends the
    // run and carries that value.
    std::optional<Value> token = engine_.progress_callback()(ops_);
    if (token) terminated(std::move(*token), pos);
}

void Interp::check_data_size(const Value& value) const { check_size(value, call_pos_); }

void Interp::check_size(const Value& value, Position pos) const {
    // Only heap values can exceed a limit. A string is checked by its own length alone.
    if (!value.is_heap()) return;
    if (value.is_string()) {
        if (limits_.max_string_size != 0 && value.as_string().size() > limits_.max_string_size) {
            throw_error(ErrorKind::DataTooLarge, "Length of string too large", pos);
        }
        return;
    }
    // With no array, map or string limit set, data_size is not computed at all.
    if (limits_.max_string_size == 0 && limits_.max_array_size == 0 && limits_.max_map_size == 0) return;
    check_limits(data_size(value), pos);
}

// The array limit is checked first, then the map limit, then the string limit, so a value over
// several limits reports the first in that order.
void Interp::check_limits(const DataSize& size, Position pos) const {
    if (limits_.max_array_size != 0 && size.array > limits_.max_array_size) {
        throw_error(ErrorKind::DataTooLarge, "Size of array/BLOB too large", pos);
    }
    if (limits_.max_map_size != 0 && size.map > limits_.max_map_size) {
        throw_error(ErrorKind::DataTooLarge, "Size of object map too large", pos);
    }
    if (limits_.max_string_size != 0 && size.string > limits_.max_string_size) {
        throw_error(ErrorKind::DataTooLarge, "Length of string too large", pos);
    }
}

// Besides the message, the error carries the requested and actual type names as fields.
void data_type_error(const Value& actual, std::string_view expected, Position pos) {
    throw ScriptError(ErrorKind::MismatchDataType,
                      fmt::format("Data type incorrect: {} (expecting {})", type_name(actual), expected), pos)
        .with("requested", Value::string(expected))
        .with("actual", Value::string(type_name(actual)));
}

}  // namespace rhai
