/*
 * Turns Schema trees and Documents into JSON through the Writer, walking nested schemas
 * recursively. Keywords come out in one fixed order however they were set. write_members does the
 * per-keyword work inside an object its caller opened, which lets write_document put "$schema",
 * the root's keywords and "definitions" into one object. keyword_count is shared with the
 * builders, which use it to tell constraints from metadata.
 */
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "core/json_schema.hpp"
#include "core/json_writer.hpp"

// Schema documents through the JSON writer, keywords in their fixed order.
namespace core::json_schema {

namespace {

using json::Writer;

void write_list(Writer& out, const std::vector<Schema>& schemas) {
    out.begin_array();
    for (const Schema& schema : schemas) write_schema(out, schema);
    out.end_array();
}

void write_strings(Writer& out, const std::vector<std::string>& names) {
    out.begin_array();
    for (const std::string& name : names) out.string(name);
    out.end_array();
}

// The keywords of `schema` inside an object that the caller opened.
void write_members(Writer& out, const Schema& schema) {
    // A "$ref" is written bare only when it is the sole keyword. A schema with a ref plus a
    // description counts 2 and takes the allOf path below.
    const bool ref_alone = schema.ref.has_value() && keyword_count(schema) == 1;
    if (schema.title) {
        out.key("title");
        out.string(*schema.title);
    }
    if (schema.description) {
        out.key("description");
        out.string(*schema.description);
    }
    if (schema.default_value) {
        out.key("default");
        out.value(*schema.default_value);
    }
    if (schema.type.size() == 1) {
        out.key("type");
        out.string(schema.type.front());
    } else if (!schema.type.empty()) {
        out.key("type");
        write_strings(out, schema.type);
    }
    if (schema.format) {
        out.key("format");
        out.string(*schema.format);
    }
    if (!schema.enumeration.empty()) {
        out.key("enum");
        out.begin_array();
        for (const json::Value& value : schema.enumeration) out.value(value);
        out.end_array();
    }
    // A reference never stands beside other keywords: it moves into "allOf".
    if (schema.ref && !ref_alone) {
        // The reference becomes the first allOf entry, ahead of the schema's own all_of members.
        // For example, {description, ref, allOf [X]} writes "allOf": [{"$ref": ...}, X].
        Schema moved;
        moved.ref = schema.ref;
        std::vector<Schema> all_of{moved};
        all_of.insert(all_of.end(), schema.all_of.begin(), schema.all_of.end());
        out.key("allOf");
        write_list(out, all_of);
    } else if (!schema.all_of.empty()) {
        out.key("allOf");
        write_list(out, schema.all_of);
    }
    if (!schema.any_of.empty()) {
        out.key("anyOf");
        write_list(out, schema.any_of);
    }
    if (!schema.one_of.empty()) {
        out.key("oneOf");
        write_list(out, schema.one_of);
    }
    if (schema.maximum) {
        out.key("maximum");
        out.number(*schema.maximum);
    }
    if (schema.minimum) {
        out.key("minimum");
        out.number(*schema.minimum);
    }
    if (schema.items) {
        out.key("items");
        write_schema(out, **schema.items);
    }
    if (schema.max_items) {
        out.key("maxItems");
        out.integer(*schema.max_items);
    }
    if (schema.min_items) {
        out.key("minItems");
        out.integer(*schema.min_items);
    }
    if (!schema.required.empty()) {
        // A copy is sorted so the schema itself is unchanged and the output does not depend on the
        // order in which fields were declared.
        std::vector<std::string> sorted = schema.required;
        std::sort(sorted.begin(), sorted.end());
        out.key("required");
        write_strings(out, sorted);
    }
    if (schema.properties) {
        std::vector<const Property*> sorted;
        for (const Property& property : *schema.properties) sorted.push_back(&property);
        // Sorting pointers avoids copying the nested schemas. stable_sort keeps any repeated name
        // in declared order.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Property* a, const Property* b) { return a->name < b->name; });
        out.key("properties");
        out.begin_object();
        for (const Property* property : sorted) {
            out.key(property->name);
            write_schema(out, property->schema);
        }
        out.end_object();
    }
    if (schema.additional_properties) {
        out.key("additionalProperties");
        // This holds either the bool set by record or a boxed value schema set by map.
        if (const bool* allowed = std::get_if<bool>(&*schema.additional_properties)) {
            out.boolean(*allowed);
        } else {
            write_schema(out, *std::get<Box<Schema>>(*schema.additional_properties));
        }
    }
    // It is written last because here it is the only keyword of the object.
    if (ref_alone) {
        out.key("$ref");
        out.string(*schema.ref);
    }
}

}  // namespace

void write_schema(Writer& out, const Schema& schema) {
    out.begin_object();
    write_members(out, schema);
    out.end_object();
}

// Counts the 18 members that hold something, one per keyword. A list counts once whatever its
// size, so three required names still add only 1.
std::size_t keyword_count(const Schema& s) {
    const bool present[] = {
        s.title.has_value(), s.description.has_value(), s.default_value.has_value(), !s.type.empty(),
        s.format.has_value(), !s.enumeration.empty(), !s.all_of.empty(), !s.any_of.empty(),
        !s.one_of.empty(), s.maximum.has_value(), s.minimum.has_value(), s.items.has_value(),
        s.max_items.has_value(), s.min_items.has_value(), !s.required.empty(),
        s.properties.has_value(), s.additional_properties.has_value(), s.ref.has_value(),
    };
    return static_cast<std::size_t>(std::count(std::begin(present), std::end(present), true));
}

// "$schema" comes before the root's keywords and "definitions" after them. Definitions follow
// std::map order, which is byte order of their names, so the output is the same on every run.
void write_document(Writer& out, const Document& document) {
    out.begin_object();
    out.key("$schema");
    out.string(draft07_uri);
    write_members(out, document.root);
    if (!document.definitions.empty()) {
        out.key("definitions");
        out.begin_object();
        for (const auto& [name, piece] : document.definitions) {
            out.key(name);
            write_schema(out, piece);
        }
        out.end_object();
    }
    out.end_object();
}

// The writer appends into text, which is complete once the single top-level value has been
// written.
std::string to_pretty(const Schema& schema) {
    std::string text;
    Writer out(text, json::Style::Pretty);
    write_schema(out, schema);
    return text;
}

std::string to_pretty(const Document& document) {
    std::string text;
    Writer out(text, json::Style::Pretty);
    write_document(out, document);
    return text;
}

}  // namespace core::json_schema
