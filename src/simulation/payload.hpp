#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/json_value.hpp"

namespace simulation {

// The payload of a hook event: a JSON object. The rules queue events for
// every enemy on every tick, and most are dropped unseen, so their payloads
// keep a few scalar entries inline, under keys fixed at compile time, in the
// order given: making one takes no allocation per key and no key comparison.
// Readers see the entries in key byte order. A payload made from JSON
// (World::queue with a value, as tests and the host do) keeps that value as
// it is.
class Payload {
public:
    // An inline entry's key. Only compile-time text is accepted, so the
    // payload may keep a view of it.
    class Key {
    public:
        template <std::size_t N>
        consteval Key(const char (&text)[N]) : text_(text, N - 1) {}
        std::string_view text() const { return text_; }

    private:
        std::string_view text_;
    };

    // An entry as it is handed in; a text (a content id) is copied.
    using Scalar = std::variant<std::int64_t, std::uint64_t, bool, std::string_view>;
    struct Field {
        Key key;
        Scalar value;
    };

    // The empty object.
    Payload() = default;
    // An object of these entries; of two with one key the first counts, as in
    // a JSON object literal.
    Payload(std::initializer_list<Field> fields);
    // Any JSON value, kept as given: payloads are objects, but the context a
    // script sees starts afresh from anything else. Implicit, so that
    // World::queue takes JSON as it always has.
    Payload(core::json::Value json);

    // Adds an entry; one under a key already taken is ignored, and nothing is
    // added to a JSON payload that is no object.
    void add(const Field& field) {
        // A number or flag with room left, as nearly every entry is, in line.
        if (!json_ && size_ < capacity) {
            Entry& entry = entries_[size_];
            if (const auto* i = std::get_if<std::int64_t>(&field.value)) {
                entry.value = *i;
            } else if (const auto* u = std::get_if<std::uint64_t>(&field.value)) {
                entry.value = *u;
            } else if (const auto* b = std::get_if<bool>(&field.value)) {
                entry.value = *b;
            } else {
                add_other(field);
                return;
            }
            entry.key = field.key.text();
            ++size_;
            return;
        }
        add_other(field);
    }

    // A copy of the value under `key`; none when absent or when this is no
    // object.
    std::optional<core::json::Value> find(std::string_view key) const;
    // The value under `key` as find(key)->as_u64() gives it, without making
    // the JSON value.
    std::optional<std::uint64_t> find_u64(std::string_view key) const;

    // The JSON value: the inline entries as an object with the same integer
    // kinds as given, or the value the payload was made from.
    core::json::Value to_json() const;

    // The value a JSON payload was made from; null for inline entries.
    const core::json::Value* json() const { return json_ ? &*json_ : nullptr; }

    // Calls visit(std::string_view key, const core::json::Value& value) for
    // every entry of the object in key byte order.
    template <typename Visit>
    void for_each(Visit&& visit) const {
        if (json_) {
            if (const auto* object = json_->get_if<core::json::Object>()) {
                for (const auto& [key, value] : *object) visit(std::string_view(key), value);
            }
            return;
        }
        const Order order = key_order();
        for (std::size_t i = 0; i < order.size; ++i) visit(entries_[order.at[i]].key, value_of(entries_[order.at[i]]));
    }

    // Calls visit(std::string_view key, const Scalar& value) for every inline
    // entry in the order added, a repeated key included (the JSON value keeps
    // the first of them), and gives true; gives false without a call for a
    // payload made from JSON. Cheaper than `for_each`, which sorts the keys.
    template <typename Visit>
    bool for_each_added(Visit&& visit) const {
        if (json_) return false;
        for (std::size_t i = 0; i < size_; ++i) visit(entries_[i].key, scalar_of(entries_[i]));
        return true;
    }

    // Compares the JSON value.
    friend bool operator==(const Payload& payload, const core::json::Value& json) { return payload.to_json() == json; }

private:
    // Inline entries and the one text they may hold; a payload that needs
    // more becomes JSON.
    static constexpr std::size_t capacity = 8;
    struct Text {};  // the value is `text_`
    struct Entry {
        std::string_view key;
        std::variant<std::int64_t, std::uint64_t, bool, Text> value;
    };

    // Indices of the entries in key byte order, the first of equal keys only.
    struct Order {
        std::array<std::uint8_t, capacity> at{};
        std::size_t size = 0;
    };
    void add_other(const Field& field);
    Order key_order() const;
    core::json::Value value_of(const Entry& entry) const;
    Scalar scalar_of(const Entry& entry) const;

    std::array<Entry, capacity> entries_{};  // the first `size_`, in the order added
    std::uint8_t size_ = 0;
    bool has_text_ = false;
    std::string text_;
    std::optional<core::json::Value> json_;
};

}  // namespace simulation
