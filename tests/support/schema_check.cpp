/*
 * Runs an external draft-07 validator over schema documents. The documents and a list of cases go
 * into a fresh temporary folder, the Python script runs on that folder with stderr merged into
 * stdout, and the output is split into lines. The folder is removed before the exit status is
 * checked, so it does not outlive a failed run.
 */
#include "support/schema_check.hpp"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/error.hpp"

namespace test_support {

std::vector<std::string> check_schemas(const std::map<std::string, std::string>& documents,
                                       const std::vector<SchemaCase>& cases) {
    // mkdtemp replaces the six X's in place, so pattern then names the created folder.
    char pattern[] = "/tmp/mv-schema-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw core::Error("cannot make a folder for the schema check");
    const std::filesystem::path folder(pattern);
    for (const auto& [name, text] : documents) std::ofstream(folder / name, std::ios::binary) << text;
    {
        std::ofstream listing(folder / "cases.txt", std::ios::binary);
        // Each case becomes one line: the schema file name, a tab, then the instance text.
        for (const SchemaCase& c : cases) listing << c.schema << '\t' << c.instance << '\n';
    }

    // The system interpreter, which has the validator installed.
    const std::string command = std::string("/usr/bin/python3 -B ") + MV_SOURCE_DIR +
                                "/tests/support/schema_check.py " + folder.string() + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    if (pipe != nullptr) {
        char buffer[4096];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    }
    // A pipe that could not be opened counts as status -1, so it throws below like a failing
    // validator.
    const int status = pipe != nullptr ? pclose(pipe) : -1;
    std::filesystem::remove_all(folder);
    if (status != 0) throw core::Error("the schema validator failed: " + output);

    std::vector<std::string> lines;
    // Splits on '\n' with no empty trailing entry: "a\nb\n" gives {"a", "b"}, and any text after
    // the last newline becomes the final line.
    for (std::size_t start = 0; start < output.size();) {
        const std::size_t end = output.find('\n', start);
        lines.push_back(output.substr(start, end - start));
        start = end == std::string::npos ? output.size() : end + 1;
    }
    return lines;
}

}  // namespace test_support
