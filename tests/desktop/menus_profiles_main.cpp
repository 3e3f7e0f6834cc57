// Writes what a smoke run of the program starts from: the synthetic game data
// (unless DATA already holds a catalog) and one prepared profile root.
//   desktop_menus_profiles DATA PROFILE_ROOT mismatch|unreadable|legacy
#include <cstdio>

#include "desktop/host_fixture.hpp"
#include "menus_profiles.hpp"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: desktop_menus_profiles DATA PROFILE_ROOT KIND\n");
        return 2;
    }
    try {
        const std::filesystem::path data = argv[1];
        if (!std::filesystem::exists(data / "INDEX")) {
            desktop_test::Fixture::desktop_set().write(data);
        }
        menus_test::prepare_profile(persistence::Paths::under_profile_root(argv[2]), argv[3]);
    } catch (const core::Error& error) {
        std::fprintf(stderr, "desktop_menus_profiles: %s\n", error.what());
        return 1;
    }
    return 0;
}
