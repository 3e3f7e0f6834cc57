// The briefing box of the mission-select screen: the selected mission's
// name, picture and state.
#include <algorithm>

#include <fmt/format.h>

#include "desktop/flight/drawing.hpp"
#include "desktop/menu_draw/menu_draw.hpp"

namespace desktop {

void Host::mission_panel(render::Canvas& canvas) {
    using namespace menu_draw;
    const std::vector<content::ContentId> list = missions();
    // A selection past the end of the list, including any selection on an empty list, draws
    // nothing, not even the panel.
    if (selection >= list.size()) return;
    const content::ContentId& id = list[selection];
    const content::Registry& registry = active_mods.registry;
    const auto mission = registry.missions.find(id);
    if (mission == registry.missions.end()) return;  // the list names only missions of the registry

    menu_panel(canvas, 152, 43, 150, 126);
    wrapped(font, canvas, 160, 48, mission->second.name, 132, 2, 9, colour_bright);
    // This slate backing starts one pixel above and left of the briefing picture's place at (160,
    // 66) and frames it.
    canvas.rect(159, 65, 134, 72, menu_art::code_slate);
    briefing_image(canvas, mission->second, flight::owner_of(registry, id));

    // Completion is checked first, so a completed mission that is also the pilot's current one
    // still reads COMPLETE.
    const bool completed = std::find(pilot.completed.begin(), pilot.completed.end(), id) != pilot.completed.end();
    font.text(canvas, 160, 140,
              completed               ? "STATUS  COMPLETE"
              : pilot.mission == id   ? "STATUS  NEXT MISSION"
                                      : "STATUS  AVAILABLE",
              colour_plain);
    // The difficulty shown comes from the config, not from the mission.
    font.text(canvas, 160, 150, fmt::format("{} DIFFICULTY", difficulty_caption(config.difficulty)), colour_hint);
    font.text(canvas, 160, 160, "ENTER / A TO LAUNCH", colour_note);
}

}  // namespace desktop
