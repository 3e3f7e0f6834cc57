// The pilot's road through the menus at verb level: create through the form,
// buy, list, load; and the variants of that road.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/json_reader.hpp"
#include "core/sha256.hpp"
#include "desktop/menus/menus.hpp"
#include "menus_fixture.hpp"
#include "menus_profiles.hpp"

namespace {

using desktop::Host;
using desktop::KeyCode;
using desktop::Screen;
using menus_test::Profile;
using menus_test::read_text;
using menus_test::write_text;

const content::ContentId cheap_item("base:itembuy6");  // costs 50

// Registers "Ann Example" / "ACE!" through the form as a player types it.
void register_ann(Host& host) {
    host.begin_pilot_form(true);
    // Opening a new-pilot form sets this prompt.
    EXPECT_EQ(host.status, "Enter name and callsign; ENTER advances");
    host.type_pilot_text("Ann Example");
    EXPECT_TRUE(host.pilot_field_key(KeyCode::Return));
    host.type_pilot_text("ACE!\xC3\xBC");  // the u with umlaut is dropped
    // Tab leaves the fields, so the commit below runs as if chosen from the menu.
    EXPECT_TRUE(host.pilot_field_key(KeyCode::Tab));
    EXPECT_EQ(host.selection, 4u);
    host.commit_pilot_form();
}

void buy(Host& host, const content::ContentId& item) {
    // edit_pilot applies the change and writes the slot file; the tests below show that a refused
    // write leaves the pilot in memory unchanged.
    host.edit_pilot([&](persistence::Pilot& pilot) { pilot.buy(item, host.active_mods.registry); });
}

// A change of the pilot that always passes.
void earn(Host& host) {
    // One credit more on each call, so every write produces different file bytes.
    host.edit_pilot([](persistence::Pilot& pilot) { pilot.credits += 1; });
}

// A pilot file that carries a pin of a mod that is not installed: it loads
// only with differences.
std::string pilot_with_missing_mod(const Host& host) {
    // A copy of the host's pilot, so the missing pin is the only difference that matters.
    persistence::Pilot pilot = host.pilot;
    pilot.credits = 1000;
    pilot.mods.push_back(modding::ModPin{"ghost", "1.0.0", std::string(64, 'a')});
    return pilot.to_json();
}

// Slot 0 holds such a pilot; returns the file's bytes.
std::string differing_slot_file(const Profile& profile, const Host& host) {
    const std::string text = pilot_with_missing_mod(host);
    write_text(profile.slot_file(0), text);
    return text;
}

TEST(MenusWalk, CreateBuyListAndLoadBack) {
    Profile profile;
    Host host = profile.host();
    ASSERT_EQ(host.screen, Screen::Title);

    register_ann(host);
    EXPECT_EQ(host.status, "New pilot in slot 0000");
    EXPECT_EQ(host.screen, Screen::Hangar);
    EXPECT_FALSE(host.pilot_form);
    // The new slot file is read back as JSON to check what commit wrote, including the default
    // picture's stored 65814.
    const core::json::Value saved = core::json::parse(read_text(profile.slot_file(0)));
    EXPECT_EQ(*saved.find("name"), core::json::Value("Ann Example"));
    EXPECT_EQ(*saved.find("callsign"), core::json::Value("ACE!"));
    EXPECT_EQ(*saved.find("credits"), core::json::Value(10000));
    EXPECT_EQ(*saved.find("difficulty"), core::json::Value(host.config.difficulty));
    EXPECT_EQ(*saved.find("inventory")->find("base:energy"), core::json::Value(75));
    EXPECT_EQ(*saved.find("legacy_progress")->find("portrait"), core::json::Value(65814));

    buy(host, cheap_item);
    EXPECT_EQ(host.pilot.credits, 9950u);
    // A purchase is written at once; the file parses back to exactly the pilot in memory.
    EXPECT_EQ(persistence::Pilot::from_json(read_text(profile.slot_file(0))), host.pilot);

    host.go(Screen::LoadPilot);
    ASSERT_EQ(host.slot_list.size(), 1u);
    EXPECT_EQ(host.slot_list[0], (std::pair<std::uint32_t, std::string>{0, "0000: ACE! / Ann Example"}));

    const persistence::Pilot bought = host.pilot;
    // Resetting the pilot in memory proves that the equality below comes from the file.
    host.pilot = persistence::Pilot::make_default();
    host.request_pilot_load(0, Screen::LoadPilot);
    EXPECT_EQ(host.status, "Loaded pilot slot 0000");
    EXPECT_EQ(host.screen, Screen::Hangar);
    EXPECT_EQ(host.pilot, bought);
    // A pilot without differences loads directly, without ConfirmLoad and without tolerant mode.
    EXPECT_FALSE(host.tolerant_load);
}

TEST(MenusWalk, PreviewWritesNoFile) {
    Profile profile;
    Host host = profile.host(true);
    register_ann(host);
    buy(host, cheap_item);
    EXPECT_EQ(host.pilot.callsign, "ACE!");
    EXPECT_EQ(host.pilot.credits, 9950u);
    // In preview everything runs in memory, and an explicit save is refused with this message.
    EXPECT_EQ(failure_of([&] { host.save_pilot_action(); }), "Saving is disabled in preview mode");
    host.go(Screen::Options);
    host.back();
    EXPECT_EQ(profile.files(), std::vector<std::string>{});
}

TEST(MenusWalk, DanglingLinkTakesItsSlot) {
    Profile profile;
    std::filesystem::create_directories(profile.paths.data);
    const std::filesystem::path target = profile.root.path() / "elsewhere.json";
    // A link to a file that does not exist still occupies slot 0.
    std::filesystem::create_symlink(target, profile.slot_file(0));
    Host host = profile.host();
    register_ann(host);
    // The new pilot goes to slot 1, and the write does not create the link's target.
    EXPECT_EQ(host.status, "New pilot in slot 0001");
    EXPECT_EQ(host.slot, 1u);
    EXPECT_TRUE(std::filesystem::is_regular_file(profile.slot_file(1)));
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST(MenusWalk, SlotChangedOnDiskIsRefused) {
    Profile profile;
    Host host = profile.host();
    register_ann(host);
    const persistence::Pilot before = host.pilot;
    write_text(profile.slot_file(0), "{ not a pilot");
    // rfind at position 0 tests for a prefix: a slot file that no longer loads cleanly refuses the
    // write, leaving both the pilot and the file untouched.
    EXPECT_EQ(failure_of([&] { buy(host, cheap_item); }).rfind(
                  "Existing pilot slot 0000 is unavailable; load matching mods or create a separate pilot: ", 0),
              0u);
    EXPECT_EQ(host.pilot, before);
    EXPECT_EQ(read_text(profile.slot_file(0)), "{ not a pilot");

    // A file that loads, but only with differences, is refused as well.
    write_text(profile.slot_file(0), pilot_with_missing_mod(host));
    EXPECT_EQ(failure_of([&] { host.save_pilot_action(); }).rfind("Existing pilot slot 0000 is unavailable", 0), 0u);
}

// Loads slot 0 through ConfirmLoad, accepting the differences.
void load_tolerantly(Host& host) {
    host.request_pilot_load(0, Screen::LoadPilot);
    ASSERT_EQ(host.screen, Screen::ConfirmLoad);
    ASSERT_TRUE(host.pending_load);
    desktop::PendingPilotLoad pending = std::move(*host.pending_load);
    host.load_pilot_into_hangar(std::move(pending.load).confirm_load(), pending.slot, true);
}

TEST(MenusWalk, TolerantLoadBacksUpOnce) {
    Profile profile;
    Host host = profile.host();
    const std::string original = differing_slot_file(profile, host);
    const std::string backup = desktop::backup_name(0, original);
    // The backup name is the slot followed by the first 12 hex digits of the SHA-256 of the file's
    // bytes.
    EXPECT_EQ(backup, fmt::format("pilot-0000-before-mod-change-{}.json", core::sha256_hex(original).substr(0, 12)));

    load_tolerantly(host);
    EXPECT_EQ(host.status, "Loaded slot 0000; unavailable content retained");
    // The backup is made on the first write after a tolerant load, not at load time, and holds the
    // file as it was before that write.
    earn(host);
    EXPECT_TRUE(host.backup_made);
    EXPECT_EQ(read_text(profile.paths.data / backup), original);
    earn(host);
    // The second write makes no second backup, so the data directory holds only the backup and the
    // slot.
    EXPECT_EQ(profile.files(), (std::vector<std::string>{"data/" + backup, "data/pilot-0000.json"}));
    EXPECT_EQ(persistence::Pilot::from_json(read_text(profile.slot_file(0))).credits, host.pilot.credits);

    // Loading again arms the backup again: the file now differs, so does the name.
    const std::string second = read_text(profile.slot_file(0));
    load_tolerantly(host);
    EXPECT_FALSE(host.backup_made);
    earn(host);
    EXPECT_EQ(read_text(profile.paths.data / desktop::backup_name(0, second)), second);
}

// When a file with the backup's name already exists it is left untouched, and the backup still
// counts as made.
TEST(MenusWalk, ExistingBackupIsKept) {
    Profile profile;
    Host host = profile.host();
    const std::string original = differing_slot_file(profile, host);
    const std::filesystem::path backup = profile.paths.data / desktop::backup_name(0, original);
    write_text(backup, "kept as it was");
    load_tolerantly(host);
    earn(host);
    EXPECT_TRUE(host.backup_made);
    EXPECT_EQ(read_text(backup), "kept as it was");
    EXPECT_EQ(profile.files().size(), 2u);
}

// Marks a file immutable (even root cannot replace it) for the object's life;
// false when the file system cannot.
class Immutable {
public:
    // When open fails, fd_ is negative and both ioctls are skipped, so set() stays false.
    explicit Immutable(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        int flags = 0;
        if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            set_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
        }
    }
    ~Immutable() {
        int flags = 0;
        // The flag is cleared only when this object set it, so a flag that was there before is
        // left alone.
        if (set_ && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
        }
        if (fd_ >= 0) ::close(fd_);
    }
    // Copies are deleted so that the descriptor is closed, and the flag cleared, only once.
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;
    bool set() const { return set_; }

private:
    int fd_;
    bool set_ = false;
};

TEST(MenusWalk, FailedSlotWriteKeepsTheBackupAndItsFlag) {
    Profile profile;
    Host host = profile.host();
    const std::string original = differing_slot_file(profile, host);
    load_tolerantly(host);
    const persistence::Pilot before = host.pilot;
    {
        const Immutable pinned(profile.slot_file(0));
        if (!pinned.set()) GTEST_SKIP() << "the file system has no immutable files";
        // The backup is written before the slot write fails; the pilot is restored, and the backup
        // and its flag stay.
        EXPECT_NE(failure_of([&] { earn(host); }), "ok");
    }
    EXPECT_EQ(host.pilot, before);
    EXPECT_EQ(read_text(profile.slot_file(0)), original);
    EXPECT_TRUE(host.backup_made);
    EXPECT_EQ(read_text(profile.paths.data / desktop::backup_name(0, original)), original);
}

TEST(MenusWalk, MissingSlotFileDefersTheBackup) {
    Profile profile;
    Host host = profile.host();
    const std::string original = differing_slot_file(profile, host);
    load_tolerantly(host);
    // With no slot file there is nothing to back up, so the first write only recreates the slot
    // and keeps backup_made false.
    std::filesystem::remove(profile.slot_file(0));
    earn(host);
    EXPECT_FALSE(host.backup_made);
    const std::string first = read_text(profile.slot_file(0));
    // The next write backs up the file the first write produced.
    earn(host);
    EXPECT_TRUE(host.backup_made);
    EXPECT_EQ(read_text(profile.paths.data / desktop::backup_name(0, first)), first);
}

TEST(MenusWalk, ConfirmLoadLoadsOrCancels) {
    Profile profile;
    Host host = profile.host();
    write_text(profile.slot_file(0), pilot_with_missing_mod(host));
    write_text(profile.slot_file(3), pilot_with_missing_mod(host));

    host.go(Screen::LoadPilot);
    // The confirmation screen starts on its first row with a prompt to review the differences.
    host.request_pilot_load(0, Screen::LoadPilot);
    EXPECT_EQ(host.status, "Review differences. Loading keeps unavailable content");
    EXPECT_EQ(host.screen, Screen::ConfirmLoad);
    EXPECT_EQ(host.selection, 0u);
    // A second request replaces the first; cancelling goes to its return screen.
    host.request_pilot_load(3, Screen::Title);
    EXPECT_EQ(host.pending_load->slot, 3u);
    host.back();
    EXPECT_EQ(host.status, "Pilot load cancelled; save unchanged");
    EXPECT_EQ(host.screen, Screen::Title);
    EXPECT_FALSE(host.pending_load);
    // Cancelling loads nothing, so the host keeps slot 0.
    EXPECT_EQ(host.slot, 0u);

    load_tolerantly(host);
    EXPECT_EQ(host.status, "Loaded slot 0000; unavailable content retained");
    EXPECT_EQ(host.screen, Screen::Hangar);
    EXPECT_TRUE(host.tolerant_load);
    EXPECT_FALSE(host.pending_load);
    // A tolerant load keeps the pins of missing mods in the pilot.
    EXPECT_EQ(host.pilot.mods.back().id, "ghost");
}

TEST(MenusWalk, BlockedPilotIsRefusedEverywhere) {
    Profile profile;
    // An unreadable file at startup blocks the saved pilot instead of replacing it.
    write_text(profile.paths.save_path(0), "not json");
    Host host = profile.host();
    ASSERT_TRUE(host.blocked_reason);
    const std::string reason = *host.blocked_reason;
    EXPECT_EQ(reason.rfind("Saved pilot unavailable: ", 0), 0u);
    // Every refusal is the block reason followed by the same guidance.
    const std::string refusal =
        reason + ". Restore matching mods, load a compatible pilot, or choose New pilot to create a separate pilot.";
    EXPECT_EQ(failure_of([&] { host.require_pilot(); }), refusal);
    EXPECT_EQ(failure_of([&] { buy(host, cheap_item); }), refusal);
    EXPECT_EQ(failure_of([&] { host.save_pilot_action(); }), refusal);
    // Editing the current pilot is refused too; only a new-pilot form is allowed.
    EXPECT_EQ(failure_of([&] { host.begin_pilot_form(false); }), refusal);
    EXPECT_EQ(read_text(profile.slot_file(0)), "not json");

    // A new pilot lifts the block and goes to the next free slot.
    register_ann(host);
    EXPECT_FALSE(host.blocked_reason);
    EXPECT_EQ(host.slot, 1u);
    EXPECT_EQ(failure_of([&] { host.require_pilot(); }), "ok");
}

TEST(MenusWalk, EditingThePilotIdKeepsTheStoredPortrait) {
    Profile profile;
    Host host = profile.host();
    register_ann(host);
    // The stored portrait is set directly, to see how the form reads it.
    host.pilot.legacy_progress->portrait = 65815;  // reads as picture 2
    host.begin_pilot_form(false);
    EXPECT_EQ(host.pilot_form->picture, 2u);
    EXPECT_EQ(host.pilot_form->name, "Ann Example");
    // The first typed key replaces the old name, and commit trims the surrounding spaces.
    host.type_pilot_text("  Bea  ");
    // Two Tabs from the name field put the selection on row 3.
    host.pilot_field_key(KeyCode::Tab);
    host.pilot_field_key(KeyCode::Tab);
    EXPECT_EQ(host.selection, 3u);
    host.commit_pilot_form();
    EXPECT_EQ(host.status, "Pilot ID saved");
    EXPECT_EQ(host.screen, Screen::Hangar);
    EXPECT_EQ(host.pilot.name, "Bea");
    // Picture 2 is written back as 65815, so the stored value does not change.
    EXPECT_EQ(host.pilot.legacy_progress->portrait, 65815);

    host.begin_pilot_form(false);
    // A new picture is written through the portrait table: 3 becomes 65816.
    host.pilot_form->picture = 3;
    host.commit_pilot_form();
    EXPECT_EQ(host.pilot.legacy_progress->portrait, 65816);
    EXPECT_EQ(persistence::Pilot::from_json(read_text(profile.slot_file(0))), host.pilot);
}

TEST(MenusWalk, SaveDuringAPausedMissionKeepsTheHangarPilot) {
    Profile profile;
    Host host = profile.host();
    register_ann(host);
    host.start(host.pilot.mission);
    ASSERT_TRUE(host.world);
    host.back();
    ASSERT_EQ(host.screen, Screen::Paused);
    host.save_pilot_action();
    // Saving during a paused mission writes only the hangar pilot; the file matches the pilot in
    // memory.
    EXPECT_EQ(host.status, "Saved ACE! / 0000: hangar state only");
    EXPECT_EQ(persistence::Pilot::from_json(read_text(profile.slot_file(0))), host.pilot);
    // The form cannot open while a world exists.
    EXPECT_EQ(failure_of([&] { host.begin_pilot_form(true); }), "Return to the hangar before editing a pilot");

    // return_main drops the world, and saving then reports the plain slot message.
    host.return_main();
    EXPECT_FALSE(host.world);
    host.save_pilot_action();
    EXPECT_EQ(host.status, "Saved ACE! / slot 0000");
}

TEST(MenusWalk, StartsOnPreparedProfiles) {
    // Each prepared kind runs on a preview host, so no file may change. A mismatch starts at
    // ConfirmLoad, an unreadable save starts blocked with the reason as the status, and the rest
    // start on the title with the "VET" pilot.
    for (const std::string_view kind : menus_test::start_profiles) {
        SCOPED_TRACE(std::string(kind));
        Profile profile;
        menus_test::prepare_profile(profile.paths, kind);
        const std::vector<std::string> before = profile.files();
        Host host = profile.host(true);
        if (kind == "mismatch") {
            EXPECT_EQ(host.screen, Screen::ConfirmLoad);
            EXPECT_EQ(host.status, "Saved pilot uses different mods. Review before loading");
            load_tolerantly(host);
            EXPECT_EQ(host.pilot.callsign, "ACE!");
            EXPECT_FALSE(host.blocked_reason);
        } else if (kind == "unreadable") {
            EXPECT_EQ(host.screen, Screen::Title);
            EXPECT_EQ(host.status.rfind("Saved pilot unavailable: ", 0), 0u) << host.status;
            EXPECT_EQ(host.blocked_reason, host.status);
        } else {
            EXPECT_EQ(host.screen, Screen::Title);
            EXPECT_EQ(host.status, "");
            EXPECT_EQ(host.pilot.callsign, "VET");
            // In preview a successful edit stays in memory, which the file list below confirms.
            earn(host);  // preview: in memory only
        }
        EXPECT_EQ(profile.files(), before);
    }
}

}  // namespace
