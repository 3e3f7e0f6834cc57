/*
 * Exercises core::json's record codec on sample types. Each type is described through Enum and
 * Record specializations that list its fields by key and member pointer, marked required or
 * defaulted. Tests read both the object form and the array form, write compact and pretty text and
 * free-form values, and write fields into a caller's object through Writer. Most tests compare the
 * exact error text, with line and column. error_of turns a thrown core::Error into its message and
 * an accepted input into "no error", so a wrongly accepted input also shows as a mismatch.
 */
#include "core/json_codec.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"

namespace sample {

enum class Side : std::uint8_t { Air, Ground, All };

// width and height are required by its Record, while the other fields may be absent and keep these
// initial values. frames, for example, reads as 1 when absent.
struct Picture {
    std::optional<std::uint32_t> asset;
    std::optional<std::string> png;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t frames = 1;
    bool nearest = false;
    friend bool operator==(const Picture&, const Picture&) = default;
};

// Covers u8, i16, i32 and f64 members, an enum, an optional nested record, a vector of pairs and a
// string-keyed map. Each error case below targets one of them.
struct Gun {
    std::string id;
    std::int32_t damage = 0;
    std::uint8_t level = 0;
    Side side = Side::Air;
    std::optional<Picture> art;
    std::vector<std::pair<std::int32_t, std::int32_t>> offsets;
    std::int16_t volume = 127;
    std::map<std::string, std::uint32_t> counts;
    double scale = 1.0;
    friend bool operator==(const Gun&, const Gun&) = default;
};

// With no fields, any key in object form is refused, while an empty array is taken.
struct Empty {};

struct Seeded {
    std::int32_t seed = 0;
};

// Holds a free-form Value, used to show that nesting depth is counted across typed and free-form
// levels alike.
struct Holder {
    core::json::Value payload;
};

struct Armoury {
    std::vector<Gun> guns;
    std::map<std::string, Gun> spare;
};

}  // namespace sample

template <>
struct core::json::Enum<sample::Side> {
    // Names are given in enumerator order and in lower case, so "Air" is refused as an unknown
    // variant.
    static constexpr std::array<std::string_view, 3> names{"air", "ground", "all"};
};

template <>
struct core::json::Record<sample::Picture> {
    static constexpr std::string_view name = "Picture";
    // The tuple's order, not the struct's, fixes the order of values in the array form and the
    // order of keys when writing. Here the two orders coincide.
    static constexpr auto fields = std::tuple{
        defaulted("asset", &sample::Picture::asset),   defaulted("png", &sample::Picture::png),
        required("width", &sample::Picture::width),    required("height", &sample::Picture::height),
        defaulted("frames", &sample::Picture::frames), defaulted("nearest", &sample::Picture::nearest),
    };
};

template <>
struct core::json::Record<sample::Gun> {
    static constexpr std::string_view name = "Gun";
    // Nine entries, which is the "9 elements" named by array-form length errors.
    static constexpr auto fields = std::tuple{
        required("id", &sample::Gun::id),          required("damage", &sample::Gun::damage),
        defaulted("level", &sample::Gun::level),   required("side", &sample::Gun::side),
        defaulted("art", &sample::Gun::art),       defaulted("offsets", &sample::Gun::offsets),
        defaulted("volume", &sample::Gun::volume), defaulted("counts", &sample::Gun::counts),
        defaulted("scale", &sample::Gun::scale),
    };
};

template <>
struct core::json::Record<sample::Empty> {
    static constexpr std::string_view name = "Empty";
    static constexpr auto fields = std::tuple{};
};

template <>
struct core::json::Record<sample::Seeded> {
    static constexpr std::string_view name = "Seeded";
    static constexpr auto fields = std::tuple{required("seed", &sample::Seeded::seed)};
    // Unknown keys are skipped instead of refused, but their values are still parsed and checked
    // in full.
    static constexpr bool ignore_unknown = true;
};

template <>
struct core::json::Record<sample::Holder> {
    static constexpr std::string_view name = "Holder";
    static constexpr auto fields = std::tuple{required("payload", &sample::Holder::payload)};
};

template <>
struct core::json::Record<sample::Armoury> {
    static constexpr std::string_view name = "Armoury";
    static constexpr auto fields =
        std::tuple{required("guns", &sample::Armoury::guns), defaulted("spare", &sample::Armoury::spare)};
    // Value errors inside this record name the path to the value, as in `guns[0].damage`.
    static constexpr bool name_keys = true;
};

namespace {

using core::json::from_json;

template <typename T>
std::string error_of(std::string_view text) {
    try {
        // The result is discarded. Only a thrown core::Error yields a message.
        from_json<T>(text);
    } catch (const core::Error& error) {
        return error.what();
    }
    return "no error";
}

TEST(JsonRecord, AbsentKeysKeepDefaultsAndNullOnlyFillsOptionals) {
    // Keys may come in any order.
    auto gun = from_json<sample::Gun>(R"({"side":"ground","damage":-3,"id":"base:x"})");
    sample::Gun expected;
    expected.id = "base:x";
    expected.damage = -3;
    expected.side = sample::Side::Ground;
    EXPECT_EQ(gun, expected);
    // null for an optional field reads as nullopt, the same as leaving the key out.
    EXPECT_EQ(from_json<sample::Gun>(R"({"id":"base:x","damage":-3,"side":"ground","art":null})"), expected);
    auto picture = from_json<sample::Picture>(R"({"height":2,"width":1,"png":"a.png","asset":null})");
    // frames 1 and nearest false come from the initial values, since neither key is present.
    EXPECT_EQ(picture, (sample::Picture{std::nullopt, "a.png", 1, 2, 1, false}));
}

TEST(JsonRecord, ArrayFormTakesValuesInDeclarationOrder) {
    // Six of the nine values are given, in tuple order. volume, counts and scale keep their
    // initial values, as the volume check shows.
    auto gun = from_json<sample::Gun>(R"(["base:x", 4, 9, "all", {"width":3,"height":4}, [[1,-2]]])");
    EXPECT_EQ(gun.level, 9);
    EXPECT_EQ(gun.side, sample::Side::All);
    EXPECT_EQ(gun.art, (sample::Picture{std::nullopt, std::nullopt, 3, 4, 1, false}));
    EXPECT_EQ(gun.offsets, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, -2}}));
    EXPECT_EQ(gun.volume, 127);
    // The two nulls fill the optionals, and frames and nearest keep their initial values.
    EXPECT_EQ(from_json<sample::Picture>("[null, null, 1, 2]"), (sample::Picture{std::nullopt, std::nullopt, 1, 2}));
}

TEST(JsonRecord, WritesEveryFieldInDeclarationOrderAndReadsItBack) {
    sample::Gun gun;
    // Embedded quotes check that strings are escaped on write and unescaped on read.
    gun.id = "m:\"q\"";
    gun.art = sample::Picture{7, std::nullopt, 16, 16, 2, true};
    gun.offsets = {{0, -8}, {4, 4}};
    // Inserted as b then a, but the map orders its keys, so "a" is written first.
    gun.counts = {{"b", 2}, {"a", 1}};
    gun.scale = 0.5;
    // Every field is written, including nulls and unchanged values, in tuple order.
    const std::string compact = core::json::to_compact(gun);
    EXPECT_EQ(compact,
              R"({"id":"m:\"q\"","damage":0,"level":0,"side":"air","art":{"asset":7,"png":null,"width":16,)"
              R"("height":16,"frames":2,"nearest":true},"offsets":[[0,-8],[4,4]],"volume":127,)"
              R"("counts":{"a":1,"b":2},"scale":0.5})");
    EXPECT_EQ(from_json<sample::Gun>(compact), gun);
    EXPECT_EQ(from_json<sample::Gun>(core::json::to_pretty(gun)), gun);
    // The free-form form has the same members, keys sorted.
    EXPECT_EQ(core::json::to_value(gun), core::json::parse(compact));
    // Pretty output indents by two spaces, separates key and value with ": ", and ends without a
    // trailing newline.
    EXPECT_EQ(core::json::to_pretty(sample::Picture{}),
              "{\n  \"asset\": null,\n  \"png\": null,\n  \"width\": 0,\n  \"height\": 0,\n"
              "  \"frames\": 1,\n  \"nearest\": false\n}");
}

TEST(JsonRecord, FieldsCanBeWrittenIntoTheCallersObject) {
    std::string out;
    core::json::Writer writer(out);
    writer.begin_object();
    core::json::write_entry(writer, "tick", std::uint64_t{3});
    // Writes Seeded's members into the object already opened, without braces of its own, so they
    // sit between the caller's entries.
    core::json::write_fields(writer, sample::Seeded{-1024});
    // An empty optional is written as null rather than left out.
    core::json::write_entry(writer, "maybe", std::optional<std::string>{});
    writer.end_object();
    EXPECT_EQ(out, R"({"tick":3,"seed":-1024,"maybe":null})");
}

struct Case {
    std::string_view text;
    std::string_view message;
};

TEST(JsonRecord, RefusesWithTheKeyAndPosition) {
    // Columns count from 1 and mark the last character read. For the first case, the key `Damage`
    // closes at column 42. For "level":256 the digits end at column 45. A missing field is
    // reported at the character just before the closing brace, for example column 22 in the third
    // case.
    const Case cases[] = {
        {R"({"id":"x","damage":1,"side":"air","Damage":2})",
         "unknown field `Damage`, expected one of `id`, `damage`, `level`, `side`, `art`, `offsets`, `volume`, "
         "`counts`, `scale` at line 1 column 42"},
        {R"({"id":"x","damage":1,"side":"air","id":"y"})", "duplicate field `id` at line 1 column 38"},
        {R"({"id":"x","side":"air"})", "missing field `damage` at line 1 column 22"},
        {R"({"side":"air"})", "missing field `id` at line 1 column 13"},
        {R"({"id":"x","damage":1,"side":"air","level":null})", "invalid type: null, expected u8 at line 1 column 46"},
        {R"({"id":"x","damage":1,"side":"air","offsets":null})",
         "invalid type: null, expected a sequence at line 1 column 48"},
        {R"({"id":"x","damage":1,"side":"air","level":256})",
         "invalid value: integer `256`, expected u8 at line 1 column 45"},
        {R"({"id":"x","damage":1,"side":"air","level":-1})",
         "invalid value: integer `-1`, expected u8 at line 1 column 44"},
        {R"({"id":"x","damage":2147483648,"side":"air"})",
         "invalid value: integer `2147483648`, expected i32 at line 1 column 29"},
        {R"({"id":"x","damage":-2147483649,"side":"air"})",
         "invalid value: integer `-2147483649`, expected i32 at line 1 column 30"},
        {R"({"id":"x","damage":1.0,"side":"air"})",
         "invalid type: floating point `1.0`, expected i32 at line 1 column 22"},
        {R"({"id":"x","damage":"1","side":"air"})",
         "invalid type: string \"1\", expected i32 at line 1 column 22"},
        {R"({"id":5,"damage":1,"side":"air"})", "invalid type: integer `5`, expected a string at line 1 column 7"},
        {R"({"id":"x","damage":1,"side":"air","volume":40000})",
         "invalid value: integer `40000`, expected i16 at line 1 column 48"},
        {R"({"id":"x","damage":1,"side":"air","scale":true})",
         "invalid type: boolean `true`, expected f64 at line 1 column 46"},
        {R"({"id":"x","damage":1,"side":"Air"})",
         "unknown variant `Air`, expected one of `air`, `ground`, `all` at line 1 column 33"},
        {R"({"id":"x","damage":1,"side":3})", "expected value at line 1 column 29"},
        {R"({"id":"x","damage":1,"side":"air","offsets":[[1]]})",
         "invalid length 1, expected a tuple of size 2 at line 1 column 47"},
        {R"({"id":"x","damage":1,"side":"air","offsets":[[1,2,3]]})", "trailing characters at line 1 column 51"},
        {R"({"id":"x","damage":1,"side":"air","counts":{"a":-1}})",
         "invalid value: integer `-1`, expected u32 at line 1 column 50"},
        {R"({"id":"x","damage":1,"side":"air","counts":[]})", "invalid type: sequence, expected a map at line 1 column 43"},
        {R"({"id":"x","damage":1,"side":"air","art":{"width":1}})", "missing field `height` at line 1 column 50"},
        {R"({"id":"x","damage":1,"side":"air","art":7})", "invalid type: integer `7`, expected struct Picture at line 1 column 41"},
        {R"(["x"])", "invalid length 1, expected struct Gun with 9 elements at line 1 column 4"},
        {R"(["x",1])", "invalid length 3, expected struct Gun with 9 elements at line 1 column 6"},
        {R"(["x",1,0,"air",null,[],1,{},1.0,null])", "trailing characters at line 1 column 33"},
        {R"([])", "invalid length 0, expected struct Gun with 9 elements at line 1 column 1"},
        {R"("gun")", "invalid type: string \"gun\", expected struct Gun at line 1 column 5"},
        {"null", "invalid type: null, expected struct Gun at line 1 column 4"},
        {"", "EOF while parsing a value at line 1 column 0"},
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {R"({"id":"x","damage":1,"side":"air"} x)", "trailing characters at line 1 column 36"},
    };
    // An over-long pair, as in [[1,2,3]], is refused as trailing characters at its third value
    // (column 51), while a short pair gives an invalid length. In the same way, a ten-value Gun
    // array is refused at the start of its tenth value (column 33).
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(error_of<sample::Gun>(c.text), c.message);
    }
}

// A record read with its keys named: a refused value says where it is; a
// refused key names itself, as everywhere.
TEST(JsonRecord, NamedKeysPlaceARefusedValue) {
    // Paths use [index] for sequence elements and a dot before map keys and field names, with no
    // quoting. For example, "a b" stays as written in `spare.a b.offsets[1]`. Unknown, missing and
    // duplicate key errors and trailing text after the root carry no path.
    const Case cases[] = {
        {R"({"guns":[{"id":"x","damage":1.5,"side":"air"}]})",
         "invalid type: floating point `1.5`, expected i32 for key `guns[0].damage` at line 1 column 31"},
        {R"({"guns":[],"spare":{"a b":{"id":"x","damage":1,"side":"air","offsets":[[1,2],[1,2,3]]}}})",
         "trailing characters for key `spare.a b.offsets[1]` at line 1 column 83"},
        {R"({"guns":[{"id":"x","damage":1,"side":"air","art":{"width":-1}}]})",
         "invalid value: integer `-1`, expected u32 for key `guns[0].art.width` at line 1 column 60"},
        {R"({"guns":[["x",1.5]]})",
         "invalid type: floating point `1.5`, expected i32 for key `guns[0][1]` at line 1 column 17"},
        {R"({"guns":[["x"]]})",
         "invalid length 1, expected struct Gun with 9 elements for key `guns[0]` at line 1 column 13"},
        {R"({"guns":7})", "invalid type: integer `7`, expected a sequence for key `guns` at line 1 column 9"},
        {R"({"guns":[{"id":"x","damage":1,"side":"air","Damage":2}]})",
         "unknown field `Damage`, expected one of `id`, `damage`, `level`, `side`, `art`, `offsets`, `volume`, "
         "`counts`, `scale` at line 1 column 51"},
        {R"({"guns":[{"id":"x","side":"air"}]})", "missing field `damage` at line 1 column 31"},
        {R"({"guns":[],"guns":[]})", "duplicate field `guns` at line 1 column 17"},
        {R"({"guns":[]} x)", "trailing characters at line 1 column 13"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(error_of<sample::Armoury>(c.text), c.message);
    }
}

TEST(JsonRecord, EnumsAcceptTheSingleKeyObjectForm) {
    using Sides = std::vector<sample::Side>;
    // An enum is taken either as a string or as an object whose one key is the variant name and
    // whose value is null. Whitespace around the key is allowed.
    EXPECT_EQ(from_json<Sides>(R"(["air", {"all": null}, { "ground" : null }])"),
              (Sides{sample::Side::Air, sample::Side::All, sample::Side::Ground}));
    // A second key is refused at the end of the first value (column 12), before the comma. An
    // empty object is refused at its closing brace.
    const Case cases[] = {
        {R"([{"all":1}])", "invalid type: integer `1`, expected unit at line 1 column 9"},
        {R"([{"all":null,"air":null}])", "expected value at line 1 column 12"},
        {R"([{}])", "expected value at line 1 column 3"},
        {R"([{"sky":null}])", "unknown variant `sky`, expected one of `air`, `ground`, `all` at line 1 column 7"},
        {R"([{"all":null)", "EOF while parsing an object at line 1 column 12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(error_of<Sides>(c.text), c.message);
    }
}

TEST(JsonRecord, RecordsWithoutFieldsOrIgnoringUnknownKeys) {
    // With no fields, the message says so instead of listing expected keys.
    EXPECT_EQ(error_of<sample::Empty>(R"({"a":1})"), "unknown field `a`, there are no fields at line 1 column 4");
    EXPECT_NO_THROW(from_json<sample::Empty>("[]"));
    // Keys from the input are named with their control characters escaped, so
    // a NUL or a line break cannot cut the message short or split it.
    EXPECT_EQ(error_of<sample::Empty>(R"({"a\u0000\nb":1})"),
              "unknown field `a\\0\\nb`, there are no fields at line 1 column 13");
    EXPECT_EQ(error_of<sample::Picture>(R"({"\u001f\"":1})"),
              "unknown field `\\u{1f}\"`, expected one of `asset`, `png`, `width`, `height`, `frames`, `nearest` "
              "at line 1 column 11");
    // The unknown key and its nested value are skipped, and only seed is read.
    EXPECT_EQ(from_json<sample::Seeded>(R"({"x":[1,{"y":2}],"seed":5})").seed, 5);
    EXPECT_EQ(from_json<sample::Seeded>("[7]").seed, 7);
    // The count is singular here: "1 element".
    EXPECT_EQ(error_of<sample::Seeded>("[]"), "invalid length 0, expected struct Seeded with 1 element at line 1 column 1");
    EXPECT_EQ(error_of<sample::Seeded>(R"({"seed":1,"seed":2})"), "duplicate field `seed` at line 1 column 16");
    EXPECT_EQ(error_of<sample::Seeded>("{}"), "missing field `seed` at line 1 column 1");
    // A skipped value is still checked in full.
    EXPECT_EQ(error_of<sample::Seeded>(R"({"x":[1,],"seed":5})"), "trailing comma at line 1 column 9");
    EXPECT_EQ(error_of<sample::Seeded>(R"({"x":"\q","seed":5})"), "invalid escape at line 1 column 8");
    // The record is level 1, so 127 brackets make level 128. That exceeds the limit at the 127th
    // bracket: column 5 + 127 = 132.
    EXPECT_EQ(error_of<sample::Seeded>("{\"x\":" + std::string(127, '[') + std::string(127, ']') + ",\"seed\":5}"),
              "recursion limit exceeded at line 1 column 132");
}

TEST(JsonRecord, NestingCountsTypedAndFreeFormLevelsTogether) {
    // The record is level 1, so its free-form member may add 126 more.
    auto holder = [](int levels) {
        return R"({"payload":)" + std::string(levels, '[') + std::string(levels, ']') + "}";
    };
    EXPECT_NO_THROW(from_json<sample::Holder>(holder(126)));
    // `{"payload":` is 11 characters, so the 127th bracket sits at column 11 + 127 = 138.
    EXPECT_EQ(error_of<sample::Holder>(holder(127)), "recursion limit exceeded at line 1 column 138");
    // The outer array adds a level, so 126 brackets now overflow. The position is 1 + 11 + 126 =
    // 138.
    EXPECT_EQ(error_of<std::vector<sample::Holder>>("[" + holder(126) + "]"),
              "recursion limit exceeded at line 1 column 138");
}

TEST(JsonRecord, EveryIntegerWidthIsChecked) {
    EXPECT_EQ(from_json<std::int8_t>("-128"), -128);
    EXPECT_EQ(error_of<std::int8_t>("128"), "invalid value: integer `128`, expected i8 at line 1 column 3");
    EXPECT_EQ(from_json<std::uint16_t>("65535"), 65535);
    EXPECT_EQ(error_of<std::uint16_t>("65536"), "invalid value: integer `65536`, expected u16 at line 1 column 5");
    EXPECT_EQ(from_json<std::uint32_t>("4294967295"), 4294967295u);
    EXPECT_EQ(error_of<std::uint32_t>("4294967296"),
              "invalid value: integer `4294967296`, expected u32 at line 1 column 10");
    EXPECT_EQ(from_json<std::int64_t>("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(error_of<std::int64_t>("9223372036854775808"),
              "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 19");
    EXPECT_EQ(from_json<std::uint64_t>("18446744073709551615"), UINT64_MAX);
    // An integer beyond the u64 range is read as floating point, so it is refused as the wrong
    // type rather than as an out-of-range value.
    EXPECT_EQ(error_of<std::uint64_t>("18446744073709551616"),
              "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 20");
    // "-0" also reads as floating point, so even a zero is refused for an unsigned type.
    EXPECT_EQ(error_of<std::uint64_t>("-0"), "invalid type: floating point `-0.0`, expected u64 at line 1 column 2");
    EXPECT_EQ(from_json<double>("5"), 5.0);
    EXPECT_EQ(from_json<float>("0.1"), 0.1f);
    EXPECT_EQ(error_of<float>("[]"), "invalid type: sequence, expected f32 at line 1 column 0");
}

}  // namespace
