#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

// Writing TOML documents in a fixed key order, one record field at a time:
//
//   hd_mode = false
//   enabled_mods = [
//       "first",
//       "second",
//   ]
//
//   [bindings]
//   fire = "Left Ctrl"
//
// Strings are basic strings with escapes; keys are bare where TOML allows it.
// An array of two or more elements takes one line per element; an empty array
// or one of a single element stays on one line. Text that is not UTF-8 and
// integers beyond TOML's signed 64-bit range are refused with a core::Error
// naming the key, so every document written reads back as written.
namespace core::toml {

// A basic string: quotes, backslashes and control characters escaped.
// Refuses text that is not UTF-8.
std::string quote_string(std::string_view text);

// The key bare when it is made of A-Z, a-z, 0-9, "_" and "-" only, else as a
// basic string ("" for the empty key).
std::string quote_key(std::string_view key);

class Writer {
public:
    void boolean(std::string_view key, bool value);

    template <std::integral I>
        requires(!std::same_as<I, bool>)
    void integer(std::string_view key, I value) {
        if constexpr (std::is_signed_v<I>) {
            signed_integer(key, static_cast<std::int64_t>(value));
        } else {
            unsigned_integer(key, static_cast<std::uint64_t>(value));
        }
    }

    void string(std::string_view key, std::string_view value);
    void string_array(std::string_view key, std::span<const std::string> items);

    // Starts the table at `path` (a header after a blank line); the keys
    // written next belong to it.
    void table(std::span<const std::string_view> path);
    void table(std::string_view key) { table(std::span<const std::string_view>(&key, 1)); }

    // A table of string values (its keys in byte order) under its own header.
    void string_table(std::string_view key, const std::map<std::string, std::string>& entries);

    const std::string& text() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    void signed_integer(std::string_view key, std::int64_t value);
    void unsigned_integer(std::string_view key, std::uint64_t value);
    void begin_line(std::string_view key);
    std::string string_value(std::string_view key, std::string_view value) const;

    std::string out_;
    std::string table_;  // the current table's path, for naming keys in errors
};

}  // namespace core::toml
