#pragma once

#include <string_view>

namespace morvay_vesk {

// Printed by "-h" and "--help". The uneven column gaps are the program's own
// and stay as they are.
inline constexpr std::string_view usage_text =
    "morvay-vesk [--data DIR] [--mods DIR]\n"
    "  --verify-assets             Check catalog and all original mission definitions\n"
    "  --validate-hd               Validate every supplied original-content HD frame\n"
    "  --validate-mods ID,...      Validate selected local mod packages\n"
    "  --schemas DIR              Write mod API JSON schemas\n"
    "  --headless MISSION --ticks N  Deterministic simulation smoke run\n"
    "  --replay ASSET_NAME --trace FILE  Record legacy demo simulation states\n"
    "  --import-legacy FILE --output FILE\n"
    "  --smoke-frames N             Exit desktop after N rendered frames\n"
    "  --benchmark                 Report startup and frame timings (with --smoke-frames)\n"
    "  --screenshot FILE           Save the final desktop frame as PNG\n"
    "  --preview-mission ID         Start a mission directly\n"
    "  --preview-cinematic KIND     credits, intro, landing, death, end1, end2, end3\n"
    "  --profile-root DIR           Use a separate pilot/config/cache directory\n"
    "  --enabled ID,...             Enable mods for headless/replay commands\n";

}  // namespace morvay_vesk
