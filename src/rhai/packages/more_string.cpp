/*
 * Implements the script functions that measure, index, grow, shrink, re-case and compare strings
 * and chars, then registers the search functions from string_search as well. Character positions
 * are turned into byte offsets through char_count, byte_offset_of_char and decode_utf8, so a
 * multi-byte character is always handled whole. Functions that can enlarge a string or an array
 * call require_string_size or require_array_size with the final size before they build it. Several
 * in-place functions skip string_mut() when the text would not change.
 */
#include <array>
#include <cstring>

#include <fmt/compile.h>
#include <fmt/format.h>

#include "core/case_map.hpp"
#include "core/text.hpp"
#include "rhai/packages/packages.hpp"
#include "rhai/packages/support.hpp"
#include "rhai/text.hpp"

// String functions: length, characters by position, growth and shrinking,
// case, trimming. Positions count characters, not bytes.
namespace rhai::packages {
namespace {

const std::string& text(Args args) { return args[0]->as_string(); }
std::string& text_mut(Args args) { return args[0]->string_mut(); }


// `to_string` of any value; byte blobs are read as UTF-8 text.
void append_value(std::string& out, const Value& v) {
    // Blobs are read as UTF-8 through core::utf8_lossy; every other value goes through
    // append_string.
    if (v.is_blob()) {
        const Blob& bytes = v.as_blob();
        out += core::utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } else {
        append_string(out, v);
    }
}

// len counts characters and bytes counts UTF-8 bytes, so "é" gives 1 and 2.
Value len(CallContext&, Args args) { return Value::integer(to_int(char_count(text(args)))); }
Value bytes(CallContext&, Args args) { return Value::integer(to_int(text(args).size())); }
Value is_empty(CallContext&, Args args) { return Value::boolean(text(args).empty()); }

Value to_chars(CallContext& ctx, Args args) {
    const std::string& s = text(args);
    // The array limit is checked with the character count before any element is made.
    require_array_size(ctx, char_count(s));
    Array out;
    // Each decode_utf8 call moves offset past one character, and the loop ends at the byte size.
    for (std::size_t offset = 0; offset < s.size();) out.push_back(Value::character(decode_utf8(s, offset)));
    return Value::array(std::move(out));
}

// Byte span of the character at `index` (negative from the end), if any.
std::optional<std::pair<std::size_t, std::size_t>> char_span(const std::string& s, Int index) {
    // An index that checked_index rejects gives no span, so get returns () and set does nothing.
    const auto at = checked_index(index, char_count(s));
    if (!at) return std::nullopt;
    const std::size_t from = byte_offset_of_char(s, *at);
    std::size_t to = from;
    // Decoding from `from` moves `to` just past the character; for "hé" at index 1 the span is
    // bytes 1 to 3.
    decode_utf8(s, to);
    return std::make_pair(from, to);
}

Value get(CallContext&, Args args) {
    const std::string& s = text(args);
    const auto span = char_span(s, args[1]->as_int());
    if (!span) return Value();
    std::size_t offset = span->first;
    return Value::character(decode_utf8(s, offset));
}

Value set(CallContext&, Args args) {
    const auto span = char_span(text(args), args[1]->as_int());
    // The old character's bytes are replaced by the new character's encoding, so the byte length
    // can change while the character count stays the same.
    if (span) text_mut(args).replace(span->first, span->second - span->first, char_text(args[2]->as_char()));
    return Value();
}

// Pads at the end to `target` characters with whole copies of `padding`
// and, if needed, the start of one more.
void pad_with(CallContext& ctx, Args args, const std::string& padding) {
    const Int target = args[1]->as_int();
    const std::size_t have = char_count(text(args));
    const std::size_t unit = char_count(padding);
    // Returns early for a non-positive target, a string that is already long enough, or an empty
    // padding; the last case also keeps the divisions below from dividing by zero.
    if (target <= 0 || static_cast<std::uint64_t>(target) <= have || unit == 0) return;
    const std::uint64_t missing = static_cast<std::uint64_t>(target) - have;
    const std::uint64_t whole = missing / unit;
    // Padding "abc" to 6 with "xy" gives missing 3, whole 1 and part = byte offset of character 1
    // of "xy" = 1, so the result is "abcxyx".
    const std::size_t part = byte_offset_of_char(padding, static_cast<std::size_t>(missing % unit));
    // Checked before growing: a huge target must not allocate.
    const std::uint64_t most = ~std::uint64_t{0};
    // Both sums stop at the largest uint64 value instead of wrapping, so an oversized request
    // still fails require_string_size.
    const std::uint64_t growth = whole > (most - part) / padding.size() ? most : whole * padding.size() + part;
    require_string_size(ctx, growth > most - text(args).size() ? most : text(args).size() + growth);
    std::string& s = text_mut(args);
    for (std::uint64_t i = 0; i < whole; ++i) s += padding;
    s.append(padding, 0, part);
}

Value pad_char(CallContext& ctx, Args args) {
    pad_with(ctx, args, char_text(args[2]->as_char()));
    return Value();
}
Value pad_string(CallContext& ctx, Args args) {
    // Copied before pad_with writes to the receiver, so the padding stays fixed while the string
    // grows.
    const std::string padding = args[2]->as_string();
    pad_with(ctx, args, padding);
    return Value();
}

Value append(CallContext& ctx, Args args) {
    std::string tail;
    // The appended text is built and measured first, so the limit is checked with the final length
    // before the receiver changes.
    append_value(tail, *args[1]);
    require_string_size(ctx, text(args).size() + tail.size());
    text_mut(args) += tail;
    return Value();
}

Value concat(CallContext& ctx, Args args) {
    if (args[0]->is_string() && args[1]->is_int()) {
        // A name and a number, as in "k" + i, the common case: a short one
        // is put together in place, the digits written straight after the
        // name, and copied once, into the new string.
        const std::string& text = args[0]->as_string();
        std::array<char, 64> joined;
        constexpr std::size_t kMostDigits = 20;  // "-9223372036854775808"
        // Names of up to 44 bytes leave room for the 20 characters the longest Int can need, so
        // the digits always fit in the 64-byte buffer.
        if (text.size() <= joined.size() - kMostDigits) {
            std::memcpy(joined.data(), text.data(), text.size());
            // format_to writes the decimal digits right after the name and returns the end of what
            // it wrote.
            const char* end = fmt::format_to(joined.data() + text.size(), FMT_COMPILE("{}"), args[1]->as_int());
            const auto size = static_cast<std::size_t>(end - joined.data());
            require_string_size(ctx, size);
            return Value::string(std::string_view(joined.data(), size));
        }
    }
    // Every other pairing, including an Int on the left as in 5 + "x", or a name too long for the
    // buffer, is joined through append_value.
    std::string out;
    append_value(out, *args[0]);
    append_value(out, *args[1]);
    require_string_size(ctx, out.size());
    return Value::string(std::move(out));
}

// Every occurrence of the string or char removed.
Value remove(CallContext&, Args args) {
    const std::string needle = text_of(*args[1]);
    const std::string& s = text(args);
    // An empty needle, or one that does not occur, leaves the string untouched.
    if (needle.empty() || s.find(needle) == std::string::npos) return Value();
    std::string out;
    std::size_t at = 0;
    // Copies the gaps between matches: removing "ab" from "abcab" copies "" and then "c", and the
    // empty tail follows, leaving "c". The search resumes after each match, so matches do not
    // overlap.
    for (std::size_t found; (found = s.find(needle, at)) != std::string::npos; at = found + needle.size()) {
        out.append(s, at, found - at);
    }
    out.append(s, at);
    text_mut(args) = std::move(out);
    return Value();
}

Value pop(CallContext&, Args args) {
    const std::string& s = text(args);
    if (s.empty()) return Value();
    // The string is not empty here, so index -1 always has a span.
    const auto span = char_span(s, -1);
    std::size_t offset = span->first;
    const char32_t c = decode_utf8(s, offset);
    // Cutting at the start byte of the last character drops all of that character's bytes.
    text_mut(args).resize(span->first);
    return Value::character(c);
}

// The last `n` characters, removed; n <= 0 takes nothing.
Value pop_n(CallContext&, Args args) {
    const Int n = args[1]->as_int();
    // n <= 0 returns an empty string and leaves the receiver as it is.
    if (n <= 0) return Value::string(std::string());
    const std::size_t count = char_count(text(args));
    // Asking for at least the whole length returns the whole string and empties the receiver.
    if (static_cast<std::uint64_t>(n) >= count) {
        Value out = Value::string(text(args));
        if (count != 0) text_mut(args).clear();
        return out;
    }
    // For "héllo".pop(2): count is 5 and the cut falls at the byte offset of character 3, which is
    // 4, so "lo" is returned and "hél" stays.
    const std::size_t cut = byte_offset_of_char(text(args), count - static_cast<std::size_t>(n));
    Value out = Value::string(text(args).substr(cut));
    text_mut(args).resize(cut);
    return out;
}

Value clear(CallContext&, Args args) {
    if (!text(args).empty()) text_mut(args).clear();
    return Value();
}

Value truncate(CallContext&, Args args) {
    const Int keep = args[1]->as_int();
    // A keep of 0 or less cuts at byte 0 and empties the string; a positive keep is first capped
    // at the byte size, then turned into a byte offset.
    const std::size_t cut = keep <= 0 ? 0 : byte_offset_of_char(text(args), static_cast<std::size_t>(std::min<Int>(keep, to_int(text(args).size()))));
    // The string is written only when the cut actually shortens it.
    if (cut < text(args).size()) text_mut(args).resize(cut);
    return Value();
}

Value trim(CallContext&, Args args) {
    const std::string_view trimmed = core::trim_white_space(text(args));
    // The string is written only when trimming removed something.
    if (trimmed.size() != text(args).size()) text_mut(args) = std::string(trimmed);
    return Value();
}

// A char whose case mapping is several chars stays as it is.
char32_t single(const core::CaseMapping& mapping, char32_t c) { return mapping.count == 1 ? mapping.chars[0] : c; }

Value to_upper(CallContext&, Args args) {
    // A char goes through the single-character mapping and stays a char; a string is converted as
    // a whole by core::to_upper.
    if (args[0]->is_char()) return Value::character(single(core::upper_mapping(args[0]->as_char()), args[0]->as_char()));
    return Value::string(core::to_upper(text(args)));
}
Value to_lower(CallContext&, Args args) {
    if (args[0]->is_char()) return Value::character(single(core::lower_mapping(args[0]->as_char()), args[0]->as_char()));
    return Value::string(core::to_lower(text(args)));
}
// The receiver is replaced by to_upper's result, so a char receiver stays a char and a string
// stays a string.
Value make_upper(CallContext& ctx, Args args) {
    *args[0] = to_upper(ctx, args);
    return Value();
}
Value make_lower(CallContext& ctx, Args args) {
    *args[0] = to_lower(ctx, args);
    return Value();
}

// Strings by bytes, chars by code point; ties keep the first.
Value max_text(CallContext&, Args args) {
    // Only the first argument's kind is checked, because registration pairs string with string and
    // char with char.
    const bool second = args[0]->is_char() ? args[1]->as_char() > args[0]->as_char()
                                           : args[1]->as_string() > args[0]->as_string();
    // A tie leaves `second` false, so the first argument is returned.
    return second ? *args[1] : *args[0];
}
Value min_text(CallContext&, Args args) {
    const bool second = args[0]->is_char() ? args[1]->as_char() < args[0]->as_char()
                                           : args[1]->as_string() < args[0]->as_string();
    return second ? *args[1] : *args[0];
}

Value to_blob(CallContext&, Args args) {
    const std::string& s = text(args);
    // The blob holds the string's UTF-8 bytes one for one.
    return Value::blob(Blob(s.begin(), s.end()));
}

}  // namespace

void register_string_search(Engine& engine);

void register_more_string(Engine& engine) {
    constexpr FnFlags mut = FnFlags::Mutating;
    // These three can be read both as calls and as properties, as in s.len() and s.len.
    register_method_property(engine, "len", kString, len);
    register_method_property(engine, "bytes", kString, bytes);
    register_method_property(engine, "is_empty", kString, is_empty);
    engine.register_fn("to_chars", {kString}, to_chars);
    engine.register_fn("get", {kString, kInt}, get);
    engine.register_fn("set", {kString, kInt, kChar}, set, mut);
    engine.register_fn("pad", {kString, kInt, kChar}, pad_char, mut);
    engine.register_fn("pad", {kString, kInt, kString}, pad_string, mut);
    engine.register_fn("append", {kString, kAny}, append, mut);
    engine.register_fn("remove", {kString, kString | kChar}, remove, mut);
    engine.register_fn("pop", {kString}, pop, mut);
    engine.register_fn("pop", {kString, kInt}, pop_n, mut);
    engine.register_fn("clear", {kString}, clear, mut);
    engine.register_fn("truncate", {kString, kInt}, truncate, mut);
    engine.register_fn("trim", {kString}, trim, mut);
    engine.register_fn("to_upper", {kString | kChar}, to_upper);
    engine.register_fn("to_lower", {kString | kChar}, to_lower);
    engine.register_fn("make_upper", {kString | kChar}, make_upper, mut);
    engine.register_fn("make_lower", {kString | kChar}, make_lower, mut);
    engine.register_fn("max", {kString, kString}, max_text);
    engine.register_fn("max", {kChar, kChar}, max_text);
    engine.register_fn("min", {kString, kString}, min_text);
    engine.register_fn("min", {kChar, kChar}, min_text);
    engine.register_fn("to_blob", {kString}, to_blob);
    // Both orders go to concat, so string + value and value + string each build a new string.
    engine.register_fn("+", {kString, kAny}, concat);
    engine.register_fn("+", {kAny, kString}, concat);
    register_string_search(engine);
}

}  // namespace rhai::packages
