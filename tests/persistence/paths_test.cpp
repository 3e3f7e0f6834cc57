/*
 * Tests where the game keeps its files. Paths::discover picks a roaming base and a local base from
 * environment variables, read through an Environment callback. Data, config and legacy go under
 * the roaming base, and the cache goes under the local base. under_profile_root puts all four
 * under a single root. Save paths and the mods directory are derived from the data directory.
 */
#include "persistence/paths.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/error.hpp"

namespace {

using Vars = std::map<std::string, std::string, std::less<>>;

// The lambda captures `vars` by reference, so the map must outlive the returned Environment. Here
// each use happens inside the loop body while c.vars is alive.
persistence::Environment environment_of(const Vars& vars) {
    return [&vars](std::string_view name) -> std::optional<std::string> {
        auto found = vars.find(name);
        // An absent name gives nullopt, but a present empty value is returned as "". The cases
        // show discovery treating both alike.
        if (found == vars.end()) return std::nullopt;
        return found->second;
    };
}

TEST(Paths, DiscoveryFollowsTheEnvironment) {
    struct Case {
        Vars vars;
        std::string roaming;  // empty: discovery fails with `error`
        std::string local;
        std::string error;
    };
    const std::string roaming_error = "APPDATA and USERPROFILE are unset; cannot locate Windows saves";
    const std::string local_error = "LOCALAPPDATA and USERPROFILE are unset; cannot locate Windows cache";
    // APPDATA falls back to USERPROFILE/AppData/Roaming, and LOCALAPPDATA falls back to
    // USERPROFILE/AppData/Local. The XDG homes fall back to HOME/.local/share and HOME/.cache. The
    // roaming base is resolved first, so with nothing set only roaming_error is reported.
    const Case cases[] = {
        {{{"APPDATA", "/r"}, {"LOCALAPPDATA", "/l"}, {"USERPROFILE", "/p"}}, "/r", "/l", ""},
        {{{"APPDATA", ""}, {"LOCALAPPDATA", "/l"}, {"USERPROFILE", "/p"}}, "/p/AppData/Roaming", "/l", ""},
        {{{"USERPROFILE", "/p"}}, "/p/AppData/Roaming", "/p/AppData/Local", ""},
        {{{"APPDATA", "/r"}, {"LOCALAPPDATA", "/l"}}, "/r", "/l", ""},
        {{{"APPDATA", "/r"}, {"USERPROFILE", ""}}, "", "", local_error},
        {{{"LOCALAPPDATA", "/l"}}, "", "", roaming_error},
        // Values stand as given: no trimming, relative stays relative.
        {{{"APPDATA", " rel "}, {"LOCALAPPDATA", "loc"}}, " rel ", "loc", ""},
        // Without the Windows variables: the desktop's data and cache homes.
        {{{"HOME", "/h"}}, "/h/.local/share", "/h/.cache", ""},
        {{{"HOME", "/h"}, {"XDG_DATA_HOME", "/d"}, {"XDG_CACHE_HOME", "/c"}}, "/d", "/c", ""},
        {{{"HOME", "/h"}, {"XDG_DATA_HOME", ""}, {"XDG_CACHE_HOME", "/c"}}, "/h/.local/share", "/c", ""},
        {{{"XDG_DATA_HOME", "/d"}, {"XDG_CACHE_HOME", "/c"}}, "/d", "/c", ""},
        {{{"XDG_DATA_HOME", "/d"}}, "", "", local_error},
        {{{"XDG_CACHE_HOME", "/c"}}, "", "", roaming_error},
        {{{"HOME", ""}, {"APPDATA", ""}}, "", "", roaming_error},
        {{}, "", "", roaming_error},
        // One Windows variable is enough to leave the desktop homes unused.
        {{{"APPDATA", "/r"}, {"HOME", "/h"}}, "", "", local_error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.vars));
        try {
            const auto paths = persistence::Paths::discover(environment_of(c.vars));
            // Reaching this line means discovery succeeded, so the case must expect no error.
            // ASSERT ends the test if it does expect one.
            ASSERT_TRUE(c.error.empty());
            const std::filesystem::path roaming = c.roaming;
            // Data and config share one directory. Legacy files sit in a sibling directory with a
            // different name.
            EXPECT_EQ(paths.data, roaming / "MorvayPlimsen");
            EXPECT_EQ(paths.config, roaming / "MorvayPlimsen");
            EXPECT_EQ(paths.legacy, roaming / "Morvay");
            EXPECT_EQ(paths.cache, std::filesystem::path(c.local) / "MorvayPlimsen" / "cache");
        } catch (const core::Error& error) {
            // This runs only when discovery threw. The message must match the case's error
            // exactly.
            EXPECT_EQ(error.what(), c.error);
        }
    }
}

TEST(Paths, SlotFilesModsAndProfileRoot) {
    const auto paths = persistence::Paths::under_profile_root("/root");
    EXPECT_EQ(paths, (persistence::Paths{"/root/data", "/root/config", "/root/cache", "/root/legacy"}));
    EXPECT_EQ(paths.mods(), "/root/data/mods");
    // The slot number is zero-padded to four digits.
    EXPECT_EQ(paths.save_path(0), "/root/data/pilot-0000.json");
    EXPECT_EQ(paths.save_path(7), "/root/data/pilot-0007.json");
    // Longer numbers are written in full without truncation, up to UINT64_MAX.
    EXPECT_EQ(paths.save_path(12345), "/root/data/pilot-12345.json");
    EXPECT_EQ(paths.save_path(UINT64_MAX), "/root/data/pilot-18446744073709551615.json");
}

}  // namespace
