#pragma once

#include <string>
#include <vector>

namespace modding {

struct Discovery;

// The selected ids in load order: each after all of its dependencies, which
// are placed in byte order of their ids, and otherwise in the order given.
// The selection is checked as a whole on the way: every id installed and
// written for this game's API, every dependency selected, installed and of a
// matching version, no declared conflict selected, no cycle, no id twice.
// The first failure is thrown without context.
std::vector<std::string> order(const Discovery& discovery, const std::vector<std::string>& selected);

}  // namespace modding
