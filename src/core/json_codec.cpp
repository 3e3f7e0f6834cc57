/*
 * Reads an enumeration's variant name in either of two shapes and returns its index. It also
 * supplies the expectation text used in fixed-length array refusals.
 */
#include "core/json_codec.hpp"

#include <fmt/format.h>

namespace core::json {

namespace {

std::size_t variant_index(Reader& reader, std::string_view name, std::span<const std::string_view> names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return i;
    }
    reader.fail(unknown_variant(name, names));
}

}  // namespace

std::size_t read_variant_name(Reader& reader, std::span<const std::string_view> names) {
    std::string name;
    switch (reader.peek()) {
        case Reader::Next::String:
            reader.read_string(name);
            return variant_index(reader, name, names);
        case Reader::Next::Object: {
            // Object form: the single key names the variant, its value must be null, and the
            // closing brace must follow at once. With names "air", "ground", "all", the input
            // {"ground": null} gives index 1.
            reader.begin_object({});
            if (!reader.next_key(name)) reader.fail_at_next("expected value");
            std::size_t index = variant_index(reader, name, names);
            reader.read_null();
            int next = reader.peek_byte();
            if (next == '}') {
                reader.end_object();
                return index;
            }
            // A second key or a missing brace is refused here; a negative peek_byte means the
            // input ended.
            reader.fail(next < 0 ? "EOF while parsing an object" : "expected value");
        }
        case Reader::Next::End: reader.fail_at_next("EOF while parsing a value");
        default: reader.fail_at_next("expected value");
    }
}

std::string tuple_expectation(std::size_t size) { return fmt::format("a tuple of size {}", size); }
std::string array_expectation(std::size_t size) { return fmt::format("an array of length {}", size); }

}  // namespace core::json
