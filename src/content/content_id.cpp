/*
 * Checks id text against the namespace:name rules. make and validate throw the first broken rule
 * as core::Error, and is_valid only reports it. The part accessors split the text at its first
 * colon.
 */
#include "content/content_id.hpp"

#include "core/error.hpp"

namespace content {
namespace {

// Only lowercase ASCII letters, digits and _ - / . : pass, so "Base:X" fails on its capitals.
constexpr bool allowed_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '/' ||
           c == '.' || c == ':';
}

// Empty when valid, else the message of the first rule the text breaks.
std::string problem(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) return "content IDs require namespace:name";
    const auto name = text.substr(colon + 1);
    // Needs text before and after the colon and no second colon: "a:b" passes, while ":b", "a:"
    // and "a:b:c" fail.
    const bool parts_ok = colon != 0 && !name.empty() && name.find(':') == std::string_view::npos;
    bool chars_ok = text.size() <= ContentId::max_length;
    for (char c : text) chars_ok = chars_ok && allowed_char(c);
    if (!parts_ok || !chars_ok) return fmt::format("invalid content ID {}", text);
    return {};
}

}  // namespace

ContentId ContentId::make(std::string_view text) {
    ContentId id{std::string(text)};
    id.validate();
    return id;
}

void ContentId::validate() const {
    if (auto message = problem(text_); !message.empty()) throw core::Error(std::move(message));
}

bool ContentId::is_valid() const noexcept { return problem(text_).empty(); }

std::string_view ContentId::namespace_name() const noexcept {
    return std::string_view(text_).substr(0, text_.find(':'));
}

std::string_view ContentId::name() const noexcept {
    const auto colon = text_.find(':');
    // Without this check, npos + 1 would wrap to 0 and the whole text would come back as the name.
    return colon == std::string::npos ? std::string_view() : std::string_view(text_).substr(colon + 1);
}

}  // namespace content
