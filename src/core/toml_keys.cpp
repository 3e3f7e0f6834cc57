/*
 * Finds which top-level key/value pair of a TOML text covers a given line, so that a parser
 * refusal can be tied to a key. A single forward Scanner keeps a byte cursor and a line counter
 * that starts at 1. pair_at remembers the key parts of the latest table header, reads each pair's
 * dotted key after them, then skips the value across strings, comments and brackets to learn the
 * pair's last line. The scan returns the first pair whose span holds the wanted line. pair_at_line
 * builds a fresh Scanner for each call, because the cursor only moves forward.
 */
#include "core/toml_keys.hpp"

namespace core::toml {

namespace {

bool is_bare_key_byte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Walks the text once; never fails, since the text is one the parser refused.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    std::optional<PairLines> pair_at(std::uint32_t wanted) {
        std::vector<std::string> table;
        while (!at_end()) {
            skip_blanks();
            if (at_end()) break;
            const char c = text_[at_];
            if (c == '\n') {
                take_newline();
            } else if (c == '#') {
                skip_to_line_end();
            } else if (c == '[') {
                ++at_;
                // `[[x]]` headers are read like `[x]`, and the closing brackets are left for
                // skip_to_line_end.
                if (!at_end() && text_[at_] == '[') ++at_;
                table.clear();
                read_key(table);
                skip_to_line_end();
            } else {
                PairLines pair;
                pair.key = table;
                pair.first_line = line_;
                // read_key appends to a copy of the header parts, so a size above the header's
                // shows that the line itself held a key.
                const bool keyed = read_key(pair.key) && pair.key.size() > table.size();
                skip_blanks();
                // A line that is not `key =` is skipped to its end rather than refused.
                if (!keyed || at_end() || text_[at_] != '=') {
                    skip_to_line_end();
                    continue;
                }
                ++at_;
                skip_value();
                pair.last_line = line_;
                if (wanted >= pair.first_line && wanted <= pair.last_line) return pair;
            }
            // Once the counter is past the wanted line, no later pair can cover it.
            if (line_ > wanted) break;
        }
        return std::nullopt;
    }

private:
    bool at_end() const { return at_ >= text_.size(); }
    bool ahead(std::string_view s) const { return text_.substr(at_).starts_with(s); }

    void take_newline() {
        ++at_;
        ++line_;
    }

    void skip_blanks() {
        while (!at_end() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r')) ++at_;
    }

    void skip_to_line_end() {
        while (!at_end() && text_[at_] != '\n') ++at_;
    }

    // Dotted key parts, bare or quoted, appended to `parts`; false when no
    // part could be read.
    bool read_key(std::vector<std::string>& parts) {
        bool any = false;
        for (;;) {
            skip_blanks();
            if (at_end()) return any;
            std::string part;
            const char c = text_[at_];
            if (c == '"' || c == '\'') {
                ++at_;
                while (!at_end() && text_[at_] != c && text_[at_] != '\n') {
                    // In double-quoted keys, a backslash is copied together with the byte after
                    // it, so `\"` does not end the part; escapes are kept as written, not decoded.
                    if (c == '"' && text_[at_] == '\\' && at_ + 1 < text_.size() && text_[at_ + 1] != '\n') {
                        part += text_[at_++];
                    }
                    part += text_[at_++];
                }
                if (!at_end() && text_[at_] == c) ++at_;
            } else {
                while (!at_end() && is_bare_key_byte(text_[at_])) part += text_[at_++];
                // A byte that cannot start a bare key ends the key, so `= 1` with nothing before
                // it reads no part.
                if (part.empty()) return any;
            }
            parts.push_back(std::move(part));
            any = true;
            skip_blanks();
            if (at_end() || text_[at_] != '.') return any;
            ++at_;
        }
    }

    // A string starting at the quote under the cursor, to its end.
    void skip_string() {
        const char quote = text_[at_];
        const std::string triple(3, quote);
        const bool multiline = ahead(triple);
        at_ += multiline ? 3 : 1;
        while (!at_end()) {
            const char c = text_[at_];
            if (multiline && ahead(triple)) {
                at_ += 3;
                while (!at_end() && text_[at_] == quote) ++at_;  // up to two quotes may end the content
                return;
            }
            if (!multiline && c == quote) {
                ++at_;
                return;
            }
            if (c == '\n') {
                // A single-line string stops before the newline, leaving it for skip_value, which
                // ends the value there.
                if (!multiline) return;
                take_newline();
                continue;
            }
            // Literal strings take no escapes. A backslash before a newline is not skipped, so
            // take_newline still counts that line.
            if (c == '\\' && quote == '"' && at_ + 1 < text_.size() && text_[at_ + 1] != '\n') ++at_;
            ++at_;
        }
    }

    // A value to the end of its last line: strings, comments and nested
    // arrays and inline tables may span lines.
    void skip_value() {
        int depth = 0;
        while (!at_end()) {
            const char c = text_[at_];
            if (c == '\n') {
                if (depth == 0) return;
                take_newline();
            } else if (c == '#') {
                skip_to_line_end();
            } else if (c == '"' || c == '\'') {
                skip_string();
            } else {
                if (c == '[' || c == '{') ++depth;
                if ((c == ']' || c == '}') && depth > 0) --depth;
                ++at_;
            }
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::uint32_t line_ = 1;
};

}  // namespace

std::optional<PairLines> pair_at_line(std::string_view text, std::uint32_t line) { return Scanner(text).pair_at(line); }

}  // namespace core::toml
