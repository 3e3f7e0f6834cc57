/*
 * Implements both forms of Payload: inline entries (at most eight scalars, whose one text lives in
 * text_) and a JSON value. add_other converts the inline entries to JSON when they run out of room
 * or a second text arrives. Every reader checks json_ first and otherwise searches or sorts the
 * inline entries.
 */
#include "simulation/payload.hpp"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace simulation {

namespace {

// Builds a JSON value from whichever alternative the scalar holds.
core::json::Value json_of(const Payload::Scalar& scalar) {
    return std::visit([](auto value) { return core::json::Value(value); }, scalar);
}

}  // namespace

Payload::Payload(std::initializer_list<Field> fields) {
    for (const Field& field : fields) add(field);
}

Payload::Payload(core::json::Value json) : json_(std::move(json)) {}

void Payload::add_other(const Field& field) {
    // Once the payload is JSON, entries go straight into its object, and a value that is no object
    // takes none.
    if (json_) {
        if (auto* object = json_->get_if<core::json::Object>()) {
            object->emplace(std::string(field.key.text()), json_of(field.value));
        }
        return;
    }
    const bool text = std::holds_alternative<std::string_view>(field.value);
    // All Text entries share text_, so only one can be held. A ninth entry or a second text turns
    // the held entries into JSON and clears the inline state. The field is then added again, and
    // add routes it to the JSON branch.
    if (size_ == capacity || (text && has_text_)) {
        json_ = to_json();
        size_ = 0;
        has_text_ = false;
        text_.clear();
        add(field);
        return;
    }
    Entry& entry = entries_[size_++];
    entry.key = field.key.text();
    entry.value = std::visit(
        [this](auto value) -> decltype(Entry::value) {
            // The text is copied into text_, and the entry keeps only the marker.
            if constexpr (std::is_same_v<decltype(value), std::string_view>) {
                text_ = value;
                has_text_ = true;
                return Text{};
            } else {
                return value;
            }
        },
        field.value);
}

Payload::Order Payload::key_order() const {
    // An insertion sort that keeps the earlier of equal keys and drops the later.
    Order order;
    // For example, with keys b, a, b added: b gives [0], and a is inserted before it, giving
    // [1,0]. The second b stops after the first b, equals it and is skipped.
    for (std::size_t i = 0; i < size_; ++i) {
        const std::string_view key = entries_[i].key;
        std::size_t at = order.size;
        while (at > 0 && key < entries_[order.at[at - 1]].key) --at;
        if (at > 0 && key == entries_[order.at[at - 1]].key) continue;
        // Shifts the later indices right by one to open slot at.
        std::copy_backward(order.at.begin() + at, order.at.begin() + order.size, order.at.begin() + order.size + 1);
        order.at[at] = static_cast<std::uint8_t>(i);
        ++order.size;
    }
    return order;
}

core::json::Value Payload::value_of(const Entry& entry) const {
    return std::visit(
        [this](auto value) {
            if constexpr (std::is_same_v<decltype(value), Text>) {
                return core::json::Value(text_);
            } else {
                return core::json::Value(value);
            }
        },
        entry.value);
}

Payload::Scalar Payload::scalar_of(const Entry& entry) const {
    return std::visit(
        [this](auto value) -> Scalar {
            if constexpr (std::is_same_v<decltype(value), Text>) {
                return std::string_view(text_);
            } else {
                return value;
            }
        },
        entry.value);
}

std::optional<core::json::Value> Payload::find(std::string_view key) const {
    if (json_) {
        const core::json::Value* found = json_->find(key);
        return found ? std::optional<core::json::Value>(*found) : std::nullopt;
    }
    const Entry* const end = entries_.data() + size_;
    // A linear search in the order added finds the first of any repeated key, which is the same
    // entry key_order keeps.
    const Entry* const found = std::find_if(entries_.data(), end, [key](const Entry& entry) { return entry.key == key; });
    return found != end ? std::optional<core::json::Value>(value_of(*found)) : std::nullopt;
}

std::optional<std::uint64_t> Payload::find_u64(std::string_view key) const {
    if (json_) {
        const core::json::Value* found = json_->find(key);
        return found != nullptr ? found->as_u64() : std::nullopt;
    }
    const Entry* const end = entries_.data() + size_;
    const Entry* const found = std::find_if(entries_.data(), end, [key](const Entry& entry) { return entry.key == key; });
    if (found == end) return std::nullopt;
    if (const auto* u = std::get_if<std::uint64_t>(&found->value)) return *u;
    // A signed value counts only when it is non-negative. Flags and text give none.
    if (const auto* i = std::get_if<std::int64_t>(&found->value); i != nullptr && *i >= 0) {
        return static_cast<std::uint64_t>(*i);
    }
    return std::nullopt;
}

core::json::Value Payload::to_json() const {
    if (json_) return *json_;
    core::json::Object object;
    for_each([&object](std::string_view key, core::json::Value value) {
        // for_each visits keys in ascending order, so each entry belongs at the end.
        object.emplace_hint(object.end(), std::string(key), std::move(value));
    });
    return core::json::Value(std::move(object));
}

}  // namespace simulation
