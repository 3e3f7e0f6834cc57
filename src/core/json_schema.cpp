/*
 * Builds Schema values from small pieces: scalar types, arrays, maps, enums, records and nullable
 * wrappers. Each returns a fresh Schema that the caller can wrap further. Records take Fields made
 * by required, optional or defaulted, and each field's flag decides whether its name joins
 * "required". Named types go through a Generator, which builds each Definition's piece once, keeps
 * it and hands back only a "$ref". root_document uses one fresh Generator per document, so the
 * definitions collected are exactly those the root reaches.
 */
#include "core/json_schema.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

namespace core::json_schema {

namespace {

Schema typed(std::string type) {
    Schema schema;
    schema.type.push_back(std::move(type));
    return schema;
}

// Unsigned formats get a minimum of 0, so uint32 publishes "minimum": 0 while int32 carries no
// bound.
Schema integer(std::string format, bool non_negative) {
    Schema schema = typed("integer");
    schema.format = std::move(format);
    if (non_negative) schema.minimum = 0.0;
    return schema;
}

Schema reference_to(std::string_view name) {
    Schema schema;
    schema.ref = fmt::format("#/definitions/{}", name);
    return schema;
}

}  // namespace

// Title, description and default do not limit which values are valid, so a schema constrains only
// when it sets some other keyword. For example, a schema with just a description counts 1 keyword
// against 1 metadata entry and yields false.
bool constrains(const Schema& schema) {
    const std::size_t metadata = (schema.title ? 1 : 0) + (schema.description ? 1 : 0) +
                                 (schema.default_value ? 1 : 0);
    return keyword_count(schema) > metadata;
}

Schema string() { return typed("string"); }
Schema boolean() { return typed("boolean"); }
Schema int32() { return integer("int32", false); }
Schema uint32() { return integer("uint32", true); }
Schema uint64() { return integer("uint64", true); }
Schema uint_word() { return integer("uint", true); }

// Equal min and max pin the length: tuple(string(), 3) admits only arrays of exactly 3 strings.
Schema tuple(Schema item, std::uint64_t count) {
    Schema schema = array(std::move(item));
    schema.max_items = count;
    schema.min_items = count;
    return schema;
}

Schema array(Schema items) {
    Schema schema = typed("array");
    schema.items = Box<Schema>(std::move(items));
    return schema;
}

Schema map(Schema values) {
    Schema schema = typed("object");
    schema.additional_properties = Box<Schema>(std::move(values));
    return schema;
}

Schema any() { return Schema{}; }

// "null" is appended at most once, so making a typed schema nullable twice still leaves a single
// "null".
Schema nullable(Schema schema) {
    if (!schema.type.empty()) {
        if (std::find(schema.type.begin(), schema.type.end(), "null") == schema.type.end()) {
            schema.type.push_back("null");
        }
        return schema;
    }
    if (!constrains(schema)) return schema;  // already admits null
    // Metadata stays outside; the union holds the constraint itself.
    Schema result;
    result.title = std::exchange(schema.title, std::nullopt);
    result.description = std::exchange(schema.description, std::nullopt);
    result.default_value = std::exchange(schema.default_value, std::nullopt);
    // For example, a described reference {description, $ref} becomes {description, anyOf: [{$ref},
    // {type: null}]}. The text then sits beside the union rather than inside one branch.
    result.any_of.push_back(std::move(schema));
    result.any_of.push_back(typed("null"));
    return result;
}

Schema described(Schema schema, std::string description) {
    schema.description = std::move(description);
    return schema;
}

Schema with_default(Schema schema, json::Value value) {
    schema.default_value = std::move(value);
    return schema;
}

// Undescribed names share one "enum" alternative, and each described name gets its own single-name
// alternative so its description can sit beside it. For A, described B, and C, the result is oneOf
// [{string, enum [A, C]}, {string, description, enum [B]}]. An empty list returns a plain string
// whose empty enum is left out when written.
Schema string_enum(const std::vector<EnumValue>& values) {
    Schema plain = string();
    std::vector<Schema> described_alternatives;
    for (const EnumValue& value : values) {
        if (value.description.has_value()) {
            Schema one = string();
            one.description = *value.description;
            one.enumeration.emplace_back(value.name);
            described_alternatives.push_back(std::move(one));
        } else {
            plain.enumeration.emplace_back(value.name);
        }
    }
    if (described_alternatives.empty()) return plain;
    Schema schema;
    if (!plain.enumeration.empty()) schema.one_of.push_back(std::move(plain));
    for (Schema& alternative : described_alternatives) schema.one_of.push_back(std::move(alternative));
    return schema;
}

// Returns the field itself so calls chain, as in required("id", string()).describe(text).
Field& Field::describe(std::string text) {
    schema.description = std::move(text);
    return *this;
}

Field required(std::string name, Schema schema) {
    return Field{std::move(name), std::move(schema), true};
}

// The schema is made nullable, so an explicit null passes as well as an absent member.
Field optional(std::string name, Schema schema) {
    return Field{std::move(name), nullable(std::move(schema)), false};
}

Field defaulted(std::string name, Schema schema, json::Value value) {
    return Field{std::move(name), with_default(std::move(schema), std::move(value)), false};
}

Schema record(std::vector<Field> fields) {
    Schema schema = typed("object");
    std::vector<Property> properties;
    for (Field& field : fields) {
        // The name is copied into "required" before the next line moves it into the property.
        if (field.required) schema.required.push_back(field.name);
        properties.push_back(Property{std::move(field.name), std::move(field.schema)});
    }
    schema.properties = std::move(properties);
    schema.additional_properties = false;
    return schema;
}

// building_ is the stack of definitions whose build is still running. A name found on it is not
// built again, so a type that refers to itself gets only its "$ref" and the recursion ends. A
// piece enters done_ only after its build returns, and a name already in done_ is never rebuilt.
Schema Generator::reference(const Definition& definition) {
    std::string name(definition.name);
    const bool known = done_.count(name) != 0 ||
                       std::find(building_.begin(), building_.end(), name) != building_.end();
    if (!known) {
        building_.push_back(name);
        Schema piece = definition.build(*this);
        building_.pop_back();
        done_.emplace(name, std::move(piece));
    }
    return reference_to(name);
}

Document root_document(const Definition& definition) {
    Generator generator;
    // The root is built directly, not through reference, so it lands in root rather than in
    // definitions. If its build refers to its own definition, that name is not on the building
    // stack, so it is built once more as a definition.
    Schema root = definition.build(generator);
    // This is set after building, so it replaces any title the build gave.
    root.title = std::string(definition.name);
    return Document{std::move(root), generator.definitions()};
}

}  // namespace core::json_schema
