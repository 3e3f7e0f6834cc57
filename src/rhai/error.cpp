/*
 * Classifies and names error kinds, and builds ScriptError messages. Every change to the position
 * or source, and the building of a call wrapper, ends in rebuild, which replaces the core::Error
 * message with text(true) so it matches the fields. wrap_in_call nests a copy of an error inside
 * an InFunctionCall error, and text puts the inner error's line above the call's line. The throw_
 * helpers each build an error of one kind with its data fields and throw it.
 */
#include "rhai/error.hpp"

#include <fmt/format.h>

#include "rhai/text.hpp"

namespace rhai {

// False for parse errors and for the limit, nesting and termination kinds. Every other kind,
// InFunctionCall included, counts as catchable.
bool is_catchable(ErrorKind kind) {
    switch (kind) {
    case ErrorKind::Parse:
    case ErrorKind::TooManyOperations:
    case ErrorKind::StackOverflow:
    case ErrorKind::DataTooLarge:
    case ErrorKind::Terminated:
    case ErrorKind::NestingTooDeep: return false;
    default: return true;
    }
}

// NestingTooDeep shares the name used for DataTooLarge. The final return covers a kind value
// outside the enumerators.
std::string_view error_variant_name(ErrorKind kind) {
    switch (kind) {
    case ErrorKind::Parse: return "ErrorParsing";
    case ErrorKind::Runtime: return "ErrorRuntime";
    case ErrorKind::Arithmetic: return "ErrorArithmetic";
    case ErrorKind::VariableNotFound: return "ErrorVariableNotFound";
    case ErrorKind::FunctionNotFound: return "ErrorFunctionNotFound";
    case ErrorKind::PropertyNotFound: return "ErrorDotExpr";
    case ErrorKind::MismatchDataType: return "ErrorMismatchDataType";
    case ErrorKind::MismatchOutputType: return "ErrorMismatchOutputType";
    case ErrorKind::ArrayBounds: return "ErrorArrayBounds";
    case ErrorKind::StringBounds: return "ErrorStringBounds";
    case ErrorKind::BitFieldBounds: return "ErrorBitFieldBounds";
    case ErrorKind::IndexingType: return "ErrorIndexingType";
    case ErrorKind::For: return "ErrorFor";
    case ErrorKind::ConstantModified: return "ErrorAssignmentToConstant";
    case ErrorKind::NonPureOnConstant: return "ErrorNonPureMethodCallOnConstant";
    case ErrorKind::UnboundThis: return "ErrorUnboundThis";
    case ErrorKind::DataRace: return "ErrorDataRace";
    case ErrorKind::InFunctionCall: return "ErrorInFunctionCall";
    case ErrorKind::TooManyOperations: return "ErrorTooManyOperations";
    case ErrorKind::StackOverflow: return "ErrorStackOverflow";
    case ErrorKind::DataTooLarge: return "ErrorDataTooLarge";
    case ErrorKind::Terminated: return "ErrorTerminated";
    case ErrorKind::NestingTooDeep: return "ErrorDataTooLarge";
    }
    return "Error";
}

ScriptError::ScriptError(ErrorKind kind, std::string message, Position position)
    : core::Error(std::string()), kind_(kind), bare_(std::move(message)), position_(position) {
    rebuild();
}

ScriptError& ScriptError::with(std::string_view key, Value value) {
    // Fields keep their insertion order, and a repeated key adds a second entry. No rebuild is
    // needed because fields are not part of the text.
    fields_.emplace_back(key, std::move(value));
    return *this;
}

ScriptError& ScriptError::set_value(Value value) {
    // The value is not part of the text either, so there is no rebuild.
    value_ = std::move(value);
    return *this;
}

ScriptError& ScriptError::set_position(Position position) {
    position_ = position;
    rebuild();
    return *this;
}

ScriptError& ScriptError::set_source(std::string source) {
    source_ = std::move(source);
    rebuild();
    return *this;
}

ScriptError ScriptError::wrap_in_call(const ScriptError& inner, std::string function, bool closure,
                                      std::string source, Position call_position) {
    ScriptError outer(ErrorKind::InFunctionCall, std::string(), call_position);
    outer.function_ = std::move(function);
    outer.source_ = std::move(source);
    // The inner error is copied into a shared const object, so copies of the outer error share one
    // inner error.
    outer.inner_ = std::make_shared<const ScriptError>(inner);
    outer.bare_ = closure ? "in closure call" : fmt::format("in call to function '{}'", outer.function_);
    outer.with("function", Value::string(outer.function_));
    // Rebuilt because bare_ and source_ were set after the constructor's own rebuild.
    outer.rebuild();
    return outer;
}

namespace {
std::string position_suffix(Position position) {
    if (!position.known()) return std::string();
    return fmt::format(" (line {}, position {})", position.line, position.column);
}
}  // namespace

// Only the core::Error base is assigned, so the ScriptError's own fields stay as they are.
void ScriptError::rebuild() { static_cast<core::Error&>(*this) = core::Error(text(true)); }

std::string ScriptError::text_without_position() const { return text(false); }

std::string ScriptError::text(bool with_position) const {
    std::string text;
    if (kind_ == ErrorKind::InFunctionCall && inner_) {
        // The inner error names its own source; the call line says where it
        // was called from.
        const ScriptError& in = *inner_;
        if (in.kind_ == ErrorKind::InFunctionCall) {
            text = in.message();
        } else {
            text = in.bare_;
            if (!in.source_.empty()) text += fmt::format(" @ '{}'", in.source_);
            text += position_suffix(in.position_);
        }
        text += '\n';
        text += bare_;
        if (!source_.empty()) text += fmt::format(" (from '{}')", source_);
    } else {
        text = bare_;
    }
    // The error's own position is added last, and only when with_position is set.
    if (with_position) text += position_suffix(position_);
    return text;
}

void throw_error(ErrorKind kind, std::string message, Position position) {
    throw ScriptError(kind, std::move(message), position);
}

void throw_function_not_found(std::string what, Position position) {
    // The function field holds the signature without the "Function not found: " prefix.
    ScriptError error(ErrorKind::FunctionNotFound, "Function not found: " + what, position);
    throw error.with("function", Value::string(std::move(what)));
}

void throw_non_pure_on_constant(std::string_view method, Position position) {
    throw ScriptError(ErrorKind::NonPureOnConstant,
                      fmt::format("Non-pure method '{}' cannot be called on constant", method), position)
        .with("function", Value::string(method));
}

void throw_data_race(std::string_view variable, Position position) {
    throw ScriptError(ErrorKind::DataRace, fmt::format("Data race detected on variable '{}'", variable), position)
        .with("variable", Value::string(variable));
}

void throw_bit_bounds(Int index, Position position) {
    // The reported length is fixed at 64 bits, whatever the index was.
    constexpr Int bits = 64;
    throw ScriptError(ErrorKind::BitFieldBounds,
                      fmt::format("Bit-field index {} out of bounds: only {} bits in bit-field", index, bits), position)
        .with("index", Value::integer(index))
        .with("length", Value::integer(bits));
}

}  // namespace rhai
