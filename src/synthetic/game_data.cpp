/*
 * Provides scratch directories and the GameData builder that writes catalog files to disk. A
 * GameData either owns a TempDir, removed with it, or uses a given root that it keeps. `add`
 * writes each file at once and records its INDEX line and id. INDEX itself appears only when
 * `write` or `open` runs, so entries added afterwards need another `write`.
 */
#include "synthetic/game_data.hpp"

#include <fmt/format.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace synthetic {

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path()) {}

TempDir::TempDir(const std::filesystem::path& parent) {
    // mkdtemp replaces the trailing XXXXXX in place with a unique name and creates that directory.
    std::string pattern = (parent / "morvay-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary directory");
    path_ = pattern;
}

TempDir::~TempDir() {
    // A moved-from object has an empty path and removes nothing.
    if (path_.empty()) return;
    std::error_code ignored;
    // Fixtures may leave read-only or unreadable entries behind.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
}

TempDir TempDir::in_memory() {
    const std::filesystem::path shared_memory = "/dev/shm";
    std::error_code ec;
    // Falls back to the system temporary directory when /dev/shm is missing or not writable.
    return std::filesystem::is_directory(shared_memory, ec) && ::access(shared_memory.c_str(), W_OK) == 0
               ? TempDir(shared_memory)
               : TempDir();
}

TempDir::TempDir(TempDir&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }

void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Checked after the write, so a failed open and a failed write both throw.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

namespace {
std::string slashes(std::string_view path) {
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}
}  // namespace

// dir_ is declared before root_, so the TempDir exists before root_ copies its path.
GameData::GameData() : dir_(std::in_place), root_(dir_->path()) {}

GameData::GameData(std::filesystem::path root) : root_(std::move(root)) { std::filesystem::create_directories(root_); }

GameData& GameData::add(std::uint32_t id, std::string_view path, std::span<const std::uint8_t> bytes) {
    return add_sized(id, path, bytes.size(), bytes);
}

GameData& GameData::add_sized(std::uint32_t id, std::string_view path, std::uint64_t declared,
                              std::span<const std::uint8_t> bytes) {
    file(path, bytes);
    // INDEX line: the id in lower-case hex, the declared size in decimal, then the path as given,
    // backslashes included.
    lines_.push_back(fmt::format("{:x} {} {}", id, declared, path));
    ids_.push_back(id);
    return *this;
}

GameData& GameData::line(std::string text) {
    lines_.push_back(std::move(text));
    return *this;
}

GameData& GameData::file(std::string_view relative, std::span<const std::uint8_t> bytes) {
    write_file(root() / slashes(relative), bytes);
    return *this;
}

// Linear search over every id listed, in the order they were added.
bool GameData::has(std::uint32_t id) const { return std::find(ids_.begin(), ids_.end(), id) != ids_.end(); }

std::string GameData::index_text() const {
    std::string text;
    for (const auto& l : lines_) text += l + "\n";
    return text;
}

const std::filesystem::path& GameData::write() const {
    const std::string text = index_text();
    write_file(root() / "INDEX", std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    return root();
}

assets::Catalog GameData::open() const { return assets::Catalog::open(write()); }

}  // namespace synthetic
