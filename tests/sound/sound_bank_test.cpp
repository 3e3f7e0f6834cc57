/*
 * Tests SoundBank's caches and the capture encoder. Original game sounds are read from a catalog,
 * where a table row's asset is redirected to a digital patch four ids later; decoded samples are
 * cached, and failures leave the cache unchanged. UI sound events come straight from the legacy
 * table. Mod sounds and music are resolved through a registry's definition, then its owner, then
 * the owner's root, and cached under a byte or cost budget whose cache is emptied only when a new
 * entry would pass it. clear_mods drops only the mod caches. The capture encoder writes 16-bit
 * stereo WAV.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "assets/catalog_names.hpp"
#include "legacy_tables/legacy_tables.hpp"
#include "sound/capture.hpp"
#include "sound/music_file.hpp"
#include "sound/sound_bank.hpp"
#include "sound/sound_file.hpp"
#include "synthetic/audio_writers.hpp"
#include "support/failure.hpp"
#include "synthetic/game_data.hpp"

namespace {

using content::ContentId;
using synthetic::Bytes;
using synthetic::MusEvents;
using synthetic::sound_patch;
using synthetic::to_bytes;

// ---- Game sounds -------------------------------------------------------------------------

TEST(SoundBankOriginals, TableSoundsReadTheirDigitalPatchFourEntriesOn) {
    const std::uint32_t bonus = legacy_tables::sound_rows[10].asset;  // 114
    synthetic::GameData data;
    // The table asset itself holds no patch, so success below proves the bank reads asset + 4
    // instead.
    data.add(bonus, "BONUS.SND", to_bytes("not a patch"));
    data.add(bonus + 4, "BONUS.DIG", sound_patch(11025, {1, 2, 3}));
    // 0x9000 is not a table row's asset, so it is decoded from that id directly.
    data.add(0x9000, "CUE.DIG", sound_patch(8000, {9}));
    const assets::Catalog catalog = data.open();
    sound::SoundBank bank;
    EXPECT_EQ(bank.original(catalog, bonus), (audio::DigitalSample{{1, 2, 3}, 11025}));
    EXPECT_EQ(bank.original(catalog, 0x9000), (audio::DigitalSample{{9}, 8000})) << "not a table asset: read as is";

    std::filesystem::remove(data.root() / "BONUS.DIG");
    // The file is gone, yet the sample still comes back, so it was served from the cache.
    EXPECT_EQ(bank.original(catalog, bonus).samples.size(), 3u) << "decoded once, then copied";
    // One cache entry per requested id, table or not.
    EXPECT_EQ(bank.game_sounds().size(), 2u);
}

TEST(SoundBankOriginals, FailuresNameTheSoundAndLeaveTheBankAsItWas) {
    const std::uint32_t door = legacy_tables::sound_rows[12].asset;  // 124
    synthetic::GameData data;
    // A rate of 0 makes the patch header invalid.
    data.add(door + 4, "DOOR.DIG", sound_patch(0, {1}));
    const assets::Catalog catalog = data.open();
    sound::SoundBank bank;
    // The message names both ids: the table asset 0x7c (124) and the patch it redirects to, 0x80
    // (124 + 4).
    EXPECT_EQ(failure_of([&] { bank.original(catalog, door); }),
              "original sound 0x7c, digital asset 0x80: invalid digital sound header");
    const std::string unread = failure_of([&] { bank.original(catalog, 0x7777); });
    // An id absent from the catalog fails with the catalog's own read message, without a sound
    // prefix.
    EXPECT_EQ(unread, failure_of([&] { catalog.read(0x7777); })) << "read errors pass unchanged";
    EXPECT_TRUE(bank.game_sounds().empty());
}

TEST(SoundBankOriginals, PreloadStopsAtTheFirstFailureKeepingWhatItLoaded) {
    synthetic::GameData data;
    const auto& rows = legacy_tables::sound_rows;
    // Only the first three table rows get a patch, so preloading fails at a later row.
    for (std::size_t i = 0; i < 3; ++i) {
        data.add(rows[i].asset + 4, std::string(assets::names::sounds[i]), sound_patch(11025, {std::uint8_t(i + 1)}));
    }
    const assets::Catalog catalog = data.open();
    sound::SoundBank bank;
    EXPECT_NE(failure_of([&] { bank.preload_originals(catalog); }), "ok");
    // The three sounds decoded before the failure stay cached.
    EXPECT_EQ(bank.game_sounds().size(), 3u);
}

TEST(SoundBankInterface, UiSoundsComeFromTheTableCentred) {
    const legacy_tables::LegacySound& warning = legacy_tables::sound_rows[22];
    const simulation::SoundEvent event = sound::ui_event(assets::names::sound_warning);
    // Asset, pitch, volume and priority come from row 22, while the second field is fixed at 127.
    EXPECT_EQ(event, (simulation::SoundEvent{warning.asset, 127, warning.pitch, warning.volume, warning.priority}));
    // Lookup is by the exact name constant, so another spelling of the same name is unknown.
    EXPECT_EQ(failure_of([] { sound::ui_event("warning.snd"); }), "unknown original UI sound");
}

// ---- Mod sounds and music ------------------------------------------------------------------

struct ModFixture {
    synthetic::TempDir root;
    content::Registry registry;

    // Every mod asset is owned by "pack", whose root is the temporary directory.
    ModFixture() { registry.roots["pack"] = root.path(); }

    // Writes the file under sounds/ and registers a definition holding the relative path and
    // owner, so tests can break one link at a time.
    ContentId sound(const std::string& name, const Bytes& bytes) {
        const ContentId id("pack:" + name);
        synthetic::write_file(root.path() / "sounds" / name, bytes);
        content::SoundDef def;
        def.id = id;
        def.file = "sounds/" + name;
        registry.sounds[id] = def;
        registry.owners[id] = "pack";
        return id;
    }

    ContentId music(const std::string& name, const Bytes& bytes) {
        const ContentId id("pack:" + name);
        synthetic::write_file(root.path() / "music" / name, bytes);
        content::MusicDef def;
        def.id = id;
        def.file = "music/" + name;
        registry.music[id] = def;
        registry.owners[id] = "pack";
        return id;
    }
};

Bytes score_bytes(const MusEvents& events) {
    synthetic::MusFile file;
    file.stream = events.bytes();
    return file.bytes();
}

// A score whose cost (32 per frame, 4 per event) is exactly `cost`: frames
// of one and two events after a delay of one tick each, then the end alone.
Bytes score_of_cost(std::uint64_t cost) {
    // The lone end frame costs 36, and each one-event frame costs 36 and each two-event frame 40.
    // For example, a cost of 1000 leaves rest 964, gives 9 singles and (964 - 324) / 40 = 16
    // doubles, and 36 + 324 + 640 = 1000.
    const std::uint64_t rest = cost - 36;
    // rest is taken to be a multiple of 4, 4k, and 9 is its own inverse mod 10 (81 = 1 mod 10), so
    // 9k mod 10 singles leave a remainder that 40 divides.
    const std::uint64_t singles = (9 * (rest / 4)) % 10;
    // Needs rest of at least 36 × singles, which is at most 324.
    const std::uint64_t doubles = (rest - 36 * singles) / 40;
    MusEvents events;
    for (std::uint64_t i = 0; i < singles; ++i) events.play(0, 60).delay(1);
    for (std::uint64_t i = 0; i < doubles; ++i) events.play(0, 60).release(0, 60).delay(1);
    return score_bytes(events.end());
}

TEST(SoundBankMods, SoundsAreFoundThroughTheirOwnerAndCached) {
    ModFixture mods;
    const ContentId zap = mods.sound("zap.wav", synthetic::wav_file({}, {1, 2, 3}));
    sound::SoundBank bank;
    // The default WAV format here decodes at 11025 Hz.
    EXPECT_EQ(bank.mod_sample(mods.registry, zap), (audio::DigitalSample{{1, 2, 3}, 11025}));
    std::filesystem::remove(mods.root.path() / "sounds" / "zap.wav");
    // The file has been removed, so the samples come from the cache.
    EXPECT_EQ(bank.mod_sample(mods.registry, zap).samples.size(), 3u);

    content::Registry without = mods.registry;
    without.sounds.clear();
    // A cached id still fails once its definition is gone.
    EXPECT_EQ(failure_of([&] { bank.mod_sample(without, zap); }), "missing mod sound definition")
        << "the definition is checked before the cache";
}

TEST(SoundBankMods, SoundFailuresInOrder) {
    ModFixture mods;
    // Four bytes are too short to be a valid RIFF/WAVE file.
    const ContentId broken = mods.sound("broken.wav", to_bytes("RIFF"));
    const ContentId orphan = mods.sound("orphan.wav", synthetic::wav_file({}, {1}));
    mods.registry.owners.erase(orphan);
    const ContentId rootless = mods.sound("rootless.wav", synthetic::wav_file({}, {1}));
    mods.registry.owners[rootless] = "elsewhere";
    const ContentId missing = mods.sound("missing.wav", {});
    std::filesystem::remove(mods.root.path() / "sounds" / "missing.wav");
    const ContentId escaping = mods.sound("escaping.wav", {});
    // The definition now points outside the owner's root.
    mods.registry.sounds[escaping].file = "../escaping.wav";

    sound::SoundBank bank;
    const auto failure = [&](const ContentId& id) { return failure_of([&] { bank.mod_sample(mods.registry, id); }); };
    // Each id fails at the first broken link, in this order: definition, owner, root, file
    // presence, path containment, then decoding.
    EXPECT_EQ(failure(ContentId("pack:none")), "missing mod sound definition");
    EXPECT_EQ(failure(orphan), "missing sound owner");
    EXPECT_EQ(failure(rootless), "missing sound asset root");
    EXPECT_EQ(failure(missing), "missing asset sounds/missing.wav: No such file or directory");
    EXPECT_EQ(failure(escaping), "asset path must stay inside its root: ../escaping.wav");
    // Only decoding failures carry the "mod sound <id>: " prefix; lookup and path failures do not.
    EXPECT_EQ(failure(broken), "mod sound pack:broken.wav: invalid RIFF/WAVE length");
    const ContentId huge = mods.sound("huge.wav", Bytes(sound::max_sound_file_size + 100, 'R'));
    // The 8 MiB limit is applied when decoding, so it gets the decoding prefix.
    EXPECT_EQ(failure(huge), "mod sound pack:huge.wav: sound exceeds 8 MiB");
    // None of the failures left an entry behind.
    EXPECT_TRUE(bank.mod_samples().empty());
}

TEST(SoundBankMods, SampleBudgetEmptiesTheMapOnlyWhenPassed) {
    ModFixture mods;
    sound::SoundBank bank;
    // A patch adds 40 bytes to its samples, so this is the sample count of an 8 MiB file.
    const std::size_t largest = sound::max_sound_file_size - 40;  // samples of an 8 MiB patch
    for (int i = 0; i < 8; ++i) {
        bank.mod_sample(mods.registry, mods.sound("big" + std::to_string(i), sound_patch(11025, Bytes(largest, 128))));
    }
    const std::uint64_t rest = sound::mod_sample_budget - 8 * largest;
    // The ninth sample fills the budget to the byte.
    bank.mod_sample(mods.registry, mods.sound("rest", sound_patch(11025, Bytes(rest, 128))));
    EXPECT_EQ(bank.mod_sample_bytes(), sound::mod_sample_budget);
    // Reaching the budget exactly keeps every entry.
    EXPECT_EQ(bank.mod_samples().size(), 9u);

    const ContentId one = mods.sound("one", sound_patch(11025, {1}));
    // One more byte passes the budget, so the cache is emptied before the new sample is stored.
    EXPECT_EQ(bank.mod_sample(mods.registry, one).samples.size(), 1u);
    EXPECT_EQ(bank.mod_samples().size(), 1u);
    // Only the new sample remains, holding 1 byte.
    EXPECT_EQ(bank.mod_sample_bytes(), 1u);
}

TEST(SoundBankMods, MusicIsCachedBeforeAnyRegistryCheck) {
    ModFixture mods;
    // One play frame and the end frame make two frames.
    const ContentId theme = mods.music("theme.mus", score_bytes(MusEvents().play(0, 60).delay(5).end()));
    sound::SoundBank bank;
    const audio::MusScore score = bank.mod_music(mods.registry, theme);
    EXPECT_EQ(score.frames.size(), 2u);
    // An empty registry still returns the cached score, so the cache is consulted before any
    // registry lookup.
    EXPECT_EQ(bank.mod_music(content::Registry{}, theme), score);

    EXPECT_EQ(failure_of([&] { bank.mod_music(mods.registry, ContentId("pack:none")); }), "missing mod music definition");
    const ContentId orphan = mods.music("orphan.mus", {});
    mods.registry.owners.erase(orphan);
    EXPECT_EQ(failure_of([&] { bank.mod_music(mods.registry, orphan); }), "missing music owner");
    const ContentId rootless = mods.music("rootless.mus", {});
    mods.registry.owners[rootless] = "elsewhere";
    EXPECT_EQ(failure_of([&] { bank.mod_music(mods.registry, rootless); }), "missing music asset root");
    const ContentId flat = mods.music("flat.mus", score_bytes(MusEvents().end()));
    // A score holding only the end event has zero duration; decode failures carry the "music <id>:
    // " prefix.
    EXPECT_EQ(failure_of([&] { bank.mod_music(mods.registry, flat); }),
              "music pack:flat.mus: music must have positive duration");

    bank.clear_mods();
    EXPECT_TRUE(bank.mod_scores().empty());
    EXPECT_EQ(bank.mod_music_cost(), 0u);
}

TEST(SoundBankMods, MusicBudgetEmptiesTheMapOnlyWhenPassed) {
    ModFixture mods;
    sound::SoundBank bank;
    // 16383 one-event frames and the end: 16384 x 36 units, the most one score may cost.
    MusEvents largest;
    // Each score has 16383 one-event frames plus the end frame, 16384 frames at 36 each.
    for (int i = 0; i < 16383; ++i) largest.play(0, 60).delay(1);
    const Bytes largest_bytes = score_bytes(largest.end());
    for (int i = 0; i < 28; ++i) bank.mod_music(mods.registry, mods.music("big" + std::to_string(i), largest_bytes));
    EXPECT_EQ(bank.mod_music_cost(), 28u * 16384 * 36);
    // What is left of the budget after 28 maximal scores.
    const std::uint64_t rest = sound::mod_music_budget - bank.mod_music_cost();
    const audio::MusScore last = bank.mod_music(mods.registry, mods.music("rest", score_of_cost(rest)));
    // The decoded score costs exactly what score_of_cost aimed at, matching its 32-per-frame,
    // 4-per-event formula.
    EXPECT_EQ(sound::score_cost(last), rest);
    // Reaching the budget exactly keeps all 29 scores.
    EXPECT_EQ(bank.mod_scores().size(), 29u);

    bank.mod_music(mods.registry, mods.music("one", score_bytes(MusEvents().play(0, 1).delay(1).end())));
    // Passing the budget emptied the cache before storing the new score.
    EXPECT_EQ(bank.mod_scores().size(), 1u);
    // The new score has two one-event frames: 2 × 36 = 72.
    EXPECT_EQ(bank.mod_music_cost(), 72u);
}

TEST(SoundBankMods, ClearingModsKeepsGameSounds) {
    synthetic::GameData data;
    data.add(0x9000, "CUE.DIG", sound_patch(8000, {9}));
    const assets::Catalog catalog = data.open();
    ModFixture mods;
    sound::SoundBank bank;
    bank.original(catalog, 0x9000);
    bank.mod_sample(mods.registry, mods.sound("zap", sound_patch(8000, {1})));
    bank.clear_mods();
    EXPECT_TRUE(bank.mod_samples().empty());
    EXPECT_EQ(bank.mod_sample_bytes(), 0u);
    // The original sound survives clear_mods.
    EXPECT_EQ(bank.game_sounds().size(), 1u);
}

// ---- Capture files ---------------------------------------------------------------------------

TEST(CaptureFile, HeaderDescribesInterleavedSixteenBitStereo) {
    const Bytes empty = sound::encode_capture({}, 44100);
    const Bytes expected_header = [] {
        synthetic::ByteWriter w;
        // The header has RIFF size 36 + data, PCM tag 1, 2 channels, the rate, a byte rate of rate
        // × 4 (44100 × 4 = 176400), block align 4 and 16 bits.
        w.text("RIFF").u32(36).text("WAVE").text("fmt ").u32(16).u16(1).u16(2).u32(44100).u32(176400).u16(4).u16(16);
        w.text("data").u32(0);
        return w.take();
    }();
    EXPECT_EQ(empty, expected_header);

    const std::vector<std::int16_t> samples = {1, -1, 32767, -32768};
    const Bytes wav = sound::encode_capture(samples, 8000);
    // 44 header bytes plus 4 samples × 2 bytes.
    ASSERT_EQ(wav.size(), 52u);
    // Samples are stored little-endian: -1 is FF FF and -32768 is 00 80.
    EXPECT_EQ(Bytes(wav.begin() + 44, wav.end()), (Bytes{1, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x80}));
    // The RIFF size is 36 + 8 data bytes.
    EXPECT_EQ(Bytes(wav.begin() + 4, wav.begin() + 8), (Bytes{44, 0, 0, 0}));
    EXPECT_EQ(Bytes(wav.begin() + 28, wav.begin() + 32), (Bytes{0x00, 0x7D, 0, 0}));  // 32000 bytes a second
    // The mixer's capture reads back as its own WAV: 8-bit mono of the averaged sides.
    EXPECT_EQ(sound::decode(sound::encode_capture(std::vector<std::int16_t>{256, 768, -512, -512}, 8000)).samples,
              (Bytes{130, 126}));

    // An odd sample count cannot form whole left/right frames.
    EXPECT_EQ(failure_of([] { sound::encode_capture(std::vector<std::int16_t>{1, 2, 3}, 44100); }),
              "partial captured stereo frame");
}

}  // namespace
