/*
 * Writes JSON through one streaming interface of begin/end, key and scalar calls, either as text
 * into a caller's string (compact or pretty) or as a Value tree. A stack of frames tracks the open
 * containers. before_value and key handle separators, indentation and the rule that object members
 * need a key first, throwing Error on misuse. In tree mode each call fills a slot that tree_slot
 * finds in the innermost container. Floating values print as shortest round-trip digits, with ".0"
 * kept on integral values, and strings go through a table-driven escaper.
 */
#include "core/json_writer.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/error.hpp"
#include "core/json_reader.hpp"

namespace core::json {

namespace {

// Lays out the shortest round-trip digits of a finite value: digits d with
// the value d x 10^k, positional while the decimal exponent stays within
// [low, high), else one digit, a point and the rest, "e" and the exponent.
template <typename F>
std::string format_shortest(F value, int high, int low) {
    std::array<char, 64> buffer{};
    // Scientific form gives every value one shape to parse; for example, 1234.5 gives
    // "1.2345e+03".
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                   std::chars_format::scientific);
    std::string_view sci(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    std::string out;
    if (!sci.empty() && sci.front() == '-') {
        out += '-';
        sci.remove_prefix(1);
    }
    // sci is "D[.DDD]e(+|-)XX".
    std::size_t e = sci.find('e');
    std::string digits;
    digits += sci[0];
    // This drops the point, so "1.2345" yields digits "12345". With a single digit, e is 1 and
    // nothing is appended.
    if (e > 1) digits.append(sci.substr(2, e - 2));
    int exponent = 0;
    std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
    // Zero is checked after the sign is copied, so -0.0 prints "-0.0".
    if (value == 0) {
        out += "0.0";
        return out;
    }
    const int length = static_cast<int>(digits.size());
    // value = 0.d1d2... x 10^kk
    const int kk = exponent + 1;
    const int k = kk - length;
    // Trace for 100.0: digits "1", exponent 2, kk 3, k 2, so the result is "1" plus two zeros plus
    // ".0", which gives "100.0".
    if (0 <= k && kk <= high) {
        out += digits;
        out.append(static_cast<std::size_t>(k), '0');
        out += ".0";
    } else if (0 < kk && kk <= high) {
        out.append(digits, 0, static_cast<std::size_t>(kk));
        out += '.';
        out.append(digits, static_cast<std::size_t>(kk));
    } else if (low < kk && kk <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-kk), '0');
        out += digits;
    } else {
        out += digits[0];
        if (length > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'e';
        out += std::to_string(kk - 1);
    }
    return out;
}

constexpr std::array<char, 16> hex_digits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                             '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};

// 0: copy; otherwise the letter of a two-character escape, or 'u'.
constexpr std::array<char, 256> escape_table = [] {
    std::array<char, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[static_cast<std::size_t>(c)] = 'u';
    table['\b'] = 'b';
    table['\t'] = 't';
    table['\n'] = 'n';
    table['\f'] = 'f';
    table['\r'] = 'r';
    table['"'] = '"';
    table['\\'] = '\\';
    return table;
}();

}  // namespace

// Doubles stay positional while kk lies in (-5, 16], floats while it lies in (-6, 13].
std::string format_double(double value) { return format_shortest(value, 16, -5); }
std::string format_float(float value) { return format_shortest(value, 13, -6); }

void append_quoted(std::string& out, std::string_view text) {
    out += '"';
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char escape = escape_table[static_cast<unsigned char>(text[i])];
        if (escape == 0) continue;
        // Each run of bytes that needs no escape is appended in one piece before the escape.
        out.append(text, start, i - start);
        out += '\\';
        out += escape;
        if (escape == 'u') {
            auto byte = static_cast<unsigned char>(text[i]);
            out += "00";
            out += hex_digits[byte >> 4];
            out += hex_digits[byte & 0xF];
        }
        start = i + 1;
    }
    out.append(text, start);
    out += '"';
}

Writer::Writer(std::string& out, Style style) : target_(Target::Text), style_(style), out_(&out) {}

Writer::Writer(Value& target) : target_(Target::Tree), root_(&target) {}

void Writer::newline_indent(std::size_t depth) {
    *out_ += '\n';
    out_->append(depth * 2, ' ');
}

// After a key the value needs no separator, so the flag is just cleared, and at top level nothing
// precedes the value. Otherwise a comma follows any earlier element, and pretty output starts each
// element on its own line indented two spaces per open container.
void Writer::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (frames_.empty()) return;
    Frame& frame = frames_.back();
    if (frame.object) throw Error("JSON writer: object member written without a key");
    if (target_ == Target::Text) {
        if (frame.has_value) *out_ += ',';
        if (style_ == Style::Pretty) newline_indent(frames_.size());
    }
    frame.has_value = true;
}

// Only the innermost container receives new elements, and a parent gets one only after its child
// frame is popped. So the Value pointers held in frames stay valid as vectors grow. A repeated
// object key replaces the earlier member.
Value& Writer::tree_slot() {
    if (frames_.empty()) {
        root_written_ = true;
        return *root_;
    }
    Frame& frame = frames_.back();
    if (frame.object) {
        auto& object = *frame.container->get_if<Object>();
        return object.insert_or_assign(std::move(pending_key_), Value{}).first->second;
    }
    return frame.container->get_if<Array>()->emplace_back();
}

void Writer::tree_scalar(Value value) {
    before_value();
    tree_slot() = std::move(value);
}

void Writer::null() {
    if (target_ == Target::Tree) return tree_scalar(Value{});
    before_value();
    *out_ += "null";
}

void Writer::boolean(bool value) {
    if (target_ == Target::Tree) return tree_scalar(Value{value});
    before_value();
    *out_ += value ? "true" : "false";
}

void Writer::signed_integer(std::int64_t value) {
    if (target_ == Target::Tree) return tree_scalar(Value{value});
    before_value();
    std::array<char, 24> buffer{};
    auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
    out_->append(buffer.data(), end);
}

void Writer::unsigned_integer(std::uint64_t value) {
    if (target_ == Target::Tree) return tree_scalar(Value{value});
    before_value();
    std::array<char, 24> buffer{};
    auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
    out_->append(buffer.data(), end);
}

void Writer::number(double value) {
    // JSON has no NaN or infinity, so non-finite numbers become null in both modes.
    if (target_ == Target::Tree) return tree_scalar(std::isfinite(value) ? Value{value} : Value{});
    before_value();
    *out_ += std::isfinite(value) ? format_double(value) : "null";
}

void Writer::number(float value) {
    if (target_ == Target::Tree) {
        return tree_scalar(std::isfinite(value) ? Value{static_cast<double>(value)} : Value{});
    }
    before_value();
    *out_ += std::isfinite(value) ? format_float(value) : "null";
}

void Writer::string(std::string_view text) {
    if (target_ == Target::Tree) return tree_scalar(Value{std::string(text)});
    before_value();
    append_quoted(*out_, text);
}

void Writer::begin_object() {
    before_value();
    if (target_ == Target::Tree) {
        Value& slot = tree_slot();
        slot = Object{};
        frames_.push_back({true, false, &slot});
        return;
    }
    *out_ += '{';
    frames_.push_back({true, false, nullptr});
}

// Rejects a key outside an object or directly after another key. The comma goes before the key,
// and setting after_key_ makes the following value add none.
void Writer::key(std::string_view key) {
    if (frames_.empty() || !frames_.back().object || after_key_) {
        throw Error("JSON writer: key outside an object");
    }
    Frame& frame = frames_.back();
    if (target_ == Target::Tree) {
        pending_key_.assign(key);
    } else {
        if (frame.has_value) *out_ += ',';
        if (style_ == Style::Pretty) newline_indent(frames_.size());
        append_quoted(*out_, key);
        *out_ += style_ == Style::Pretty ? ": " : ":";
    }
    frame.has_value = true;
    after_key_ = true;
}

// A key still waiting for its value is an error. In pretty mode the closing brace goes on its own
// line at the parent's depth only when the object had members, so an empty object prints "{}".
void Writer::end_object() {
    if (frames_.empty() || !frames_.back().object || after_key_) {
        throw Error("JSON writer: unbalanced end of object");
    }
    Frame frame = frames_.back();
    frames_.pop_back();
    if (target_ == Target::Text) {
        if (style_ == Style::Pretty && frame.has_value) newline_indent(frames_.size());
        *out_ += '}';
    }
}

void Writer::begin_array() {
    before_value();
    if (target_ == Target::Tree) {
        Value& slot = tree_slot();
        slot = Array{};
        frames_.push_back({false, false, &slot});
        return;
    }
    *out_ += '[';
    frames_.push_back({false, false, nullptr});
}

void Writer::end_array() {
    if (frames_.empty() || frames_.back().object) throw Error("JSON writer: unbalanced end of array");
    Frame frame = frames_.back();
    frames_.pop_back();
    if (target_ == Target::Text) {
        if (style_ == Style::Pretty && frame.has_value) newline_indent(frames_.size());
        *out_ += ']';
    }
}

void Writer::value(const Value& value) {
    // Cases follow the order of Storage's alternatives, and object members come out in the map's
    // byte order.
    switch (value.data.index()) {
        case 0: null(); break;
        case 1: boolean(*value.get_if<bool>()); break;
        case 2: signed_integer(*value.get_if<std::int64_t>()); break;
        case 3: unsigned_integer(*value.get_if<std::uint64_t>()); break;
        case 4: number(*value.get_if<double>()); break;
        case 5: string(*value.get_if<std::string>()); break;
        case 6:
            begin_array();
            for (const Value& element : *value.get_if<Array>()) this->value(element);
            end_array();
            break;
        default:
            begin_object();
            for (const auto& [name, member] : *value.get_if<Object>()) {
                key(name);
                this->value(member);
            }
            end_object();
    }
}

void Writer::raw(std::string_view json_text) {
    // Text mode appends the given text as is, while tree mode parses it so that the tree holds
    // real values.
    if (target_ == Target::Tree) return tree_scalar(parse(json_text));
    before_value();
    *out_ += json_text;
}

}  // namespace core::json
