/*
 * Parses and checks a mod manifest in two stages. parse_manifest works on bytes alone. It checks
 * size and UTF-8, then the TOML document with only the known keys, then the field limits. After
 * that it parses the version and each dependency requirement through the semver parser, and checks
 * the conflict list. read_manifest reads the file through read_package_file, runs parse_manifest,
 * then checks the content path and each script path against the package on disk. Every check
 * throws core::Error, so the first failure ends the read.
 */
#include "modding/manifest.hpp"

#include <algorithm>
#include <array>

#include "assets/contained.hpp"
#include "core/error.hpp"
#include "core/semver.hpp"
#include "core/text.hpp"
#include "core/toml_reader.hpp"
#include "modding/package.hpp"

namespace modding {

namespace {

// expect_only refuses any top-level key not listed here, so a new manifest field needs an entry
// here as well as a read below.
constexpr std::array<std::string_view, 9> manifest_keys{
    "id", "name", "version", "api_version", "description", "dependencies", "conflicts", "content", "scripts",
};

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// Only lowercase letters pass; "A" or "." makes an id invalid.
constexpr bool is_namespace_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'; }

Manifest read_document(std::string_view text) {
    // The TOML library would skip a byte order mark; a manifest is plain
    // UTF-8 text, so the mark is refused like any other stray byte.
    if (text.starts_with(byte_order_mark)) throw core::Error("unexpected byte order mark at line 1 column 1");
    const auto document = core::toml::parse(text);
    const core::toml::Table table(document);
    table.expect_only(manifest_keys);
    Manifest manifest;
    manifest.id = table.required<std::string>("id");
    manifest.name = table.required<std::string>("name");
    manifest.version = table.required<std::string>("version");
    manifest.api_version = table.required<std::uint32_t>("api_version");
    // Optional keys. The Manifest member initializers supply absent ones, so "content" stays
    // "content.json" when unset.
    table.read("description", manifest.description);
    table.read("dependencies", manifest.dependencies);
    table.read("conflicts", manifest.conflicts);
    table.read("content", manifest.content);
    table.read("scripts", manifest.scripts);
    return manifest;
}

// Takes a copy by value, so sorting leaves the caller's document order intact. After sorting, any
// repeat sits next to its twin: {"b","a","b"} becomes a, b, b.
template <typename T>
bool has_repeats(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return std::adjacent_find(values.begin(), values.end()) != values.end();
}

// The path rule, then containment: the file must exist inside the package.
void require_inside(const std::filesystem::path& root, std::string_view path) {
    // The lexical rule runs first, so a traversal path fails with the path message before the
    // filesystem is touched.
    relative_path(path);
    assets::contained(root, path);
}

}  // namespace

bool valid_namespace(std::string_view id) {
    // For example, "my-mod_2" passes, while "My-Mod", "base" and a 65-byte id fail.
    return !id.empty() && id.size() <= max_namespace_bytes && id != "base" &&
           std::all_of(id.begin(), id.end(), is_namespace_char);
}

void relative_path(std::string_view path) {
    if (path.empty() || path.size() > max_package_path_bytes || !assets::lexically_contained(path)) {
        throw core::Error::format("package paths must be relative and may not contain parent traversal: {}", path);
    }
}

Manifest parse_manifest(std::string_view bytes) {
    // The size is checked before the UTF-8 scan and the TOML parse, so oversized input is never
    // scanned.
    if (bytes.size() > max_manifest_bytes) throw core::Error("mod manifest exceeds 64 KiB");
    core::require_utf8(bytes);
    Manifest manifest = read_document(bytes);

    if (!valid_namespace(manifest.id)) throw core::Error("invalid/reserved mod namespace");
    if (manifest.name.size() > max_name_bytes || core::trim_white_space(manifest.name).empty()) {
        throw core::Error("invalid mod display name");
    }
    if (manifest.description.size() > max_description_bytes) throw core::Error("mod description exceeds 4 KiB");
    if (manifest.version.size() > max_version_bytes) throw core::Error("mod version exceeds 128 bytes");
    // with_context reports a version that does not parse under the given text.
    core::with_context("invalid package version", [&] { core::semver::parse_version(manifest.version); });
    if (manifest.dependencies.size() > max_dependencies || manifest.conflicts.size() > max_dependencies) {
        throw core::Error("too many dependencies/conflicts");
    }
    for (const auto& dependency : manifest.dependencies) {
        const std::string& id = dependency.first;
        // Dependencies are map keys and cannot repeat, while conflicts are a list and need the
        // has_repeats check below.
        if (!valid_namespace(id) || id == manifest.id) throw core::Error::format("invalid/self dependency {}", id);
        core::with_context([&] { return fmt::format("invalid version requirement for {}", id); },
                           [&] { core::semver::parse_requirement(dependency.second); });
    }
    if (has_repeats(manifest.conflicts)) throw core::Error("duplicate conflict declaration");
    for (const auto& id : manifest.conflicts) {
        if (!valid_namespace(id) || id == manifest.id) throw core::Error::format("invalid/self conflict {}", id);
    }
    return manifest;
}

Manifest read_manifest(const std::filesystem::path& root) {
    const auto bytes = read_package_file(root, manifest_file);
    Manifest manifest = parse_manifest(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // The content path is checked even when it is the default, so a package without "content.json"
    // fails here.
    require_inside(root, manifest.content);
    // The script count and repeats are checked here rather than in parse_manifest, next to the
    // containment of each script path.
    if (manifest.scripts.size() > max_scripts) throw core::Error("too many scripts (maximum 64)");
    if (has_repeats(manifest.scripts)) throw core::Error("duplicate script declaration");
    for (const auto& script : manifest.scripts) require_inside(root, script);
    return manifest;
}

}  // namespace modding
