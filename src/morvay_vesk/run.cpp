/*
 * Drives one invocation: it checks for help, schema output and then each tool mode in a fixed
 * order, and falls through to the desktop. Resources are resolved step by step along that order,
 * so each mode opens only what it needs. Schemas need no game data, the HD check needs no base
 * content, and the asset check needs no per-user paths. The first matching option wins and later
 * ones are ignored.
 */
#include "morvay_vesk/run.hpp"

#include <exception>

#include "assets/catalog.hpp"
#include "content/registry.hpp"
#include "core/error.hpp"
#include "modding/discovery.hpp"
#include "morvay_vesk/arguments.hpp"
#include "morvay_vesk/directories.hpp"
#include "morvay_vesk/modes.hpp"
#include "morvay_vesk/usage.hpp"

namespace morvay_vesk {

void run(const Process& process) {
    const Arguments arguments(process.arguments);
    std::ostream& out = process.out;
    std::ostream& err = process.err;

    // Checked before help so that a benchmark without smoke frames is always refused.
    if (arguments.flag("--benchmark") && !arguments.value("--smoke-frames")) {
        throw core::Error("--benchmark requires --smoke-frames");
    }
    if (arguments.flag("-h") || arguments.flag("--help")) {
        out << usage_text;
        return;
    }
    // Returns before the base directory is resolved, so schemas can be written without any game
    // data or executable lookup.
    if (const auto directory = arguments.value("--schemas")) return schemas_mode(*directory, out);

    const std::filesystem::path base =
        base_directory(process.executable(), process.working_directory(), process.default_base);
    const std::filesystem::path data = data_directory(arguments.value("--data"), base);
    // A failure to open the catalog gets the data path as its context, so the message names the
    // folder that was tried.
    assets::Catalog catalog = core::with_context([&] { return fmt::format("Could not open game data at {}", data.string()); },
                                                 [&] { return assets::Catalog::open(data); });
    if (arguments.flag("--validate-hd")) return validate_hd_mode(catalog, out, err);

    content::Registry base_registry = content::Registry::base(catalog);
    if (arguments.flag("--verify-assets")) return verify_assets_mode(base_registry, catalog, out);

    persistence::Paths paths = persistence::Paths::discover(process.environment);
    // --profile-root replaces the discovered paths entirely rather than adjusting them.
    if (const auto root = arguments.value("--profile-root")) {
        paths = persistence::Paths::under_profile_root(std::filesystem::path(*root));
    }
    std::filesystem::path mods = mods_directory(arguments.value("--mods"), paths, base);
    // Discovery runs for every mode from here on, even when no mod is named; only the mods check
    // reports its problems.
    const modding::Discovery discovery = modding::discover(mods);

    // --validate-mods wins over --import-legacy, and both win over --headless and --replay. For
    // example, --headless together with --validate-mods only validates.
    if (const auto ids = arguments.value("--validate-mods")) {
        return validate_mods_mode(comma_list(*ids), base_registry, discovery, catalog, out, err);
    }
    if (const auto save = arguments.value("--import-legacy")) {
        return import_legacy_mode(*save, arguments.value("--output"), base_registry, out);
    }
    // Without --enabled, comma_list("") yields no ids, so only the base content flies.
    const std::vector<std::string> enabled = comma_list(arguments.value("--enabled").value_or(""));
    const Flight flight{arguments, enabled, discovery, catalog};
    if (const auto mission = arguments.value("--headless")) {
        return headless_mode(*mission, std::move(base_registry), flight, out);
    }
    if (const auto demo = arguments.value("--replay")) return replay_mode(*demo, std::move(base_registry), flight, out);

    // The catalog, content, paths and mods folder are moved to the desktop, so nothing here may
    // use them after this call.
    desktop_mode(arguments, process, std::move(catalog), std::move(base_registry), std::move(paths), std::move(mods));
}

int main(const Process& process) {
    try {
        run(process);
        // A report that could not be written is no success.
        if (!process.out.flush()) {
            process.err << "cannot write the report to standard output\n";
            return 1;
        }
        return 0;
    } catch (const std::exception& error) {
        // A library error carries its causes in what(); anything else is
        // reported the same way rather than ending the process abruptly.
        process.out.flush();
        process.err << error.what() << '\n';
        return 1;
    }
}

int main(int argc, char** argv) { return main(current_process(argc, argv)); }

}  // namespace morvay_vesk
