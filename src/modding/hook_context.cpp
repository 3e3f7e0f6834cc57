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

using simulation::EntityId;

// The list's array, made unique to the list so it can be changed in place
// (the contexts of earlier calls are gone by now, so this rarely copies).
template <typename Record>
rhai::Array& array_of(HookContext::List<Record>& list) {
    if (!list.array.is_array()) list.array = rhai::Value::array({});
    return list.array.array_mut();
}

// The form of `entity`, or null.
template <typename Record>
HookContext::Form<Record>* find_form(HookContext::List<Record>& list, EntityId entity) {
    auto& forms = list.forms;
    const auto at = list.ascending ? std::lower_bound(forms.begin(), forms.end(), entity,
                                                      [](const auto& form, EntityId id) { return form.record.entity < id; })
                                   : std::find_if(forms.begin(), forms.end(),
                                                  [entity](const auto& form) { return form.record.entity == entity; });
    return at != forms.end() && at->record.entity == entity ? &*at : nullptr;
}

// Rewrites the form at `index` to `record`, unless it is that already and
// `all` is false.
template <typename Record, typename Update>
void rewrite(HookContext::List<Record>& list, std::size_t index, const Record& record, bool all, const Update& update) {
    HookContext::Form<Record>& form = list.forms[index];
    if (!all && form.record == record) return;
    rhai::Array& values = array_of(list);
    // The array lets go of the form first, so rewriting it reuses its
    // storage instead of copying it.
    values[index] = rhai::Value();
    form.record = record;
    update(form.value, record);
    values[index] = form.value;
}

// Adds the forms of the records past the list's end.
template <typename Record, typename Update>
void append(HookContext::List<Record>& list, const std::vector<Record>& records, const Update& update) {
    if (!list.array.is_array()) array_of(list);  // an empty list too
    for (std::size_t i = list.forms.size(); i < records.size(); ++i) {
        if (!list.forms.empty() && list.forms.back().record.entity >= records[i].entity) list.ascending = false;
        HookContext::Form<Record>& form = list.forms.emplace_back(HookContext::Form<Record>{records[i], rhai::Value()});
        update(form.value, records[i]);
        array_of(list).push_back(form.value);
    }
}

// Rebuilds `list` for `records` after records left it, rewriting the forms of
// the records `changed` names (of every record when `all`). Records keep their
// relative order (lists lose records anywhere and gain them at the end), so
// one forward walk pairs each record with its old form while ids rise; a
// record out of that order is merely converted again.
template <typename Record, typename Update, typename Changed>
void merge(HookContext::List<Record>& list, const std::vector<Record>& records, bool all, const Changed& changed,
           const Update& update) {
    list.array = rhai::Value();
    std::vector<HookContext::Form<Record>>& forms = list.spare;
    forms.clear();
    forms.reserve(records.size());
    auto& old = list.forms;
    std::size_t cursor = 0;
    for (const Record& record : records) {
        while (cursor < old.size() && old[cursor].record.entity < record.entity) ++cursor;
        if (cursor < old.size() && old[cursor].record.entity == record.entity) {
            HookContext::Form<Record>& form = forms.emplace_back(std::move(old[cursor++]));
            if (!all && (!changed(record.entity) || form.record == record)) continue;
            form.record = record;
            update(form.value, record);
        } else {
            HookContext::Form<Record>& form = forms.emplace_back(HookContext::Form<Record>{record, rhai::Value()});
            update(form.value, record);
        }
    }
    list.forms.swap(forms);
    list.ascending = std::adjacent_find(list.forms.begin(), list.forms.end(), [](const auto& a, const auto& b) {
                         return a.record.entity >= b.record.entity;
                     }) == list.forms.end();
    rhai::Array& values = array_of(list);
    values.reserve(list.forms.size());
    for (const auto& form : list.forms) values.push_back(form.value);
}

// Brings `list` up to `records` with every form rewritten.
template <typename Record, typename Update>
void rewrite_all(HookContext::List<Record>& list, const std::vector<Record>& records, const Update& update) {
    const std::size_t kept = list.forms.size();
    if (records.size() < kept ||
        !std::equal(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(kept), list.forms.begin(),
                    [](const Record& record, const auto& form) { return record.entity == form.record.entity; })) {
        merge(list, records, true, [](EntityId) { return true; }, update);
        return;
    }
    for (std::size_t i = 0; i < kept; ++i) rewrite(list, i, records[i], true, update);
    append(list, records, update);
}

// Brings `list` up to `records` after commands changed the records of
// `changed` (entity ids, sorted) in place, appended records, and took
// records away when `removed`.
template <typename Record, typename Update>
void update_list(HookContext::List<Record>& list, const std::vector<Record>& records,
                 const std::vector<EntityId>& changed, bool removed, const Update& update) {
    const auto is_changed = [&changed](EntityId entity) {
        return std::binary_search(changed.begin(), changed.end(), entity);
    };
    if (removed || records.size() < list.forms.size()) {
        merge(list, records, false, is_changed, update);
        return;
    }
    for (const EntityId entity : changed) {
        const HookContext::Form<Record>* form = find_form(list, entity);
        if (form == nullptr) continue;  // appended below
        const auto index = static_cast<std::size_t>(form - list.forms.data());
        rewrite(list, index, records[index], false, update);
    }
    append(list, records, update);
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

// The enemies' update: their form and the "ground" of their definition.
// Within a tick the registry stays as it is, so an enemy equal to its cached
// copy keeps its "ground" too; `reset` has every form rewritten.
auto enemy_update(const content::Registry& registry) {
    return [&registry](rhai::Value& value, const simulation::Enemy& enemy) {
        plain_update(value, enemy);
        const auto definition = registry.enemies.find(enemy.definition);
        value.map_mut().insert_or_assign(
            "ground", rhai::Value::boolean(definition != registry.enemies.end() && definition->second.ground));
    };
}

}  // namespace

void HookContext::refresh_all(const simulation::World& world, const content::Registry& registry) {
    rewrite_all(enemies_, world.enemies, enemy_update(registry));
    rewrite_all(projectiles_, world.projectiles, plain_update<simulation::Projectile>);
    rewrite_all(pickups_, world.pickups, plain_update<simulation::Pickup>);
    plain_update(player_, world.player);
    rhai::Map goals;
    for (const auto& [key, value] : world.objectives) goals.emplace_hint(goals.end(), key, rhai::Value::integer(value));
    objectives_ = rhai::Value::map(std::move(goals));
    examined_ += world.enemies.size() + world.projectiles.size() + world.pickups.size();
}

void HookContext::apply_changes(const simulation::World& world, const content::Registry& registry) {
    std::vector<EntityId>& changed = changes_.enemies;
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    const bool removed = changes_.removed;
    const auto visited = [removed](const auto& list, const auto& records, std::size_t noted) {
        // A merge passes every record; otherwise the noted ones and the new.
        return removed ? records.size() : noted + (records.size() - std::min(records.size(), list.forms.size()));
    };
    examined_ += visited(enemies_, world.enemies, changed.size()) +
                 visited(projectiles_, world.projectiles, 0) + visited(pickups_, world.pickups, 0);
    update_list(enemies_, world.enemies, changed, removed, enemy_update(registry));
    update_list(projectiles_, world.projectiles, {}, removed, plain_update<simulation::Projectile>);
    update_list(pickups_, world.pickups, {}, removed, plain_update<simulation::Pickup>);
    if (changes_.player) plain_update(player_, world.player);
    if (!changes_.objectives.empty()) {
        rhai::Map& goals = objectives_.map_mut();
        for (const std::string& key : changes_.objectives) {
            goals.insert_or_assign(key, rhai::Value::integer(world.objectives.at(key)));
        }
    }
}

rhai::Value HookContext::build(const simulation::World& world, const content::Registry& registry,
                               const simulation::HookEvent& event) {
    if (world_ != &world || registry_ != &registry) {
        reset();
        world_ = &world;
        registry_ = &registry;
    }
    if (all_) {
        refresh_all(world, registry);
    } else {
        apply_changes(world, registry);
    }
    all_ = false;
    changes_.clear();

    rhai::Value context = script_payload(event.payload);
    rhai::Map& map = context.map_mut();
    map.insert_or_assign("difficulty", rhai::from_json(core::json::Value(world.difficulty)));
    rhai::Value actor;
    if (const auto id = simulation::hook_actor(event, registry)) {
        if (const Form<simulation::Enemy>* form = find_form(enemies_, *id)) actor = form->value;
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
