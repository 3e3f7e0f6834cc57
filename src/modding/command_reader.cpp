/*
 * Turns the value a script hands back into Commands, refusing anything that does not fit with
 * messages in one fixed wording. read_commands demands an array and reads each element with
 * read_command, which takes either a map with an op key and named fields, or a sequence whose
 * first element is the op name and whose rest fills the fields in declaration order. The
 * per-command visit overloads give each field's name, member and whether it may be left out;
 * fields_of, set_field, from_map and from_sequence work only through them, and compile-time tables
 * pick the reader by variant index.
 */
#include "modding/command_reader.hpp"

#include <array>
#include <cstddef>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "core/error.hpp"
#include "core/json_writer.hpp"
#include "core/text.hpp"
#include "rhai/text.hpp"

namespace modding {

namespace {

using rhai::Type;
using rhai::Value;

// Captured values nest at most this deep; the engine bounds sizes, not depth.
constexpr int max_capture_depth = 256;

// Wraps the message as a syntax error and throws it as core::Error; every refusal below ends here.
[[noreturn]] void refuse(std::string message) { throw core::Error(syntax_error(message)); }

// For example an integer 5 where text is wanted reads "Syntax error: invalid type: integer `5`,
// expected a string".
[[noreturn]] void wrong_kind(const Value& value, std::string_view expected) {
    refuse(fmt::format("invalid type: {}, expected {}", describe(value), expected));
}

// Used where the kind fits but the value does not, such as an integer outside the target's range.
[[noreturn]] void out_of_range(std::string_view description, std::string_view expected) {
    refuse(fmt::format("invalid value: {}, expected {}", description, expected));
}

// Reports how many elements a sequence had against what the command needed.
[[noreturn]] void element_count(std::size_t count, std::string_view expected) {
    refuse(fmt::format("invalid length {}, expected {}", count, expected));
}

// Singular only for one: 1 gives "1 element in sequence", while 0 and 3 give "0 elements in
// sequence" and "3 elements in sequence".
std::string in_sequence(std::size_t count) {
    return count == 1 ? std::string("1 element in sequence") : fmt::format("{} elements in sequence", count);
}

// Copies a fixed name table into the vector that name_list takes.
template <std::size_t N>
std::vector<std::string_view> names_of(const std::array<std::string_view, N>& names) {
    return std::vector<std::string_view>(names.begin(), names.end());
}

// Function pointers, ranges and iterators have no data form.
bool has_data_form(const Value& value, int depth = 0) {
    const Value flat = value.flatten();
    switch (flat.type()) {
    case Type::Array:
        // The top value is depth 0, so a container reached at depth 256, the 257th nested one, is
        // refused outright rather than recursed into; maps get the same check.
        if (depth >= max_capture_depth) refuse("value nests too deeply");
        for (const Value& element : flat.as_array()) {
            if (!has_data_form(element, depth + 1)) return false;
        }
        return true;
    case Type::Map:
        if (depth >= max_capture_depth) refuse("value nests too deeply");
        for (const auto& entry : flat.as_map()) {
            if (!has_data_form(entry.second, depth + 1)) return false;
        }
        return true;
    // A value of any of these kinds anywhere inside makes the whole value lack a data form, and
    // capture then refuses it.
    case Type::FnPtr:
    case Type::Range:
    case Type::RangeInclusive:
    case Type::Iterator:
    case Type::Shared: return false;
    // Every other type, such as integers, text and byte arrays, counts as data.
    default: return true;
    }
}

// The value for a captured slot; a value without data form is refused at once.
const Value& capture(const Value& value) {
    // Checks the whole nested value before any field is converted and hands back the same
    // reference, so callers can keep its address; those addresses point into the flattened
    // container that read_command holds for the whole read.
    if (!has_data_form(value)) throw core::Error(output_type_error(value, "data"));
    return value;
}

// --- field conversion --------------------------------------------------

template <typename Int>
constexpr std::string_view integer_word() {
    // The type word for messages; only these three integer types are converted.
    if constexpr (std::is_same_v<Int, std::int32_t>) return "i32";
    if constexpr (std::is_same_v<Int, std::uint32_t>) return "u32";
    if constexpr (std::is_same_v<Int, std::uint64_t>) return "u64";
}

template <typename Int>
void convert(const Value& value, Int& out) {
    // Only integers pass; a float or text is refused even when it holds a whole number.
    if (!value.is_int()) wrong_kind(value, integer_word<Int>());
    const rhai::Int number = value.as_int();
    // Checks the range of the target type: for u32, -1 fails the lower bound and 4294967296 the
    // upper, each refused with the value's description and the type word.
    const bool fits = std::is_signed_v<Int>
                          ? number >= std::numeric_limits<Int>::min() && number <= std::numeric_limits<Int>::max()
                          : number >= 0 && static_cast<std::uint64_t>(number) <= std::numeric_limits<Int>::max();
    if (!fits) out_of_range(describe(value), integer_word<Int>());
    out = static_cast<Int>(number);
}

void convert(const Value& value, bool& out) {
    if (!value.is_bool()) wrong_kind(value, "a boolean");
    out = value.as_bool();
}

// Text comes from a string or from a byte array whose bytes form valid UTF-8; any other byte array
// is refused as an out-of-range byte array.
void convert(const Value& value, std::string& out) {
    if (value.is_string()) {
        out = value.as_string();
    } else if (value.is_blob()) {
        const auto& bytes = value.as_blob();
        std::string text(bytes.begin(), bytes.end());
        if (!core::is_utf8(text)) out_of_range("byte array", "a string");
        out = std::move(text);
    } else {
        wrong_kind(value, "a string");
    }
}

template <typename Int>
void convert(const Value& value, std::optional<Int>& out) {
    // A unit value means none; anything else must convert as the plain integer. This is how a
    // sequence passes none, since it can only leave out trailing defaulted fields.
    if (value.is_unit()) {
        out.reset();
        return;
    }
    Int number{};
    convert(value, number);
    out = number;
}

void convert(const Value& value, ScriptEffectKind& out) { out = read_effect_kind(value); }

// --- the fields of each variant, in declaration order --------------------
// visit(command, f) calls f(name, member, has_default) for every field.

using namespace command;

// Field order here is declaration order and therefore the order of a sequence's elements; the flag
// marks a field a script may leave out, which then keeps its initializer. Complete and Fail have
// no overload and are never visited.
template <typename F> void visit(Spawn& c, F&& f) { f("enemy", c.enemy, false); f("x", c.x, false); f("y", c.y, false); }
template <typename F> void visit(Projectile& c, F&& f) {
    f("weapon", c.weapon, false); f("x", c.x, false); f("y", c.y, false);
    f("vx", c.vx, false); f("vy", c.vy, false); f("hostile", c.hostile, true);
}
template <typename F> void visit(Damage& c, F&& f) { f("entity", c.entity, false); f("amount", c.amount, false); }
template <typename F> void visit(Despawn& c, F&& f) { f("entity", c.entity, false); }
template <typename F> void visit(Move& c, F&& f) { f("entity", c.entity, false); f("x", c.x, false); f("y", c.y, false); }
template <typename F> void visit(Velocity& c, F&& f) { f("entity", c.entity, false); f("vx", c.vx, false); f("vy", c.vy, false); }
// "frame" may be left out of a map, where an absent option reads as none,
// but not out of a sequence.
template <typename F> void visit(Animation& c, F&& f) { f("entity", c.entity, false); f("frame", c.frame, false); }
template <typename F> void visit(GiveItem& c, F&& f) { f("item", c.item, false); f("count", c.count, false); }
template <typename F> void visit(ConsumeItem& c, F&& f) { f("item", c.item, false); f("count", c.count, false); }
template <typename F> void visit(Credits& c, F&& f) { f("amount", c.amount, false); }
template <typename F> void visit(Shield& c, F&& f) { f("amount", c.amount, false); }
template <typename F> void visit(Effect& c, F&& f) { f("x", c.x, false); f("y", c.y, false); f("kind", c.kind, true); }
template <typename F> void visit(Arc& c, F&& f) {
    f("x", c.x, false); f("y", c.y, false); f("to_x", c.to_x, false); f("to_y", c.to_y, false);
    // The three trailing defaulted fields let an Arc sequence stop right after to_y.
    f("ticks", c.ticks, true); f("anchor", c.anchor, true); f("to_anchor", c.to_anchor, true);
}
template <typename F> void visit(Sound& c, F&& f) { f("asset", c.asset, false); }
template <typename F> void visit(PlaySound& c, F&& f) { f("sound", c.sound, false); }
template <typename F> void visit(Objective& c, F&& f) { f("key", c.key, false); f("value", c.value, false); }

// Struct names in variant order, used only to name the command in a sequence length message; must
// stay in step with Command.
constexpr std::array<std::string_view, 18> variant_names{
    "Spawn",   "Projectile", "Damage", "Despawn", "Move",  "Velocity",  "Animation", "GiveItem", "ConsumeItem",
    "Credits", "Shield",     "Effect", "Arc",     "Sound", "PlaySound", "Objective", "Complete", "Fail",
};

// These two have no visit overload, so the readers branch on this with if constexpr before
// anything calls fields_of or set_field.
template <typename T>
constexpr bool is_unit_variant = std::is_same_v<T, Complete> || std::is_same_v<T, Fail>;

struct FieldInfo {
    std::string_view name;
    bool has_default;
};

// Runs visit over a default probe to list the fields; the list is rebuilt on every read.
template <typename T>
std::vector<FieldInfo> fields_of() {
    T probe{};
    std::vector<FieldInfo> fields;
    visit(probe, [&](std::string_view name, auto&, bool has_default) { fields.push_back({name, has_default}); });
    return fields;
}

// Converts `value` into field number `index` of `out`.
template <typename T>
void set_field(T& out, std::size_t index, const Value& value) {
    // Counts fields as visit walks them and converts only the one at index, leaving the rest as
    // they were; an index past the last field changes nothing.
    std::size_t i = 0;
    visit(out, [&](std::string_view, auto& member, bool) {
        if (i++ == index) convert(value, member);
    });
}

using Entry = std::pair<std::string_view, const Value*>;

template <typename T>
Command from_map(const std::vector<Entry>& entries) {
    // For Complete and Fail the map's other keys are ignored, though read_map has already checked
    // that each value has a data form; the sequence form instead refuses extra elements.
    if constexpr (is_unit_variant<T>) {
        return T{};
    } else {
        const std::vector<FieldInfo> fields = fields_of<T>();
        std::vector<bool> given(fields.size(), false);
        T out{};
        for (const auto& [key, value] : entries) {
            // Linear search by exact name; an unknown key is refused with the list of this
            // command's field names.
            std::size_t index = 0;
            while (index < fields.size() && fields[index].name != key) ++index;
            if (index == fields.size()) {
                std::vector<std::string_view> names;
                for (const FieldInfo& field : fields) names.push_back(field.name);
                refuse(fmt::format("unknown field `{}`, expected {}", key, name_list(names)));
            }
            // Conversion errors surface at once, in map order, before any missing field is
            // reported.
            set_field(out, index, *value);
            given[index] = true;
        }
        // Required fields are checked only after every given key converts, so a Move map with
        // entity and x fails with "missing field `y`".
        for (std::size_t index = 0; index < fields.size(); ++index) {
            // An absent option reads as none in this form.
            const bool optional_field = std::is_same_v<T, Animation> && fields[index].name == "frame";
            if (!given[index] && !fields[index].has_default && !optional_field) {
                refuse(fmt::format("missing field `{}`", fields[index].name));
            }
        }
        return out;
    }
}

template <typename T>
Command from_sequence(const std::vector<const Value*>& elements, std::string_view variant) {
    if constexpr (is_unit_variant<T>) {
        // A Complete or Fail sequence must hold the op name alone; one extra element gives
        // "invalid length 1, expected 0 elements in sequence".
        if (!elements.empty()) element_count(elements.size(), in_sequence(0));
        return T{};
    } else {
        const std::vector<FieldInfo> fields = fields_of<T>();
        T out{};
        // Elements fill fields by position. When they run out, every remaining field must have a
        // default: a Move with entity and x gives "invalid length 2, expected struct variant
        // Command::Move with 3 elements", while a Projectile without hostile keeps false.
        for (std::size_t index = 0; index < fields.size(); ++index) {
            if (index < elements.size()) {
                set_field(out, index, *elements[index]);
                continue;
            }
            for (std::size_t rest = index; rest < fields.size(); ++rest) {
                if (!fields[rest].has_default) {
                    element_count(elements.size(),
                                  fmt::format("struct variant Command::{} with {}", variant,
                                              fields.size() == 1 ? std::string("1 element")
                                                                 : fmt::format("{} elements", fields.size())));
                }
            }
            break;
        }
        // Checked after the given fields convert, so a bad element is reported before the surplus;
        // a Despawn with two elements gives "invalid length 2, expected 1 element in sequence".
        if (elements.size() > fields.size()) element_count(elements.size(), in_sequence(fields.size()));
        return out;
    }
}

// The variant number of an op name value.
std::size_t variant_of(const Value& op) {
    // The op must be text; any other kind is an output type error rather than a syntax error. An
    // unknown name is refused with all eighteen op names after "one of".
    if (!op.is_string()) throw core::Error(output_type_error(op, "string"));
    for (std::size_t i = 0; i < command_op_names.size(); ++i) {
        if (command_op_names[i] == op.as_string()) return i;
    }
    refuse(fmt::format("unknown variant `{}`, expected {}", op.as_string(), name_list(names_of(command_op_names))));
}

template <std::size_t... I>
Command dispatch_map(std::size_t variant, const std::vector<Entry>& entries, std::index_sequence<I...>) {
    using Reader = Command (*)(const std::vector<Entry>&);
    // One reader per alternative, built at compile time; variant comes from variant_of and so
    // always lies below the table's size.
    static constexpr std::array<Reader, sizeof...(I)> readers{&from_map<std::variant_alternative_t<I, Command>>...};
    return readers[variant](entries);
}

template <std::size_t... I>
Command dispatch_sequence(std::size_t variant, const std::vector<const Value*>& elements, std::index_sequence<I...>) {
    using Reader = Command (*)(const std::vector<const Value*>&, std::string_view);
    static constexpr std::array<Reader, sizeof...(I)> readers{
        &from_sequence<std::variant_alternative_t<I, Command>>...};
    // The struct name goes along only for the length message.
    return readers[variant](elements, variant_names[variant]);
}

constexpr auto all_variants = std::make_index_sequence<std::variant_size_v<Command>>{};

Command read_map(const rhai::Map& map) {
    std::optional<std::size_t> variant;
    std::vector<Entry> entries;
    for (const auto& [key, value] : map) {
        if (key == "op") {
            // op may appear anywhere in the map; every other key's value is data-checked as the
            // map is walked, so an error there can come before a missing op is noticed.
            variant = variant_of(value.flatten());
        } else {
            entries.emplace_back(key, &capture(value));
        }
    }
    if (!variant) refuse("missing field `op`");
    return dispatch_map(*variant, entries, all_variants);
}

Command read_sequence(const rhai::Array& array) {
    // An empty sequence has no op and is refused as a missing field.
    if (array.empty()) refuse("missing field `op`");
    const std::size_t variant = variant_of(array.front().flatten());
    std::vector<const Value*> elements;
    for (std::size_t i = 1; i < array.size(); ++i) elements.push_back(&capture(array[i]));
    return dispatch_sequence(variant, elements, all_variants);
}

}  // namespace

// Every refusal from this file carries this prefix, except output type errors.
std::string syntax_error(std::string_view message) { return fmt::format("Syntax error: {}", message); }

std::string output_type_error(const rhai::Value& value, std::string_view expected) {
    // Names the engine's type for the value, not describe's wording.
    return fmt::format("Output type incorrect: {} (expecting {})", rhai::type_name(value), expected);
}

// One name gives `a`, two give `a` or `b`, three or more give one of `a`, `b`, `c`.
std::string name_list(const std::vector<std::string_view>& names) {
    if (names.size() == 1) return fmt::format("`{}`", names[0]);
    if (names.size() == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
    std::string text = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i != 0) text += ", ";
        text += fmt::format("`{}`", names[i]);
    }
    return text;
}

// The phrase a message uses for a value: scalars with their value, floats through the JSON
// writer's number formatting, characters encoded as UTF-8, text through the engine's quoting,
// containers by kind only, and other types by the engine's type name.
std::string describe(const rhai::Value& value) {
    const Value flat = value.flatten();
    switch (flat.type()) {
    case Type::Unit: return "unit value";
    case Type::Bool: return fmt::format("boolean `{}`", flat.as_bool());
    case Type::Int: return fmt::format("integer `{}`", flat.as_int());
    case Type::Float: return fmt::format("floating point `{}`", core::json::format_double(flat.as_float()));
    case Type::Char: {
        std::string text;
        rhai::append_utf8(text, flat.as_char());
        return fmt::format("character `{}`", text);
    }
    case Type::String: return fmt::format("string {}", rhai::quote_string(flat.as_string()));
    case Type::Array: return "sequence";
    case Type::Map: return "map";
    case Type::Blob: return "byte array";
    default: return std::string(rhai::type_name(flat));
    }
}

ScriptEffectKind read_effect_kind(const rhai::Value& value) {
    const Value flat = value.flatten();
    // refuse never returns, so the lambda's only return type is the effect kind at the matching
    // position.
    const auto by_name = [](std::string_view name) {
        for (std::size_t i = 0; i < script_effect_kind_names.size(); ++i) {
            if (script_effect_kind_names[i] == name) return static_cast<ScriptEffectKind>(i);
        }
        refuse(fmt::format("unknown variant `{}`, expected {}", name, name_list(names_of(script_effect_kind_names))));
    };
    if (flat.is_string()) return by_name(flat.as_string());
    // The map form needs exactly one key, the kind's name, whose value is unit or an empty map; a
    // map with two keys fails as "invalid value: map, expected map with a single key".
    if (flat.is_map()) {
        const rhai::Map& map = flat.as_map();
        if (map.size() != 1) out_of_range("map", "map with a single key");
        const auto& [name, inner] = *map.begin();
        const Value content = inner.flatten();
        // The name is checked before the value, so an unknown name is the error reported even when
        // the value is wrong as well.
        const ScriptEffectKind kind = by_name(name);
        if (!content.is_unit() && !(content.is_map() && content.as_map().empty())) wrong_kind(content, "unit");
        return kind;
    }
    // Any other kind, an integer included, is refused as neither text nor map.
    wrong_kind(flat, "string or map");
}

Command read_command(const rhai::Value& value) {
    const Value flat = value.flatten();
    switch (flat.type()) {
    case Type::Map: return read_map(flat.as_map());
    case Type::Array: return read_sequence(flat.as_array());
    // These kinds are output type errors naming Command; other kinds without a data form fall to
    // the default message.
    case Type::FnPtr:
    case Type::Range:
    case Type::RangeInclusive:
    case Type::Iterator: throw core::Error(output_type_error(flat, "Command"));
    case Type::Char: {
        // At this level a character reads as a one-character text.
        std::string text;
        rhai::append_utf8(text, flat.as_char());
        wrong_kind(Value::string(text), "internally tagged enum Command");
    }
    // Numbers, text and every other kind not handled above are refused as not being a Command.
    default: wrong_kind(flat, "internally tagged enum Command");
    }
}

std::vector<Command> read_commands(const rhai::Value& value) {
    const Value flat = value.flatten();
    // Only an array is accepted at the top; elements are read in order and the first failure
    // throws, so no partial list is ever returned.
    if (!flat.is_array()) throw core::Error(output_type_error(flat, "array"));
    std::vector<Command> commands;
    commands.reserve(flat.as_array().size());
    for (const Value& element : flat.as_array()) commands.push_back(read_command(element));
    return commands;
}

}  // namespace modding
