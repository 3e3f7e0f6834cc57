#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The option scan: names match whole arguments byte for byte, anywhere in the
// list, values of other options included; no abbreviations, no "=" forms.
namespace morvay_vesk {

class Arguments {
public:
    // The process arguments after the program name; they must outlive this.
    explicit Arguments(std::span<const std::string> arguments) : arguments_(arguments) {}

    // Whether any argument equals `name`.
    bool flag(std::string_view name) const;
    // The argument after the first one equal to `name`; none when there is no
    // such argument or the first one is the last (a later one is not looked for).
    std::optional<std::string_view> value(std::string_view name) const;

private:
    std::span<const std::string> arguments_;
};

// The pieces of a comma list, in order, empty pieces dropped, not trimmed,
// duplicates kept.
std::vector<std::string> comma_list(std::string_view text);

}  // namespace morvay_vesk
