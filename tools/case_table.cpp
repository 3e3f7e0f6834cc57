// Writes src/core/case_table.cpp, the one letter-case table of the program,
// from a Unicode Character Database folder (Debian's unicode-data package
// puts it in /usr/share/unicode):
//   tool_case_table /usr/share/unicode > src/core/case_table.cpp
// It reads UnicodeData.txt (simple mappings), SpecialCasing.txt (the
// mappings to several characters that hold in every language and context)
// and DerivedCoreProperties.txt (Cased and Case_Ignorable, which decide a
// final sigma). The output is committed; the program never reads the files.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "tool_main.hpp"

namespace {

std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string> split(const std::string& line, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = line.find(separator, start);
        parts.push_back(trim(line.substr(start, end == std::string::npos ? std::string::npos : end - start)));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

std::uint32_t code_point(const std::string& hex) {
    std::size_t used = 0;
    const unsigned long value = std::stoul(hex, &used, 16);
    if (used != hex.size() || value > 0x10FFFF) throw std::runtime_error("bad code point " + hex);
    return static_cast<std::uint32_t>(value);
}

std::vector<std::uint32_t> code_points(const std::string& field) {
    std::vector<std::uint32_t> out;
    for (const std::string& part : split(field, ' ')) {
        if (!part.empty()) out.push_back(code_point(part));
    }
    return out;
}

std::vector<std::string> lines_of(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The text before any comment.
std::string data_of(const std::string& line) { return trim(line.substr(0, line.find('#'))); }

struct Range {
    std::uint32_t first;
    std::uint32_t last;
};

using Mapping = std::vector<std::uint32_t>;

struct Tables {
    std::string version;
    std::map<std::uint32_t, std::uint32_t> simple_upper;
    std::map<std::uint32_t, std::uint32_t> simple_lower;
    std::map<std::uint32_t, Mapping> special_upper;
    std::map<std::uint32_t, Mapping> special_lower;
    std::vector<Range> cased;
    std::vector<Range> case_ignorable;
};

void read_unicode_data(const std::filesystem::path& folder, Tables& tables) {
    for (const std::string& line : lines_of(folder / "UnicodeData.txt")) {
        if (trim(line).empty()) continue;
        const std::vector<std::string> fields = split(line, ';');
        if (fields.size() != 15) throw std::runtime_error("bad UnicodeData line: " + line);
        const std::uint32_t c = code_point(fields[0]);
        if (!fields[12].empty()) tables.simple_upper[c] = code_point(fields[12]);
        if (!fields[13].empty()) tables.simple_lower[c] = code_point(fields[13]);
    }
}

void read_special_casing(const std::filesystem::path& folder, Tables& tables) {
    for (const std::string& line : lines_of(folder / "SpecialCasing.txt")) {
        const std::string data = data_of(line);
        if (data.empty()) continue;
        const std::vector<std::string> fields = split(data, ';');
        // code; lower; title; upper; [conditions;] and the empty field after the last ';'
        if (fields.size() < 5) throw std::runtime_error("bad SpecialCasing line: " + line);
        if (fields.size() > 5 && !fields[4].empty()) continue;  // a language or a context decides it
        const std::uint32_t c = code_point(fields[0]);
        tables.special_lower[c] = code_points(fields[1]);
        tables.special_upper[c] = code_points(fields[3]);
    }
}

void read_properties(const std::filesystem::path& folder, Tables& tables) {
    const std::vector<std::string> lines = lines_of(folder / "DerivedCoreProperties.txt");
    if (lines.empty() || !lines[0].starts_with("# DerivedCoreProperties-")) {
        throw std::runtime_error("DerivedCoreProperties.txt has no version line");
    }
    const std::string& head = lines[0];
    tables.version = head.substr(24, head.find(".txt") - 24);
    for (const std::string& line : lines) {
        const std::string data = data_of(line);
        if (data.empty()) continue;
        const std::vector<std::string> fields = split(data, ';');
        if (fields.size() != 2) continue;
        std::vector<Range>* target = fields[1] == "Cased"            ? &tables.cased
                                     : fields[1] == "Case_Ignorable" ? &tables.case_ignorable
                                                                     : nullptr;
        if (!target) continue;
        const std::size_t dots = fields[0].find("..");
        const std::uint32_t first = code_point(fields[0].substr(0, dots));
        const std::uint32_t last = dots == std::string::npos ? first : code_point(fields[0].substr(dots + 2));
        target->push_back(Range{first, last});
    }
    for (std::vector<Range>* ranges : {&tables.cased, &tables.case_ignorable}) {
        std::sort(ranges->begin(), ranges->end(), [](Range a, Range b) { return a.first < b.first; });
        std::vector<Range> merged;
        for (const Range range : *ranges) {
            if (!merged.empty() && range.first <= merged.back().last + 1) {
                merged.back().last = std::max(merged.back().last, range.last);
            } else {
                merged.push_back(range);
            }
        }
        *ranges = std::move(merged);
    }
}

// Items joined into lines of at most `per_line` items, indented.
template <typename Items, typename Format>
std::string rows_of(const Items& items, std::size_t per_line, Format&& format) {
    std::string out;
    std::size_t column = 0;
    for (const auto& item : items) {
        out += column == 0 ? "    " : " ";
        out += format(item);
        out += ",";
        if (++column == per_line) {
            out += "\n";
            column = 0;
        }
    }
    if (column != 0) out += "\n";
    return out;
}

// One table: its data, and the function that lends it out.
std::string table(const std::string& type, const std::string& name, std::size_t size, const std::string& rows) {
    return fmt::format(
        "namespace {{\nconstexpr std::array<{0}, {2}> {1}_data = {{{{\n{3}}}}};\n}}  // namespace\n"
        "std::span<const {0}> {1}() {{ return {1}_data; }}\n",
        type, name, size, rows);
}

std::string pairs(const std::string& name, const std::map<std::uint32_t, std::uint32_t>& mapping) {
    return table("SimpleCase", name, mapping.size(),
                       rows_of(mapping, 5, [](const auto& entry) {
                           return fmt::format("{{0x{:04X}, 0x{:04X}}}", entry.first, entry.second);
                       }));
}

// Only the entries whose mapping is not the simple one.
std::string specials(const std::string& name, const std::map<std::uint32_t, Mapping>& mapping,
                     const std::map<std::uint32_t, std::uint32_t>& simple) {
    std::vector<std::pair<std::uint32_t, Mapping>> kept;
    for (const auto& [c, to] : mapping) {
        const auto found = simple.find(c);
        const Mapping plain = found == simple.end() ? Mapping{c} : Mapping{found->second};
        if (to == plain) continue;
        if (to.empty() || to.size() > 3) throw std::runtime_error(fmt::format("mapping of {:04X} too long", c));
        kept.emplace_back(c, to);
    }
    return table("SpecialCase", name, kept.size(),
                       rows_of(kept, 2, [](const auto& entry) {
                           std::string chars;
                           for (std::size_t i = 0; i < 3; ++i) {
                               if (i) chars += ", ";
                               chars += fmt::format("0x{:04X}", i < entry.second.size() ? entry.second[i] : 0);
                           }
                           return fmt::format("{{0x{:04X}, {}, {{{}}}}}", entry.first, entry.second.size(), chars);
                       }));
}

std::string ranges(const std::string& name, const std::vector<Range>& list) {
    return table("CaseRange", name, list.size(),
                       rows_of(list, 5, [](Range range) {
                           return fmt::format("{{0x{:04X}, 0x{:04X}}}", range.first, range.last);
                       }));
}

}  // namespace

int main(int argc, char** argv) {
    return tool_main(argc, argv, "UNICODE_DATA_DIR", [](const std::filesystem::path& folder) {
        Tables tables;
        read_unicode_data(folder, tables);
        read_special_casing(folder, tables);
        read_properties(folder, tables);
        std::string out = fmt::format(
            "// Generated by tools/case_table.cpp from the Unicode Character Database {}\n"
            "// (UnicodeData.txt, SpecialCasing.txt, DerivedCoreProperties.txt). Do not edit.\n"
            "#include \"core/case_table.hpp\"\n\n#include <array>\n\n"
            "namespace core::case_table {{\n\n",
            tables.version);
        out += pairs("simple_upper", tables.simple_upper) + "\n";
        out += pairs("simple_lower", tables.simple_lower) + "\n";
        out += specials("special_upper", tables.special_upper, tables.simple_upper) + "\n";
        out += specials("special_lower", tables.special_lower, tables.simple_lower) + "\n";
        out += ranges("cased", tables.cased) + "\n";
        out += ranges("case_ignorable", tables.case_ignorable) + "\n";
        out += "}  // namespace core::case_table\n";
        std::fwrite(out.data(), 1, out.size(), stdout);
    });
}
