#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "rhai/value.hpp"

namespace rhai {

// 1-based line and column of a token in the source; line 0 means unknown.
struct Position {
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    bool known() const { return line != 0; }
    friend bool operator==(Position, Position) = default;
};

enum class ErrorKind : std::uint8_t {
    // Compile errors, and reading failures reported in the same form.
    Parse,
    // Catchable run-time errors.
    Runtime,  // `throw`; the value is the thrown value
    Arithmetic,
    VariableNotFound,
    FunctionNotFound,
    PropertyNotFound,
    MismatchDataType,
    MismatchOutputType,
    ArrayBounds,
    StringBounds,
    BitFieldBounds,
    IndexingType,
    For,
    ConstantModified,
    NonPureOnConstant,
    UnboundThis,
    DataRace,
    InFunctionCall,  // an error inside a script function, wrapped with the call
    // Not catchable: they end the run through every `try`.
    TooManyOperations,
    StackOverflow,
    DataTooLarge,
    Terminated,  // the progress callback stopped the run; the value is its token
    NestingTooDeep,
};

bool is_catchable(ErrorKind kind);
// The variant name a caught error map carries under "error".
std::string_view error_variant_name(ErrorKind kind);

// Every error of the interpreter. `message()` of the core error is the full
// text (with source and position); `bare_message()` is the text alone.
class ScriptError : public core::Error {
public:
    ScriptError(ErrorKind kind, std::string message, Position position = {});

    ErrorKind kind() const { return kind_; }
    const std::string& bare_message() const { return bare_; }
    Position position() const { return position_; }
    const std::string& source() const { return source_; }
    // The thrown value of `throw`, or the token of a termination.
    const Value& value() const { return value_; }
    // Errors wrapped by the function calls they passed through.
    const ScriptError* inner() const { return inner_.get(); }
    const std::string& function_name() const { return function_; }
    // What a caught error's map carries besides its message and position:
    // the index and length of a bounds error, the name of a missing
    // variable, the kinds of a mismatch, ... Keys are static text.
    const std::vector<std::pair<std::string_view, Value>>& fields() const { return fields_; }
    // The full text without this error's own position, as a caught map's
    // message reads.
    std::string text_without_position() const;

    ScriptError& with(std::string_view key, Value value);
    ScriptError& set_value(Value value);
    ScriptError& set_position(Position position);
    ScriptError& set_source(std::string source);
    // The error as it leaves a script function called at `call_position`.
    static ScriptError wrap_in_call(const ScriptError& inner, std::string function, bool closure,
                                    std::string source, Position call_position);

private:
    void rebuild();
    std::string text(bool with_position) const;

    ErrorKind kind_;
    std::string bare_;
    Position position_;
    std::string source_;
    Value value_;
    std::string function_;
    std::shared_ptr<const ScriptError> inner_;
    std::vector<std::pair<std::string_view, Value>> fields_;
};

[[noreturn]] void throw_error(ErrorKind kind, std::string message, Position position = {});
// "Function not found: <what>", where `what` is the call's signature or the
// reason no function fits.
[[noreturn]] void throw_function_not_found(std::string what, Position position = {});
[[noreturn]] void throw_bit_bounds(Int index, Position position = {});
[[noreturn]] void throw_non_pure_on_constant(std::string_view method, Position position);
// "Data race detected on variable '<name>'": the variable's shared value is
// lent out (bound as `this`, or being changed by a native function).
[[noreturn]] void throw_data_race(std::string_view variable, Position position);

}  // namespace rhai
