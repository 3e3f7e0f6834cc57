#include "desktop/platform/session.hpp"

// The module's entry, which desktop::run looks up by name.
extern "C" void morvay_vesk_desktop_session(desktop::platform::RunArguments& arguments) {
    desktop::platform::run_session(std::move(arguments), desktop::platform::WalkHooks{});
}
