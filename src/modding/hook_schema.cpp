/*
 * Builds the JSON Schema for what a script hook callback returns. The result is a record of an
 * ordered command list and a shared state value. Each command is one object variant, told apart by
 * a constant "op" string. The three builders are registered as named definitions. The generator
 * passed to each builder lets HookResult refer to Command, and Command refer to ScriptEffectKind,
 * by reference. Defaults are read from default-constructed command structs, so the schema reports
 * the values those types start with.
 */
#include <string>
#include <utility>
#include <vector>

#include "modding/hook_result.hpp"

namespace modding {

namespace {

namespace js = core::json_schema;
using core::json::Null;
using core::json::Value;

// The fields are taken by value so the "op" tag can be put in front of them. The tag is a string
// whose enumeration holds only `op`, which makes each variant's tag a single fixed value. A null
// description leaves the schema's description unset.
js::Schema variant(std::string_view op, std::vector<js::Field> fields, const char* description = nullptr) {
    js::Schema tag = js::string();
    tag.enumeration.emplace_back(std::string(op));
    fields.insert(fields.begin(), js::required("op", std::move(tag)));
    js::Schema schema = js::record(std::move(fields));
    if (description) schema.description = description;
    return schema;
}

// Entity ids are unsigned 64-bit numbers, even where zero stands for the player.
js::Field entity(const char* name) { return js::required(name, js::uint64()); }
js::Field i32(const char* name) { return js::required(name, js::int32()); }
js::Field u32(const char* name) { return js::required(name, js::uint32()); }
js::Field text(const char* name) { return js::required(name, js::string()); }

// The anchor defaults to null, which follows no entity; a present value is an unsigned 64-bit
// entity id.
js::Field anchor(const char* name, const char* description) {
    js::Field field = js::defaulted(name, js::nullable(js::uint64()), Null{});
    field.describe(description);
    return field;
}

// One enum value per entry of script_effect_kind_names, in that order, each with an empty second
// member.
js::Schema build_effect_kind(js::Generator&) {
    std::vector<js::EnumValue> values;
    for (const std::string_view name : script_effect_kind_names) values.push_back({std::string(name), {}});
    js::Schema schema = js::string_enum(values);
    schema.description = "Script names are independent of the legacy effect serialization format.";
    return schema;
}

// A default-constructed Projectile and Arc supply the "hostile" and "ticks" defaults, so the
// schema cannot drift from the command types. Ticks are bounded from 1 to 12 inclusive.
js::Schema build_command(js::Generator& generator) {
    const command::Projectile projectile;
    const command::Arc arc;
    js::Schema ticks = js::uint32();
    ticks.minimum = 1.0;
    ticks.maximum = 12.0;

    js::Schema schema;
    // Every variant has a distinct op tag, so at most one branch can accept a given command
    // object. Variants with an empty field list, such as "complete", still require their "op".
    schema.one_of = {
        variant("spawn", {text("enemy"), i32("x"), i32("y")},
                "Add an enemy at an integer position in the original logical canvas."),
        variant("projectile", {text("weapon"), i32("x"), i32("y"), i32("vx"), i32("vy"),
                               js::defaulted("hostile", js::boolean(), projectile.hostile)}),
        variant("damage", {entity("entity").describe("Enemy entity ID; zero addresses the player."), i32("amount")}),
        variant("despawn", {entity("entity")}),
        variant("move", {entity("entity").describe("Existing enemy entity ID."), i32("x"), i32("y")}),
        variant("velocity", {entity("entity"), i32("vx"), i32("vy")}),
        variant("animation", {entity("entity"), js::optional("frame", js::uint32())},
                "Pin a nonlegacy enemy's artwork frame; null resumes automatic animation."),
        variant("give_item", {text("item"), u32("count")}),
        variant("consume_item", {text("item"), u32("count")}),
        variant("credits", {i32("amount")}),
        variant("shield", {i32("amount")}),
        variant("effect", {i32("x"), i32("y"),
                           js::defaulted("kind", generator.reference(script_effect_kind_schema),
                                         std::string(name_of(command::Effect{}.kind)))}),
        variant("arc",
                {i32("x"), i32("y"), i32("to_x"), i32("to_y"),
                 js::defaulted("ticks", ticks, std::uint64_t{arc.ticks}),
                 anchor("anchor", "Follow this entity's movement; zero is the player. Endpoints remain absolute "
                                  "coordinates at creation, preserving their initial offset."),
                 anchor("to_anchor", "Optional independent anchor for the destination endpoint.")},
                "Cosmetic lightning; pair with damage commands for gameplay effects."),
        variant("sound", {u32("asset")}),
        variant("play_sound", {text("sound")}),
        variant("objective", {text("key").describe("Stable namespaced objective key, at most 128 bytes."), i32("value")}),
        variant("complete", {}),
        variant("fail", {}),
    };
    return schema;
}

// Both fields are defaulted: "commands" to an empty array and "state" to null. Commands are typed
// through the Command definition by reference.
js::Schema build_hook_result(js::Generator& generator) {
    js::Field commands = js::defaulted("commands", js::array(generator.reference(command_schema)), core::json::Array{});
    commands.describe("Transactional commands, applied in order only when the callback succeeds.");
    js::Field state = js::defaulted("state", js::any(), Null{});
    state.describe("JSON-serializable state shared by callbacks in this script; maximum 64 KiB.");
    return js::record({std::move(commands), std::move(state)});
}

}  // namespace

// Each Definition pairs a schema name with its builder. The builders above name command_schema and
// script_effect_kind_schema through these objects.
const js::Definition hook_result_schema{"HookResult", &build_hook_result};
const js::Definition command_schema{"Command", &build_command};
const js::Definition script_effect_kind_schema{"ScriptEffectKind", &build_effect_kind};

js::Document HookResult::root_schema() { return js::root_document(hook_result_schema); }

}  // namespace modding
