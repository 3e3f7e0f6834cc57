#include "rhai/engine.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "rhai/interp.hpp"
#include "rhai/parser.hpp"
#include "rhai/value_ops.hpp"

namespace rhai {

// --- function registry -----------------------------------------------------

const NativeOverload* FnGroup::match(const Value* const* args, std::size_t count) const {
    for (const NativeOverload& o : overloads) {
        if (o.params.size() != count) continue;
        bool ok = true;
        for (std::size_t i = 0; i < count && ok; ++i) ok = (o.params[i] & mask_of(args[i]->type())) != 0;
        if (ok) return &o;
    }
    return nullptr;
}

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
    overload.any_count = static_cast<std::size_t>(std::count(params.begin(), params.end(), kAny));
    overload.params = std::move(params);
    overload.fn = fn;
    overload.mutating = flags == FnFlags::Mutating;
    FnGroup& group = functions_[name];
    auto same = std::find_if(group.overloads.begin(), group.overloads.end(),
                             [&](const NativeOverload& o) { return o.params == overload.params; });
    if (same != group.overloads.end()) {
        *same = std::move(overload);
    } else {
        // Keep the more specific overloads first; equal ones in registration order.
        auto at = std::find_if(group.overloads.begin(), group.overloads.end(),
                               [&](const NativeOverload& o) { return o.any_count > overload.any_count; });
        group.overloads.insert(at, std::move(overload));
    }
    ++generation_;
}

void Engine::register_getter(std::string_view property, TypeMask receiver, NativeFn fn) {
    register_fn(fmt::format("get${}", property), {receiver}, fn);
}

void Engine::register_setter(std::string_view property, TypeMask receiver, TypeMask value, NativeFn fn) {
    register_fn(fmt::format("set${}", property), {receiver, value}, fn, FnFlags::Mutating);
}

const FnGroup* Engine::find_function(std::string_view name) const {
    const auto it = functions_.find(name);
    return it == functions_.end() ? nullptr : &it->second;
}

std::string function_signature(std::string_view name, const Value* const* args, std::size_t count) {
    std::string text = fmt::format("{} (", name);
    for (std::size_t i = 0; i < count; ++i) {
        if (i != 0) text += ", ";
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
    in.run_main();
    const FnDef* fn = script.body().find(name, args.size());
    if (fn == nullptr) {
        std::vector<const Value*> pointers;
        for (const Value& a : args) pointers.push_back(&a);
        throw_error(ErrorKind::FunctionNotFound,
                    "Function not found: " + function_signature(name, pointers.data(), pointers.size()));
    }
    return in.call_entry(*fn, std::move(args));
}

// --- slot stack --------------------------------------------------------------

namespace {
// Most runs are short hooks: a small first block keeps starting and ending a
// run cheap, and deeper runs chain large ones.
constexpr std::size_t kFirstSlotBlock = 64;
constexpr std::size_t kSlotBlock = 1024;
}  // namespace

Value* SlotStack::push(std::size_t n, Mark& mark) {
    mark = {block_, used_};
    if (blocks_.empty() || used_ + n > sizes_[block_]) {
        const std::size_t next = blocks_.empty() ? 0 : block_ + 1;
        const std::size_t size = std::max(next == 0 ? kFirstSlotBlock : kSlotBlock, n);
        if (next >= blocks_.size()) {
            blocks_.push_back(std::make_unique<Value[]>(size));
            sizes_.push_back(size);
        } else if (sizes_[next] < n) {
            blocks_[next] = std::make_unique<Value[]>(size);
            sizes_[next] = size;
        }
        block_ = next;
        used_ = 0;
    }
    Value* frame = blocks_[block_].get() + used_;
    used_ += n;
    return frame;
}

void SlotStack::pop(Value* frame, std::size_t n, Mark mark) {
    for (std::size_t i = 0; i < n; ++i) frame[i] = Value();
    block_ = mark.block;
    used_ = mark.used;
}

FrameScope::FrameScope(Interp& interp, const FnDef* fn, std::size_t slots, Value* this_ptr, CallerScope* caller_scope)
    : in(interp),
      saved_slots(interp.slots_),
      saved_this(interp.this_),
      saved_fn(interp.fn_),
      saved_caller_scope(interp.caller_scope_),
      size(slots) {
    frame = in.stack_.push(slots, mark);
    in.slots_ = frame;
    in.this_ = this_ptr;
    in.fn_ = fn;
    in.caller_scope_ = caller_scope;
}

FrameScope::~FrameScope() {
    in.stack_.pop(frame, size, mark);
    in.slots_ = saved_slots;
    in.this_ = saved_this;
    in.fn_ = saved_fn;
    in.caller_scope_ = saved_caller_scope;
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
      globals_(script.body().globals.size()),
      globals_set_(script.body().globals.size(), false) {}

Interp::~Interp() {
    // Closures capturing each other's variables form reference cycles; the
    // run's cells are emptied so that everything is freed with the run.
    for (Value& cell : cells_) cell.shared_inner() = Value();
}

Value Interp::run_main() {
    FrameScope frame(*this, nullptr, body_.main_slots, nullptr);
    Value out;
    try {
        exec_block(*body_.main, out);
    } catch (FlowSignal& signal) {
        out = std::move(signal.value);
    }
    return out;
}

Value Interp::call_entry(const FnDef& fn, std::vector<Value> args) {
    FrameScope frame(*this, &fn, fn.slot_count, nullptr);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::size_t slot = fn.arg_slots.empty() ? i : static_cast<std::size_t>(fn.arg_slots[i]);
        slots_[slot] = std::move(args[i]);
    }
    Value out;
    try {
        exec_block(*fn.body, out);
    } catch (FlowSignal& signal) {
        out = std::move(signal.value);
    } catch (ScriptError& error) {
        // The host's call has no position: limit errors leave without one.
        if (!is_catchable(error.kind())) error.set_position({});
        throw;
    }
    return out;
}

void Interp::too_many_operations(Position pos) const {
    throw_error(ErrorKind::TooManyOperations, "Too many operations", pos);
}

void Interp::terminated(Value token, Position pos) {
    throw ScriptError(ErrorKind::Terminated, "Script terminated", pos).set_value(std::move(token));
}

void Interp::progress(Position pos) {
    std::optional<Value> token = engine_.progress_callback()(ops_);
    if (token) terminated(std::move(*token), pos);
}

void Interp::check_data_size(const Value& value) const { check_size(value, call_pos_); }

void Interp::check_size(const Value& value, Position pos) const {
    if (!value.is_heap()) return;
    if (value.is_string()) {
        if (limits_.max_string_size != 0 && value.as_string().size() > limits_.max_string_size) {
            throw_error(ErrorKind::DataTooLarge, "Length of string too large", pos);
        }
        return;
    }
    if (limits_.max_string_size == 0 && limits_.max_array_size == 0 && limits_.max_map_size == 0) return;
    const DataSize size = data_size(value);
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

void data_type_error(const Value& actual, std::string_view expected, Position pos) {
    throw_error(ErrorKind::MismatchDataType, fmt::format("Data type incorrect: {} (expecting {})", type_name(actual), expected),
                pos);
}

}  // namespace rhai
