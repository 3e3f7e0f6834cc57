#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/json_value.hpp"

namespace core::json {
class Writer;
}

// A small JSON Schema (draft-07) document model and writer. A schema is a
// typed set of keywords; whatever order they are filled in, the writer emits
// them in one fixed order, so every published document reads the same way:
// "$schema", "title", "description", "default", "type", "format", "enum",
// "allOf", "anyOf", "oneOf", "maximum", "minimum", "items", "maxItems",
// "minItems", "required", "properties", "additionalProperties", "$ref",
// "definitions". Named types become shared definitions, each built once per
// document by a Generator and referred to by "$ref".
namespace core::json_schema {

// The meta-schema URI that every root document names.
inline constexpr std::string_view draft07_uri = "http://json-schema.org/draft-07/schema#";

// A single owned value with deep copies: lets Schema hold itself.
template <typename T>
class Box {
public:
    Box(T value) : ptr_(std::make_unique<T>(std::move(value))) {}
    Box(const Box& other) : ptr_(std::make_unique<T>(*other.ptr_)) {}
    Box(Box&&) noexcept = default;
    Box& operator=(const Box& other) { ptr_ = std::make_unique<T>(*other.ptr_); return *this; }
    Box& operator=(Box&&) noexcept = default;
    ~Box() = default;

    T& operator*() { return *ptr_; }
    const T& operator*() const { return *ptr_; }
    T* operator->() { return ptr_.get(); }
    const T* operator->() const { return ptr_.get(); }

private:
    std::unique_ptr<T> ptr_;
};

struct Property;

// One schema object. Empty members are left out of the written form.
struct Schema {
    std::optional<std::string> title;
    std::optional<std::string> description;
    std::optional<json::Value> default_value;
    // One name is written as a string, several as an array ("null" last by convention).
    std::vector<std::string> type;
    std::optional<std::string> format;
    std::vector<json::Value> enumeration;
    std::vector<Schema> all_of;
    std::vector<Schema> any_of;
    std::vector<Schema> one_of;
    std::optional<double> maximum;
    std::optional<double> minimum;
    std::optional<Box<Schema>> items;
    std::optional<std::uint64_t> max_items;
    std::optional<std::uint64_t> min_items;
    // Written sorted by byte order; left out when empty.
    std::vector<std::string> required;
    // Written sorted by byte order of the names; left out when absent.
    std::optional<std::vector<Property>> properties;
    // false, or the schema of every further member (a map's values).
    std::optional<std::variant<bool, Box<Schema>>> additional_properties;
    // "#/definitions/Name". Beside other keywords it is written inside "allOf".
    std::optional<std::string> ref;
};

struct Property {
    std::string name;
    Schema schema;
};

// --- Field types --------------------------------------------------------

Schema string();
Schema boolean();
Schema int32();
Schema uint32();
Schema uint64();
// An unsigned integer of the machine's word size.
Schema uint_word();
// An array of exactly `count` items.
Schema tuple(Schema item, std::uint64_t count);
Schema array(Schema items);
// A JSON object with arbitrary member names, each value of `values`.
Schema map(Schema values);
// Any JSON value: no keyword at all.
Schema any();
// Whether `schema` restricts values at all (anything beyond title,
// description and default).
bool constrains(const Schema& schema);
// The number of keywords that `schema` sets, each list or object counted once.
std::size_t keyword_count(const Schema& schema);
// Also admits null: "null" joins a typed schema's "type"; anything else
// (a reference, a union) becomes "anyOf" with {"type": "null"}.
Schema nullable(Schema schema);
Schema described(Schema schema, std::string description);
Schema with_default(Schema schema, json::Value value);

// A value of a string enumeration, with an optional description.
struct EnumValue {
    std::string name;
    std::optional<std::string> description;
};
// Without descriptions: "type" string and "enum" of all names in order.
// With some: "oneOf" of that form for the undescribed names (when any), then
// one described single-name alternative per described value, in order.
Schema string_enum(const std::vector<EnumValue>& values);

// --- Records ------------------------------------------------------------

// A member of a record. Required exactly when it is neither optional nor
// given a default on reading.
struct Field {
    std::string name;
    Schema schema;
    bool required = false;

    Field& describe(std::string text);
};
Field required(std::string name, Schema schema);
// Read as absent when left out; no "default" is published.
Field optional(std::string name, Schema schema);
// Takes `value` when left out.
Field defaulted(std::string name, Schema schema, json::Value value);

// An object of exactly these fields: "type" object, "required", "properties"
// and "additionalProperties" false.
Schema record(std::vector<Field> fields);

// --- Definitions and documents -----------------------------------------

class Generator;

// A named type published once per document under "definitions".
struct Definition {
    std::string_view name;
    Schema (*build)(Generator&);
};

// Collects the definitions of one document.
class Generator {
public:
    // The reference to `definition`. Its piece is built the first time only;
    // a type met again while its own piece is being built is only referred to.
    Schema reference(const Definition& definition);

    // Completed definitions by name.
    const std::map<std::string, Schema>& definitions() const { return done_; }

private:
    std::map<std::string, Schema> done_;
    std::vector<std::string> building_;
};

// A root document: the root type's piece with its title, and the pieces of
// every type it refers to.
struct Document {
    Schema root;
    std::map<std::string, Schema> definitions;
};

// Builds the root document of `definition` with a fresh generator, so that
// it holds exactly the definitions it needs.
Document root_document(const Definition& definition);

// Writes a schema object, or a whole document, as the next value of `out`
// (compact or pretty as the writer is set).
void write_schema(json::Writer& out, const Schema& schema);
void write_document(json::Writer& out, const Document& document);

// Two-space indented JSON without a final newline.
std::string to_pretty(const Document& document);
std::string to_pretty(const Schema& schema);

}  // namespace core::json_schema
