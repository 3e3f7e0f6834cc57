/*
 * Checks how mod manifests are read and validated. parse_manifest turns TOML text into a
 * modding::Manifest or throws, relative_path vets a single package path, and load_package applies
 * the content and script rules to files on disk. Small text builders (with, entries, list,
 * numbered, repeated) assemble manifests. Each table-driven test compares the string failure_of
 * returns for a call against the expected message, where "ok" means the call did not fail. The
 * cases pin both the limits on sizes, counts and lengths and which check reports first when a
 * manifest breaks several rules.
 */
#include "modding/manifest.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modding/package.hpp"
#include "package_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using package_test::kNoFile;
using synthetic::ModPackage;
using synthetic::mod_manifest;
using synthetic::TempDir;

// The required keys of a manifest for "hello", then `extra`.
std::string with(std::string_view extra) { return mod_manifest("hello", "Hello", "1.0.0", extra); }

// Builds an inline TOML table of `count` numbered keys that all share one value. For example,
// entries("dependencies", 2, "d", "\"1\"") gives `dependencies = {d0 = "1", d1 = "1"}` and a
// newline. A comma is written before every entry except the first.
std::string entries(std::string_view key, int count, std::string_view prefix, std::string_view value) {
    std::string out = std::string(key) + " = {";
    for (int i = 0; i < count; ++i) out += fmt::format("{}{}{} = {}", i ? ", " : "", prefix, i, value);
    return out + "}\n";
}

// Builds a TOML array of `count` quoted, numbered strings. For example, list("conflicts", 2, "c")
// gives `conflicts = ["c0", "c1"]` and a newline.
std::string list(std::string_view key, int count, std::string_view prefix, std::string_view suffix = {}) {
    std::string out = std::string(key) + " = [";
    for (int i = 0; i < count; ++i) out += fmt::format("{}\"{}{}{}\"", i ? ", " : "", prefix, i, suffix);
    return out + "]\n";
}

// Returns the same names that list writes for the same prefix and suffix, so a case can both
// declare scripts and create their files. For example, numbered(2, "s", ".rhai") is {"s0.rhai",
// "s1.rhai"}.
std::vector<std::string> numbered(int count, std::string_view prefix, std::string_view suffix) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(fmt::format("{}{}{}", prefix, i, suffix));
    return out;
}

// Concatenates `unit` `count` times, so a multi-byte unit lets byte length and character count
// differ.
std::string repeated(std::string_view unit, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += unit;
    return out;
}

TEST(Manifest, MinimalManifestTakesTheDefaults) {
    const auto manifest = modding::parse_manifest(with(""));
    // Fields run id, name, version, api_version, description, dependencies, conflicts, content,
    // scripts. When the optional keys are absent, the manifest gets an empty description, no
    // dependencies, conflicts or scripts, and content "content.json".
    EXPECT_EQ(manifest, (modding::Manifest{"hello", "Hello", "1.0.0", 1, "", {}, {}, "content.json", {}}));
}

TEST(Manifest, EveryKeyInEitherTableForm) {
    const std::string keys = "description = \"A test\"\nconflicts = [\"zeta\", \"alpha\"]\n"
                             "content = \"data/pack.json\"\nscripts = [\"b.rhai\", \"a/b.rhai\", \"a//b.rhai\"]\n";
    const auto inline_form = modding::parse_manifest(
        with(keys + "dependencies = { core-lib = \" >=1.0,  <2.0 \", alpha = \"*\" }\n"));
    // Gives the same dependencies as a [dependencies] section, written in the other order and with
    // the hyphenated id quoted. This must yield an identical manifest.
    const auto section_form = modding::parse_manifest(
        with(keys + "[dependencies]\nalpha = \"*\"\n\"core-lib\" = \" >=1.0,  <2.0 \"\n"));
    // Dependencies come out ordered by id, alpha before core-lib, whatever order they were written
    // in, and requirement text keeps its spaces. Conflicts and scripts keep their written order,
    // and a/b.rhai and a//b.rhai both stay as separate entries.
    const modding::Manifest expected{
        "hello",
        "Hello",
        "1.0.0",
        1,
        "A test",
        {{"alpha", "*"}, {"core-lib", " >=1.0,  <2.0 "}},
        {"zeta", "alpha"},
        "data/pack.json",
        {"b.rhai", "a/b.rhai", "a//b.rhai"},
    };
    EXPECT_EQ(inline_form, expected);
    EXPECT_EQ(section_form, expected);
}

struct Case {
    std::string name;
    std::string text;
    std::string expected;  // "ok" when the manifest reads
};

TEST(Manifest, SizeTextAndDocument) {
    const std::string minimal = with("");
    // Pads the minimal manifest with a comment to exactly the limit: minimal.size() + 1 for "#" +
    // (max_manifest_bytes − minimal.size() − 2) + 1 for the newline = max_manifest_bytes.
    const std::string full = minimal + "#" + std::string(modding::max_manifest_bytes - minimal.size() - 2, 'x') + "\n";
    const std::vector<Case> cases{
        {"exactly 64 KiB", full, "ok"},
        {"one byte more, not even UTF-8", std::string(modding::max_manifest_bytes + 1, '\xff'),
         "mod manifest exceeds 64 KiB"},
        {"not UTF-8", minimal + "# \xff\n",
         fmt::format("invalid utf-8 sequence of 1 bytes from index {}", minimal.size() + 2)},
        {"byte order mark", "\xEF\xBB\xBF" + minimal, "unexpected byte order mark at line 1 column 1"},
        {"missing api_version", "id = \"hello\"\nname = \"Hello\"\nversion = \"1.0.0\"\n",
         "missing field `api_version`"},
        {"api version 2 reads", "id = \"hello\"\nname = \"Hello\"\nversion = \"1.0.0\"\napi_version = 2\n", "ok"},
        {"negative api_version", "id = \"hello\"\nname = \"Hello\"\nversion = \"1.0.0\"\napi_version = -1\n",
         "invalid value: integer `-1`, expected u32 for key `api_version` at line 4 column 15"},
        {"fractional api_version", "id = \"hello\"\nname = \"Hello\"\nversion = \"1.0.0\"\napi_version = 1.5\n",
         "invalid type: floating point `1.5`, expected u32 for key `api_version` at line 4 column 15"},
        {"number for text", "id = \"hello\"\nname = 5\nversion = \"1.0.0\"\napi_version = 1\n",
         "invalid type: integer `5`, expected a string for key `name` at line 2 column 8"},
        {"requirement not text", with("dependencies = { other = 1 }\n"),
         "invalid type: integer `1`, expected a string for key `dependencies.other` at line 5 column 26"},
        {"unknown top-level key", with("author = \"me\"\n"),
         "unknown field `author`, expected one of `id`, `name`, `version`, `api_version`, `description`, "
         "`dependencies`, `conflicts`, `content`, `scripts` at line 5 column 1"},
        {"syntax", with("conflicts = [\n"),
         "Error while parsing array: encountered end-of-file for key `conflicts` at line 5 column 15"},
    };
    for (const auto& c : cases) {
        // failure_of turns a throw into its message, so results compare as plain strings, and the
        // streamed name tags a mismatch with its case.
        EXPECT_EQ(failure_of([&] { modding::parse_manifest(c.text); }), c.expected) << c.name;
    }
}

TEST(Manifest, FieldChecksInOrder) {
    // An id of exactly 64 bytes is at the limit; the 65-byte case below shows that one more byte
    // fails.
    const std::string id64(64, 'a');
    const std::string name128 = repeated("\xc3\xa9", 64);  // 64 characters, 128 bytes
    // Each group probes one rule at its limit and just past it. A version is "1.0.0-" plus
    // letters, so 6 + 122 = 128 bytes passes and 129 fails. Versions must have three numbers and
    // no leading letter.
    const std::vector<Case> cases{
        // Ids.
        {"id of 64 bytes", mod_manifest(id64, "Name"), "ok"},
        {"short ids", mod_manifest("a", "Name") + "conflicts = [\"my_mod-2\"]\n", "ok"},
        {"base", mod_manifest("base", "Name"), "invalid/reserved mod namespace"},
        {"capital", mod_manifest("Base", "Name"), "invalid/reserved mod namespace"},
        {"dot", mod_manifest("my.mod", "Name"), "invalid/reserved mod namespace"},
        {"colon", mod_manifest("mod:x", "Name"), "invalid/reserved mod namespace"},
        {"65 bytes", mod_manifest(id64 + "a", "Name"), "invalid/reserved mod namespace"},
        {"empty id", mod_manifest("", "Name"), "invalid/reserved mod namespace"},
        // Names count bytes and are kept untrimmed.
        {"name of 128 bytes", mod_manifest("hello", name128), "ok"},
        {"name of 129 bytes", mod_manifest("hello", name128 + "x"), "invalid mod display name"},
        {"blank name", mod_manifest("hello", " \\t\\u3000"), "invalid mod display name"},
        {"empty name", mod_manifest("hello", ""), "invalid mod display name"},
        // Description.
        {"description of 4096 bytes", with("description = \"" + std::string(4096, 'd') + "\"\n"), "ok"},
        {"description of 4097 bytes", with("description = \"" + std::string(4097, 'd') + "\"\n"),
         "mod description exceeds 4 KiB"},
        // Version.
        {"full version", mod_manifest("hello", "Hello", "1.0.0-beta.1+build.5"), "ok"},
        {"version of 128 bytes", mod_manifest("hello", "Hello", "1.0.0-" + std::string(122, 'a')), "ok"},
        {"version of 129 bytes", mod_manifest("hello", "Hello", "1.0.0-" + std::string(123, 'a')),
         "mod version exceeds 128 bytes"},
        {"two numbers", mod_manifest("hello", "Hello", "1.0"),
         "invalid package version: unexpected end of input while parsing patch version number"},
        {"leading v", mod_manifest("hello", "Hello", "v1.0.0"),
         "invalid package version: unexpected character 'v' while parsing major version number"},
        // Counts.
        {"128 of each", with(entries("dependencies", 128, "d", "\"1\"") + list("conflicts", 128, "c")), "ok"},
        {"129 dependencies", with(entries("dependencies", 129, "d", "\"1\"")), "too many dependencies/conflicts"},
        {"129 conflicts", with(list("conflicts", 129, "c")), "too many dependencies/conflicts"},
        // Dependencies, in byte order of their ids.
        {"requirement forms",
         with("dependencies = { a = \"*\", b = \"1\", c = \"^1.2\", d = \">=1.0\", e = \">=1.0, <2.0\", f = \"~0.3.1\" }\n"),
         "ok"},
        {"self dependency", with("dependencies = { hello = \"1\" }\n"), "invalid/self dependency hello"},
        {"invalid dependency id before a later bad requirement", with("dependencies = { a = \"*, 1\", B = \"1\" }\n"),
         "invalid/self dependency B"},
        {"bad requirement", with("dependencies = { other = \"*, 1\" }\n"),
         "invalid version requirement for other: the wildcard requirement (*) must be the only comparator"},
        // Conflicts: the repeat check comes first.
        {"repeated conflict", with("conflicts = [\"x\", \"y\", \"x\"]\n"), "duplicate conflict declaration"},
        {"repeated invalid conflict", with("conflicts = [\"BAD\", \"BAD\"]\n"), "duplicate conflict declaration"},
        {"self conflict", with("conflicts = [\"ok\", \"hello\", \"Bad\"]\n"), "invalid/self conflict hello"},
    };
    // Order shows in the messages. Dependencies are checked in byte order of their ids, so "B"
    // (0x42) comes before "a" (0x61), and B's bad id is reported instead of a's bad requirement.
    // "BAD" twice reports the duplicate rather than the bad id. In ["ok", "hello", "Bad"], the
    // self conflict at index 1 is reported before "Bad".
    for (const auto& c : cases) {
        EXPECT_EQ(failure_of([&] { modding::parse_manifest(c.text); }), c.expected) << c.name;
    }
    // This is checked on the parsed value rather than a message: leading and trailing spaces
    // survive parsing.
    EXPECT_EQ(modding::parse_manifest(mod_manifest("hello", "  Hi  ")).name, "  Hi  ");
}

TEST(Manifest, PackagePathRule) {
    // Accepted paths may repeat slashes, hold "." components or contain an inner backslash.
    // Rejected ones start with "./", climb with "..", are rooted by "/" or "\", carry "C:", are
    // empty, or exceed 512 bytes.
    const std::vector<std::pair<std::string, bool>> cases{
        {"scripts/boss.rhai", true}, {"a//b/./c.json", true}, {"a\\b.json", true},  {std::string(512, 'p'), true},
        {"./content.json", false},   {"../x", false},         {"a/../x", false},     {"/x", false},
        {"\\x", false},              {"C:x", false},          {"", false},           {std::string(513, 'p'), false},
    };
    for (const auto& [path, passes] : cases) {
        // Every refusal uses one message with the offending path appended.
        const std::string expected =
            passes ? "ok" : "package paths must be relative and may not contain parent traversal: " + path;
        EXPECT_EQ(failure_of([&] { modding::relative_path(path); }), expected) << path;
    }
}

// Content and scripts must lie inside the package: checked as the package loads.
TEST(Manifest, ContentAndScriptsExistInsideThePackage) {
    // Uses two 252-byte directory names: 252 + 1 + 252 + 7 for "/x.rhai" = 512 bytes, the longest
    // path accepted. "/xy.rhai" makes it 513.
    const std::string long_dir = std::string(252, 'd') + "/" + std::string(252, 'e');
    const std::string script512 = long_dir + "/x.rhai";
    ASSERT_EQ(script512.size(), 512u);
    struct PathCase {
        std::string name;
        std::string extra;
        std::vector<std::string> files;
        std::string expected;
    };
    // A 65th script fails even though every file exists. The repeat check compares the declared
    // text, so a/b.rhai and a//b.rhai pass together while a.rhai twice does not. A missing file
    // reports the system error text after the path.
    const std::vector<PathCase> cases{
        {"content elsewhere", "content = \"data/pack.json\"\n", {"data/pack.json"}, "ok"},
        {"content missing", "content = \"data/pack.json\"\n", {}, "missing asset data/pack.json: " + kNoFile},
        {"content outside", "content = \"../pack.json\"\n", {},
         "package paths must be relative and may not contain parent traversal: ../pack.json"},
        {"64 scripts", list("scripts", 64, "s", ".rhai"), numbered(64, "s", ".rhai"), "ok"},
        {"65 scripts", list("scripts", 65, "s", ".rhai"), numbered(65, "s", ".rhai"), "too many scripts (maximum 64)"},
        {"repeated script", "scripts = [\"a.rhai\", \"b.rhai\", \"a.rhai\"]\n", {"a.rhai", "b.rhai"},
         "duplicate script declaration"},
        {"same file written two ways", "scripts = [\"a/b.rhai\", \"a//b.rhai\"]\n", {"a/b.rhai"}, "ok"},
        {"script path of 512 bytes", "scripts = [\"" + script512 + "\"]\n", {script512}, "ok"},
        {"script path of 513 bytes", "scripts = [\"" + long_dir + "/xy.rhai\"]\n", {long_dir + "/xy.rhai"},
         "package paths must be relative and may not contain parent traversal: " + long_dir + "/xy.rhai"},
        {"missing script", "scripts = [\"a.rhai\", \"scripts/boss.rhai\"]\n", {"a.rhai"},
         "missing asset scripts/boss.rhai: " + kNoFile},
    };
    for (const auto& c : cases) {
        // Creates a fresh directory per case, so files from one case never reach the next.
        TempDir dir;
        ModPackage package(dir.path() / "p", "hello");
        package.manifest(with(c.extra));
        // Files are created empty, since only their presence matters here.
        for (const auto& file : c.files) package.file(file, "");
        EXPECT_EQ(failure_of([&] { modding::load_package(package.folder()); }), c.expected) << c.name;
    }
}

}  // namespace
