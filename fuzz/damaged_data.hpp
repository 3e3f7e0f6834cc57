#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "assets/catalog.hpp"
#include "synthetic/game_data.hpp"

// A copy of written synthetic game data in a temporary directory in memory,
// damaged entry by entry from a fuzz input and put back as it was after the
// run: bytes replaced, cut, overwritten, swapped with another entry's,
// lengthened or removed, and INDEX lines dropped or declaring the wrong
// size. Writing the whole set for every run would cost more than the run.
class DamagedData {
public:
    explicit DamagedData(const synthetic::GameData& written) {
        std::filesystem::copy(written.write(), root_, std::filesystem::copy_options::recursive);
        const assets::Catalog catalog = assets::Catalog::open(root_);
        for (const auto& [id, entry] : catalog.entries()) {
            entries_.push_back({id, entry.path.generic_string(), catalog.read(id)});
        }
        write_index({});
    }

    const std::filesystem::path& root() const { return root_; }

    // Damages up to `most` entries (none at times); the ids of those touched.
    std::set<std::uint32_t> damage(FuzzedDataProvider& in, int most) {
        restore();
        std::map<std::size_t, Listing> listings;
        for (int n = in.ConsumeIntegralInRange(0, most); n > 0; --n) {
            const std::size_t at = in.ConsumeIntegralInRange<std::size_t>(0, entries_.size() - 1);
            const Entry& entry = entries_[at];
            std::vector<std::uint8_t> bytes = entry.bytes;
            switch (in.ConsumeIntegralInRange(0, 8)) {
            case 0: bytes = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 1024)); break;
            case 1: bytes.resize(in.ConsumeIntegralInRange<std::size_t>(0, bytes.size())); break;
            case 2: bytes = entries_[in.ConsumeIntegralInRange<std::size_t>(0, entries_.size() - 1)].bytes; break;
            case 3: {
                const auto more = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(1, 64));
                bytes.insert(bytes.end(), more.begin(), more.end());
                break;
            }
            case 4: listings[at] = Listing::missing_file; break;
            case 5: listings[at] = Listing::dropped; break;
            case 6: listings[at] = in.ConsumeBool() ? Listing::shorter : Listing::longer; break;
            default:
                for (int k = in.ConsumeIntegralInRange(1, 8); k > 0 && !bytes.empty(); --k) {
                    bytes[in.ConsumeIntegralInRange<std::size_t>(0, bytes.size() - 1)] =
                        in.ConsumeIntegral<std::uint8_t>();
                }
                break;
            }
            touched_.push_back(at);
            synthetic::write_file(file(entry), bytes);
            ids_.insert(entry.id);
        }
        // Declared sizes follow the damaged bytes unless a listing says otherwise.
        for (const std::size_t at : touched_) {
            if (!listings.contains(at)) listings[at] = Listing::actual;
        }
        for (const auto& [at, listing] : listings) {
            if (listing == Listing::missing_file) std::filesystem::remove(file(entries_[at]));
        }
        write_index(listings);
        return ids_;
    }

    // Every touched file and INDEX as they were.
    void restore() {
        if (touched_.empty()) return;
        for (const std::size_t at : touched_) synthetic::write_file(file(entries_[at]), entries_[at].bytes);
        touched_.clear();
        ids_.clear();
        write_index({});
    }

private:
    enum class Listing { actual, missing_file, dropped, shorter, longer };

    struct Entry {
        std::uint32_t id = 0;
        std::string path;
        std::vector<std::uint8_t> bytes;
    };

    std::filesystem::path file(const Entry& entry) const { return root_ / entry.path; }

    void write_index(const std::map<std::size_t, Listing>& listings) const {
        std::string text;
        for (std::size_t at = 0; at < entries_.size(); ++at) {
            const Entry& entry = entries_[at];
            std::uint64_t size = entry.bytes.size();
            const auto listing = listings.find(at);
            if (listing != listings.end()) {
                std::error_code ec;
                const auto actual = std::filesystem::file_size(file(entry), ec);
                size = ec ? entry.bytes.size() : actual;
                switch (listing->second) {
                case Listing::dropped: continue;
                case Listing::shorter: size = size == 0 ? 1 : size - 1; break;
                case Listing::longer: ++size; break;
                default: break;
                }
            }
            text += fmt::format("{:x} {} {}\n", entry.id, size, entry.path);
        }
        synthetic::write_file(root_ / "INDEX",
                                 std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }

    synthetic::TempDir dir_ = synthetic::TempDir::in_memory();
    std::filesystem::path root_ = dir_.path() / "data";
    std::vector<Entry> entries_;
    std::vector<std::size_t> touched_;
    std::set<std::uint32_t> ids_;
};
