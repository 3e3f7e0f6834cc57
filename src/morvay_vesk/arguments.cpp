/*
 * Answers option queries by linear scans of the whole argument list and splits comma lists. flag
 * and value use the same exact-match std::find, so value reads only the argument after the first
 * match.
 */
#include "morvay_vesk/arguments.hpp"

#include <algorithm>

namespace morvay_vesk {

bool Arguments::flag(std::string_view name) const {
    return std::find(arguments_.begin(), arguments_.end(), name) != arguments_.end();
}

std::optional<std::string_view> Arguments::value(std::string_view name) const {
    const auto first = std::find(arguments_.begin(), arguments_.end(), name);
    // A name that is the last argument gives no value, even when an earlier copy of it was a value
    // itself.
    if (first == arguments_.end() || std::next(first) == arguments_.end()) return std::nullopt;
    return std::string_view(*std::next(first));
}

std::vector<std::string> comma_list(std::string_view text) {
    std::vector<std::string> pieces;
    while (true) {
        const auto comma = text.find(',');
        const std::string_view piece = text.substr(0, comma);
        if (!piece.empty()) pieces.emplace_back(piece);
        // Example: "a,,b," yields "a", drops the empty piece between the commas, yields "b", then
        // drops the empty tail at npos; an empty text returns no pieces.
        if (comma == std::string_view::npos) return pieces;
        text.remove_prefix(comma + 1);
    }
}

}  // namespace morvay_vesk
