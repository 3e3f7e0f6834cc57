#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "core/json_reader.hpp"
#include "core/file_context.hpp"
#include "core/read_file.hpp"
#include "desktop/menus/menus.hpp"
#include "persistence/atomic_write.hpp"

namespace desktop {

namespace {

// A slot label reads at most this much of its file.
constexpr std::uint64_t max_label_file_bytes = 1048576;
constexpr std::string_view unavailable_label = "unavailable - select for details";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The four digits of `name` if it is `prefix`, four ASCII digits, `suffix`.
std::optional<std::uint32_t> numbered_name(std::string_view name, std::string_view prefix, std::string_view suffix) {
    constexpr std::size_t digits = 4;
    if (name.size() != prefix.size() + digits + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix)) {
        return std::nullopt;
    }
    std::uint32_t number = 0;
    for (const char c : name.substr(prefix.size(), digits)) {
        if (!is_digit(c)) return std::nullopt;
        number = number * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return number;
}

// The numbers of the regular files in `directory` named as `number_of`
// accepts; an unreadable directory or entry gives nothing for it.
template <typename NumberOf>
void scan_regular_files(const std::filesystem::path& directory, NumberOf&& number_of) {
    std::error_code error;
    std::filesystem::directory_iterator it(directory, error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::error_code status_error;
        // The entry itself: links are skipped, whatever they point at.
        if (it->symlink_status(status_error).type() != std::filesystem::file_type::regular || status_error) continue;
        number_of(it->path());
    }
}

std::string inner_label(const std::filesystem::path& path) {
    try {
        const core::json::Value value =
            core::json::parse(core::read_bounded_text(path, max_label_file_bytes, "too large"));
        const core::json::Value* callsign = value.find("callsign");
        const core::json::Value* name = value.find("name");
        if (callsign && name && callsign->is_string() && name->is_string()) {
            return fmt::format("{} / {}", *callsign->get_if<std::string>(), *name->get_if<std::string>());
        }
    } catch (const core::Error&) {
        // Choosing the row loads the file, which says what is wrong.
    }
    return std::string(unavailable_label);
}

}  // namespace

bool has_entry(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool has_metadata(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool publish_new(const std::filesystem::path& target, std::string_view bytes) {
    // The bytes become a whole file under a name of their own first; the
    // no-replace rename then either publishes it or finds the name taken.
    const std::filesystem::path staged =
        target.parent_path() / fmt::format(".{}.{}.new", target.filename().string(), ::getpid());
    persistence::atomic_write(staged, bytes);
    int result = ::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // File systems without the no-replace rename: a hard link never
        // replaces either.
        result = ::link(staged.c_str(), target.c_str());
    }
    const int error_number = result == 0 ? 0 : errno;
    ::unlink(staged.c_str());
    if (error_number == EEXIST) return false;
    if (error_number != 0) throw core::Error(core::system_message(error_number)).context(core::path_text(target));
    return true;
}

std::vector<std::uint32_t> Host::slots() const {
    std::vector<std::uint32_t> found;
    scan_regular_files(paths.data, [&](const std::filesystem::path& path) {
        const auto number = numbered_name(path.filename().native(), "pilot-", ".json");
        if (number && *number < slot_count) found.push_back(*number);
    });
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::filesystem::path> Host::legacy_slots(const std::filesystem::path& directory) const {
    std::vector<std::filesystem::path> found;
    scan_regular_files(directory, [&](const std::filesystem::path& path) {
        if (numbered_name(path.filename().native(), "CHAR", ".FIL")) found.push_back(path);
    });
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::pair<std::uint32_t, std::string>> Host::slot_labels(const std::vector<std::uint32_t>& numbers) const {
    std::vector<std::pair<std::uint32_t, std::string>> labels;
    labels.reserve(numbers.size());
    for (const std::uint32_t n : numbers) {
        labels.emplace_back(n, fmt::format("{:04}: {}", n, inner_label(paths.save_path(n))));
    }
    return labels;
}

}  // namespace desktop
