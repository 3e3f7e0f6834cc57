/*
 * Checks Pilot::buy and Pilot::sell against a table of shop cases, then checks how item_count
 * counts super-shield modules. Each case starts from a fresh game registry and default pilot. Its
 * before hook may change either one, and its after hook describes the expected pilot. A case
 * passes when the action's outcome matches error and the pilot matches the expectation. A refused
 * case has no after hook, so it also asserts that a refusal leaves the pilot unchanged.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "persistence/pilot.hpp"
#include "pilot_fixture.hpp"
#include "support/failure.hpp"

namespace {

using persistence::Pilot;
using pilot_test::id;

enum class Action { Buy, Sell };

struct ShopCase {
    const char* name;
    Action action;
    const char* item;
    std::function<void(Pilot&, content::Registry&)> before;
    // Applied to a copy taken after before.
    std::function<void(Pilot&)> after;  // the change expected; empty when refused
    std::string error;  // "ok": accepted
};

const content::ContentId shield = id("base:super_shield");
const content::ContentId energy = id("base:energy");

// Adds distinct filler items until the inventory holds count entries. Nothing is added if it
// already holds that many. The default pilot starts with two entries.
void slots_used(Pilot& pilot, std::size_t count) {
    for (std::size_t i = pilot.inventory.size(); i < count; ++i) {
        pilot.inventory.emplace(id(("mod:filler_" + std::to_string(i)).c_str()), 1);
    }
}

void set_item(content::Registry& registry, const char* item, std::uint32_t price, std::uint32_t max_count,
              std::uint32_t initial_count) {
    // at throws if the registry has no such item.
    content::ItemDef& def = registry.items.at(id(item));
    def.price = price;
    def.max_count = max_count;
    def.initial_count = initial_count;
}

// The game's energy: price 10000, 100 at most, 25 a purchase; super shield:
// price 78500, 100 a module.
const std::vector<ShopCase> shop_cases = {
    {"unknown item", Action::Buy, "mod:none", nullptr, nullptr, "unknown shop item"},
    {"unknown item sold", Action::Sell, "mod:none", nullptr, nullptr, "unknown shop item"},
    {"credits below the price", Action::Buy, "base:turret", [](Pilot& p, auto&) { p.credits = 512849; }, nullptr,
     "not enough credits"},
    {"credits equal to the price", Action::Buy, "base:turret", [](Pilot& p, auto&) { p.credits = 512850; },
     [](Pilot& p) {
         p.credits = 0;
         p.inventory[id("base:turret")] = 1;
     },
     "ok"},
    {"energy topped up to the cap at the full price", Action::Buy, "base:energy",
     [](Pilot& p, auto&) {
         p.credits = 10000;
         p.inventory[energy] = 90;
     },
     [](Pilot& p) {
         p.credits = 0;
         p.inventory[energy] = 100;
     },
     "ok"},
    {"energy at the cap", Action::Buy, "base:energy", [](Pilot& p, auto&) { p.credits = 10000; }, nullptr,
     "item capacity reached"},
    {"capacity 0 never sells", Action::Buy, "base:turret",
     [](Pilot& p, content::Registry& r) {
         p.credits = 1000000;
         set_item(r, "base:turret", 1, 0, 1);
     },
     nullptr, "item capacity reached"},
    {"count sum saturates before the cap", Action::Buy, "base:itembuy6",
     [](Pilot& p, content::Registry& r) {
         p.credits = 50;
         set_item(r, "base:itembuy6", 50, 4294967295, 10);
         p.inventory[id("base:itembuy6")] = 4294967290;
     },
     [](Pilot& p) {
         p.credits = 0;
         p.inventory[id("base:itembuy6")] = 4294967295;
     },
     "ok"},
    {"a new item in the twentieth slot", Action::Buy, "base:turret",
     [](Pilot& p, auto&) {
         p.credits = 512850;
         slots_used(p, 19);
     },
     [](Pilot& p) {
         p.credits = 0;
         p.inventory[id("base:turret")] = 1;
     },
     "ok"},
    {"a new item with every slot used", Action::Buy, "base:turret",
     [](Pilot& p, auto&) {
         p.credits = 512850;
         slots_used(p, 18);
         p.inventory[shield] = 100;
         p.super_shield_reserves = {100};
     },
     nullptr, "ship inventory is full"},
    {"a top-up with every slot used", Action::Buy, "base:energy",
     [](Pilot& p, auto&) {
         p.credits = 10000;
         p.inventory[energy] = 50;
         slots_used(p, 20);
     },
     [](Pilot& p) {
         p.credits = 0;
         p.inventory[energy] = 75;
     },
     "ok"},
    {"the first super-shield module is equipped", Action::Buy, "base:super_shield",
     [](Pilot& p, content::Registry& r) {
         p.credits = 78500;
         // A zero cap on the shield does not block its purchase.
         r.items.at(shield).max_count = 0;  // plays no part
     },
     [](Pilot& p) {
         p.credits = 0;
         p.inventory[shield] = 100;
     },
     "ok"},
    {"a further module becomes a reserve", Action::Buy, "base:super_shield",
     [](Pilot& p, auto&) {
         p.credits = 78500;
         p.inventory[shield] = 0;
         p.super_shield_reserves = {40, 50, 60};
     },
     [](Pilot& p) {
         p.credits = 0;
         p.super_shield_reserves.push_back(100);
     },
     "ok"},
    {"the sixth module, slots full too", Action::Buy, "base:super_shield",
     [](Pilot& p, auto&) {
         p.credits = 78500;
         slots_used(p, 15);
         p.inventory[shield] = 100;
         p.super_shield_reserves = {1, 2, 3, 4};
     },
     nullptr, "ship already carries five super-shield modules"},
    {"a module with every slot used", Action::Buy, "base:super_shield",
     [](Pilot& p, auto&) {
         p.credits = 78500;
         slots_used(p, 20);
     },
     nullptr, "ship inventory is full"},
    {"energy not carried", Action::Sell, "base:energy", [](Pilot& p, auto&) { p.inventory.erase(energy); }, nullptr,
     "item is not owned"},
    {"energy of one step", Action::Sell, "base:energy", [](Pilot& p, auto&) { p.inventory[energy] = 25; }, nullptr,
     "retain at least some normal shield energy"},
    {"energy of one step and one unit", Action::Sell, "base:energy",
     [](Pilot& p, auto&) { p.inventory[energy] = 26; },
     [](Pilot& p) {
         p.inventory[energy] = 1;
         p.credits = 5000;
     },
     "ok"},
    {"forward guns, even when not carried", Action::Sell, "base:forward_guns",
     [](Pilot& p, auto&) { p.inventory.clear(); }, nullptr, "essential ship equipment cannot be sold"},
    {"super shield not carried", Action::Sell, "base:super_shield", nullptr, nullptr, "item is not owned"},
    {"super shield below a full charge", Action::Sell, "base:super_shield",
     [](Pilot& p, auto&) { p.inventory[shield] = 99; }, nullptr,
     "only a fully charged equipped super-shield module can be sold"},
    {"super shield with reserves: the oldest is equipped", Action::Sell, "base:super_shield",
     [](Pilot& p, auto&) {
         p.inventory[shield] = 100;
         p.super_shield_reserves = {40, 100};
     },
     [](Pilot& p) {
         p.credits = 39250;
         p.inventory[shield] = 40;
         p.super_shield_reserves = {100};
     },
     "ok"},
    {"the last super-shield module", Action::Sell, "base:super_shield",
     [](Pilot& p, auto&) { p.inventory[shield] = 100; },
     [](Pilot& p) {
         p.credits = 39250;
         p.inventory.erase(shield);
     },
     "ok"},
    {"an item not carried", Action::Sell, "base:turret", nullptr, nullptr, "item is not owned"},
    {"an item at count 0", Action::Sell, "base:turret", [](Pilot& p, auto&) { p.inventory[id("base:turret")] = 0; },
     nullptr, "item is not owned"},
    {"plasma guns return half their price", Action::Sell, "base:plasma_guns",
     [](Pilot& p, auto&) { p.inventory[id("base:plasma_guns")] = 1; },
     [](Pilot& p) {
         // A half refund of 39400 implies a price of 78800.
         p.credits = 39400;
         p.inventory.erase(id("base:plasma_guns"));
     },
     "ok"},
    {"price 5 returns 2", Action::Sell, "base:turret",
     [](Pilot& p, content::Registry& r) {
         set_item(r, "base:turret", 5, 1, 1);
         p.inventory[id("base:turret")] = 1;
     },
     [](Pilot& p) {
         p.credits = 2;
         p.inventory.erase(id("base:turret"));
     },
     "ok"},
    {"unit price from the purchase step", Action::Sell, "base:mega_bomb",
     [](Pilot& p, content::Registry& r) {
         set_item(r, "base:mega_bomb", 1000, 50, 10);
         p.inventory[id("base:mega_bomb")] = 20;
     },
     [](Pilot& p) {
         p.credits = 50;
         p.inventory[id("base:mega_bomb")] = 19;
     },
     "ok"},
    {"purchase step 0 sells at the full unit price", Action::Sell, "base:mega_bomb",
     [](Pilot& p, content::Registry& r) {
         set_item(r, "base:mega_bomb", 1000, 5, 0);
         p.inventory[id("base:mega_bomb")] = 2;
     },
     [](Pilot& p) {
         p.credits = 500;
         p.inventory[id("base:mega_bomb")] = 1;
     },
     "ok"},
    {"the last unit of the selected special", Action::Sell, "base:turret",
     [](Pilot& p, auto&) {
         p.inventory[id("base:turret")] = 1;
         p.selected = id("base:turret");
     },
     [](Pilot& p) {
         p.credits = 256425;
         p.inventory.erase(id("base:turret"));
         p.selected.reset();
     },
     "ok"},
    {"one of two units of the selected special", Action::Sell, "base:turret",
     [](Pilot& p, content::Registry& r) {
         r.items.at(id("base:turret")).max_count = 2;
         p.inventory[id("base:turret")] = 2;
         p.selected = id("base:turret");
     },
     [](Pilot& p) {
         p.credits = 256425;
         p.inventory[id("base:turret")] = 1;
     },
     "ok"},
    {"a refund saturates", Action::Sell, "base:plasma_guns",
     [](Pilot& p, auto&) {
         p.credits = 4294967000;
         p.inventory[id("base:plasma_guns")] = 1;
     },
     [](Pilot& p) {
         p.credits = 4294967295;
         p.inventory.erase(id("base:plasma_guns"));
     },
     "ok"},
};

TEST(SupplyRoom, BuysAndSellsByTheShopRules) {
    for (const ShopCase& test : shop_cases) {
        content::Registry registry = pilot_test::game_registry();
        Pilot pilot = Pilot::make_default();
        // Both hooks are optional; a null hook leaves things as they are.
        if (test.before) test.before(pilot, registry);
        Pilot expected = pilot;
        if (test.after) test.after(expected);

        const std::string error = failure_of([&] {
            test.action == Action::Buy ? pilot.buy(id(test.item), registry) : pilot.sell(id(test.item), registry);
        });
        EXPECT_EQ(error, test.error) << test.name;
        // For refused cases expected is the unchanged pilot, so a refusal must not change
        // anything.
        EXPECT_EQ(pilot, expected) << test.name;  // a refusal changes nothing
    }
}

TEST(SupplyRoom, ItemCountCountsSuperShieldModules) {
    Pilot pilot = Pilot::make_default();
    EXPECT_EQ(pilot.item_count(shield), 0u);
    EXPECT_EQ(pilot.item_count(energy), 100u);
    EXPECT_EQ(pilot.item_count(id("base:turret")), 0u);
    pilot.inventory[shield] = 0;
    pilot.super_shield_reserves = {100, 5};
    // The equipped entry counts as one module even at charge 0, plus two reserves, giving 3.
    EXPECT_EQ(pilot.item_count(shield), 3u);
}

}  // namespace
