/*
 * Merges content packs into a registry one namespace at a time, and each merge either completes or
 * changes nothing. Registry::apply runs Registry::apply_inner on a copy and keeps the copy only if
 * no error is thrown. apply_inner builds a Merge from the pack's override list and feeds it each
 * kind of definition in turn. For each id, take_one checks the owners map, logs any override and
 * records the new owner. Registry::art looks up an id's artwork across the kinds that carry art.
 */
#include "content/registry.hpp"

#include <set>
#include <utility>

#include "core/error.hpp"

namespace content {

namespace {

// The state of one pack merge that outlives a single definition.
struct Merge {
    Registry& registry;
    std::string_view namespace_name;
    std::set<ContentId> listed;  // the pack's overrides, as a set
    // Shared across all kinds, so the same id given as a weapon and as an item in one pack counts
    // as a duplicate.
    std::set<ContentId> seen;    // every id defined by the pack so far

    template <typename Def>
    void take(std::map<ContentId, Def>& kind, std::vector<Def>& definitions) {
        for (Def& definition : definitions) take_one(kind, std::move(definition));
    }

    template <typename Def>
    void take_one(std::map<ContentId, Def>& kind, Def definition) {
        const ContentId id = definition.id;
        id.validate();
        if (!seen.insert(id).second) throw core::Error::format("duplicate definition {}", id);

        const auto owner = registry.owners.find(id);
        const bool exists = owner != registry.owners.end();
        if (exists && !kind.contains(id)) throw core::Error::format("override cannot change content type: {}", id);
        const bool is_listed = listed.contains(id);
        // An existing id must be listed in overrides, and a listed id must already exist. Defining
        // an owned id without listing it throws, and so does listing an id that no namespace owns
        // yet.
        if (is_listed != exists) {
            throw core::Error::format("{}: {} requires an explicit override and override targets must exist",
                                      namespace_name, id);
        }
        if (exists) {
            registry.overrides.push_back(fmt::format("{}: {} -> {}", id, owner->second, namespace_name));
        } else if (!belongs_to_namespace(id)) {
            throw core::Error::format("{} does not belong to namespace {}", id, namespace_name);
        }

        registry.owners.insert_or_assign(id, std::string(namespace_name));
        kind.insert_or_assign(id, std::move(definition));
    }

    // A plain text prefix test: the whole namespace, then a colon.
    bool belongs_to_namespace(const ContentId& id) const {
        // For namespace "mod", the id "mod:gun" passes, while "modx:gun" fails because the
        // character after the prefix is 'x'.
        const std::string_view text = id.str();
        return text.size() > namespace_name.size() && text.starts_with(namespace_name) &&
               text[namespace_name.size()] == ':';
    }
};

}  // namespace

void Registry::apply(ContentPack pack, std::string_view namespace_name) {
    Registry copy = *this;
    copy.apply_inner(std::move(pack), namespace_name);
    *this = std::move(copy);
}

void Registry::apply_inner(ContentPack pack, std::string_view namespace_name) {
    Merge merge{*this, namespace_name, {pack.overrides.begin(), pack.overrides.end()}, {}};
    // A fixed order of kinds, not the order of the pack's fields.
    merge.take(weapons, pack.weapons);
    merge.take(items, pack.items);
    merge.take(enemies, pack.enemies);
    merge.take(missions, pack.missions);
    merge.take(campaigns, pack.campaigns);
    merge.take(sounds, pack.sounds);
    merge.take(music, pack.music);
    // A listed id that the pack never defines never reaches take_one, so it is caught here.
    for (const ContentId& id : merge.listed) {
        if (!merge.seen.contains(id)) throw core::Error("override has no replacement definition");
    }
}

const Art* Registry::art(const ContentId& id) const {
    const Art* found = nullptr;
    auto look = [&](const auto& kind) {
        if (found != nullptr) return;
        const auto it = kind.find(id);
        if (it != kind.end() && it->second.art) found = &*it->second.art;
    };
    look(enemies);
    look(items);
    look(weapons);
    look(missions);
    look(campaigns);
    return found;
}

}  // namespace content
