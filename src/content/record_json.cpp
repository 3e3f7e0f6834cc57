/*
 * Gives each record its serialize and deserialize members. serialize builds the free-form value
 * from the Record field list, and deserialize reads object or array form by the same list.
 */
#include "content/record_json.hpp"

// Every record reads and writes through its field list; these are the
// named entry points.
namespace content {

// Each pair forwards to the same two core templates with the record's own type, so a record's JSON
// shape changes only in its Record specialisation.
core::json::Value WeaponDef::serialize() const { return core::json::to_value(*this); }
// Ids inside records come through unvalidated here; a caller that needs well-formed ids calls
// validate on each.
WeaponDef WeaponDef::deserialize(core::json::Reader& reader) { return core::json::read<WeaponDef>(reader); }

core::json::Value ItemDef::serialize() const { return core::json::to_value(*this); }
ItemDef ItemDef::deserialize(core::json::Reader& reader) { return core::json::read<ItemDef>(reader); }

core::json::Value EnemyDef::serialize() const { return core::json::to_value(*this); }
EnemyDef EnemyDef::deserialize(core::json::Reader& reader) { return core::json::read<EnemyDef>(reader); }

core::json::Value SpawnDef::serialize() const { return core::json::to_value(*this); }
SpawnDef SpawnDef::deserialize(core::json::Reader& reader) { return core::json::read<SpawnDef>(reader); }

core::json::Value TileDef::serialize() const { return core::json::to_value(*this); }
TileDef TileDef::deserialize(core::json::Reader& reader) { return core::json::read<TileDef>(reader); }

core::json::Value MissionDef::serialize() const { return core::json::to_value(*this); }
MissionDef MissionDef::deserialize(core::json::Reader& reader) { return core::json::read<MissionDef>(reader); }

core::json::Value CampaignDef::serialize() const { return core::json::to_value(*this); }
CampaignDef CampaignDef::deserialize(core::json::Reader& reader) { return core::json::read<CampaignDef>(reader); }

core::json::Value SoundDef::serialize() const { return core::json::to_value(*this); }
SoundDef SoundDef::deserialize(core::json::Reader& reader) { return core::json::read<SoundDef>(reader); }

core::json::Value MusicDef::serialize() const { return core::json::to_value(*this); }
MusicDef MusicDef::deserialize(core::json::Reader& reader) { return core::json::read<MusicDef>(reader); }

// ContentPack declares no serialize, so only the read side is defined for it.
ContentPack ContentPack::deserialize(core::json::Reader& reader) { return core::json::read<ContentPack>(reader); }

// Takes raw text rather than a Reader, so callers need no parser state of their own.
ContentPack ContentPack::from_json(std::string_view text) { return core::json::from_json<ContentPack>(text); }

}  // namespace content
