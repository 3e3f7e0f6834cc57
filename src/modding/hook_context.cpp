#include "modding/hook_context.hpp"

#include <algorithm>
#include <utility>

#include "content/registry.hpp"
#include "modding/record_values.hpp"
#include "rhai/convert.hpp"
#include "simulation/step.hpp"
#include "simulation/world.hpp"

namespace modding {

namespace {

// New forms for `records`, reusing old ones. Records keep their relative
// order (lists lose records anywhere and gain them at the end) and their
// entity ids rise along the list, so one forward walk pairs each record with
// its old form; a record out of that order is merely converted again.
template <typename Record, typename Convert>
std::vector<HookContext::Form<Record>> merge(std::vector<HookContext::Form<Record>> old,
                                              const std::vector<Record>& records, const Convert& convert) {
    std::vector<HookContext::Form<Record>> forms;
    forms.reserve(records.size());
    std::size_t cursor = 0;
    for (const Record& record : records) {
        while (cursor < old.size() && old[cursor].record.entity < record.entity) ++cursor;
        if (cursor < old.size() && old[cursor].record == record) {
            forms.push_back(std::move(old[cursor++]));
        } else {
            forms.push_back(HookContext::Form<Record>{record, convert(record)});
        }
    }
    return forms;
}

// Brings `list` up to `records`, converting only the records that differ from
// their cached copy.
template <typename Record, typename Convert>
void refresh_list(HookContext::List<Record>& list, const std::vector<Record>& records, const Convert& convert) {
    bool changed = list.array.is_unit();
    // Usually the same records in the same places, a few of them changed.
    if (records.size() == list.forms.size() &&
        std::equal(records.begin(), records.end(), list.forms.begin(),
                   [](const Record& record, const auto& form) { return record.entity == form.record.entity; })) {
        for (std::size_t i = 0; i < records.size(); ++i) {
            auto& form = list.forms[i];
            if (form.record == records[i]) continue;
            form = HookContext::Form<Record>{records[i], convert(records[i])};
            changed = true;
        }
    } else {
        list.forms = merge(std::move(list.forms), records, convert);
        changed = true;
    }
    if (!changed) return;
    rhai::Array values;
    values.reserve(list.forms.size());
    for (const auto& form : list.forms) values.push_back(form.value);
    list.array = rhai::Value::array(std::move(values));
}

}  // namespace

void HookContext::clear() { *this = HookContext(); }

void HookContext::refresh(const simulation::World& world, const content::Registry& registry) {
    // The registry does not change within a tick, so an enemy equal to its
    // cached copy keeps its "ground" as well.
    refresh_list(enemies_, world.enemies, [&registry](const simulation::Enemy& enemy) {
        const auto definition = registry.enemies.find(enemy.definition);
        rhai::Value value = script_value(enemy);
        value.map_mut().insert_or_assign(
            "ground", rhai::Value::boolean(definition != registry.enemies.end() && definition->second.ground));
        return value;
    });
    refresh_list(projectiles_, world.projectiles, [](const simulation::Projectile& shot) { return script_value(shot); });
    refresh_list(pickups_, world.pickups, [](const simulation::Pickup& pickup) { return script_value(pickup); });
    if (player_.is_unit() || !(player_record_ == world.player)) {
        player_ = script_value(world.player);
        player_record_ = world.player;
    }
    if (objectives_.is_unit() || objectives_record_ != world.objectives) {
        rhai::Map goals;
        for (const auto& [key, value] : world.objectives) goals.emplace_hint(goals.end(), key, rhai::Value::integer(value));
        objectives_ = rhai::Value::map(std::move(goals));
        objectives_record_ = world.objectives;
    }
    stale_ = false;
}

rhai::Value HookContext::build(const simulation::World& world, const content::Registry& registry,
                               const simulation::HookEvent& event) {
    if (world_ != &world || registry_ != &registry) {
        clear();
        world_ = &world;
        registry_ = &registry;
    }
    if (stale_) refresh(world, registry);

    // Payloads are objects; anything else starts the context afresh.
    rhai::Value context = event.payload.is_object() ? rhai::from_json(event.payload) : rhai::Value::map({});
    rhai::Map& map = context.map_mut();
    map.insert_or_assign("difficulty", rhai::from_json(core::json::Value(world.difficulty)));
    rhai::Value actor;
    if (const auto id = simulation::hook_actor(event, registry)) {
        const auto found = std::find_if(enemies_.forms.begin(), enemies_.forms.end(),
                                        [id](const auto& form) { return form.record.entity == *id; });
        if (found != enemies_.forms.end()) actor = found->value;
    }
    map.insert_or_assign("entities", enemies_.array);
    map.insert_or_assign("actor", std::move(actor));
    map.insert_or_assign("player", player_);
    map.insert_or_assign("objectives", objectives_);
    map.insert_or_assign("projectiles", projectiles_.array);
    map.insert_or_assign("pickups", pickups_.array);
    map.try_emplace("tick", rhai::from_json(core::json::Value(world.tick)));
    return context;
}

}  // namespace modding
