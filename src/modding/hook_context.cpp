#include "modding/hook_context.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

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
void rewrite(HookContext::List<Record>& list, std::size_t index, const Record& record, bool all, Update&& update) {
    HookContext::Form<Record>& form = list.forms[index];
    if (!all && form.record == record) return;
    rhai::Array& values = array_of(list);
    // The array lets go of the form first, so rewriting it reuses its
    // storage instead of copying it.
    values[index] = rhai::Value();
    update(form, record);
    values[index] = form.value;
}

// Adds the forms of the records past the list's end.
template <typename Record, typename Update>
void append(HookContext::List<Record>& list, const std::vector<Record>& records, Update&& update) {
    if (!list.array.is_array()) array_of(list);  // an empty list too
    for (std::size_t i = list.forms.size(); i < records.size(); ++i) {
        if (!list.forms.empty() && list.forms.back().record.entity >= records[i].entity) list.ascending = false;
        HookContext::Form<Record>& form = list.forms.emplace_back(HookContext::Form<Record>{records[i], rhai::Value(), FormSlots{}, std::nullopt});
        update(form, records[i]);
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
           Update&& update) {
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
            update(form, record);
        } else {
            HookContext::Form<Record>& form = forms.emplace_back(HookContext::Form<Record>{record, rhai::Value(), FormSlots{}, std::nullopt});
            update(form, record);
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
void rewrite_all(HookContext::List<Record>& list, const std::vector<Record>& records, Update&& update) {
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
                 const std::vector<EntityId>& changed, bool removed, Update&& update) {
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

// Brings a form up to `record`: a kept one has the fields that differ from
// its copy written again. A new one starts as a copy of `start`, a form of
// the same type, and is brought up the same way, which costs less than
// converting the record; without a start it is converted.
template <typename Record>
void plain_update(HookContext::Form<Record>& form, const Record& record,
                  const HookContext::Form<Record>* start = nullptr) {
    if (!form.value.is_unit()) {
        refill_script_value(form.value, form.slots, form.record, record);
    } else if (start != nullptr && start->value.is_map()) {
        form.value = start->value;
        form.slots = FormSlots{};
        refill_script_value(form.value, form.slots, start->record, record);
    } else {
        form.value = script_value(record);
        form.slots = FormSlots{};
    }
    form.record = record;
}

// The form new forms of a list start from: the first record's.
template <typename Record>
const HookContext::Form<Record>& start_form(HookContext::Form<Record>& start, const Record& record) {
    if (!start.value.is_map()) {
        start.record = record;
        start.value = script_value(record);
    }
    return start;
}

template <typename Record>
auto list_update(HookContext::Form<Record>& start) {
    return [&start](HookContext::Form<Record>& form, const Record& record) {
        plain_update(form, record, form.value.is_unit() ? &start_form(start, record) : nullptr);
    };
}

// The enemies' update: their form and the "ground" of their definition.
// Within a tick the registry stays as it is, so an enemy equal to its cached
// copy keeps its "ground" too; `reset` has every form brought up to date.
auto enemy_update(const content::Registry& registry, HookContext::Form<simulation::Enemy>& start) {
    // Enemies of one kind come in runs: the last definition looked up is kept.
    return [&registry, &start, kind = static_cast<const content::ContentId*>(nullptr), ground = false](
               HookContext::Form<simulation::Enemy>& form, const simulation::Enemy& enemy) mutable {
        if (kind == nullptr || *kind != enemy.definition) {
            const auto definition = registry.enemies.find(enemy.definition);
            ground = definition != registry.enemies.end() && definition->second.ground;
            kind = definition != registry.enemies.end() ? &definition->first : nullptr;
        }
        if (form.value.is_unit() && !start.value.is_map()) {
            // Forms copied from the start have the key already.
            start_form(start, enemy);
            start.value.map_mut().insert_or_assign("ground", rhai::Value::boolean(false));
        }
        plain_update(form, enemy, &start);
        if (form.slots.map != nullptr && form.ground == ground) return;
        // Adding the key (to a form converted afresh) moves the entries the
        // slots point at: they are found again.
        if (form.value.map_mut().insert_or_assign("ground", rhai::Value::boolean(ground)).second) form.slots = FormSlots{};
        form.ground = ground;
    };
}

rhai::Value script_scalar(const simulation::Payload::Scalar& scalar) {
    return std::visit(
        [](auto value) {
            using T = decltype(value);
            if constexpr (std::is_same_v<T, bool>) {
                return rhai::Value::boolean(value);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return rhai::Value::integer(value);
            } else if constexpr (std::is_same_v<T, std::uint64_t>) {
                // As the JSON number reads: a float beyond the script's integers.
                if (value <= static_cast<std::uint64_t>(std::numeric_limits<rhai::Int>::max())) {
                    return rhai::Value::integer(static_cast<rhai::Int>(value));
                }
                return rhai::Value::floating(static_cast<rhai::Float>(value));
            } else {
                return rhai::Value::string(value);
            }
        },
        scalar);
}

// Writes a scalar into a value in place: integers, which most payload
// entries are, without making a value first.
void set_scalar(rhai::Value& slot, const simulation::Payload::Scalar& scalar) {
    if (const auto* i = std::get_if<std::int64_t>(&scalar)) {
        slot.set_int(*i);
    } else if (const auto* u = std::get_if<std::uint64_t>(&scalar);
               u != nullptr && *u <= static_cast<std::uint64_t>(std::numeric_limits<rhai::Int>::max())) {
        slot.set_int(static_cast<rhai::Int>(*u));
    } else {
        slot = script_scalar(scalar);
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
    // Of a repeated key the first counts, as in the JSON value.
    payload.for_each_added([&map](std::string_view key, const simulation::Payload::Scalar& value) {
        map.emplace(key, script_scalar(value));
    });
    return rhai::Value::map(std::move(map));
}

}  // namespace

void HookContext::refresh_all(const simulation::World& world, const content::Registry& registry) {
    rewrite_all(enemies_, world.enemies, enemy_update(registry, enemies_.start));
    rewrite_all(projectiles_, world.projectiles, list_update(projectiles_.start));
    rewrite_all(pickups_, world.pickups, list_update(pickups_.start));
    plain_update(player_, world.player);
    rhai::Map goals;
    for (const auto& [key, value] : world.objectives) goals.emplace_hint(goals.end(), key, rhai::Value::integer(value));
    objectives_ = rhai::Value::map(std::move(goals));
    examined_ += world.enemies.size() + world.projectiles.size() + world.pickups.size();
}

void HookContext::apply_changes(const simulation::World& world, const content::Registry& registry) {
    // Most hooks change nothing.
    if (changes_.enemies.empty() && changes_.objectives.empty() && !changes_.player && !changes_.removed &&
        world.enemies.size() == enemies_.forms.size() && world.projectiles.size() == projectiles_.forms.size() &&
        world.pickups.size() == pickups_.forms.size()) {
        return;
    }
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
    update_list(enemies_, world.enemies, changed, removed, enemy_update(registry, enemies_.start));
    update_list(projectiles_, world.projectiles, {}, removed, list_update(projectiles_.start));
    update_list(pickups_, world.pickups, {}, removed, list_update(pickups_.start));
    if (changes_.player) plain_update(player_, world.player);
    if (!changes_.objectives.empty()) {
        rhai::Map& goals = objectives_.map_mut();
        for (const std::string& key : changes_.objectives) {
            goals.insert_or_assign(key, rhai::Value::integer(world.objectives.at(key)));
        }
    }
}

void HookContext::point_slots() {
    rhai::Map& map = event_.map_mut();
    const auto entry = [&map](std::string_view key) { return &map.find(key)->second; };
    slots_.payload.clear();
    const auto& keys = slots_.payload_keys;
    for (auto key = keys.begin(); key != keys.end(); ++key) {
        // Of a repeated key the first counts: the later ones are not written.
        const bool repeated = std::find(keys.begin(), key, *key) != key;
        slots_.payload.push_back(repeated ? nullptr : entry(*key));
    }
    slots_.difficulty = entry("difficulty");
    slots_.entities = entry("entities");
    slots_.actor = entry("actor");
    slots_.player = entry("player");
    slots_.objectives = entry("objectives");
    slots_.projectiles = entry("projectiles");
    slots_.pickups = entry("pickups");
    const bool own_tick =
        std::find(slots_.payload_keys.begin(), slots_.payload_keys.end(), "tick") != slots_.payload_keys.end();
    slots_.tick = own_tick ? nullptr : entry("tick");
    slots_.map = event_.heap_identity();
}

void HookContext::release_event() {
    if (slots_.map == nullptr) return;
    // A script that kept the last event has it copied here, and keeps its own.
    event_.map_mut();
    if (slots_.map != event_.heap_identity()) point_slots();
    for (rhai::Value* held :
         {slots_.entities, slots_.actor, slots_.player, slots_.objectives, slots_.projectiles, slots_.pickups}) {
        *held = rhai::Value();
    }
}

namespace {

// Inline payloads name their keys with program text, so one key is mostly
// the very same text.
bool same_key(std::string_view a, std::string_view b) {
    return (a.data() == b.data() && a.size() == b.size()) || rhai::keys_equal(a, b);
}

}  // namespace

bool HookContext::fill_payload(const simulation::Payload& payload) {
    if (slots_.map == nullptr) return false;
    std::size_t at = 0;
    bool same = true;
    const bool scalars = payload.for_each_added([&](std::string_view key, const simulation::Payload::Scalar& value) {
        if (!same || at == slots_.payload_keys.size() || !same_key(key, slots_.payload_keys[at])) {
            same = false;
            return;
        }
        if (rhai::Value* slot = slots_.payload[at++]) set_scalar(*slot, value);
    });
    return scalars && same && at == slots_.payload_keys.size();
}

bool HookContext::shape_event(const simulation::Payload& payload) {
    std::vector<std::string_view> keys;
    if (!payload.for_each_added([&keys](std::string_view key, const simulation::Payload::Scalar&) {
            keys.push_back(key);
        })) {
        return false;
    }
    // A map of the event's keys, every value unit for now.
    rhai::Map fresh;
    for (const std::string_view key : keys) fresh.emplace(key, rhai::Value());
    for (const std::string_view key :
         {"difficulty", "entities", "actor", "player", "objectives", "projectiles", "pickups", "tick"}) {
        fresh.emplace(key, rhai::Value());
    }
    event_ = rhai::Value::map(std::move(fresh));
    slots_.payload_keys = std::move(keys);
    point_slots();
    return fill_payload(payload);
}

rhai::Value HookContext::build(const simulation::World& world, const content::Registry& registry,
                               const simulation::HookEvent& event, std::optional<simulation::EntityId> actor_id) {
    if (world_ != &world || registry_ != &registry) {
        reset();
        world_ = &world;
        registry_ = &registry;
    }
    release_event();
    if (all_) {
        refresh_all(world, registry);
    } else {
        apply_changes(world, registry);
    }
    all_ = false;
    changes_.clear();

    rhai::Value actor;
    if (actor_id) {
        // Events of one wave mostly come in enemy order: the next form first.
        auto& forms = enemies_.forms;
        if (actor_hint_ < forms.size() && forms[actor_hint_].record.entity == *actor_id) {
            actor = forms[actor_hint_++].value;
        } else if (const Form<simulation::Enemy>* form = find_form(enemies_, *actor_id)) {
            actor = form->value;
            actor_hint_ = static_cast<std::size_t>(form - forms.data()) + 1;
        }
    }
    const rhai::Value difficulty = rhai::Value::integer(world.difficulty);
    const rhai::Value tick = script_scalar(world.tick);

    if (!fill_payload(event.payload) && !shape_event(event.payload)) {
        rhai::Value context = script_payload(event.payload);
        rhai::Map& map = context.map_mut();
        map.insert_or_assign("difficulty", difficulty);
        map.insert_or_assign("entities", enemies_.array);
        map.insert_or_assign("actor", std::move(actor));
        map.insert_or_assign("player", player_.value);
        map.insert_or_assign("objectives", objectives_);
        map.insert_or_assign("projectiles", projectiles_.array);
        map.insert_or_assign("pickups", pickups_.array);
        map.try_emplace("tick", tick);
        return context;
    }
    // The world's keys replace payload keys of their names, but for "tick",
    // where the payload's stays.
    *slots_.difficulty = difficulty;
    *slots_.entities = enemies_.array;
    *slots_.actor = std::move(actor);
    *slots_.player = player_.value;
    *slots_.objectives = objectives_;
    *slots_.projectiles = projectiles_.array;
    *slots_.pickups = pickups_.array;
    if (slots_.tick != nullptr) *slots_.tick = tick;
    return event_;
}

}  // namespace modding
