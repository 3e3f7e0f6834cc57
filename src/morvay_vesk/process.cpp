/*
 * Builds the Process for the running program. The arguments are copied from argv, and lambdas read
 * the environment, the executable path and the working directory only when they are called. The
 * executable path comes from /proc/self/exe, which is Linux-specific.
 */
#include "morvay_vesk/process.hpp"

#include <cstdlib>
#include <iostream>
#include <system_error>

#include "core/error.hpp"

namespace morvay_vesk {

// MV_DEFAULT_BASE_DIR is a macro supplied when the program is built.
std::filesystem::path built_default_base() { return MV_DEFAULT_BASE_DIR; }

Process current_process(int argc, char** argv) {
    std::vector<std::string> arguments;
    // Starts at 1 to skip the program name.
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return Process{
        .arguments = std::move(arguments),
        .environment = [](std::string_view name) -> std::optional<std::string> {
            // The value is copied at once, since later environment changes may invalidate getenv's
            // pointer.
            const char* value = std::getenv(std::string(name).c_str());
            if (value == nullptr) return std::nullopt;
            return std::string(value);
        },
        .executable =
            [] {
                std::error_code error;
                // This resolves the link to the executable's real path; a failure here surfaces
                // only when run asks for the executable.
                auto path = std::filesystem::read_symlink("/proc/self/exe", error);
                if (error) throw core::Error(error.message());
                return path;
            },
        .working_directory =
            [] {
                std::error_code error;
                auto path = std::filesystem::current_path(error);
                if (error) throw core::Error(error.message());
                return path;
            },
        .default_base = built_default_base(),
        .out = std::cout,
        .err = std::cerr,
        .desktop = desktop::run,
    };
}

}  // namespace morvay_vesk
