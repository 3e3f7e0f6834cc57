#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/catalog.hpp"
#include "assets/catalog_names.hpp"
#include "assets/palette.hpp"
#include "assets/sprite.hpp"
#include "audio/mixer.hpp"
#include "cinematics/cinematic.hpp"
#include "cinematics/cinematic_kind.hpp"
#include "content/art.hpp"
#include "content/content_id.hpp"
#include "content/mission.hpp"
#include "content/registry.hpp"
#include "hd/hd_assets.hpp"
#include "menu_art/menu_art.hpp"
#include "mod_selection/plan.hpp"
#include "modding/active_mods.hpp"
#include "modding/discovery.hpp"
#include "modding/manifest.hpp"
#include "persistence/config.hpp"
#include "persistence/paths.hpp"
#include "persistence/pilot.hpp"
#include "persistence/pilot_load.hpp"
#include "render/canvas.hpp"
#include "render/font.hpp"
#include "render/lightning.hpp"
#include "render/sprite_cache.hpp"
#include "simulation/records.hpp"
#include "simulation/world.hpp"
#include "sound/sound_bank.hpp"
#include "terrain_hd/terrain_hd.hpp"

// The desktop host: one record that owns every piece of desktop state, and
// the verbs that change it. Nothing here touches the window system: the
// platform layer turns events into these verbs and pixels into textures, so
// every verb runs in tests without a window or an audio device.
//
// The verbs are grouped by concern; each group's bodies live in the folder
// named in its heading.
namespace desktop {

// ---- Screens ------------------------------------------------------------------

// The current screen, in this order (the numbers are stable).
enum class Screen : std::uint8_t {
    Title,
    Hangar,
    Help,
    PilotEditor,
    MissionSelect,
    Shop,
    ShopDetails,
    Inventory,
    Mods,
    Options,
    Flight,
    Paused,
    Report,
    Controls,
    Credits,
    LoadPilot,
    ImportLegacy,
    ConfirmDisable,
    ConfirmLoad,
    Diagnostics,
    Bindings,
    Movie,
};
inline constexpr std::size_t screen_count = 22;

// The variant name ("Title", "PilotEditor", ...), for logs and tests.
std::string_view screen_name(Screen screen);

// ---- Keys ---------------------------------------------------------------------

// The keys the menus and the pilot form know, by the symbol of the user's
// keyboard layout; everything else is Other.
enum class KeyCode : std::uint8_t {
    Return,
    Escape,
    Tab,
    Up,
    Down,
    Left,
    Right,
    Backspace,
    Delete,
    D,
    N,
    O,
    P,
    S,
    Other,
};

// ---- Records of the menus -------------------------------------------------------

// The pilot ID form of the PilotEditor screen.
struct PilotForm {
    std::optional<std::uint32_t> active_field;  // 0 name, 1 callsign; none while rows are navigated
    std::string name;
    std::string callsign;
    std::optional<std::int32_t> stored_portrait;  // only when editing a pilot with game progress
    std::uint32_t picture = 0;                    // 0..3
    std::uint32_t difficulty = 0;                 // 0..3
    bool creating = false;
    bool replace_on_key = false;
    Screen return_screen = Screen::Title;

    friend bool operator==(const PilotForm&, const PilotForm&) = default;
};

// A pilot load waiting for the player's decision on ConfirmLoad.
struct PendingPilotLoad {
    persistence::PilotLoad load;
    std::uint32_t slot = 0;
    Screen return_screen = Screen::Title;
};

// What the supply room shows of one item; built on demand, never stored.
struct ShopInfo {
    std::string name;
    std::string description;
    std::vector<std::string> details;
    std::string buy_check;
    std::string sell_check;
    std::string_view class_label;
    std::string_view usage;
    std::uint64_t slots_used = 0;
    std::uint32_t price = 0;
    std::uint32_t resale = 0;
    std::uint32_t owned = 0;
};

// A point in menu coordinates.
struct MenuPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const MenuPoint&, const MenuPoint&) = default;
};

// A rectangle of window output pixels; width and height are at least 1.
struct Rect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 1;
    std::int32_t height = 1;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// An RGB colour of 8-bit components.
using Colour = std::array<std::uint8_t, 3>;

// A logical position with float coordinates.
struct FloatPoint {
    float x = 0;
    float y = 0;
};

// A logical position with integer coordinates.
struct IntPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// ---- The audio device ------------------------------------------------------------

// The output stream and the mixer it feeds. The mixer lives on the heap and
// never moves, since the audio thread holds its address. Every main-thread
// call of the mixer goes through `with_mixer`, which holds the device lock
// for that one call. A subclass closes its device in its destructor, before
// the mixer (owned here) dies.
class AudioDevice {
public:
    explicit AudioDevice(std::unique_ptr<audio::Mixer> mixer);
    virtual ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    template <typename Call>
    decltype(auto) with_mixer(Call&& call) {
        Guard guard(*this);
        return call(*mixer_);
    }

protected:
    virtual void lock() = 0;
    virtual void unlock() = 0;
    audio::Mixer& mixer() { return *mixer_; }

private:
    struct Guard {
        explicit Guard(AudioDevice& device) : device_(device) { device_.lock(); }
        ~Guard() { device_.unlock(); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        AudioDevice& device_;
    };
    std::unique_ptr<audio::Mixer> mixer_;
};

// A device without a sound card: a plain mutex for a lock, and `pull` to mix
// a buffer as the audio thread would. Tests and machines without audio use it.
class LocalAudioDevice final : public AudioDevice {
public:
    explicit LocalAudioDevice(std::unique_ptr<audio::Mixer> mixer);
    ~LocalAudioDevice() override;
    void pull(std::span<std::int16_t> buffer);

private:
    void lock() override;
    void unlock() override;
    struct State;
    std::unique_ptr<State> state_;
};

// ---- Interface sounds and game scores by role -------------------------------------

namespace sounds {
inline constexpr std::string_view menu = assets::names::sound_menu;
inline constexpr std::string_view warning = assets::names::sound_warning;
inline constexpr std::string_view door = assets::names::sound_door;
inline constexpr std::string_view bonus = assets::names::sound_bonus;
}  // namespace sounds

// Catalog sound ids that movies play as tagged voices.
inline constexpr std::array<std::uint32_t, 5> movie_voice_tags = {104, 129, 144, 149, 179};

// ---- Start-up arguments ------------------------------------------------------------

struct StartArguments {
    assets::Catalog catalog;
    content::Registry base_registry;
    persistence::Paths paths;
    std::filesystem::path mods_dir;
    bool smoke = false;  // a smoke run: nothing is saved
};

// ---- The host record -----------------------------------------------------------------

class Host {
public:
    // Fields, in release order: resources are let go of top to bottom.
    assets::Catalog catalog;
    content::Registry base_registry;
    modding::ActiveMods active_mods;
    persistence::Paths paths;
    std::filesystem::path mods_dir;
    modding::Discovery discovery;
    persistence::Config config;
    hd::HdAssets hd;
    std::vector<std::string> mod_order;
    persistence::Pilot pilot;
    std::optional<std::string> blocked_reason;
    std::optional<PendingPilotLoad> pending_load;
    menu_art::MenuArt menu_art = menu_art::MenuArt::bundled();
    std::optional<std::string> pending_rebind;
    std::optional<std::string> diagnostics_mod;
    std::optional<mod_selection::DisablePlan> disable_plan;
    std::optional<simulation::World> world;
    std::optional<cinematics::Cinematic> cinematic;
    std::optional<content::ContentId> shop_detail_item;
    std::optional<PilotForm> pilot_form;
    std::vector<std::pair<std::uint32_t, std::string>> slot_list;
    std::string status;
    render::BitmapFont font;
    render::BitmapFont title_font;
    render::SpriteCache sprite_cache{std::nullopt};
    terrain_hd::TerrainHd terrain_hd;
    // Colours and intensity buffer of the flight's lightning arcs, kept between frames.
    render::LightningCache lightning_cache;
    std::map<std::uint32_t, assets::Sprite> raw_sprites;
    std::map<std::string, assets::Sprite, std::less<>> art_cache;
    std::unique_ptr<AudioDevice> audio;
    sound::SoundBank sound_bank;
    std::optional<content::ContentId> mod_music;
    std::optional<std::uint32_t> music_score;
    bool music_loops = true;
    assets::Palette palette{};
    render::ShadeTable darken_9{};
    render::ShadeTable darken_6{};
    render::ShadeTable brighten_9{};
    std::array<render::ShadeTable, 8> brighten_ramp{};
    unsigned __int128 tick_accumulator = 0;
    std::uint64_t hud_tick = 0;
    std::int32_t hud_shield = 100;
    std::uint8_t hud_warning = 0;
    std::uint8_t hud_sweep = 0;
    bool hud_blink = true;
    std::uint32_t slot = 0;
    std::size_t diagnostics_return_selection = 0;
    std::size_t mod_selection = 0;
    std::size_t selection = 0;
    bool hd_loaded = false;
    bool preview = false;
    bool tolerant_load = false;
    bool backup_made = false;
    bool cycle_latched = false;
    bool bomb_latched = false;
    bool shop_sell = false;
    bool intro_pending = false;
    Screen diagnostics_return = Screen::Title;
    Screen movie_return = Screen::Title;
    Screen screen = Screen::Title;
    Screen options_return = Screen::Title;

    // ==== Start-up (host/) ================================================================

    // Builds the host: settings, mods, the first pilot, HD pack, palette and
    // shade maps, fonts, caches. Opens no window and no audio device.
    static Host create(StartArguments arguments);

    Host(Host&&) noexcept;
    Host& operator=(Host&&) noexcept;
    ~Host();

    // ==== Mission ticks and mission end (host/) ===========================================

    // Advances the host by `elapsed` nanoseconds: the movie on Movie, the
    // mission's ticks on Flight, nothing elsewhere. May clear the input's
    // cycle and bomb flags.
    void update(simulation::Input& input, std::uint64_t elapsed);

    // ==== Mission start, movies, music, interface sounds (host/) ==========================

    void start(content::ContentId mission);
    void show_movie(cinematics::CinematicKind kind, std::uint8_t index, Screen next);
    void finish_movie();
    void start_original_intro(Screen next);
    void music_with_loop(std::string_view name, bool looping);
    void resume_desired_music();
    void play_ui_sound(std::string_view name);
    void ensure_hd();

    // ==== Presentation (host/) ==============================================================

    // The palette-index picture of this frame: a menu frame embedded into the
    // 400 x 225 menu canvas, or the flight, movie or main-menu canvas.
    render::Canvas draw();
    // The RGBA frame of a canvas, with the palette that fits the screen.
    std::vector<std::uint8_t> present_rgba(const render::Canvas& canvas);
    // The same frame into rows `pitch` bytes apart from `out`, such as a
    // locked texture's, without a frame's copy in between where it can.
    void present_into(const render::Canvas& canvas, std::uint8_t* out, std::size_t pitch);

    // ==== Flight HUD (flight/) ===============================================================

    void hud(render::Canvas& canvas, const simulation::World& world);
    void hud_asset(render::Canvas& canvas, std::uint32_t id, std::int32_t x, std::int32_t y);

    // ==== Flight scene (flight/) ================================================================

    void scene(render::Canvas& canvas);

    // ==== Art lookup and sprite caching (flight/) ===============================================

    assets::Sprite raw(std::uint32_t id);
    void native_blit(render::Canvas& canvas, std::uint32_t id, float x, float y);
    void art(render::Canvas& canvas, const content::Art& artwork, std::string_view owner, std::uint32_t frame, float x,
             float y);
    // Tells once, on standard error and in the status line, why the sprite
    // cache stopped writing to disk; the run goes on with sprites in memory.
    void tell_sprite_cache_failure();

    // ==== Projectiles, effects and the player ship (flight/) =====================================

    void projectiles(render::Canvas& canvas, const simulation::World& world, bool hostile, float alpha);
    void effects(render::Canvas& canvas, const std::vector<simulation::Effect>& effects, bool ground, float alpha);
    void secondary_effects(render::Canvas& canvas, const std::vector<simulation::VisualEffect>& effects,
                           std::uint8_t layer, float alpha);
    void player(render::Canvas& canvas, const simulation::World& world, float alpha);

    // ==== Terrain layer (flight/) ===================================================================

    // The terrain step of the scene, on the frame's copy of the world.
    void terrain_layer(render::Canvas& canvas, const simulation::World& world, float alpha);

    // ==== Screen model and navigation (menus/) =======================================================

    void go(Screen screen);
    void back();
    void hangar();
    void return_main();
    void require_pilot() const;
    void move_selection(std::int32_t step);
    // Labels "{:04}: {}" of the given slots, in their order.
    std::vector<std::pair<std::uint32_t, std::string>> slot_labels(const std::vector<std::uint32_t>& slots) const;
    // The heading and key-help line of the current screen (Mods has two
    // hint lines, drawn by the menu drawing; here the first).
    std::string_view screen_title() const;
    std::string_view screen_hint() const;

    // ==== Menu rows (menus/) ============================================================================

    std::vector<std::string> rows() const;

    // ==== Choosing and adjusting (menus/) ================================================================

    // False only after Quit on the main menu.
    bool choose();
    void adjust(std::int32_t direction);

    // ==== Mission list (menus/) ==========================================================================

    std::vector<content::ContentId> missions() const;

    // ==== Menu screen drawing (menu_draw/) =================================================================

    render::Canvas draw_content();

    // ==== Panels, portraits and text layout (menu_draw/) ====================================================

    void menu_panel(render::Canvas& canvas, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    void menu_portrait(render::Canvas& canvas, std::uint32_t picture, std::int32_t x, std::int32_t y);
    // The mission's briefing picture, or its layout preview, in (160, 66, 132, 70).
    void briefing_image(render::Canvas& canvas, const content::MissionDef& mission, std::string_view owner);
    void layout_preview(render::Canvas& canvas, const content::MissionDef& mission, std::string_view owner);

    // ==== Pilot cards, briefing box and equipment box (menu_draw/) ============================================

    void main_pilot_card(render::Canvas& canvas);
    void hangar_pilot_card(render::Canvas& canvas);
    void mission_panel(render::Canvas& canvas);
    void equipment_box(render::Canvas& canvas);

    // ==== Pilot form and pilot creation (menus/) ================================================================

    void begin_pilot_form(bool creating);
    bool pilot_field_key(KeyCode key);
    void type_pilot_text(std::string_view text);
    void commit_pilot_form();
    void cancel_pilot_form();
    void create_pilot(std::string name, std::string callsign, std::uint32_t picture);

    // ==== Pilot transaction, slots and loads (menus/) ============================================================

    // The one way the current pilot changes: on a copy, validated, written.
    void edit_pilot(const std::function<void(persistence::Pilot&)>& edit);
    void write_pilot(const persistence::Pilot& pilot);
    void check_saved_slot();
    void save_pilot_action();
    void request_pilot_load(std::uint32_t slot, Screen return_screen);
    void cancel_pilot_load();
    void load_pilot_into_hangar(persistence::Pilot pilot, std::uint32_t slot, bool tolerant);
    std::vector<std::uint32_t> slots() const;
    std::vector<std::filesystem::path> legacy_slots(const std::filesystem::path& directory) const;

    // ==== Supply room, inventory and equipment details (menus/) ===================================================

    std::vector<content::ContentId> items() const;
    std::vector<content::ContentId> inventory_ids() const;
    std::vector<content::ContentId> shop_ids() const;
    void toggle_shop_mode();
    void open_shop_details();
    void sell_inventory();
    ShopInfo shop_info(const content::ContentId& item) const;

    // ==== Mod manager and diagnostics (menus/) =======================================================================

    void apply_mods();
    std::vector<std::string> mod_ids() const;
    void open_diagnostics();
    std::vector<std::string> diagnostics() const;

private:
    Host();
};

// ==== Input sampling and key bindings (host/) ================================================

inline constexpr std::array<std::string_view, 8> binding_actions = {"up",      "down",  "left",  "right",
                                                                    "fire",    "special", "cycle", "bomb"};
std::vector<std::uint32_t> binding_keys(const persistence::Config& config, std::string_view action);
std::string binding_label(const persistence::Config& config, std::string_view action);
bool binding_matches(const persistence::Config& config, std::string_view action, std::optional<std::uint32_t> scancode);

// ==== Presentation (host/) ======================================================================

Rect presentation_viewport(const Host& host, std::int32_t width, std::int32_t height);
Rect viewport(std::int32_t width, std::int32_t height, bool aspect_correct);

// ==== Flight scene and projectiles (flight/) ===========================================================

Colour mission_palette(Colour colour, std::uint8_t steps);
void tracer_line(render::Canvas& canvas, FloatPoint from, IntPoint to, std::uint16_t colour);
// Appends the HD palette-policy section of the terrain layer's key.
// Asks the pack for each identity, which may derive the frame (hence not const).
void append_terrain_palette_policy_key(std::string& key, hd::HdAssets& pack, const std::vector<std::uint32_t>& ids);

// ==== Screen model and navigation (menus/) ===============================================================

std::optional<MenuPoint> menu_point(const Host& host, std::int32_t window_width, std::int32_t window_height,
                                    std::int32_t mouse_x, std::int32_t mouse_y);
std::optional<std::size_t> menu_row_at(Screen screen, std::size_t selection, std::size_t row_count, std::int32_t x,
                                       std::int32_t y);

// ==== Choosing and adjusting (menus/) ========================================================================

bool adjust_option(persistence::Config& config, std::size_t row, std::int32_t direction);

// ==== Supply room (menus/) =======================================================================================

// What the supply room offers of `registry`, in shop order: never the
// game's salvage, which is only collected in flight.
std::vector<content::ContentId> shop_items(const content::Registry& registry);
std::vector<content::ContentId> owned_items(const std::map<content::ContentId, std::uint32_t>& inventory,
                                            const content::Registry& registry);

// ==== Mod manager (menus/) =========================================================================================

std::vector<std::string> dependency_lines(const modding::Manifest& manifest, const modding::Discovery& discovery,
                                          const std::vector<std::string>& enabled);

// ==== Text layout and colours (menus/) =================================================================================

std::uint8_t closest(const assets::Palette& palette, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
std::string fit_text(const render::BitmapFont& font, std::string_view text, std::int64_t max_width);
std::vector<std::string> wrap_text(const render::BitmapFont& font, std::string_view text, std::int64_t max_width);

}  // namespace desktop
