#include "modding/hook_context.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "content/registry.hpp"
#include "modding/record_values.hpp"
#include "rhai/convert.hpp"
#include "simulation/step.hpp"
#include "simulation/world.hpp"

namespace modding {

namespace {

// The list's array, made unique to the list so it can be changed in place
// (the contexts of earlier calls are gone by now, so this rarely copies).
template <typename Record>
rhai::Array& array_of(HookContext::List<Record>& list) {
    if (!list.array.is_array()) list.array = rhai::Value::array({});
    return list.array.array_mut();
}

// Rebuilds `list` for `records` after records left it. Records keep their
// relative order (lists lose records anywhere and gain them at the end) and
// their entity ids rise along the list, so one forward walk pairs each record
// with its old form; a record out of that order is merely converted again.
template <typename Record, typename Update>
void merge(HookContext::List<Record>& list, const std::vector<Record>& records, bool all, const Update& update) {
    list.array = rhai::Value();
    std::vector<HookContext::Form<Record>>& forms = list.spare;
    forms.clear();
    forms.reserve(records.size());
    std::size_t cursor = 0;
    for (const Record& record : records) {
        auto& old = list.forms;
        while (cursor < old.size() && old[cursor].record.entity < record.entity) ++cursor;
        if (cursor < old.size() && old[cursor].record.entity == record.entity) {
            HookContext::Form<Record>& form = forms.emplace_back(std::move(old[cursor++]));
            if (!all && form.record == record) continue;
            form.record = record;
            update(form.value, record);
        } else {
            HookContext::Form<Record>& form = forms.emplace_back(HookContext::Form<Record>{record, rhai::Value()});
            update(form.value, record);
        }
    }
    list.forms.swap(forms);
    rhai::Array& values = array_of(list);
    values.reserve(list.forms.size());
    for (const auto& form : list.forms) values.push_back(form.value);
}

// Brings `list` up to `records`: `update` rewrites the form of every record
// that differs from its cached copy (of every record when `all`) and makes
// the forms of new ones. The usual changes (records changed in place, new
// ones at the end) cost in proportion to the records compared and changed.
template <typename Record, typename Update>
void refresh_list(HookContext::List<Record>& list, const std::vector<Record>& records, bool all,
                  const Update& update) {
    const std::size_t kept = list.forms.size();
    if (records.size() < kept ||
        !std::equal(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(kept), list.forms.begin(),
                    [](const Record& record, const auto& form) { return record.entity == form.record.entity; })) {
        merge(list, records, all, update);
        return;
    }
    if (!list.array.is_array()) array_of(list);
    rhai::Array* values = nullptr;  // taken on the first change
    for (std::size_t i = 0; i < kept; ++i) {
        auto& form = list.forms[i];
        if (!all && form.record == records[i]) continue;
        if (values == nullptr) values = &array_of(list);
        // The array lets go of the form first, so rewriting it reuses its
        // storage instead of copying it.
        (*values)[i] = rhai::Value();
        form.record = records[i];
        update(form.value, records[i]);
        (*values)[i] = form.value;
    }
    for (std::size_t i = kept; i < records.size(); ++i) {
        auto& form = list.forms.emplace_back(HookContext::Form<Record>{records[i], rhai::Value()});
        update(form.value, records[i]);
        if (values == nullptr) values = &array_of(list);
        values->push_back(form.value);
    }
}

template <typename Record>
void plain_update(rhai::Value& value, const Record& record) {
    if (value.is_unit()) {
        value = script_value(record);
    } else {
        refill_script_value(value, record);
    }
}

// The payload as a script map, built from the entries of an inline payload
// without a JSON object between.
rhai::Value script_payload(const simulation::Payload& payload) {
    if (const core::json::Value* json = payload.json()) {
        // Payloads are objects; anything else starts the context afresh.
        return json->is_object() ? rhai::from_json(*json) : rhai::Value::map({});
    }
    rhai::Map map;
    payload.for_each([&map](std::string_view key, const core::json::Value& value) {
        map.emplace_hint(map.end(), key, rhai::from_json(value));
    });
    return rhai::Value::map(std::move(map));
}

}  // namespace

void HookContext::refresh(const simulation::World& world, const content::Registry& registry) {
    // Within a tick the registry stays as it is, so an enemy equal to its
    // cached copy keeps its "ground" too; `reset` has every form rewritten.
    refresh_list(enemies_, world.enemies, all_, [&registry](rhai::Value& value, const simulation::Enemy& enemy) {
        plain_update(value, enemy);
        const auto definition = registry.enemies.find(enemy.definition);
        value.map_mut().insert_or_assign(
            "ground", rhai::Value::boolean(definition != registry.enemies.end() && definition->second.ground));
    });
    refresh_list(projectiles_, world.projectiles, all_, plain_update<simulation::Projectile>);
    refresh_list(pickups_, world.pickups, all_, plain_update<simulation::Pickup>);
    if (player_.is_unit() || !(player_record_ == world.player)) {
        plain_update(player_, world.player);
        player_record_ = world.player;
    }
    if (objectives_.is_unit() || objectives_record_ != world.objectives) {
        rhai::Map goals;
        for (const auto& [key, value] : world.objectives) goals.emplace_hint(goals.end(), key, rhai::Value::integer(value));
        objectives_ = rhai::Value::map(std::move(goals));
        objectives_record_ = world.objectives;
    }
    stale_ = false;
    all_ = false;
}

rhai::Value HookContext::build(const simulation::World& world, const content::Registry& registry,
                               const simulation::HookEvent& event) {
    if (world_ != &world || registry_ != &registry) {
        reset();
        world_ = &world;
        registry_ = &registry;
    }
    if (stale_) refresh(world, registry);

    rhai::Value context = script_payload(event.payload);
    rhai::Map& map = context.map_mut();
    map.insert_or_assign("difficulty", rhai::from_json(core::json::Value(world.difficulty)));
    rhai::Value actor;
    if (const auto id = simulation::hook_actor(event, registry)) {
        // Entity ids rise along the list.
        const auto found = std::lower_bound(enemies_.forms.begin(), enemies_.forms.end(), *id,
                                            [](const auto& form, auto entity) { return form.record.entity < entity; });
        if (found != enemies_.forms.end() && found->record.entity == *id) actor = found->value;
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
