#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/json_messages.hpp"
#include "core/json_reader.hpp"
#include "core/json_value.hpp"
#include "core/json_writer.hpp"

// Typed JSON: how C++ values read from a Reader and write to a Writer.
//
// Built in: bool, every integer type (exact width checks), float, double,
// std::string, Value, std::optional (null when absent), std::vector (array),
// std::pair / std::tuple (fixed-length array), std::array, and std::map with
// string-like keys (object). Three customization points cover the rest:
//
//   Record<T>  a struct with named fields, read strictly from an object or
//              from an array of its values in declaration order:
//
//     template <> struct core::json::Record<content::SoundDef> {
//         static constexpr std::string_view name = "SoundDef";
//         static constexpr auto fields = std::tuple{
//             json::required("id", &content::SoundDef::id),
//             json::defaulted("volume", &content::SoundDef::volume),  // keeps the member's initial value when absent
//         };
//         // static constexpr bool ignore_unknown = true;  // skip unknown keys instead of refusing them
//         // static constexpr bool object_only = true;     // refuse the array form
//         // static constexpr bool name_keys = true;       // read as a whole text, its refusals
//         //                                               // name their key (Reader::name_keys)
//     };
//
//   Enum<T>    an enumeration with values 0..N-1, written as its names:
//
//     template <> struct core::json::Enum<content::Target> {
//         static constexpr std::array<std::string_view, 3> names{"air", "ground", "all"};
//     };
//
//   Codec<T>   anything else (newtypes such as an id over a string):
//
//     template <> struct core::json::Codec<content::ContentId> {
//         static void read(json::Reader& reader, content::ContentId& out);
//         static void write(json::Writer& writer, const content::ContentId& id);
//     };
//
//   KeyCodec<K> a map key type other than std::string:
//     static void from_key(std::string&& text, K& out);
//     static std::string_view to_key(const K& key);
namespace core::json {

template <typename T> struct Codec;
template <typename T> struct Record {};
template <typename T> struct Enum {};
template <typename K> struct KeyCodec {};

template <typename T>
concept record = requires {
    Record<T>::name;
    Record<T>::fields;
};

template <typename T>
concept enumeration = std::is_enum_v<T> && requires { Enum<T>::names; };

template <typename K>
concept map_key = requires(std::string&& text, K& out, const K& key) {
    KeyCodec<K>::from_key(std::move(text), out);
    { KeyCodec<K>::to_key(key) } -> std::convertible_to<std::string_view>;
};

// Whether a whole text of T is read with its keys named in refusals.
template <typename T>
constexpr bool names_keys() {
    if constexpr (requires { Record<T>::name_keys; }) {
        return bool{Record<T>::name_keys};
    } else {
        return false;
    }
}

// Marks the member or element being read, for refusals that name their key.
class PathStep {
public:
    PathStep(Reader& reader, std::string_view key) : reader_(reader) { reader.enter_key(key); }
    PathStep(Reader& reader, std::size_t index) : reader_(reader) { reader.enter_index(index); }
    ~PathStep() { reader_.leave_path(); }
    PathStep(const PathStep&) = delete;
    PathStep& operator=(const PathStep&) = delete;

private:
    Reader& reader_;
};

// --- Entry points ----------------------------------------------------------

template <typename T>
void read(Reader& reader, T& out) {
    Codec<T>::read(reader, out);
}

template <typename T>
T read(Reader& reader) {
    T value{};
    Codec<T>::read(reader, value);
    return value;
}

template <typename T>
void write(Writer& writer, const T& value) {
    Codec<T>::write(writer, value);
}

// One member of an object that the caller has opened: key, then value.
template <typename T>
void write_entry(Writer& writer, std::string_view key, const T& value) {
    writer.key(key);
    Codec<T>::write(writer, value);
}

// A whole JSON text holding one T; only whitespace may follow it.
template <typename T>
T from_json(std::string_view text) {
    Reader reader(text);
    if constexpr (names_keys<T>()) reader.name_keys();
    T value = read<T>(reader);
    reader.finish();
    return value;
}

template <typename T>
std::string to_compact(const T& value) {
    std::string out;
    Writer writer(out, Style::Compact);
    write(writer, value);
    return out;
}

template <typename T>
std::string to_pretty(const T& value) {
    std::string out;
    Writer writer(out, Style::Pretty);
    write(writer, value);
    return out;
}

template <typename T>
Value to_value(const T& value) {
    Value out;
    Writer writer(out);
    write(writer, value);
    return out;
}

// --- Records ---------------------------------------------------------------

// One named member of a record. `Use` is the codec that reads and writes it.
template <typename C, typename M, typename Use>
struct Field {
    std::string_view key;
    M C::*member;
    bool required;
    using codec = Use;
    using owner = C;
    using member_type = M;
};

template <typename M> inline constexpr bool is_optional_v = false;
template <typename M> inline constexpr bool is_optional_v<std::optional<M>> = true;

// A member that must be present (in the array form: before the array ends).
// `Use` replaces the member type's codec when given.
template <typename Use = void, typename C, typename M>
constexpr auto required(std::string_view key, M C::*member) {
    static_assert(!is_optional_v<M>, "an optional member is never required: declare it defaulted");
    return Field<C, M, std::conditional_t<std::is_void_v<Use>, Codec<M>, Use>>{key, member, true};
}

// A member that may be absent and then keeps its initial value (the record's
// default member initializer). Null is accepted only by optional members.
template <typename Use = void, typename C, typename M>
constexpr auto defaulted(std::string_view key, M C::*member) {
    return Field<C, M, std::conditional_t<std::is_void_v<Use>, Codec<M>, Use>>{key, member, false};
}

template <record T>
struct RecordTraits {
    using Fields = std::remove_cvref_t<decltype(Record<T>::fields)>;
    static constexpr std::size_t count = std::tuple_size_v<Fields>;
    static constexpr std::array<std::string_view, count> keys = std::apply(
        [](const auto&... field) { return std::array<std::string_view, count>{field.key...}; },
        Record<T>::fields);
    static constexpr std::array<bool, count> required = std::apply(
        [](const auto&... field) { return std::array<bool, count>{field.required...}; }, Record<T>::fields);
    static constexpr bool ignore_unknown = [] {
        if constexpr (requires { Record<T>::ignore_unknown; }) {
            return bool{Record<T>::ignore_unknown};
        } else {
            return false;
        }
    }();

    static constexpr bool object_only = [] {
        if constexpr (requires { Record<T>::object_only; }) {
            return bool{Record<T>::object_only};
        } else {
            return false;
        }
    }();

    static std::string expected() { return "struct " + std::string(Record<T>::name); }

    static std::size_t find(std::string_view key) {
        for (std::size_t i = 0; i < count; ++i) {
            if (keys[i] == key) return i;
        }
        return count;
    }

    template <std::size_t I>
    static void read_field(Reader& reader, T& out) {
        const auto& field = std::get<I>(Record<T>::fields);
        using Field = std::remove_cvref_t<decltype(field)>;
        Field::codec::read(reader, out.*field.member);
    }

    static void read_field(Reader& reader, T& out, std::size_t index) {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((I == index ? read_field<I>(reader, out) : void()), ...);
        }(std::make_index_sequence<count>{});
    }
};

// The members of a record as entries of an object that the caller has opened
// (and will close): how a record is written field by field into a larger one.
template <record T>
void write_fields(Writer& writer, const T& value) {
    std::apply(
        [&](const auto&... field) {
            ((writer.key(field.key),
              std::remove_cvref_t<decltype(field)>::codec::write(writer, value.*field.member)),
             ...);
        },
        Record<T>::fields);
}

template <record T>
struct Codec<T> {
    using Traits = RecordTraits<T>;

    static void read(Reader& reader, T& out) {
        T value{};
        switch (reader.peek()) {
            case Reader::Next::Object: read_object(reader, value); break;
            case Reader::Next::Array:
                if constexpr (Traits::object_only) reader.fail_invalid_type(Traits::expected());
                read_array(reader, value);
                break;
            case Reader::Next::End: reader.fail_at_next("EOF while parsing a value");
            default: reader.fail_invalid_type(Traits::expected());
        }
        out = std::move(value);
    }

    static void write(Writer& writer, const T& value) {
        writer.begin_object();
        write_fields(writer, value);
        writer.end_object();
    }

private:
    static void read_object(Reader& reader, T& value) {
        reader.begin_object({});
        std::array<bool, Traits::count> seen{};
        std::string key;
        while (reader.next_key(key)) {
            std::size_t index = Traits::find(key);
            if (index == Traits::count) {
                if constexpr (Traits::ignore_unknown) {
                    reader.skip_value();
                    continue;
                } else {
                    reader.fail_field(unknown_field(key, Traits::keys));
                }
            }
            if (seen[index]) reader.fail_field(duplicate_field(Traits::keys[index]));
            seen[index] = true;
            const PathStep step(reader, Traits::keys[index]);
            Traits::read_field(reader, value, index);
        }
        for (std::size_t i = 0; i < Traits::count; ++i) {
            if (Traits::required[i] && !seen[i]) reader.fail_field(missing_field(Traits::keys[i]));
        }
        reader.end_object();
    }

    static void read_array(Reader& reader, T& value) {
        reader.begin_array({});
        bool more = true;
        for (std::size_t i = 0; i < Traits::count; ++i) {
            if (more && reader.next_element()) {
                const PathStep step(reader, i);
                Traits::read_field(reader, value, i);
                continue;
            }
            more = false;
            if (Traits::required[i]) {
                reader.fail(invalid_length(i, struct_length(Record<T>::name, Traits::count)));
            }
        }
        reader.end_array();
    }
};

// --- Enumerations ------------------------------------------------------------

// Reads one of `names` as a string, or as an object whose only key is the
// name and whose value is null; returns its index.
std::size_t read_variant_name(Reader& reader, std::span<const std::string_view> names);

template <enumeration T>
struct Codec<T> {
    static void read(Reader& reader, T& out) {
        out = static_cast<T>(read_variant_name(reader, Enum<T>::names));
    }
    static void write(Writer& writer, T value) {
        writer.string(Enum<T>::names[static_cast<std::size_t>(value)]);
    }
};

// --- Scalars -----------------------------------------------------------------

template <std::integral I>
    requires(!std::same_as<I, bool>)
struct Codec<I> {
    static void read(Reader& reader, I& out) { out = reader.read_integer<I>(); }
    static void write(Writer& writer, I value) { writer.integer(value); }
};

template <>
struct Codec<bool> {
    static void read(Reader& reader, bool& out) { out = reader.read_bool(); }
    static void write(Writer& writer, bool value) { writer.boolean(value); }
};

template <>
struct Codec<double> {
    static void read(Reader& reader, double& out) { out = reader.read_f64(); }
    static void write(Writer& writer, double value) { writer.number(value); }
};

template <>
struct Codec<float> {
    static void read(Reader& reader, float& out) { out = reader.read_f32(); }
    static void write(Writer& writer, float value) { writer.number(value); }
};

template <>
struct Codec<std::string> {
    static void read(Reader& reader, std::string& out) { reader.read_string(out); }
    static void write(Writer& writer, const std::string& value) { writer.string(value); }
};

template <>
struct Codec<Value> {
    static void read(Reader& reader, Value& out) { out = reader.read_value(); }
    static void write(Writer& writer, const Value& value) { writer.value(value); }
};

// --- Containers ----------------------------------------------------------------

template <typename T>
struct Codec<std::optional<T>> {
    static void read(Reader& reader, std::optional<T>& out) {
        if (reader.read_null_if_present()) {
            out.reset();
            return;
        }
        T value{};
        Codec<T>::read(reader, value);
        out = std::move(value);
    }
    static void write(Writer& writer, const std::optional<T>& value) {
        if (value) {
            Codec<T>::write(writer, *value);
        } else {
            writer.null();
        }
    }
};

template <typename T, typename A>
struct Codec<std::vector<T, A>> {
    static void read(Reader& reader, std::vector<T, A>& out) {
        std::vector<T, A> values;
        reader.begin_array("a sequence");
        while (reader.next_element()) {
            const PathStep step(reader, values.size());
            T value{};
            Codec<T>::read(reader, value);
            values.push_back(std::move(value));
        }
        reader.end_array();
        out = std::move(values);
    }
    static void write(Writer& writer, const std::vector<T, A>& values) {
        writer.begin_array();
        for (const auto& value : values) Codec<T>::write(writer, value);
        writer.end_array();
    }
};

// Fixed-length arrays: every element must be there, no more may follow.
template <typename Tuple>
struct FixedSequence {
    template <std::size_t... I, typename Expected>
    static void read(Reader& reader, Tuple& out, Expected expected, std::index_sequence<I...>) {
        reader.begin_array(expected());
        (
            [&] {
                if (!reader.next_element()) reader.fail(invalid_length(I, expected()));
                const PathStep step(reader, I);
                using Element = std::remove_cvref_t<decltype(std::get<I>(out))>;
                Codec<Element>::read(reader, std::get<I>(out));
            }(),
            ...);
        reader.end_array();
    }
    template <std::size_t... I>
    static void write(Writer& writer, const Tuple& value, std::index_sequence<I...>) {
        writer.begin_array();
        (Codec<std::remove_cvref_t<decltype(std::get<I>(value))>>::write(writer, std::get<I>(value)), ...);
        writer.end_array();
    }
};

std::string tuple_expectation(std::size_t size);  // "a tuple of size N"
std::string array_expectation(std::size_t size);  // "an array of length N"

template <typename... T>
struct Codec<std::tuple<T...>> {
    using Sequence = FixedSequence<std::tuple<T...>>;
    static void read(Reader& reader, std::tuple<T...>& out) {
        std::tuple<T...> value{};
        Sequence::read(reader, value, [] { return tuple_expectation(sizeof...(T)); },
                       std::index_sequence_for<T...>{});
        out = std::move(value);
    }
    static void write(Writer& writer, const std::tuple<T...>& value) {
        Sequence::write(writer, value, std::index_sequence_for<T...>{});
    }
};

template <typename A, typename B>
struct Codec<std::pair<A, B>> {
    using Sequence = FixedSequence<std::pair<A, B>>;
    static void read(Reader& reader, std::pair<A, B>& out) {
        std::pair<A, B> value{};
        Sequence::read(reader, value, [] { return tuple_expectation(2); }, std::make_index_sequence<2>{});
        out = std::move(value);
    }
    static void write(Writer& writer, const std::pair<A, B>& value) {
        Sequence::write(writer, value, std::make_index_sequence<2>{});
    }
};

template <typename T, std::size_t N>
struct Codec<std::array<T, N>> {
    using Sequence = FixedSequence<std::array<T, N>>;
    static void read(Reader& reader, std::array<T, N>& out) {
        std::array<T, N> value{};
        Sequence::read(reader, value, [] { return array_expectation(N); }, std::make_index_sequence<N>{});
        out = std::move(value);
    }
    static void write(Writer& writer, const std::array<T, N>& value) {
        Sequence::write(writer, value, std::make_index_sequence<N>{});
    }
};

template <>
struct KeyCodec<std::string> {
    static void from_key(std::string&& text, std::string& out) { out = std::move(text); }
    static std::string_view to_key(const std::string& key) { return key; }
};

// Objects with keys in the map's order; a key given twice keeps its last value.
template <map_key K, typename V, typename C, typename A>
struct Codec<std::map<K, V, C, A>> {
    static void read(Reader& reader, std::map<K, V, C, A>& out) {
        std::map<K, V, C, A> values;
        reader.begin_object("a map");
        std::string text;
        while (reader.next_key(text)) {
            const PathStep step(reader, text);
            K key{};
            KeyCodec<K>::from_key(std::move(text), key);
            V value{};
            Codec<V>::read(reader, value);
            values.insert_or_assign(std::move(key), std::move(value));
            text = std::string();
        }
        reader.end_object();
        out = std::move(values);
    }
    static void write(Writer& writer, const std::map<K, V, C, A>& values) {
        writer.begin_object();
        for (const auto& [key, value] : values) {
            writer.key(KeyCodec<K>::to_key(key));
            Codec<V>::write(writer, value);
        }
        writer.end_object();
    }
};

}  // namespace core::json
