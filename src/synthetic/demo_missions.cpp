#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "assets/level.hpp"
#include "synthetic/demo_campaign.hpp"

// The campaign's missions: who arrives when and where. A group of arrivals
// is timed by the row of its first member (row r arrives at tick 4472 - 32 r,
// rows from 139 on at tick 0); the others follow a row (32 pixels) behind
// per row given, or stand nearer when they are ground units that should
// come into view at once.
namespace synthetic {

namespace {

// Which difficulties see an arrival, by the game's codes: every one, from
// the second up (normal and hard), only the hardest.
constexpr std::int32_t every_difficulty = 3;
constexpr std::int32_t normal_up = 4;
constexpr std::int32_t hard_only = 5;

// The first row whose arrivals come after the start, and so the first row
// a mission's arrivals count back from.
constexpr std::int32_t first_timed_row = 138;
// Ground units placed this many rows ahead of their group are already at
// the top of the screen when the group arrives.
constexpr std::int32_t ground_ahead = -3;

struct Member {
    std::size_t library = 1;  // 1 to 4
    std::size_t record = 0;
    std::int32_t column = 4;
    std::int32_t rows_later = 0;  // behind the group's first member
    std::int32_t code = every_difficulty;
};

struct Group {
    std::int32_t row = 0;  // of its first member
    std::vector<Member> members;
};

std::size_t at(Roster r) { return static_cast<std::size_t>(r); }

// Formations of one sector's kinds.
class Formations {
public:
    explicit Formations(std::size_t sector) : library_(sector) {}

    Member of(Roster r, std::int32_t column, std::int32_t rows_later = 0, std::int32_t code = every_difficulty) const {
        return Member{library_, at(r), column, rows_later, code};
    }
    // `count` of a kind one behind the other in one column.
    std::vector<Member> line(Roster r, std::int32_t column, std::int32_t count, std::int32_t code) const {
        std::vector<Member> out;
        for (std::int32_t k = 0; k < count; ++k) out.push_back(of(r, column, k, code));
        return out;
    }
    // Scouts curving in from both sides, `count` from each.
    std::vector<Member> sweeps(std::int32_t count, std::int32_t code) const {
        std::vector<Member> out;
        for (std::int32_t k = 0; k < count; ++k) {
            out.push_back(of(Roster::scout_sweep_right, k % 2, k, code));
            out.push_back(of(Roster::scout_sweep_left, 8 - k % 2, k, code));
        }
        return out;
    }
    // A kind at the middle and, a row behind, on both sides of it.
    std::vector<Member> vee(Roster r, std::int32_t column, std::int32_t code) const {
        return {of(r, column, 0, code), of(r, std::max(column - 2, 0), 1, code), of(r, std::min(column + 2, 8), 1, code)};
    }

private:
    std::size_t library_;
};

// The first mission, by hand: scouts down the middle, a tank crossing the
// ground, scouts curving in from the sides, a gun emplacement and a pair of
// fighters, more scouts and a bomber. A ship that only holds its fire button
// and its place at the bottom of the middle brings down whatever crosses its
// line and outlasts the rest within 500 ticks; a pilot who steers can earn
// everything the mission pays.
std::vector<Group> first_mission() {
    const Formations f(1);
    std::vector<Group> groups;
    Group opening{139, f.line(Roster::scout_dive, 4, 3, every_difficulty)};
    opening.members.push_back(f.of(Roster::tank_right, 0, ground_ahead));
    groups.push_back(opening);
    groups.push_back({137, f.sweeps(2, every_difficulty)});
    groups.push_back({135,
                      {f.of(Roster::fighter, 2, 0, normal_up), f.of(Roster::fighter, 6, 0, normal_up),
                       f.of(Roster::turret, 4, ground_ahead)}});
    groups.push_back({133, {f.of(Roster::scout_dive, 3), f.of(Roster::scout_dive, 5)}});
    groups.push_back({131, {f.of(Roster::bomber, 4)}});
    return groups;
}

// A later mission: formations chosen in turn from those the wave has
// reached, with extra members for the harder difficulties, closer together
// as the waves go on; the ninth wave ends with the sector's boss.
std::vector<Group> later_mission(std::size_t sector, std::size_t wave) {
    const Formations f(sector);
    const auto s = static_cast<std::int32_t>(sector);
    const auto w = static_cast<std::int32_t>(wave);
    const std::int32_t kinds = sector > 1 || wave >= 3 ? 8 : wave == 2 ? 6 : 4;
    const std::int32_t count = 5 + 2 * w + 2 * (s - 1);
    const std::int32_t gap = sector == 1 && wave <= 3 ? 3 : 2;
    std::vector<Group> groups;
    std::int32_t row = first_timed_row;
    for (std::int32_t i = 0; i < count; ++i, row -= gap) {
        const std::int32_t column = (3 * i + 2 * w + s) % 5 + 2;
        const std::int32_t side = (i + w) % 2 == 0 ? 1 : 7;
        std::vector<Member> members;
        switch ((5 * i + w + s) % kinds) {
            case 0: members = f.line(Roster::scout_dive, column, 2 + w / 4, every_difficulty); break;
            case 1: members = f.sweeps(1 + w / 3, every_difficulty); break;
            case 2: members = f.vee(Roster::fighter, column, every_difficulty); break;
            case 3: members = {f.of(Roster::turret, column), f.of(Roster::scout_dive, side, 1)}; break;
            case 4: members = {f.of(side < 4 ? Roster::tank_right : Roster::tank_left, side < 4 ? 0 : 8)}; break;
            case 5: members = f.vee(Roster::diver, column, every_difficulty); break;
            case 6: members = {f.of(Roster::bomber, column), f.of(Roster::fighter, side, 1)}; break;
            default: members = {f.of(Roster::bomber, column), f.of(Roster::turret, side), f.of(Roster::diver, 8 - side, 1)};
        }
        // From the third wave on, fighters join every other group.
        if (wave >= 3 && i % 2 == 1) members.push_back(f.of(Roster::fighter, 8 - side, 1));
        // The harder difficulties meet more of the same.
        Member extra = members.front();
        extra.rows_later += 2;
        extra.column = 8 - extra.column;
        if (i % 2 == 0) members.push_back(Member{extra.library, extra.record, extra.column, extra.rows_later, normal_up});
        if (i % 3 == 0) members.push_back(f.of(Roster::fighter, side, 2, hard_only));
        groups.push_back({row, members});
    }
    if (wave == 9) {
        row -= 2;
        groups.push_back({row,
                          {Member{boss_library, sector - 1, 4, 0, every_difficulty}, f.of(Roster::fighter, 1, 1, normal_up),
                           f.of(Roster::fighter, 7, 1, normal_up), f.of(Roster::diver, 4, 3, hard_only)}});
    }
    return groups;
}

std::vector<Group> mission(std::size_t sector, std::size_t wave) {
    return sector == 1 && wave == 1 ? first_mission() : later_mission(sector, wave);
}

}  // namespace

std::vector<SpawnRecord> wave_spawns(std::size_t sector, std::size_t wave) {
    std::vector<SpawnRecord> spawns;
    for (const Group& group : mission(sector, wave)) {
        for (std::size_t m = 0; m < group.members.size(); ++m) {
            const Member& member = group.members[m];
            const bool last = m + 1 == group.members.size();
            spawns.push_back(SpawnRecord{
                .link = last ? -1 : 0,
                .enemy = static_cast<std::int32_t>(member.record),
                .column = member.column,
                .row = group.row - member.rows_later,
                .library = static_cast<std::uint32_t>(member.library - 1),
                .difficulty = member.code,
            });
        }
    }
    return spawns;
}

}  // namespace synthetic
