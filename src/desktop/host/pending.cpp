// The shell's own verbs that are still on their way.
#include "desktop/host/host.hpp"
#include "desktop/host/not_built.hpp"

namespace desktop {

// Each verb here throws through not_built with its own name, so a caller gets a core::Error such
// as "update is not built yet". Because not_built never returns, the functions that return values
// need no return statement.
Host Host::create(StartArguments) { not_built("Host::create"); }
void Host::update(simulation::Input&, std::uint64_t) { not_built("update"); }
void Host::start(content::ContentId) { not_built("start"); }
void Host::show_movie(cinematics::CinematicKind, std::uint8_t, Screen) { not_built("show_movie"); }
void Host::finish_movie() { not_built("finish_movie"); }
void Host::start_original_intro(Screen) { not_built("start_original_intro"); }
void Host::music_with_loop(std::string_view, bool) { not_built("music_with_loop"); }
void Host::resume_desired_music() { not_built("resume_desired_music"); }
void Host::play_ui_sound(std::string_view) { not_built("play_ui_sound"); }
void Host::ensure_hd() { not_built("ensure_hd"); }
render::Canvas Host::draw() { not_built("draw"); }
std::vector<std::uint8_t> Host::present_rgba(const render::Canvas&) { not_built("present_rgba"); }
std::vector<std::uint32_t> binding_keys(const persistence::Config&, std::string_view) { not_built("binding_keys"); }
std::string binding_label(const persistence::Config&, std::string_view) { not_built("binding_label"); }
// Matches nothing and throws like the rest, whatever key is given.
bool binding_matches(const persistence::Config&, std::string_view, std::optional<std::uint32_t>) {
    not_built("binding_matches");
}
// Both viewport functions throw too, so no rectangle comes from this file.
Rect presentation_viewport(const Host&, std::int32_t, std::int32_t) { not_built("presentation_viewport"); }
Rect viewport(std::int32_t, std::int32_t, bool) { not_built("viewport"); }

}  // namespace desktop
