#pragma once

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

// The frame every tool shares: one argument, named `argument` in the usage
// line, handed to `body`; a failure is reported as one line after the
// program's name. Exit status 2 for a wrong argument count, 1 for a failure,
// 0 otherwise.
template <typename Body>
int tool_main(int argc, char** argv, const char* argument, Body&& body) {
    const std::string name = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "tool";
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s %s\n", name.c_str(), argument);
        return 2;
    }
    try {
        body(argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), error.what());
        return 1;
    }
    return 0;
}
