#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "core/json_schema.hpp"

// Schema documents as pretty JSON, keywords in their fixed order.
namespace core::json_schema {

namespace {

void append_escaped(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out += fmt::format("\\u{:04x}", static_cast<unsigned>(static_cast<unsigned char>(c)));
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// Bounds are floating-point numbers in the documents: 0 reads 0.0.
std::string bound_text(double value) {
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15) {
        return fmt::format("{:.1f}", value);
    }
    return fmt::format("{}", value);
}

// Pretty JSON with two-space indentation; empty containers stay on one line.
class Pretty {
public:
    void open(char bracket) {
        out_ += bracket;
        first_.push_back(true);
    }
    void close(char bracket) {
        const bool empty = first_.back();
        first_.pop_back();
        if (!empty) newline();
        out_ += bracket;
    }
    // Starts an array element.
    void element() {
        if (!first_.back()) out_ += ',';
        first_.back() = false;
        newline();
    }
    // Starts an object member; its value follows.
    void key(std::string_view name) {
        element();
        append_escaped(out_, name);
        out_ += ": ";
    }
    void raw(std::string_view text) { out_ += text; }
    void text(std::string_view value) { append_escaped(out_, value); }

    void value(const json::Value& value) {
        if (value.is_null()) {
            raw("null");
        } else if (const bool* b = value.get_if<bool>()) {
            raw(*b ? "true" : "false");
        } else if (const auto* i = value.get_if<std::int64_t>()) {
            raw(fmt::format("{}", *i));
        } else if (const auto* u = value.get_if<std::uint64_t>()) {
            raw(fmt::format("{}", *u));
        } else if (const double* d = value.get_if<double>()) {
            raw(bound_text(*d));
        } else if (const auto* s = value.get_if<std::string>()) {
            text(*s);
        } else if (const auto* array = value.get_if<json::Array>()) {
            open('[');
            for (const json::Value& item : *array) {
                element();
                this->value(item);
            }
            close(']');
        } else if (const auto* object = value.get_if<json::Object>()) {
            open('{');
            for (const auto& [name, member] : *object) {
                key(name);
                this->value(member);
            }
            close('}');
        }
    }

    std::string take() { return std::move(out_); }

private:
    void newline() {
        out_ += '\n';
        out_.append(2 * first_.size(), ' ');
    }

    std::string out_;
    std::vector<bool> first_;
};

void write_schema(Pretty& out, const Schema& schema);

void write_list(Pretty& out, const std::vector<Schema>& schemas) {
    out.open('[');
    for (const Schema& schema : schemas) {
        out.element();
        write_schema(out, schema);
    }
    out.close(']');
}

void write_strings(Pretty& out, const std::vector<std::string>& names) {
    out.open('[');
    for (const std::string& name : names) {
        out.element();
        out.text(name);
    }
    out.close(']');
}

// The keywords of `schema` inside an object that the caller opened.
void write_members(Pretty& out, const Schema& schema) {
    const bool ref_alone = schema.ref.has_value() && keyword_count(schema) == 1;
    if (schema.title) {
        out.key("title");
        out.text(*schema.title);
    }
    if (schema.description) {
        out.key("description");
        out.text(*schema.description);
    }
    if (schema.default_value) {
        out.key("default");
        out.value(*schema.default_value);
    }
    if (schema.type.size() == 1) {
        out.key("type");
        out.text(schema.type.front());
    } else if (!schema.type.empty()) {
        out.key("type");
        write_strings(out, schema.type);
    }
    if (schema.format) {
        out.key("format");
        out.text(*schema.format);
    }
    if (!schema.enumeration.empty()) {
        out.key("enum");
        out.value(json::Value(schema.enumeration));
    }
    // A reference never stands beside other keywords: it moves into "allOf".
    if (schema.ref && !ref_alone) {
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
        out.raw(bound_text(*schema.maximum));
    }
    if (schema.minimum) {
        out.key("minimum");
        out.raw(bound_text(*schema.minimum));
    }
    if (schema.items) {
        out.key("items");
        write_schema(out, **schema.items);
    }
    if (schema.max_items) {
        out.key("maxItems");
        out.raw(fmt::format("{}", *schema.max_items));
    }
    if (schema.min_items) {
        out.key("minItems");
        out.raw(fmt::format("{}", *schema.min_items));
    }
    if (!schema.required.empty()) {
        std::vector<std::string> sorted = schema.required;
        std::sort(sorted.begin(), sorted.end());
        out.key("required");
        write_strings(out, sorted);
    }
    if (schema.properties) {
        std::vector<const Property*> sorted;
        for (const Property& property : *schema.properties) sorted.push_back(&property);
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Property* a, const Property* b) { return a->name < b->name; });
        out.key("properties");
        out.open('{');
        for (const Property* property : sorted) {
            out.key(property->name);
            write_schema(out, property->schema);
        }
        out.close('}');
    }
    if (schema.additional_properties) {
        out.key("additionalProperties");
        if (const bool* allowed = std::get_if<bool>(&*schema.additional_properties)) {
            out.raw(*allowed ? "true" : "false");
        } else {
            write_schema(out, *std::get<Box<Schema>>(*schema.additional_properties));
        }
    }
    if (ref_alone) {
        out.key("$ref");
        out.text(*schema.ref);
    }
}

void write_schema(Pretty& out, const Schema& schema) {
    out.open('{');
    write_members(out, schema);
    out.close('}');
}

}  // namespace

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

std::string to_pretty(const Schema& schema) {
    Pretty out;
    write_schema(out, schema);
    return out.take();
}

std::string to_pretty(const Document& document) {
    Pretty out;
    out.open('{');
    out.key("$schema");
    out.text(draft07_uri);
    write_members(out, document.root);
    if (!document.definitions.empty()) {
        out.key("definitions");
        out.open('{');
        for (const auto& [name, piece] : document.definitions) {
            out.key(name);
            write_schema(out, piece);
        }
        out.close('}');
    }
    out.close('}');
    return out.take();
}

}  // namespace core::json_schema
