#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/catalog.hpp"
#include "synthetic/bytes.hpp"

namespace synthetic {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    // One in a memory file system where the system has one (/dev/shm), else
    // as above: for fuzz targets, which make and remove files on every run
    // and would otherwise spend most of their time in the disk's file system.
    static TempDir in_memory();
    TempDir(TempDir&& other) noexcept;
    TempDir& operator=(TempDir&&) = delete;
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    explicit TempDir(const std::filesystem::path& parent);

    std::filesystem::path path_;
};

// Writes `bytes` to `path`, creating its directories.
void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// A synthetic game data directory: files are written as they are added and
// listed in INDEX, which `write` produces. Catalog paths may use backslashes;
// the file is written at the slash form.
class GameData {
public:
    // In a fresh temporary directory, removed with the object.
    GameData();
    // In `root`, created as needed and kept.
    explicit GameData(std::filesystem::path root);

    const std::filesystem::path& root() const { return root_; }

    // Lists `bytes` under `id` at catalog path `path` and writes the file.
    GameData& add(std::uint32_t id, std::string_view path, std::span<const std::uint8_t> bytes);
    // Lists an entry whose declared size differs from the bytes written.
    GameData& add_sized(std::uint32_t id, std::string_view path, std::uint64_t declared,
                        std::span<const std::uint8_t> bytes);
    // A raw INDEX line, written as given.
    GameData& line(std::string text);
    // A file below the root that INDEX does not list.
    GameData& file(std::string_view relative, std::span<const std::uint8_t> bytes);
    // The ids already listed, to pick free ones.
    bool has(std::uint32_t id) const;

    // The INDEX text built so far (lines joined with line feeds).
    std::string index_text() const;
    // Writes INDEX and returns the root.
    const std::filesystem::path& write() const;
    // Writes INDEX and opens the catalog.
    assets::Catalog open() const;

private:
    std::optional<TempDir> dir_;
    std::filesystem::path root_;
    std::vector<std::string> lines_;
    std::vector<std::uint32_t> ids_;
};

}  // namespace synthetic
