// Any bytes as "mod.toml": refused with a message, or read into a manifest
// whose id, version and dependencies pass their rules and which, written back
// as TOML, reads again to the same manifest.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "check.hpp"
#include "core/error.hpp"
#include "core/semver.hpp"
#include "core/toml_writer.hpp"
#include "modding/manifest.hpp"

namespace {

std::optional<modding::Manifest> attempt(std::string_view text) {
    try {
        return modding::parse_manifest(text);
    } catch (const core::Error& error) {
        check(!error.message().empty());
        return std::nullopt;
    }
}

std::string written(const modding::Manifest& m) {
    core::toml::Writer writer;
    writer.string("id", m.id);
    writer.string("name", m.name);
    writer.string("version", m.version);
    writer.integer("api_version", m.api_version);
    writer.string("description", m.description);
    writer.string_array("conflicts", m.conflicts);
    writer.string("content", m.content);
    writer.string_array("scripts", m.scripts);
    writer.string_table("dependencies", m.dependencies);
    return writer.take();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto manifest = attempt(text);
    if (!manifest) return 0;

    check(modding::valid_namespace(manifest->id));
    check(manifest->version.size() <= modding::max_version_bytes);
    core::semver::parse_version(manifest->version);
    for (const auto& [id, requirement] : manifest->dependencies) {
        check(modding::valid_namespace(id) && id != manifest->id);
        core::semver::parse_requirement(requirement);
    }
    // Escapes may take the written form past the size limit; below it, the
    // manifest must read back unchanged.
    const std::string text_again = written(*manifest);
    if (text_again.size() <= modding::max_manifest_bytes) {
        const auto again = attempt(text_again);
        check(again && *again == *manifest);
    }
    return 0;
}
