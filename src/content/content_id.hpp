#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "core/json_value.hpp"

namespace core::json {
class Reader;
}

namespace content {

// "namespace:name": the name of every definition. Equal and ordered by the
// bytes of the text (std::string compares its chars as unsigned bytes), so
// maps keyed by ids walk in byte order. Readers of JSON take the text
// unchecked; whoever needs a well-formed id calls validate().
class ContentId {
public:
    // Longest valid id text, colon included.
    static constexpr std::size_t max_length = 128;

    ContentId() = default;
    // Unchecked: holds whatever text it is given.
    explicit ContentId(std::string text) : text_(std::move(text)) {}

    // A validated id; throws the validation error.
    static ContentId make(std::string_view text);

    // Throws core::Error "content IDs require namespace:name" or
    // "invalid content ID {}".
    void validate() const;
    bool is_valid() const noexcept;

    const std::string& str() const noexcept { return text_; }
    // The parts before and after the first colon; the whole text and empty
    // when there is none.
    std::string_view namespace_name() const noexcept;
    std::string_view name() const noexcept;

    core::json::Value to_value() const { return core::json::Value(text_); }

    friend bool operator==(const ContentId&, const ContentId&) = default;
    friend std::strong_ordering operator<=>(const ContentId& a, const ContentId& b) noexcept {
        return a.text_.compare(b.text_) <=> 0;
    }

private:
    std::string text_;
};

}  // namespace content

template <>
struct std::hash<content::ContentId> {
    std::size_t operator()(const content::ContentId& id) const noexcept {
        return std::hash<std::string>{}(id.str());
    }
};

// Prints the text; width, fill, alignment and precision apply as to a string.
template <>
struct fmt::formatter<content::ContentId> : fmt::formatter<fmt::string_view> {
    template <typename FormatContext>
    auto format(const content::ContentId& id, FormatContext& ctx) const {
        return fmt::formatter<fmt::string_view>::format(fmt::string_view(id.str()), ctx);
    }
};
